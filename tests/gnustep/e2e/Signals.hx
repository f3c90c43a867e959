// The signals of a Neko program that uses the library, as the kernel shows them for its main
// thread (/proc/self/status: the signals it ignores, catches and holds back): read before the
// library is loaded and after a group's first calls, they are the same. Or the program makes
// the calls, says so and waits on its input, for signals.sh to end it with a signal.
// Usage: neko Signals.n dispositions <group>   prints "unchanged", or both readings
//        neko Signals.n wait <group>...        prints "ready" after the calls, then waits
// where a group is clipboard | screen | settings | browser | key-state | temp-folder
//        | initialize | message (a message box, up until it is answered)
class Signals {
	static inline var LIB = "vantorel-debug";

	static function dispositions():String {
		// Read to its end: the file's size is 0, which File.getContent takes for empty.
		var input = sys.io.File.read("/proc/self/status", false);
		var status = input.readAll().toString();
		input.close();
		var kept = [];
		for (line in status.split("\n"))
			for (field in ["SigBlk:", "SigIgn:", "SigCgt:"])
				if (StringTools.startsWith(line, field))
					kept.push(withoutThreadSignals(line));
		if (kept.length != 3)
			throw "no dispositions in /proc/self/status: " + status;
		return kept.join(" ");
	}

	// The mask of a line without signals 32 and 33, the C library's own, which it catches once
	// the process has a second thread. The mask is 16 hex digits, signal n its bit n - 1: bit 31
	// is the top bit of the eighth digit from the right, bit 32 the low bit of the ninth.
	static function withoutThreadSignals(line:String):String {
		var start = line.length - 16;
		var digit = function(i:Int, clear:Int) {
			var value = Std.parseInt("0x" + line.charAt(start + i)) & ~clear;
			return StringTools.hex(value, 1).toLowerCase();
		};
		return line.substr(0, start + 7) + digit(7, 1) + digit(8, 8) + line.substr(start + 9);
	}

	static function prim(name:String, arity:Int):Dynamic {
		return neko.Lib.load(LIB, name, arity);
	}

	// Loads the library, as a Haxe library does first.
	static function load() {
		prim("neko_init", 5)(function(s) return new String(s), function(len:Int) {
			var r = [];
			if (len > 0)
				r[len - 1] = null;
			return r;
		}, null, true, false);
	}

	static function call(group:String) {
		switch (group) {
			case "clipboard":
				prim("clipboard_set_text", 1)("first ✓");
				prim("clipboard_get_text", 0)();
				prim("clipboard_clear", 0)();
			case "screen":
				prim("display_get_screen_size", 0)();
			case "settings":
				prim("registry_set_value", 4)(0, "Software\\Signals", "first", "value ✓");
				prim("registry_get_value", 3)(0, "Software\\Signals", "first");
				prim("registry_delete_key", 2)(0, "Software\\Signals");
			case "browser":
				prim("browser_launch", 1)("https://example.invalid/");
			case "key-state":
				prim("misc_get_key_state", 1)(65);
			case "temp-folder":
				prim("fileutils_get_temp_folder", 0)();
			case "initialize":
				prim("vantorel_init", 0)();
			case "message":
				prim("dialogs_message_box", 3)("Signals", "Up until it is answered", false);
			default:
				throw "unknown group " + group;
		}
	}

	static function main() {
		var args = Sys.args();
		var before = dispositions();
		load();
		if (args[0] == "dispositions") {
			call(args[1]);
			var after = dispositions();
			Sys.println(after == before ? "unchanged" : "before: " + before + "; after: " + after);
		} else {
			for (group in args.slice(1))
				if (group != "message")
					call(group);
			Sys.println("ready");
			Sys.stdout().flush();
			if (args.indexOf("message") > 0)
				call("message");
			Sys.stdin().readLine();
		}
	}
}
