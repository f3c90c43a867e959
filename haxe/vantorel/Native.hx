package vantorel;

/**
    Finds the library's primitives by name and arity on the target the program is compiled to.
    Programs use the service classes (`Dialogs`, `Clipboard`, ...) rather than this class.
**/
class Native {
    /** The name under which both hosts look the library up (`vantorel-debug.ndll`). **/
    public static inline var LIBRARY = "vantorel-debug";

    static var ready = false;

    /**
        Loads primitive `name` of `arity` arguments. The first load of the program first makes
        the Neko set-up call and runs the library's own set-up hook, once. A library or primitive
        that cannot be found raises the host's own error.
    **/
    public static function load(name:String, arity:Int):Dynamic {
        if (!ready) {
            #if neko
            initNeko();
            #end
            var init:Dynamic = find("vantorel_init", 0);
            init();
            ready = true;
        }
        return find(name, arity);
    }

    static function find(name:String, arity:Int):Dynamic {
        #if neko
        return neko.Lib.load(LIBRARY, name, arity);
        #elseif cpp
        var primitive:Dynamic = cpp.Lib.load(LIBRARY, name, arity);
        // hxcpp only prints a missing primitive and gives null; calling null would crash.
        if (primitive == null)
            throw 'vantorel: primitive $name/$arity not found in $LIBRARY';
        return primitive;
        #else
        #error "vantorel runs on the neko and cpp targets only"
        #end
    }

    #if neko
    // Hands the library Haxe's String and Array constructors, so that the strings and arrays
    // it returns are real Haxe values rather than raw Neko ones.
    static function initNeko():Void {
        var init = neko.Lib.load(LIBRARY, "neko_init", 5);
        if (init != null)
            init(function(s) return new String(s), function(len:Int) {
                var r = [];
                if (len > 0)
                    r[len - 1] = null;
                return r;
            }, null, true, false);
    }
    #end
}

/** One primitive, loaded at its first call and kept for the later ones. **/
class Primitive {
    final name:String;
    final arity:Int;
    var loaded:Dynamic = null;

    public function new(name:String, arity:Int) {
        this.name = name;
        this.arity = arity;
    }

    /** The primitive's function, ready to call with `arity` arguments. **/
    public function get():Dynamic {
        if (loaded == null)
            loaded = Native.load(name, arity);
        return loaded;
    }
}
