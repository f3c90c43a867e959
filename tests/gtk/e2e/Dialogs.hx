// Opens one of the library's dialogs from a Haxe program on the Neko VM, the way an application
// does, and prints what came back to Haxe with its host type, for e2e.sh to compare:
//   null | Bool true | String "…" | Array [String "…", …]
// Usage: neko Dialogs.n message | question | question-worker | question-long | save <folder> | open
//        | folder | settings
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
		var result:Dynamic = switch (args[0]) {
			case "message":
				neko.Lib.load(LIB, "dialogs_message_box", 3)("Vantorel says", "The report was saved.", false);
			case "question":
				neko.Lib.load(LIB, "dialogs_dialog_box", 3)("Delete the draft?", "It cannot be brought back.", true);
			case "question-worker":
				// On a thread of the program's; the main thread counts its rounds meanwhile, as a
				// program's loop would, until the answer comes.
				var answers = new sys.thread.Deque<Dynamic>();
				sys.thread.Thread.create(() -> answers.add(neko.Lib.load(LIB, "dialogs_dialog_box", 3)("Asked on a worker", "The main thread goes on.", false)));
				var rounds = 0;
				var answer:Null<Dynamic> = null;
				while ((answer = answers.pop(false)) == null) {
					rounds++;
					Sys.sleep(0.005);
				}
				rounds > 0 ? answer : "the main thread made no round";
			case "question-long":
				// A title of 10,000 characters without a space, a message of 300 lines.
				var title = [for (i in 0...1000) "Title_long"].join("");
				var message = [for (i in 1...301) "Line " + i + " of a long message"].join("\n");
				neko.Lib.load(LIB, "dialogs_dialog_box", 3)(title, message, false);
			case "save":
				var text = {count: 1, descriptions: ["Plain text"], extensions: ["*.txt"]};
				neko.Lib.load(LIB, "dialogs_save_file", 4)("Save the report", "Choose a name", args[1], text);
			case "open":
				var filters = {count: 2, descriptions: ["Pictures", "Text"], extensions: ["*.png;*.jpg", "*.txt"]};
				neko.Lib.load(LIB, "dialogs_open_file", 3)("Open pictures", "Pictures first", filters);
			case "folder":
				neko.Lib.load(LIB, "dialogs_folder", 2)("Choose a folder", "For the exports");
			case "settings":
				neko.Lib.load(LIB, "registry_set_value", 4)(1, "Software\\E2E", "greeting", "hello ✓");
				neko.Lib.load(LIB, "registry_get_value", 3)(1, "Software\\E2E", "greeting");
			default:
				throw "unknown dialog " + args[0];
		}
		Sys.println(describe(result));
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
