// The product library used from several Neko threads at once, as a Haxe program does with
// sys.thread.Thread (each a real thread of the process; the main thread is the process's own).
// Ends with status 1 and says why when an answer is wrong; a hang or a crash ends it otherwise.
// Usage: neko Threads.n services | screen-first | dialogs
import sys.thread.Thread;

class Threads {
	static inline var LIB = "vantorel-debug";
	static var failures = 0;

	static function prim(name:String, arity:Int):Dynamic {
		return neko.Lib.load(LIB, name, arity);
	}

	static function check(ok:Bool, what:String) {
		if (!ok) {
			failures++;
			Sys.println("failed: " + what);
		}
	}

	// Runs each body on a thread of its own while the main thread waits for them all.
	static function together(bodies:Array<Void->Void>) {
		var main = Thread.current();
		for (body in bodies)
			Thread.create(function() {
				try {
					body();
				} catch (e:Dynamic) {
					check(false, "raised " + Std.string(e));
				}
				main.sendMessage("done");
			});
		for (_ in bodies)
			Thread.readMessage(true);
	}

	// Clipboard, settings and the small utilities from four threads at once, many times each.
	static function services() {
		var setText = prim("clipboard_set_text", 1);
		var getText = prim("clipboard_get_text", 0);
		var setValue = prim("registry_set_value", 4);
		var getValue = prim("registry_get_value", 3);
		var temp = prim("fileutils_get_temp_folder", 0);
		var key = prim("misc_get_key_state", 1);
		var screen = prim("display_get_screen_size", 0);
		var launch = prim("browser_launch", 1);
		// The pasteboard first reached from a thread that then ends, then from the main thread.
		together([function() check(setText("from a thread that is gone ✓") == 0, "first copy")]);
		check(getText() == "from a thread that is gone ✓", "read on main");
		var bodies = [];
		for (t in 0...4)
			bodies.push(function() {
				for (i in 0...50) {
					var text = "thread " + t + ", round " + i + " ✓";
					check(setText(text) == 0, "clipboard set of " + text);
					var back:String = getText();
					// Another thread may have set its own text in between.
					check(back != null && StringTools.startsWith(back, "thread "), "clipboard read " + back);
					setValue(0, "Software\\Threads", "thread " + t, text);
					check(getValue(0, "Software\\Threads", "thread " + t) == text, "setting of thread " + t);
					check(temp() == "/var/tmp/" && key(65) == 0, "utilities");
					check(screen().w > 0, "screen");
					check(launch("not a url") == false, "browser");
				}
			});
		together(bodies);
	}

	// The screen measured on a worker as the very first use of the platform, while the main
	// thread waits in readMessage, then on the main thread.
	static function screenFirst() {
		var screen = prim("display_get_screen_size", 0);
		var expected = Std.parseInt(Sys.args()[1]);
		var onWorker:Dynamic = null;
		together([function() onWorker = screen()]);
		check(onWorker != null && onWorker.w == expected, "on a worker: " + Std.string(onWorker));
		var onMain:Dynamic = screen();
		check(onMain.w == expected, "on main: " + Std.string(onMain));
	}

	// Every dialog on a worker fails as Haxe can catch, saying why; the main thread goes on.
	static function dialogs() {
		var calls:Array<Void->Dynamic> = [
			function() return prim("dialogs_message_box", 3)("t", "m", false),
			function() return prim("dialogs_dialog_box", 3)("t", "m", false),
			function() return prim("dialogs_save_file", 4)("t", "m", "/tmp", null),
			function() return prim("dialogs_open_file", 3)("t", "m", null),
			function() return prim("dialogs_folder", 2)("t", "m")
		];
		var bodies = [];
		for (n in 0...calls.length)
			bodies.push(function() {
				var raised = null;
				try {
					calls[n]();
				} catch (e:Dynamic) {
					raised = Std.string(e);
				}
				check(raised != null && raised.indexOf("dialogs run on the main thread") >= 0, "dialog " + n + " raised " + raised);
			});
		together(bodies);
		check(prim("display_get_screen_size", 0)().w > 0, "the main thread after the dialogs");
	}

	static function main() {
		var init = prim("neko_init", 5);
		init(function(s) return new String(s), function(len:Int) {
			var r = [];
			if (len > 0)
				r[len - 1] = null;
			return r;
		}, null, true, false);
		switch (Sys.args()[0]) {
			case "services":
				services();
			case "screen-first":
				screenFirst();
			case "dialogs":
				dialogs();
			default:
				throw "unknown case " + Sys.args()[0];
		}
		if (failures > 0) {
			Sys.println(failures + " checks failed");
			Sys.exit(1);
		}
		Sys.println(Sys.args()[0] + ": all checks passed");
	}
}
