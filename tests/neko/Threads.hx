// The library from Neko threads, which are real threads of the process; the program's main thread
// is the process's initial one. A dialog asked for on a worker answers there as on the main
// thread, and its argument tests fail there as anywhere. Dialogs asked for on many workers at
// once are shown one at a time, each worker getting its answer. Any number of threads use the
// clipboard, the settings and the utilities at once: each gets its own answers. The scripted
// platform, which ends the process when two of its calls of one group overlap or two dialogs are
// up at once, sees them one at a time.
import sys.thread.Deque;
import sys.thread.Thread;

class Threads {
	static inline var WORKERS = 8;
	static inline var ROUNDS = 150;

	// Runs f on a new thread and gives what it returned.
	static function onWorker(f:Void->String):String {
		var result = new Deque<String>();
		Thread.create(() -> result.add(f()));
		return result.pop(true);
	}

	static var dialogs:Array<{name:String, args:Array<Dynamic>, line:Int, answer:String}> = [
		{name: "dialogs_message_box", args: ["T", "M", true], line: 56, answer: "null"},
		{name: "dialogs_dialog_box", args: ["T", "M", false], line: 67, answer: "true"},
		{name: "dialogs_save_file", args: ["T", "M", "/f", {count: 1, descriptions: ["D"], extensions: ["*.d"]}], line: 80, answer: '"/saved"'},
		{name: "dialogs_open_file", args: ["T", "M", null], line: 129, answer: '["/opened"]'},
		{name: "dialogs_folder", args: ["T", "M"], line: 178, answer: '"/chosen"'},
	];
	static var dialogAnswers = ["dialogs_dialog_box 1", 'dialogs_save_file "/saved"', 'dialogs_open_file 1 "/opened"', 'dialogs_folder "/chosen"'];
	static inline var DIALOG_ROUNDS = 50;

	// One worker's rounds of every primitive but the dialogs, with arguments of its own; the
	// answers are computed from them. Gives the first wrong answer, or "ok".
	static function exercise(t:Int):String {
		var setText = Harness.prim("clipboard_set_text", 1);
		var getText = Harness.prim("clipboard_get_text", 0);
		var clear = Harness.prim("clipboard_clear", 0);
		var keyState = Harness.prim("misc_get_key_state", 1);
		var launch = Harness.prim("browser_launch", 1);
		var tempFolder = Harness.prim("fileutils_get_temp_folder", 0);
		var screenSize = Harness.prim("display_get_screen_size", 0);
		var setValue = Harness.prim("registry_set_value", 4);
		var getValue = Harness.prim("registry_get_value", 3);
		var deleteKey = Harness.prim("registry_delete_key", 2);
		for (n in 0...ROUNDS) {
			var id = '$t.$n';
			var text = "t" + id + StringTools.lpad("", "x", n % 5);
			var checks = [
				{what: 'clipboard_set_text($text)', expect: Std.string(text.length), got: Std.string(setText(text))},
				{what: "clipboard_get_text", expect: "clip", got: getText()},
				{what: "clipboard_clear", expect: "null", got: Std.string(clear())},
				{what: 'misc_get_key_state($t$n)', expect: '$t$n', got: Std.string(keyState(Std.parseInt('$t$n')))},
				{what: 'browser_launch(http:u$id)', expect: Std.string(('http:u$id').length % 2 == 1), got: Std.string(launch('http:u$id'))},
				{what: "fileutils_get_temp_folder", expect: "/var/tmp/", got: tempFolder()},
				{what: "display_get_screen_size", expect: "1280x1024", got: {var s:Dynamic = screenSize(); s.w + "x" + s.h;}},
				{what: 'registry_set_value($id)', expect: "null", got: Std.string(setValue(t, "s" + id, "n" + id, "d" + id))},
				{what: 'registry_get_value($id)', expect: '$t:s$id:n$id', got: getValue(t, "s" + id, "n" + id)},
				{what: 'registry_delete_key($id)', expect: "null", got: Std.string(deleteKey(t, "s" + id))},
			];
			for (c in checks)
				if (c.expect != c.got)
					return 'thread $t, ${c.what}: expected ${c.expect}, got ${c.got}';
		}
		return "ok";
	}

	static function main() {
		Harness.nekoInit();
		var h = new Harness();

		Harness.script(dialogAnswers);
		for (d in dialogs) {
			var f = Harness.prim(d.name, d.args.length);
			Harness.clearLog();
			var wrong = d.args.copy();
			wrong[0] = 5;
			h.check('${d.name} on a worker with a wrong title', 'fail api(${d.line + 1}) type not string', onWorker(() -> Harness.call(f, wrong)));
			h.check('${d.name} on a worker with a wrong title reaches no platform', "", Harness.log());
			h.check('${d.name} on a worker', d.answer, onWorker(() -> Harness.call(f, d.args)));
			h.check('${d.name} on a worker reaches the platform once', d.name, Harness.log().split(" ")[0]);
		}

		// Every worker asks for each dialog in turn, all at once.
		Harness.clearLog();
		var answered = new Deque<String>();
		for (t in 0...WORKERS)
			Thread.create(() -> {
				var wrong = "ok";
				for (n in 0...DIALOG_ROUNDS) {
					var d = dialogs[(t + n) % dialogs.length];
					var got = Harness.call(Harness.prim(d.name, d.args.length), d.args);
					if (got != d.answer && wrong == "ok")
						wrong = 'thread $t, ${d.name}: expected ${d.answer}, got $got';
				}
				answered.add(wrong);
			});
		for (t in 0...WORKERS)
			h.check("a worker's dialogs", "ok", answered.pop(true));
		h.check("every dialog reached the platform once", Std.string(WORKERS * DIALOG_ROUNDS), Std.string(Harness.log().split(" | ").length));

		Harness.script([
			"clipboard_set_text echo",
			'clipboard_get_text "clip"',
			"misc_get_key_state echo",
			"browser_launch echo",
			'fileutils_get_temp_folder "/var/tmp/"',
			"display_get_screen_size 1280 1024",
			"registry_get_value echo",
		]);
		Harness.clearLog();
		var results = new Deque<String>();
		for (t in 1...WORKERS + 1)
			Thread.create(() -> results.add(try exercise(t) catch (e:Dynamic) 'thread $t raised ${Std.string(e)}'));
		for (t in 0...WORKERS)
			h.check("a worker's rounds", "ok", results.pop(true));
		var calls = Harness.log().split(" | ").length;
		h.check("every call reached the platform once", Std.string(WORKERS * ROUNDS * 10), Std.string(calls));
		h.finish();
	}
}
