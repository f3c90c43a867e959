// What loading the library costs a Neko program: the time and the resident memory that loading
// it, its neko_init and vantorel_init add, against loading a raw Neko library and binding one of
// its primitives; then the first call that needs GLib (a setting) and the first that needs GTK
// (the screen size), which load the product's modules. Prints "load <case> <seconds> <RSS kB>".
// Usage: neko GtkLoad.n bridged|raw
class GtkLoad {
	static function rss():Int {
		// A file of /proc tells no size: it is read to its end.
		var input = sys.io.File.read("/proc/self/status", false);
		var status = input.readAll().toString();
		input.close();
		for (line in status.split("\n"))
			if (StringTools.startsWith(line, "VmRSS:"))
				return Std.parseInt(StringTools.trim(line.substr(6)).split(" ")[0]);
		return -1;
	}

	static function measure(name:String, step:Void->Void) {
		var before = rss();
		var started = Sys.time();
		step();
		var seconds = Sys.time() - started;
		Sys.println('load $name $seconds ${rss() - before}');
	}

	static function main() {
		if (Sys.args()[0] == "raw") {
			measure("raw", function() neko.Lib.load("rawneko", "raw_get_key_state", 1));
			return;
		}
		measure("bridged", function() {
			neko.Lib.load("vantorel-debug", "neko_init", 5)(function(s) return new String(s), function(len:Int) {
				var r = [];
				if (len > 0)
					r[len - 1] = null;
				return r;
			}, null, true, false);
			neko.Lib.load("vantorel-debug", "vantorel_init", 0)();
		});
		var temp:Dynamic = neko.Lib.load("vantorel-debug", "fileutils_get_temp_folder", 0);
		measure("first_glib_call", function() temp());
		var screen:Dynamic = neko.Lib.load("vantorel-debug", "display_get_screen_size", 0);
		measure("first_gtk_call", function() screen());
	}
}
