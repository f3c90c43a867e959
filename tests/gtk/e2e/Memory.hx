// Calls every primitive of the product library from the Neko VM, the given number of rounds,
// each round with the five dialogs (answered by memory.sh as a person would). Run under
// valgrind with one round and with more: what our code leaks grows with the rounds.
// Usage: neko Memory.n <rounds> <folder for the save chooser>
class Memory {
	static inline var LIB = "vantorel-debug";

	static function prim(name:String, arity:Int):Dynamic {
		return neko.Lib.load(LIB, name, arity);
	}

	static function main() {
		var init = prim("neko_init", 5);
		init(function(s) return new String(s), function(len:Int) {
			var r = [];
			if (len > 0)
				r[len - 1] = null;
			return r;
		}, null, true, false);

		var args = Sys.args();
		var rounds = Std.parseInt(args[0]);
		var folder = args[1];
		var filters = {count: 2, descriptions: ["Text", "Pictures"], extensions: ["*.txt", "*.png;*.jpg"]};
		for (round in 0...rounds) {
			prim("vantorel_init", 0)();
			prim("clipboard_set_text", 1)("round " + round + " — ✓");
			var text:String = prim("clipboard_get_text", 0)();
			prim("clipboard_clear", 0)();
			var none:String = prim("clipboard_get_text", 0)();
			var temp:String = prim("fileutils_get_temp_folder", 0)();
			var key:Int = prim("misc_get_key_state", 1)(65);
			// A file: URL of no file: GIO is asked about it and finds none, so nothing is started.
			var launched:Bool = prim("browser_launch", 1)("file:///vantorel-memory-no-such-file");
			var screen:Dynamic = prim("display_get_screen_size", 0)();
			prim("registry_set_value", 4)(0, "Software\\Memory", "round", "value " + round);
			var stored:String = prim("registry_get_value", 3)(0, "Software\\Memory", "round");
			prim("registry_delete_key", 2)(0, "Software\\Memory");
			var deleted:String = prim("registry_get_value", 3)(0, "Software\\Memory", "round");
			if (text != "round " + round + " — ✓" || none != null || temp != "/tmp/" || key != 0 || launched
				|| screen.w <= 0 || stored != "value " + round || deleted != null)
				throw "round " + round + ": unexpected answers";

			prim("dialogs_message_box", 3)("Round " + round, "A message", false);
			prim("dialogs_dialog_box", 3)("Round " + round, "A question", false);
			prim("dialogs_save_file", 4)("Save, round " + round, "A name", folder, filters);
			prim("dialogs_open_file", 3)("Open, round " + round, "Some files", filters);
			prim("dialogs_folder", 2)("Folder, round " + round, "A folder");
		}
		Sys.println("rounds done: " + rounds);
	}
}
