// What each primitive gives back on Neko, with its host type, for what the scripted platform
// answers; and what reached the platform, byte for byte, for what Haxe passed.
typedef Case = {
	label:String,
	prim:String,
	args:Array<Dynamic>,
	answers:Array<String>,
	expect:Dynamic,
	log:String
};

class Results {
	// Ints on both sides of Neko's 31-bit tagged range, which are boxed beyond it.
	static var ints = [0, 1, -1, 1073741823, 1073741824, -1073741824, -1073741825, 2147483647, -2147483648];

	static function generated(n:Int):Array<String> {
		return [for (i in 0...n) "/scripted/" + i];
	}

	static function cases():Array<Case> {
		var all:Array<Case> = [];
		for (i in 0...ints.length) {
			var n = ints[i];
			var other = ints[(i + 1) % ints.length];
			all.push({label: 'platform answer $n', prim: "clipboard_set_text", args: ["hello"], answers: ['clipboard_set_text $n'], expect: n,
				log: 'clipboard_set_text "hello"'});
			all.push({label: 'key code $n, platform answer $other', prim: "misc_get_key_state", args: [n], answers: ['misc_get_key_state $other'],
				expect: other, log: 'misc_get_key_state $n'});
		}
		for (answer in [0, 1, 7, -1, 2147483647, -2147483648]) {
			all.push({label: 'platform answer $answer', prim: "browser_launch", args: ["https://example.org/a b?q=é"],
				answers: ['browser_launch $answer'], expect: answer != 0, log: 'browser_launch "https://example.org/a%20b?q=\\xc3\\xa9"'});
			for (flag in [true, false])
				all.push({label: 'flag $flag, platform answer $answer', prim: "dialogs_dialog_box", args: ["Question", "Sure?", flag],
					answers: ['dialogs_dialog_box $answer'], expect: answer != 0, log: 'dialogs_dialog_box "Question" "Sure?" ${flag ? 1 : 0}'});
		}
		all = all.concat([
			{label: "nothing scripted", prim: "browser_launch", args: ["http:u"], answers: [], expect: false, log: 'browser_launch "http:u"'},
			{label: "nothing scripted", prim: "dialogs_dialog_box", args: ["T", "M", true], answers: [], expect: false,
				log: 'dialogs_dialog_box "T" "M" 1'},

			// Nothing to give back: host null.
			{label: "flag true", prim: "dialogs_message_box", args: ["Hello", "World", true], answers: [], expect: null,
				log: 'dialogs_message_box "Hello" "World" 1'},
			{label: "flag false", prim: "dialogs_message_box", args: ["Hello", "World", false], answers: [], expect: null,
				log: 'dialogs_message_box "Hello" "World" 0'},
			{label: "", prim: "clipboard_clear", args: [], answers: [], expect: null, log: "clipboard_clear"},
			{label: "", prim: "vantorel_init", args: [], answers: [], expect: null, log: "misc_initialize"},
			{label: "non-ASCII texts", prim: "registry_set_value", args: [-1, "Software\\Vantorel", "Näme", "Dätä"], answers: [], expect: null,
				log: 'registry_set_value -1 "Software\\\\Vantorel" "N\\xc3\\xa4me" "D\\xc3\\xa4t\\xc3\\xa4"'},
			{label: "empty texts", prim: "registry_set_value", args: [2147483647, "", "", ""], answers: [], expect: null,
				log: 'registry_set_value 2147483647 "" "" ""'},
			{label: "root key -2^31", prim: "registry_set_value", args: [-2147483648, "a", "b", "c"], answers: [], expect: null,
				log: 'registry_set_value -2147483648 "a" "b" "c"'},
			{label: "root key 2^30", prim: "registry_delete_key", args: [1073741824, "Sub\\Key"], answers: [], expect: null,
				log: 'registry_delete_key 1073741824 "Sub\\\\Key"'},

			// The screen object: exactly the Int fields w and h.
			{label: "1920 by 1080", prim: "display_get_screen_size", args: [], answers: ["display_get_screen_size 1920 1080"],
				expect: {w: 1920, h: 1080}, log: "display_get_screen_size"},
			{label: "-3 by 2^31-1", prim: "display_get_screen_size", args: [], answers: ["display_get_screen_size -3 2147483647"],
				expect: {w: -3, h: 2147483647}, log: "display_get_screen_size"},
			{label: "no screen", prim: "display_get_screen_size", args: [], answers: [], expect: {w: 0, h: 0}, log: "display_get_screen_size"},

			// Open file: element i is the platform's path i, null where it had none; no paths is
			// null, never an empty array.
			{label: "three paths, one null", prim: "dialogs_open_file", args: ["T", "M", null],
				answers: ['dialogs_open_file 3 "/a/one.txt" null "/b/tw\\xc3\\xb6 two.txt"'], expect: ["/a/one.txt", null, "/b/twö two.txt"],
				log: 'dialogs_open_file "T" "M" null'},
			{label: "count 0", prim: "dialogs_open_file", args: ["T", "M", null], answers: ["dialogs_open_file 0"], expect: null,
				log: 'dialogs_open_file "T" "M" null'},
			{label: "nothing scripted", prim: "dialogs_open_file", args: ["T", "M", null], answers: [], expect: null,
				log: 'dialogs_open_file "T" "M" null'},
			{label: "one empty path", prim: "dialogs_open_file", args: ["T", "M", null], answers: ['dialogs_open_file 1 ""'], expect: [""],
				log: 'dialogs_open_file "T" "M" null'},
			{label: "only null paths", prim: "dialogs_open_file", args: ["T", "M", null], answers: ["dialogs_open_file 2 null null"],
				expect: [null, null], log: 'dialogs_open_file "T" "M" null'},
			{label: "25 paths", prim: "dialogs_open_file", args: ["T", "M", null], answers: ["dialogs_open_file 25"], expect: generated(25),
				log: 'dialogs_open_file "T" "M" null'},

			// Texts reach the platform exactly as given.
			{label: "non-ASCII texts", prim: "dialogs_folder", args: ["Dossier é", "€ ü 😀"], answers: [], expect: null,
				log: 'dialogs_folder "Dossier \\xc3\\xa9" "\\xe2\\x82\\xac \\xc3\\xbc \\xf0\\x9f\\x98\\x80"'},
			{label: "empty text", prim: "clipboard_set_text", args: [""], answers: [], expect: 0, log: 'clipboard_set_text ""'},
			{label: "quote, backslash, newline", prim: "clipboard_set_text", args: ["a\"b\\c\nd"], answers: [], expect: 0,
				log: 'clipboard_set_text "a\\"b\\\\c\\x0ad"'},
			{label: "empty texts", prim: "dialogs_save_file", args: ["", "", "", null], answers: [], expect: null,
				log: 'dialogs_save_file "" "" "" null'},
			{label: "non-ASCII texts", prim: "dialogs_message_box", args: ["Ünïcødé", "日本語", true], answers: [], expect: null,
				log: 'dialogs_message_box "\\xc3\\x9cn\\xc3\\xafc\\xc3\\xb8d\\xc3\\xa9" "\\xe6\\x97\\xa5\\xe6\\x9c\\xac\\xe8\\xaa\\x9e" 1'},
		]);

		// Every primitive that gives a string: null when the platform gives none, an empty
		// String for an empty text, and the bytes exactly as the platform gave them.
		var stringPrims:Array<{prim:String, platform:String, args:Array<Dynamic>, log:String}> = [
			{prim: "dialogs_save_file", platform: "dialogs_save_file", args: ["T", "M", "/f", null], log: 'dialogs_save_file "T" "M" "/f" null'},
			{prim: "dialogs_folder", platform: "dialogs_folder", args: ["T", "M"], log: 'dialogs_folder "T" "M"'},
			{prim: "clipboard_get_text", platform: "clipboard_get_text", args: [], log: "clipboard_get_text"},
			{prim: "fileutils_get_temp_folder", platform: "fileutils_get_temp_folder", args: [], log: "fileutils_get_temp_folder"},
			{prim: "registry_get_value", platform: "registry_get_value", args: [3, "s", "n"], log: 'registry_get_value 3 "s" "n"'},
		];
		var answers:Array<{label:String, answer:Null<String>, expect:Dynamic}> = [
			{label: "nothing scripted", answer: null, expect: null},
			{label: "no text", answer: "null", expect: null},
			{label: "an empty text", answer: '""', expect: ""},
			{label: "a path", answer: '"/var/tmp/"', expect: "/var/tmp/"},
			{label: "escaped UTF-8", answer: '"\\xc3\\xa9t\\xc3\\xa9 \\xe2\\x82\\xac \\xf0\\x9f\\x98\\x80"', expect: "été € 😀"},
			{label: "raw UTF-8", answer: '"naïve Ω"', expect: "naïve Ω"},
			{label: "tab, quote, backslash", answer: '"a\\tb\\"c\\\\d"', expect: "a\tb\"c\\d"},
		];
		for (p in stringPrims)
			for (a in answers)
				all.push({label: a.label, prim: p.prim, args: p.args, answers: a.answer == null ? [] : ['${p.platform} ${a.answer}'],
					expect: a.expect, log: p.log});
		return all;
	}

	static function main() {
		Harness.nekoInit();
		var h = new Harness();
		for (c in cases()) {
			var name = '${c.prim}${c.label == "" ? "" : " (" + c.label + ")"}';
			Harness.script(c.answers);
			Harness.clearLog();
			h.check(name, Harness.describe(c.expect), Harness.call(Harness.prim(c.prim, c.args.length), c.args));
			h.check('$name: what reached the platform', c.log, Harness.log());
		}

		// The results are Haxe values that Haxe code uses as it uses its own.
		Harness.script(['clipboard_get_text "\\xc3\\xa9t\\xc3\\xa9"', "dialogs_open_file 2", "display_get_screen_size 640 480"]);
		var text:String = Harness.prim("clipboard_get_text", 0)();
		h.check("a String result equals the same literal", "true", Std.string(text == "été"));
		h.check("a String result concatenates", '"\\xc3\\xa9t\\xc3\\xa9!"', Harness.quote(text + "!"));
		h.check("a String result has its byte length", "5", Std.string(text.length));
		var own = "x" + Std.string(text.length); // made by the program's own String code
		var fields = function(s:String) {
			var names = Reflect.fields(s);
			names.sort(Reflect.compare);
			return names.join(",");
		};
		h.check("a String result has the fields of the program's own", fields(own), fields(text));
		var paths:Array<String> = Harness.prim("dialogs_open_file", 3)("T", "M", null);
		paths.push("/x");
		h.check("an Array result grows and joins", "/scripted/0,/scripted/1,/x", paths.join(","));
		var size:Dynamic = Harness.prim("display_get_screen_size", 0)();
		h.check("the screen object's fields add up", "1120", Std.string(size.w + size.h));
		h.finish();
	}
}
