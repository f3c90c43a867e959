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

    /**
        True when the program was compiled with `-D vantorel-test-backend`. Every call then goes
        to the test backend of the package the program was compiled against,
        `<package>/test-backend/<bin>/vantorel-debug.ndll`, loaded by that path and by no search,
        or fails: it never reaches the product library. A test checks it before anything else:
        `if (!vantorel.Native.TEST_BACKEND) throw "compile with -D vantorel-test-backend";`
    **/
    public static final TEST_BACKEND:Bool = #if vantorel_test_backend true #else false #end;

    // The first load's set-up, and every load, run under this lock: neither host's loader may be
    // entered by two threads at once (hxcpp's table of loaded libraries has no lock of its own).
    static final loading = new sys.thread.Mutex();
    static var ready = false;
    static var library:String = null;

    /**
        Loads primitive `name` of `arity` arguments, from any thread. The first load of the
        program first makes the Neko set-up call (on hxcpp: adds the library's folders to the
        search path) and runs the library's own set-up hook, once, however many threads make
        their first call at once. A library that cannot be loaded raises one line that names it,
        the folders this host looked in and what to install or ship (`notLoaded`); a primitive
        that cannot be found raises the host's own text. Either is a `String`, and the next load
        tries again.
    **/
    public static function load(name:String, arity:Int):Dynamic {
        return loaded(name, arity, false);
    }

    /**
        The same primitive in the form the service classes call it: on HashLink its typed native
        (`HashLink`), which takes and gives their types unboxed; elsewhere what `load` gives.
    **/
    public static function loadTyped(name:String, arity:Int):Dynamic {
        return loaded(name, arity, true);
    }

    static function loaded(name:String, arity:Int, typed:Bool):Dynamic {
        loading.acquire();
        var primitive:Dynamic = null;
        var failure:String = null;
        try {
            if (!ready) {
                #if hl
                // hl opened the library at the program's start, as its natives name it.
                HashLink.init();
                #else
                library = libraryName(TEST_BACKEND, bin());
                #end
                try {
                    #if neko
                    initNeko();
                    #elseif cpp
                    if (!TEST_BACKEND)
                        addSearchPaths();
                    #end
                    var init:Dynamic = find("vantorel_init", 0);
                    init();
                } catch (e:Dynamic) {
                    throw notLoaded(Std.string(e));
                }
                ready = true;
            }
            #if hl
            primitive = HashLink.find(name, arity, typed);
            #else
            primitive = find(name, arity);
            #end
        } catch (e:Dynamic) {
            failure = Std.string(e);
        }
        loading.release();
        if (failure != null)
            raise(failure);
        return primitive;
    }

    // Raises text as the host's own String, as the library raises its failures. A Haxe `throw`
    // wraps what it throws in an exception object whose text dead-code elimination strips from
    // a program that never names haxe.Exception: uncaught, hxcpp then prints only "Error :
    // ValueException" and Neko the object's fields.
    @:access(hl.Api)
    static function raise(text:String):Void {
        #if neko
        neko.Lib.rethrow(text);
        #elseif cpp
        cpp.Lib.rethrow(text);
        #elseif hl
        hl.Api.rethrow(text);
        #else
        throw text;
        #end
    }

    /**
        The text the program's first load raises when the library cannot be loaded, `reason`
        being what the host said: `vantorel: vantorel-debug.ndll not found in <folders>: <remedy>`,
        the folders being those this host looked in, in its order; or, when a file of that name
        lay in one of them and did not load, `vantorel: <its path> cannot be used (<reason>):
        <remedy>`. The remedy: install the package, or ship the files of its `ndll/<bin>/` where
        this host looks (the working folder or `NEKOPATH` for Neko, beside the executable for
        hxcpp).
    **/
    static function notLoaded(reason:String):String {
        #if (neko || cpp)
        var file = Path.withoutDirectory(library) + ".ndll";
        var listed = lookedIn(library);
        var found = [
            for (folder in listed.concat(systemFolders(library)))
                if (sys.FileSystem.exists(folder + file)) folder + file
        ];
        var bin = bin();
        var remedy = if (bin == "")
            "the package has no library for this system and processor";
        else if (TEST_BACKEND)
            "install the vantorel haxelib again, with its test backend";
        else
            'install the vantorel haxelib, or ship the files of its ndll/$bin/ ' +
                #if neko "in the working folder or a folder of NEKOPATH" #else "beside the executable" #end;
        if (found.length > 0)
            return 'vantorel: ${found[0]} cannot be used ($reason): $remedy';
        var system = #if cpp TEST_BACKEND ? "" : ' or on ${libraryPathVariable()}' #else "" #end;
        return 'vantorel: $file not found in ${listed.join(", ")}$system: $remedy';
        #else
        return reason;
        #end
    }

    #if (neko || cpp)
    // The folders the host looks for the library in, in its order, each with its separator: the
    // test backend's by its path alone; else the working folder, then Neko's search path (where
    // -lib vantorel puts the package's ndll/<bin>/), or hxcpp's folders of `searchFolders`.
    static function lookedIn(library:String):Array<String> {
        if (Path.isAbsolute(library))
            return [Path.addTrailingSlash(Path.directory(library))];
        #if neko
        return ["./"].concat(neko.vm.Loader.local().getPath());
        #else
        return ["./"].concat(searchFolders(Sys.programPath(), bin()));
        #end
    }

    // The folders of the system's library path, where hxcpp looks last.
    static function systemFolders(library:String):Array<String> {
        #if cpp
        var path = Sys.getEnv(libraryPathVariable());
        if (path != null && !Path.isAbsolute(library))
            return [
                for (folder in path.split(Sys.systemName() == "Windows" ? ";" : ":"))
                    if (folder != "") Path.addTrailingSlash(folder)
            ];
        #end
        return [];
    }
    #end

    #if cpp
    // The variable naming the folders where the system's loader looks for a library.
    static function libraryPathVariable():String {
        return switch (Sys.systemName()) {
            case "Windows": "PATH";
            case "Mac": "DYLD_LIBRARY_PATH";
            case _: "LD_LIBRARY_PATH";
        }
    }
    #end

    /**
        What the program hands its host's loader: `LIBRARY`, found by the host's own search, or,
        for the test backend, the path of `test-backend/<bin>/vantorel-debug` in the package
        (without the `.ndll` both hosts add), which must exist: a test backend that is not there
        raises a failure that names the path, and nothing is loaded.
    **/
    public static function libraryName(testBackend:Bool, bin:String):String {
        if (!testBackend)
            return LIBRARY;
        var path = PackageFolder.testBackend() + bin + "/" + LIBRARY;
        if (bin == "" || !sys.FileSystem.exists(path + ".ndll"))
            throw 'vantorel: compiled with -D vantorel-test-backend, but there is no test backend at $path.ndll';
        return path;
    }

    /**
        The name of the package's folder of libraries for the system and processor the program
        runs on, as `ndll/` and `test-backend/` name them ("Linux64", "Windows", "MacArm64",
        ...), or "" for one the package has none for.
    **/
    public static function bin():String {
        #if cpp
        var bin:cpp.ConstCharStar = untyped __cpp__("vantorel_bin_folder()");
        return bin.toString();
        #elseif neko
        // As Neko names the folders of a haxelib's ndll/: the system, and "64" for a 64-bit VM.
        var is64:Bool = neko.Lib.load("std", "sys_is64", 0)();
        return Sys.systemName() + (is64 ? "64" : "");
        #else
        return "";
        #end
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
        return neko.Lib.load(library, name, arity);
        #elseif cpp
        var primitive:Dynamic = cpp.Lib.load(library, name, arity);
        // hxcpp only prints a missing primitive and gives null; calling null would crash.
        if (primitive == null)
            throw 'vantorel: primitive $name/$arity not found in $library';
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
        folder. The typed API calls it before its first load (except for the test backend, which
        it loads by its path); a program that loads primitives with `cpp.Lib.load` itself calls
        it before its first `cpp.Lib.load`, from one thread.
    **/
    public static function addSearchPaths():Void {
        if (searchPathsAdded)
            return;
        searchPathsAdded = true;
        for (folder in searchFolders(Sys.programPath(), bin()))
            cpp.Lib.pushDllSearchPath(folder);
    }
    #end

    #if neko
    // Hands the library Haxe's String and Array constructors, so that the strings and arrays
    // it returns are real Haxe values rather than raw Neko ones.
    static function initNeko():Void {
        var init = neko.Lib.load(library, "neko_init", 5);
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

/**
    One primitive, loaded at its first call and kept for the later ones, as a function of type `F`,
    the types its service class calls it with: `new Primitive<Int->Int>("misc_get_key_state", 1)`.
    On HashLink `F` must be the type of its typed native (`HashLink`), so that the call goes
    straight to it. Every service loads through it, so the package's defines are checked here.
**/
@:generic
@:build(vantorel.Defines.check())
class Primitive<F> {
    final name:String;
    final arity:Int;
    var loaded:F = null;

    public function new(name:String, arity:Int) {
        this.name = name;
        this.arity = arity;
    }

    /**
        The primitive's function, ready to call with `arity` arguments, from any thread. Threads
        that load it at once each get it, loaded under `Native`'s lock. Inlined: on HashLink the
        call of a method costs as much as a quarter of a key state's platform work.
    **/
    public inline function get():F {
        var primitive = loaded;
        if (primitive == null)
            loaded = primitive = Native.loadTyped(name, arity);
        return primitive;
    }
}
