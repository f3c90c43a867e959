package vantorel;

import haxe.io.Path;

/**
    Finds the library's primitives by name and arity on the target the program is compiled to.
    Programs use the service classes (`Dialogs`, `Clipboard`, ...) rather than this class.
**/
#if cpp
// hxcpp's name for the ndll folder of the system and processor this file is compiled for, or ""
// for one it has none for. The C++ compiler decides it: hxcpp picks the processor after Haxe has
// written the code, so no Haxe define knows it.
@:cppFileCode('
static const char *vantorel_bin_folder() {
#if defined(_WIN64)
    return "Windows64";
#elif defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__) && (defined(__aarch64__) || defined(__arm64__))
    return "MacArm64";
#elif defined(__APPLE__) && defined(__x86_64__)
    return "Mac64";
#elif defined(__APPLE__) && defined(__i386__)
    return "Mac";
#elif defined(__linux__) && defined(__aarch64__)
    return "LinuxArm64";
#elif defined(__linux__) && defined(__x86_64__)
    return "Linux64";
#elif defined(__linux__) && defined(__i386__)
    return "Linux";
#else
    return "";
#endif
}
')
#end
class Native {
    /** The name under which both hosts look the library up (`vantorel-debug.ndll`). **/
    public static inline var LIBRARY = "vantorel-debug";

    /**
        The package's `ndll/` folder on the machine that compiled the program, with a trailing
        slash. It need not exist where the program runs.
    **/
    public static final PACKAGE_NDLL:String = PackageFolder.ndll();

    static var ready = false;

    /**
        Loads primitive `name` of `arity` arguments. The first load of the program first makes
        the Neko set-up call (on hxcpp: adds the library's folders to the search path) and runs
        the library's own set-up hook, once. A library or primitive that cannot be found raises
        the host's own error.
    **/
    public static function load(name:String, arity:Int):Dynamic {
        if (!ready) {
            #if neko
            initNeko();
            #elseif cpp
            addSearchPaths();
            #elseif hl
            HashLink.init();
            #end
            var init:Dynamic = find("vantorel_init", 0);
            init();
            ready = true;
        }
        return find(name, arity);
    }

    /**
        The folders an hxcpp program searches for the library, besides hxcpp's own: the folder of
        the executable `program` (a shipped program with the library beside it), then
        `ndll/<bin>/` of the package it was compiled against, `bin` being hxcpp's folder name
        for the system and processor ("Linux64", "Windows", "MacArm64", ...; "" for none). Each
        ends with the separator its path uses.
    **/
    public static function searchFolders(program:Null<String>, bin:String):Array<String> {
        var folders = [];
        var programFolder = program == null ? "" : Path.directory(program);
        if (programFolder != "")
            folders.push(Path.addTrailingSlash(programFolder));
        if (bin != "")
            folders.push(PACKAGE_NDLL + bin + "/");
        return folders;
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
        #elseif hl
        return HashLink.find(name, arity);
        #else
        #error "vantorel runs on the neko, cpp and hl targets only"
        #end
    }

    #if cpp
    static var searchPathsAdded = false;

    /**
        Adds `searchFolders` of this executable to hxcpp's library search path, once. hxcpp looks
        for a haxelib named after the library, not for this package, and not in the executable's
        folder. The typed API calls it before its first load; a program that loads primitives
        with `cpp.Lib.load` itself calls it before its first `cpp.Lib.load`.
    **/
    public static function addSearchPaths():Void {
        if (searchPathsAdded)
            return;
        searchPathsAdded = true;
        var bin:cpp.ConstCharStar = untyped __cpp__("vantorel_bin_folder()");
        for (folder in searchFolders(Sys.programPath(), bin.toString()))
            cpp.Lib.pushDllSearchPath(folder);
    }
    #end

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
