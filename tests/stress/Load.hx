// Calls every primitive of the library over and over in one Neko process, against the scripted
// platform, checking each result, and prints the resident memory at intervals: a leak of one
// heap block per call would show as steady growth. Two calls per round fail an argument test,
// since a failure must lose nothing either.
//   neko Load.n <rounds> [allowed growth after warm-up, in KiB]
// Every round calls each of the sixteen primitives once.
class Load {
	static inline var LIB = "vantorel-debug";

	static function prim(name:String, arity:Int):Dynamic {
		return neko.Lib.load(LIB, name, arity);
	}

	static function rssKiB():Int {
		// /proc files report no size, so they are read to their end rather than by their size.
		var file = sys.io.File.read("/proc/self/status");
		var status = file.readAll().toString();
		file.close();
		for (line in status.split("\n"))
			if (StringTools.startsWith(line, "VmRSS:"))
				return Std.parseInt(StringTools.trim(line.substr(6)).split(" ")[0]);
		return -1;
	}

	static function main() {
		var args = Sys.args();
		var rounds = Std.parseInt(args[0]);
		var allowed = args.length > 1 ? Std.parseInt(args[1]) : 1024;

		// Answers held in memory, no log: the platform does next to nothing per call.
		Sys.putEnv("VANTOREL_SCRIPTED_ANSWERS", "");
		Sys.putEnv("VANTOREL_SCRIPTED_LOG", "");
		Sys.putEnv("VANTOREL_SCRIPTED_ANSWER_TEXT", [
			'dialogs_dialog_box 1',
			'dialogs_save_file "/saved.txt"',
			'dialogs_open_file 3 "/a" null "/c"',
			'dialogs_folder "/chosen"',
			'clipboard_set_text 1',
			'clipboard_get_text "clip"',
			'misc_get_key_state 7',
			'browser_launch 1',
			'fileutils_get_temp_folder "/var/tmp/"',
			'display_get_screen_size 1280 1024',
			'registry_get_value "stored"',
		].join("\n"));

		var init:Dynamic = prim("neko_init", 5);
		init(function(s) return new String(s), function(len:Int) {
			var r = [];
			if (len > 0)
				r[len - 1] = null;
			return r;
		}, null, true, false);

		var vantorelInit:Dynamic = prim("vantorel_init", 0);
		var messageBox:Dynamic = prim("dialogs_message_box", 3);
		var dialogBox:Dynamic = prim("dialogs_dialog_box", 3);
		var saveFile:Dynamic = prim("dialogs_save_file", 4);
		var openFile:Dynamic = prim("dialogs_open_file", 3);
		var folder:Dynamic = prim("dialogs_folder", 2);
		var setText:Dynamic = prim("clipboard_set_text", 1);
		var getText:Dynamic = prim("clipboard_get_text", 0);
		var clear:Dynamic = prim("clipboard_clear", 0);
		var keyState:Dynamic = prim("misc_get_key_state", 1);
		var launch:Dynamic = prim("browser_launch", 1);
		var tempFolder:Dynamic = prim("fileutils_get_temp_folder", 0);
		var screenSize:Dynamic = prim("display_get_screen_size", 0);
		var setValue:Dynamic = prim("registry_set_value", 4);
		var getValue:Dynamic = prim("registry_get_value", 3);
		var deleteKey:Dynamic = prim("registry_delete_key", 2);

		var filters = {count: 2, descriptions: ["Text", "All"], extensions: ["*.txt", "*"]};
		var badFilters:Dynamic = {count: 2, descriptions: (["a", 1] : Array<Dynamic>), extensions: ["x", "y"]};

		var wrong = 0;
		function expect(ok:Bool) {
			if (!ok)
				wrong++;
		}
		var failures = 0;

		var interval = rounds >= 10 ? Std.int(rounds / 10) : 1;
		var samples = [];
		var started = Sys.time();
		for (round in 1...rounds + 1) {
			expect(vantorelInit() == null);
			expect(messageBox("title", "message", true) == null);
			expect(dialogBox("title", "message", false) == true);
			expect(saveFile("title", "message", "/tmp", filters) == "/saved.txt");
			var paths:Array<String> = openFile("title", "message", filters);
			expect(paths.length == 3 && paths[0] == "/a" && paths[1] == null && paths[2] == "/c");
			expect(folder("title", "message") == "/chosen");
			expect(setText("some text") == 1);
			expect(getText() == "clip");
			expect(clear() == null);
			expect(keyState(65) == 7);
			expect(launch("http://localhost/") == true);
			expect(tempFolder() == "/var/tmp/");
			var size:Dynamic = screenSize();
			expect(size.w == 1280 && size.h == 1024);
			expect(setValue(0, "Software\\vantorel", "name", "data") == null);
			expect(getValue(0, "Software\\vantorel", "name") == "stored");
			expect(deleteKey(0, "Software\\vantorel") == null);
			try {
				keyState("not an int");
			} catch (e:Dynamic) {
				failures++;
			}
			try {
				openFile("title", "message", badFilters);
			} catch (e:Dynamic) {
				failures++;
			}
			if (round % interval == 0) {
				var rss = rssKiB();
				samples.push(rss);
				Sys.println('round $round: $rss KiB resident, ${Std.int(Sys.time() - started)} s');
			}
		}
		var seconds = Sys.time() - started;
		var calls = rounds * 18.0;
		Sys.println('$calls calls in ${Math.round(seconds * 10) / 10} s (${Math.round(seconds / calls * 1e9)} ns a call)');

		// The first half warms up the collector's heap; over the second the figure must hold. A
		// leak of the smallest heap block per round outgrows the allowance by 100,000 rounds.
		var baseline = samples[Std.int(samples.length / 2) - 1];
		if (samples.indexOf(-1) >= 0) {
			Sys.println("could not read the resident memory");
			Sys.exit(1);
		}
		var growth = samples[samples.length - 1] - baseline;
		var ok = true;
		if (wrong > 0) {
			Sys.println('$wrong results were wrong');
			ok = false;
		}
		if (failures != rounds * 2) {
			Sys.println('${rounds * 2} failures expected, $failures raised');
			ok = false;
		}
		if (growth > allowed) {
			Sys.println('resident memory grew by $growth KiB after warm-up (allowed: $allowed KiB)');
			ok = false;
		}
		Sys.println(ok ? 'flat: grew by $growth KiB after warm-up' : "FAILED");
		Sys.exit(ok ? 0 : 1);
	}
}
