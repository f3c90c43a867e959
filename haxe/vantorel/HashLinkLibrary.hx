package vantorel;

#if macro
import haxe.io.Path;
import haxe.macro.Context;
import haxe.macro.Expr;

/**
    Completes `HashLink` from its natives' declarations: `native(name, arity, typed)`, each
    primitive's native by its name and arity (`<name>` or, typed, `<name>_typed`), null for
    none; and the library they name as the program is compiled: "vantorel", which hl finds by
    its own search (`vantorel.hdll`), or, with `-D vantorel-test-backend`, the package's test
    backend by its path, `<package>/test-backend/<bin>/vantorel` (hl adds `.hdll`), `<bin>` being
    the folder of the compiling system ("Linux64", "Windows64", "Mac64"). hl opens it at the
    program's start, by that path and no search, or stops there.
**/
class HashLinkLibrary {
    // hl copies the name, and ".hdll" after it, into a buffer of 256 bytes.
    static inline var LONGEST = 248;

    public static function build():Array<Field> {
        var fields = Context.getBuildFields();
        fields.push(lookup(fields));
        if (!Context.defined("vantorel_test_backend"))
            return fields;
        // The natives' library named by the test backend's path.
        var source = Context.getPosInfos(Context.currentPos()).file;
        if (!Path.isAbsolute(source))
            source = Path.join([Sys.getCwd(), source]);
        var root = Path.directory(Path.directory(Path.directory(Path.normalize(source))));
        var bin = switch (Sys.systemName()) {
            case "Windows": "Windows64";
            case "Mac": "Mac64";
            case _: "Linux64";
        };
        var folder = Path.join([root, "test-backend", bin]);
        for (field in fields)
            for (entry in field.meta)
                if (entry.name == ":hlNative" && entry.params.length == 2)
                    switch (entry.params[0].expr) {
                        case EConst(CString(name)):
                            var library = Path.join([folder, name]);
                            if (library.length > LONGEST)
                                Context.error('vantorel: the test backend\'s path $library is longer than hl takes ($LONGEST bytes)',
                                    entry.pos);
                            entry.params[0] = macro $v{library};
                        case _:
                    }
        return fields;
    }

    // native(name, arity, typed): a case for each declared native but hashlink_init.
    static function lookup(fields:Array<Field>):Field {
        var pos = Context.currentPos();
        var cases:Array<Case> = [];
        for (field in fields)
            switch (field.kind) {
                case FFun(f) if (field.name != "hashlink_init"
                    && Lambda.exists(field.meta, entry -> entry.name == ":hlNative")):
                    var typed = StringTools.endsWith(field.name, "_typed");
                    var name = typed ? field.name.substr(0, field.name.length - 6) : field.name;
                    cases.push({
                        values: [macro [$v{name}, $v{f.args.length}, $v{typed}]],
                        expr: macro($i{field.name} : Dynamic)
                    });
                case _:
            }
        var found = {expr: ESwitch(macro [name, arity, typed], cases, macro null), pos: pos};
        return {
            name: "native",
            meta: [],
            access: [AStatic],
            kind: FFun({
                args: [
                    {name: "name", type: macro :String},
                    {name: "arity", type: macro :Int},
                    {name: "typed", type: macro :Bool}
                ],
                ret: macro :Dynamic,
                expr: macro return $found
            }),
            pos: pos
        };
    }
}
#end
