// The product library on a machine without GTK 3: it loads, the settings store, the temp folder
// and URL opening work, and the calls that need GTK give their empty answers. Prints one line per
// call, for no_gtk.sh to compare.
// Usage: neko NoGtk.n <URL to open>
class NoGtk {
	static inline var LIB = "vantorel-debug";

	static function prim(name:String, arity:Int):Dynamic {
		return neko.Lib.load(LIB, name, arity);
	}

	static function main() {
		prim("neko_init", 5)(function(s) return new String(s), function(len:Int) {
			var r = [];
			if (len > 0)
				r[len - 1] = null;
			return r;
		}, null, true, false);
		prim("vantorel_init", 0)();
		Sys.println("loaded");
		prim("registry_set_value", 4)(1, "Software\\NoGtk", "kept", "value ✓");
		Sys.println("setting " + prim("registry_get_value", 3)(1, "Software\\NoGtk", "kept"));
		var temp:String = prim("fileutils_get_temp_folder", 0)();
		Sys.println("temp " + (temp != null && StringTools.endsWith(temp, "/") ? "folder" : temp));
		Sys.println("url " + prim("browser_launch", 1)(Sys.args()[0]));
		var size:Dynamic = prim("display_get_screen_size", 0)();
		Sys.println("screen " + size.w + "x" + size.h);
		Sys.println("key " + prim("misc_get_key_state", 1)(0x61));
		Sys.println("clipboard " + prim("clipboard_set_text", 1)("x") + " " + prim("clipboard_get_text", 0)());
		Sys.println("question " + prim("dialogs_dialog_box", 3)("Shown?", "No GTK here", false));
		Sys.println("open " + prim("dialogs_open_file", 3)("Open", "No GTK here", null));
	}
}
