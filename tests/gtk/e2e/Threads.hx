// Neko threads on the product library: the first GTK call made from a worker while the main
// thread is blocked, then workers on the clipboard, the screen and the settings at once, each
// reading back its own values. Prints "threads ok" or what went wrong. (A dialog on a worker is
// one of Dialogs.hx's cases, which a person answers.)
// Usage: neko Threads.n
import sys.thread.Thread;

class Threads {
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
		var main = Thread.current();

		// GTK starts from the worker; the main thread waits in readMessage meanwhile.
		Thread.create(function() {
			var size:Dynamic = prim("display_get_screen_size", 0)();
			main.sendMessage(size.w + "x" + size.h);
		});
		var first:String = Thread.readMessage(true);

		var workers = 3, rounds = 100;
		for (worker in 0...workers)
			Thread.create(function() {
				var wrong = 0;
				var name = "worker " + worker;
				for (round in 0...rounds) {
					var value = name + " round " + round + " ✓";
					prim("registry_set_value", 4)(1, "Threads\\" + name, "value", value);
					if (prim("registry_get_value", 3)(1, "Threads\\" + name, "value") != value)
						wrong++;
					prim("clipboard_set_text", 1)(value);
					var text:String = prim("clipboard_get_text", 0)();
					// Another worker may have set the clipboard in between: any worker's text will do.
					if (text == null || text.indexOf(" round ") < 0)
						wrong++;
					var size:Dynamic = prim("display_get_screen_size", 0)();
					if (size.w != 1280)
						wrong++;
				}
				main.sendMessage(wrong);
			});
		var wrong = 0;
		for (worker in 0...workers)
			wrong += (Thread.readMessage(true) : Int);

		if (first != "1280x1024" || wrong != 0)
			Sys.println('threads failed: first call from a worker gave $first, $wrong wrong answers');
		else
			Sys.println("threads ok");
	}
}
