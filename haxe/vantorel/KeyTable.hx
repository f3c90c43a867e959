package vantorel;

#if macro
import haxe.macro.Context;
import haxe.macro.Expr;

/**
    Completes `Keyboard` from its constants' declarations, `KEY_<name> = key(<Windows code>,
    <X keysym>)`: `keyCodes(system)`, each constant's code on that system by its name.
**/
class KeyTable {
    public static function build():Array<Field> {
        var fields = Context.getBuildFields();
        var entries = [];
        for (field in fields)
            switch (field.kind) {
                case FVar(_, {expr: ECall({expr: EConst(CIdent("key"))}, [windows, x])})
                    if (StringTools.startsWith(field.name, "KEY_")):
                    entries.push(macro $v{field.name} => key($windows, $x, system));
                case _:
            }
        var pos = Context.currentPos();
        fields.push({
            name: "keyCodes",
            doc: " The `KEY_` constants' codes on `system` (as `Sys.systemName()` names it), by the constants' names. ",
            access: [APublic, AStatic],
            kind: FFun({
                args: [{name: "system", type: macro :String}],
                ret: macro :Map<String, Int>,
                expr: macro return $a{entries}
            }),
            pos: pos
        });
        return fields;
    }
}
#end
