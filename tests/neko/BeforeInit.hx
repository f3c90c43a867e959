// A program that calls primitives before neko_init: they still work, but strings and arrays come
// back as raw Neko values, which Haxe code cannot use as String or Array. Raw Neko strings and
// arrays are also taken as arguments. Once neko_init has been called, results are Haxe values.
class BeforeInit {
	static var cases:Array<{label:String, prim:String, args:Array<Dynamic>, answers:Array<String>, expect:String, log:String}> = [
		{label: "a text", prim: "clipboard_get_text", args: [], answers: ['clipboard_get_text "abc"'], expect: 'raw "abc"',
			log: "clipboard_get_text"},
		{label: "an empty text", prim: "fileutils_get_temp_folder", args: [], answers: ['fileutils_get_temp_folder ""'], expect: 'raw ""',
			log: "fileutils_get_temp_folder"},
		{label: "no text", prim: "dialogs_folder", args: ["T", "M"], answers: [], expect: "null", log: 'dialogs_folder "T" "M"'},
		{label: "UTF-8", prim: "registry_get_value", args: [1, "s", "n"], answers: ['registry_get_value "\\xc3\\xa9"'],
			expect: 'raw "\\xc3\\xa9"', log: 'registry_get_value 1 "s" "n"'},
		{label: "paths", prim: "dialogs_open_file", args: ["T", "M", null], answers: ['dialogs_open_file 3 "/a" null "/c"'],
			expect: 'raw [raw "/a", null, raw "/c"]', log: 'dialogs_open_file "T" "M" null'},
		{label: "no paths", prim: "dialogs_open_file", args: ["T", "M", null], answers: ["dialogs_open_file 0"], expect: "null",
			log: 'dialogs_open_file "T" "M" null'},
		{label: "", prim: "display_get_screen_size", args: [], answers: ["display_get_screen_size 3 4"], expect: "{h: 4, w: 3}",
			log: "display_get_screen_size"},
		{label: "a boxed int", prim: "clipboard_set_text", args: ["x"], answers: ["clipboard_set_text -2147483648"], expect: "-2147483648",
			log: 'clipboard_set_text "x"'},
		{label: "", prim: "browser_launch", args: ["http:u"], answers: ["browser_launch 7"], expect: "true", log: 'browser_launch "http:u"'},
		{label: "a wrong argument", prim: "misc_get_key_state", args: [2.5], answers: [], expect: "fail api(227) type not int", log: ""},

		// Raw Neko values as arguments.
		{label: "raw string arguments", prim: "dialogs_save_file", args: [untyped "T".__s, untyped "M".__s, untyped "/f".__s, null],
			answers: [], expect: "null", log: 'dialogs_save_file "T" "M" "/f" null'},
		{label: "raw arrays as filter arrays", prim: "dialogs_open_file",
			args: ["T", "M", {count: 2, descriptions: untyped __dollar__array("A".__s, "B".__s), extensions: untyped __dollar__array("a".__s, "b".__s)}],
			answers: [], expect: "null", log: 'dialogs_open_file "T" "M" {2 "A":"a" "B":"b"}'},
		{label: "a raw array with a non-string in use", prim: "dialogs_open_file",
			args: ["T", "M", {count: 2, descriptions: untyped __dollar__array("A".__s, 5), extensions: ["a", "b"]}], answers: [],
			expect: "fail api(139) type not string", log: ""},
		{label: "count beyond a raw array", prim: "dialogs_save_file",
			args: ["T", "M", "/f", {count: 3, descriptions: untyped __dollar__array("A".__s), extensions: ["a", "b"]}], answers: [],
			expect: "null", log: 'dialogs_save_file "T" "M" "/f" {1 "A":"a"}'},
	];

	static function run(h:Harness, phase:String) {
		for (c in cases) {
			var name = '$phase: ${c.prim}${c.label == "" ? "" : " (" + c.label + ")"}';
			Harness.script(c.answers);
			Harness.clearLog();
			var expect = phase == "before neko_init" ? c.expect : afterInit(c.expect);
			h.check(name, expect, Harness.call(Harness.prim(c.prim, c.args.length), c.args));
			h.check('$name: what reached the platform', c.log, Harness.log());
		}
	}

	// After neko_init the same results come back as Haxe Strings and Arrays.
	static function afterInit(expect:String):String {
		return StringTools.replace(expect, "raw ", "");
	}

	static function main() {
		var h = new Harness();
		run(h, "before neko_init");
		Harness.nekoInit();
		run(h, "after neko_init");
		h.finish();
	}
}
