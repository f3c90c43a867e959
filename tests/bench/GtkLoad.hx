// What loading the library costs a Neko program: the time and the resident memory that loading
// it, its neko_init and vantorel_init add, against loading a raw Neko library and binding one of
// its primitives; then the first settings call (a read of the store, which the program's
// XDG_CONFIG_HOME holds) and the first temp folder call, which the library answers itself, the
// first URL, which loads the GLib module and GIO, and the first call that needs GTK (the screen
// size). Prints "load <case> <seconds> <RSS kB>".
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
		var read:Dynamic = neko.Lib.load("vantorel-debug", "registry_get_value", 3);
		measure("first_settings_call", function() {
			if (read(1, "Software\\Bench\\Group 0", "setting-000000") == null)
				throw "the store holds no setting-000000";
		});
		var temp:Dynamic = neko.Lib.load("vantorel-debug", "fileutils_get_temp_folder", 0);
		measure("first_temp_call", function() temp());
		// A scheme no application handles: nothing is started, GIO is asked all the same.
		var launch:Dynamic = neko.Lib.load("vantorel-debug", "browser_launch", 1);
		measure("first_url_call", function() launch("vantorel-unhandled:nothing"));
		var screen:Dynamic = neko.Lib.load("vantorel-debug", "display_get_screen_size", 0);
		measure("first_gtk_call", function() screen());
	}
}
