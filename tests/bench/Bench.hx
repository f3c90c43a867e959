// The benchmark program, run by run.sh on the Neko VM, natively for wall time and under callgrind
// for instruction counts (the marks library zeroes callgrind's counters before each measured
// stretch and dumps them, named "<case> <units>", after it).
//   neko Bench.n calls <calls> <repeats>       one call of a bridged primitive and of a raw one
//   neko Bench.n load <bridged|raw>            loading a library and binding one primitive
//   neko Bench.n paths <budget> <N>...         open-file with N chosen paths (no filters)
//   neko Bench.n filters <budget> <F>...       open-file with F filters (nothing chosen)
//   neko Bench.n panel-paths|panel-filters ... the same through mac/, the open panel's answers
//                                              scripted by the panel_answers library; with
//                                              filters, beside the panel's floor

// Each measured stretch prints "time <case> <units> <seconds>"; with repeats, the fastest.
// What chooses the next open-file's paths, and the floor of a panel with filters (through mac/).
typedef Answers = {choose:Int->Void, folder:String, floor:Dynamic};

class Bench {
	static var zero:Dynamic;
	static var dump:Dynamic;

	static function main() {
		zero = neko.Lib.load("callgrind_marks", "marks_zero", 0);
		dump = neko.Lib.load("callgrind_marks", "marks_dump", 1);
		var args = Sys.args();
		switch (args[0]) {
			case "calls":
				calls(Std.parseInt(args[1]), Std.parseInt(args[2]));
			case "load":
				load(args[1]);
			case "paths" | "panel-paths":
				paths(answerer(args[0]), Std.parseInt(args[1]), [for (a in args.slice(2)) Std.parseInt(a)]);
			case "filters" | "panel-filters":
				filters(answerer(args[0]), Std.parseInt(args[1]), [for (a in args.slice(2)) Std.parseInt(a)]);
			default:
				throw "unknown mode " + args[0];
		}
	}

	// Runs loop(units) between the marks and prints its time.
	static function measure(name:String, units:Int, loop:Int->Void):Float {
		zero();
		var started = Sys.time();
		loop(units);
		var seconds = Sys.time() - started;
		dump(name + " " + units);
		return seconds;
	}

	static function report(name:String, units:Int, seconds:Float) {
		Sys.println('time $name $units $seconds');
	}

	// The call a Haxe library makes once, so that the library makes real Haxe Strings and Arrays.
	static function nekoInit() {
		var init:Dynamic = neko.Lib.load("vantorel-debug", "neko_init", 5);
		init(function(s) return new String(s), function(len:Int) {
			var r = [];
			if (len > 0)
				r[len - 1] = null;
			return r;
		}, null, true, false);
	}

	// A String of a raw primitive's Neko string, as a program makes one; null stays null.
	static inline function string(raw:Dynamic):String {
		return raw == null ? null : new String(raw);
	}

	static function calls(n:Int, repeats:Int) {
		nekoInit();
		var init:Dynamic = neko.Lib.load("vantorel-debug", "vantorel_init", 0);
		var keyState:Dynamic = neko.Lib.load("vantorel-debug", "misc_get_key_state", 1);
		var setText:Dynamic = neko.Lib.load("vantorel-debug", "clipboard_set_text", 1);
		var tempFolder:Dynamic = neko.Lib.load("vantorel-debug", "fileutils_get_temp_folder", 0);
		var screenSize:Dynamic = neko.Lib.load("vantorel-debug", "display_get_screen_size", 0);
		var nothing:Dynamic = neko.Lib.load("rawneko", "raw_nothing", 0);
		var rawInit:Dynamic = neko.Lib.load("rawneko", "raw_initialize", 0);
		var rawKeyState:Dynamic = neko.Lib.load("rawneko", "raw_get_key_state", 1);
		var rawSetText:Dynamic = neko.Lib.load("rawneko", "raw_set_text", 1);
		var rawTempFolder:Dynamic = neko.Lib.load("rawneko", "raw_get_temp_folder", 0);
		var rawScreenSize:Dynamic = neko.Lib.load("rawneko", "raw_get_screen_size", 0);
		var text = "short";

		// Bridged and raw alternate, so that both see the same state of the machine.
		var cases:Array<{name:String, loop:Int->Void}> = [
			{name: "empty_raw", loop: function(n) for (i in 0...n) nothing()},
			{name: "init_bridged", loop: function(n) for (i in 0...n) init()},
			{name: "init_raw", loop: function(n) for (i in 0...n) rawInit()},
			{name: "key_state_bridged", loop: function(n) for (i in 0...n) keyState(65)},
			{name: "key_state_raw", loop: function(n) for (i in 0...n) rawKeyState(65)},
			{name: "set_text_bridged", loop: function(n) for (i in 0...n) setText(text)},
			{name: "set_text_raw", loop: function(n) for (i in 0...n) rawSetText(text)},
			{name: "temp_folder_bridged", loop: function(n) for (i in 0...n) tempFolder()},
			{name: "temp_folder_raw", loop: function(n) for (i in 0...n) string(rawTempFolder())},
			{name: "screen_size_bridged", loop: function(n) for (i in 0...n) screenSize()},
			{name: "screen_size_raw", loop: function(n) for (i in 0...n) rawScreenSize()},
		];
		// Each answer is checked once, so that a case that does other work than its pair shows; the
		// first calls also load what a backend loads at its first call of a group.
		var size:Dynamic = screenSize(), rawSize:Dynamic = rawScreenSize();
		if (keyState(65) != rawKeyState(65) || setText(text) != rawSetText(text)
			|| tempFolder() != string(rawTempFolder()) || size.w != rawSize.w || size.h != rawSize.h)
			throw "a bridged primitive and its raw pair answer differently";
		var best = [for (c in cases) Math.POSITIVE_INFINITY];
		for (r in 0...repeats)
			for (i in 0...cases.length)
				best[i] = Math.min(best[i], measure(cases[i].name, n, cases[i].loop));
		for (i in 0...cases.length)
			report(cases[i].name, n, best[i]);
	}

	static function load(which:String) {
		var seconds = if (which == "bridged")
			measure("load_bridged", 1, function(_) neko.Lib.load("vantorel-debug", "misc_get_key_state", 1));
		else
			measure("load_raw", 1, function(_) neko.Lib.load("rawneko", "raw_get_key_state", 1));
		report("load_" + which, 1, seconds);
	}

	// Cases are sized so that each handles about budget units (a case of none counts as one), and
	// makes one call at least.
	static function callsFor(budget:Int, units:Int):Int {
		return budget <= units ? 1 : Std.int(budget / (units > 0 ? units : 1));
	}

	// What makes the next open-file choose n paths ("<folder>/<index>") or cancel (0): the
	// scripted platform's answers, or the scripted open panel's, with the panel's floor.
	static function answerer(mode:String):Answers {
		if (StringTools.startsWith(mode, "panel-")) {
			var answer:Dynamic = neko.Lib.load("panel_answers", "panel_answer", 1);
			var floor:Dynamic = neko.Lib.load("panel_answers", "panel_floor", 1);
			return {choose: function(n) answer(n), folder: "/chosen", floor: floor};
		}
		// The platform generates the n paths itself.
		return {
			choose: function(n) Sys.putEnv("VANTOREL_SCRIPTED_ANSWER_TEXT", n > 0 ? 'dialogs_open_file $n' : ""),
			folder: "/scripted",
			floor: null
		};
	}

	// The first dialog through mac/ also starts the application and its window-server connection.
	static function warmUp(answers:Answers, openFile:Dynamic) {
		answers.choose(0);
		openFile("title", "message", null);
	}

	static function paths(answers:Answers, budget:Int, counts:Array<Int>) {
		nekoInit();
		var openFile:Dynamic = neko.Lib.load("vantorel-debug", "dialogs_open_file", 3);
		var title = "title", message = "message"; // a literal would make a String at every call
		warmUp(answers, openFile);
		for (n in [0].concat(counts)) {
			answers.choose(n);
			var calls = callsFor(budget, n);
			var seconds = measure('paths_$n', calls, function(calls) for (i in 0...calls) openFile(title, message, null));
			report('paths_$n', calls, seconds);
			var chosen:Array<String> = openFile("title", "message", null);
			if ((n == 0 && chosen != null) || (n > 0 && (chosen.length != n || chosen[n - 1] != '${answers.folder}/${n - 1}')))
				throw 'open-file with $n paths answered wrongly';
		}
	}

	static function filters(answers:Answers, budget:Int, counts:Array<Int>) {
		nekoInit();
		var openFile:Dynamic = neko.Lib.load("vantorel-debug", "dialogs_open_file", 3);
		answers.choose(0); // nothing chosen
		var title = "title", message = "message";
		warmUp(answers, openFile);
		for (f in [0].concat(counts)) {
			var filters:Dynamic = f == 0 ? null : {
				count: f,
				descriptions: [for (i in 0...f) 'Files of kind $i'],
				extensions: [for (i in 0...f) '*.k$i']
			};
			var calls = callsFor(budget, f);
			var seconds = measure('filters_$f', calls, function(calls) for (i in 0...calls) openFile(title, message, filters));
			report('filters_$f', calls, seconds);
			// Through mac/, beside the floor: what any caller of the panel does for the same types.
			if (answers.floor != null) {
				var patterns = filters == null ? null : filters.extensions;
				seconds = measure('floor_$f', calls, function(calls) for (i in 0...calls) answers.floor(patterns));
				report('floor_$f', calls, seconds);
			}
		}
	}
}
