// What each call of the product library loads into a Neko program: the settings store and the
// temp folder nothing but the library (no module, no GLib), the first URL the GLib module with
// GIO, the first screen size GTK. Prints "loads ok", or each library loaded where it should not
// be, or not loaded where it should.
// Usage: neko Loads.n
class Loads {
	static inline var LIB = "vantorel-debug";

	static function prim(name:String, arity:Int):Dynamic {
		return neko.Lib.load(LIB, name, arity);
	}

	static var wrong = 0;

	// Whether a library whose file name contains name is mapped into the process.
	static function loaded(name:String):Bool {
		// /proc files report no size, so they are read as a stream.
		var maps = sys.io.File.read("/proc/self/maps").readAll().toString();
		return maps.indexOf(name) >= 0;
	}

	static function expect(after:String, name:String, wanted:Bool) {
		if (loaded(name) != wanted) {
			Sys.println('after $after: $name ${wanted ? "not loaded" : "loaded"}');
			wrong++;
		}
	}

	static function main() {
		prim("neko_init", 5)(function(s) return new String(s), function(len:Int) {
			var r = [];
			if (len > 0)
				r[len - 1] = null;
			return r;
		}, null, true, false);
		prim("vantorel_init", 0)();
		prim("registry_set_value", 4)(1, "Software\\Loads", "n", "v");
		if (prim("registry_get_value", 3)(1, "Software\\Loads", "n") != "v") {
			Sys.println("the setting did not read back");
			wrong++;
		}
		prim("registry_delete_key", 2)(1, "Software\\Loads");
		prim("fileutils_get_temp_folder", 0)();
		for (name in ["vantorel-glib.so", "vantorel-gtk.so", "libglib-2.0", "libgio-2.0", "libgtk-3"])
			expect("settings and the temp folder", name, false);
		// A file that is not there: nothing is started, GIO is asked all the same.
		prim("browser_launch", 1)("file:///vantorel-loads-no-such-file");
		for (name in ["vantorel-glib.so", "libgio-2.0"])
			expect("a URL", name, true);
		for (name in ["vantorel-gtk.so", "libgtk-3"])
			expect("a URL", name, false);
		prim("display_get_screen_size", 0)();
		for (name in ["vantorel-gtk.so", "libgtk-3"])
			expect("the screen size", name, true);
		if (wrong == 0)
			Sys.println("loads ok");
	}
}
