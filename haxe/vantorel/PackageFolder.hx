package vantorel;

#if macro
import haxe.io.Path;
import haxe.macro.Context;
import haxe.macro.Expr;
#end

/** Where the vantorel package lies on the machine that compiles the program. **/
class PackageFolder {
    /**
        The package's `ndll/` folder, with a trailing slash, as a string constant. It is found
        from this file's own position (`<package>/haxe/vantorel/PackageFolder.hx`, `haxe/` being
        the class path of haxelib.json), made absolute against the compiler's folder when the
        class path was relative. Symbolic links are kept as given, as haxelib gave them.
    **/
    @:allow(vantorel.Native)
    static macro function ndll():ExprOf<String> {
        return macro $v{folder("ndll")};
    }

    /** The package's `test-backend/` folder, with a trailing slash, found as `ndll()` is. **/
    @:allow(vantorel.Native)
    static macro function testBackend():ExprOf<String> {
        return macro $v{folder("test-backend")};
    }

    #if macro
    static function folder(name:String):String {
        var source = Context.getPosInfos((macro null).pos).file;
        if (!Path.isAbsolute(source))
            source = Path.join([Sys.getCwd(), source]);
        var root = Path.directory(Path.directory(Path.directory(Path.normalize(source))));
        return Path.addTrailingSlash(Path.join([root, name]));
    }
    #end
}
