// Opens the library's dialogs from a Haxe program on the Neko VM, the way an application does,
// one after the other, and prints what each gave back to Haxe with its host type, a line each,
// for e2e.sh and focus.sh to compare:
//   null | Bool true | String "…" | Array [String "…", …]
// Usage: neko Dialogs.n <dialog>... [-- <words left alone>...]
//        where a dialog is message | question | save <folder> | open | folder
class Dialogs {
	static inline var LIB = "vantorel-debug";

	static function main() {
		// The call a Haxe library makes first, so that strings and arrays are real Haxe values.
		var init = neko.Lib.load(LIB, "neko_init", 5);
		init(function(s) return new String(s), function(len:Int) {
			var r = [];
			if (len > 0)
				r[len - 1] = null;
			return r;
		}, null, true, false);

		var args = Sys.args();
		var i = 0;
		while (i < args.length && args[i] != "--") {
			var result:Dynamic = switch (args[i++]) {
				case "message":
					neko.Lib.load(LIB, "dialogs_message_box", 3)("Vantorel says", "The report was saved.", false);
				case "question":
					neko.Lib.load(LIB, "dialogs_dialog_box", 3)("Delete the draft?", "It cannot be brought back.", true);
				case "question-long":
					// A title of 10,000 characters without a space, a message of that word and 300 lines.
					var title = [for (i in 0...1000) "Title_long"].join("");
					var message = title + "\n" + [for (i in 1...301) "Line " + i + " of a long message"].join("\n");
					neko.Lib.load(LIB, "dialogs_dialog_box", 3)(title, message, false);
				case "save":
					var text = {count: 1, descriptions: ["Plain text"], extensions: ["*.txt"]};
					neko.Lib.load(LIB, "dialogs_save_file", 4)("Save the report", "Choose a name", args[i++], text);
				case "open":
					var pictures = {count: 1, descriptions: ["Pictures"], extensions: ["*.png"]};
					neko.Lib.load(LIB, "dialogs_open_file", 3)("Open a picture", "Pictures only", pictures);
				case "folder":
					neko.Lib.load(LIB, "dialogs_folder", 2)("Choose a folder", "For the exports");
				default:
					throw "unknown dialog " + args[i - 1];
			}
			Sys.println(describe(result));
		}
	}

	static function describe(value:Dynamic):String {
		if (value == null)
			return "null";
		if (Std.isOfType(value, Bool))
			return "Bool " + value;
		if (Std.isOfType(value, String))
			return 'String "' + value + '"';
		if (Std.isOfType(value, Array)) {
			var elements:Array<Dynamic> = value;
			return "Array [" + [for (element in elements) describe(element)].join(", ") + "]";
		}
		return "something else: " + Std.string(value);
	}
}
