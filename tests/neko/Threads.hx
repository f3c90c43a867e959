// The library from Neko threads, which are real threads of the process; the program's main thread
// is the process's initial one. A dialog asked for on a worker fails with a failure the worker
// can catch, after its argument tests and before anything reaches the platform, and the next
// dialog on the main thread works. Any number of threads use the clipboard, the settings and the
// utilities at once: each gets its own answers, and the scripted platform, which ends the
// process when two of its calls overlap, sees them one at a time.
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

	static var dialogs:Array<{name:String, args:Array<Dynamic>, line:Int}> = [
		{name: "dialogs_message_box", args: ["T", "M", true], line: 56},
		{name: "dialogs_dialog_box", args: ["T", "M", false], line: 67},
		{name: "dialogs_save_file", args: ["T", "M", "/f", {count: 1, descriptions: ["D"], extensions: ["*.d"]}], line: 80},
		{name: "dialogs_open_file", args: ["T", "M", null], line: 129},
		{name: "dialogs_folder", args: ["T", "M"], line: 178},
	];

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

		Harness.script(['dialogs_folder "/chosen"']);
		for (d in dialogs) {
			var f = Harness.prim(d.name, d.args.length);
			Harness.clearLog();
			h.check('${d.name} on a worker', 'fail api(${d.line}) dialogs run on the main thread', onWorker(() -> Harness.call(f, d.args)));
			var wrong = d.args.copy();
			wrong[0] = 5;
			h.check('${d.name} on a worker with a wrong title', 'fail api(${d.line + 1}) type not string', onWorker(() -> Harness.call(f, wrong)));
			h.check('${d.name} on a worker reaches no platform', "", Harness.log());
			Harness.call(f, d.args);
			h.check('${d.name} on the main thread then reaches the platform', d.name, Harness.log().split(" ")[0]);
		}
		h.check("dialogs_folder on the main thread", '"/chosen"', Harness.call(Harness.prim("dialogs_folder", 2), ["T", "M"]));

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
