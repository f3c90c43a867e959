// What each string argument does on Neko with an embedded NUL or bytes that are not UTF-8 (a Neko
// String holds any bytes): a shown text (a title, a message, a filter's description) is cut at
// the NUL and shows each stray byte as its Latin-1 character; an initial folder becomes no
// folder; a filter pattern leaves its filter out; every other text does nothing at all. A text
// that is all the caller gave, as UTF-8, goes down byte for byte.
typedef Slot = {
	name:String,
	prim:String,
	args:String->Array<Dynamic>,
	log:String->String,
	result:String,
	rule:String, // shown, folder, pattern or refused
	?brokenLog:String, // pattern: the record when the filter is left out
	?refused:String // refused: the outcome without the platform
};

class Texts {
	static function q(s:String):String {
		return Harness.quote(s);
	}

	static function filters(description:String, pattern:String):Dynamic {
		return {count: 2, descriptions: [description, "Other"], extensions: [pattern, "*.o"]};
	}

	static var slots:Array<Slot> = [
		{
			name: "message box title",
			prim: "dialogs_message_box",
			args: t -> [t, "m", true],
			log: t -> 'dialogs_message_box ${q(t)} "m" 1',
			result: "null",
			rule: "shown"
		},
		{
			name: "dialog box message",
			prim: "dialogs_dialog_box",
			args: t -> ["t", t, false],
			log: t -> 'dialogs_dialog_box "t" ${q(t)} 0',
			result: "true",
			rule: "shown"
		},
		{
			name: "save-file title",
			prim: "dialogs_save_file",
			args: t -> [t, "m", "/f", null],
			log: t -> 'dialogs_save_file ${q(t)} "m" "/f" null',
			result: '"/saved"',
			rule: "shown"
		},
		{
			name: "save-file initial folder",
			prim: "dialogs_save_file",
			args: t -> ["t", "m", t, null],
			log: t -> 'dialogs_save_file "t" "m" ${q(t)} null',
			result: '"/saved"',
			rule: "folder"
		},
		{
			name: "save-file filter description",
			prim: "dialogs_save_file",
			args: t -> ["t", "m", "/f", filters(t, "*.p")],
			log: t -> 'dialogs_save_file "t" "m" "/f" {2 ${q(t)}:"*.p" "Other":"*.o"}',
			result: '"/saved"',
			rule: "shown"
		},
		{
			name: "open-file filter pattern",
			prim: "dialogs_open_file",
			args: t -> ["t", "m", filters("P", t)],
			log: t -> 'dialogs_open_file "t" "m" {2 "P":${q(t)} "Other":"*.o"}',
			result: '["/opened"]',
			rule: "pattern",
			brokenLog: 'dialogs_open_file "t" "m" {1 "Other":"*.o"}'
		},
		{
			name: "folder message",
			prim: "dialogs_folder",
			args: t -> ["t", t],
			log: t -> 'dialogs_folder "t" ${q(t)}',
			result: '"/chosen"',
			rule: "shown"
		},
		{
			name: "clipboard text",
			prim: "clipboard_set_text",
			args: t -> [t],
			log: t -> 'clipboard_set_text ${q(t)}',
			result: "0",
			rule: "refused",
			refused: "-1"
		},
		{
			name: "URL",
			prim: "browser_launch",
			// Each text as the path of a URL that the library hands on.
			args: t -> ["https://example.org/" + t],
			// A space, the one byte of these texts that cannot stand in a URL, goes down encoded.
			log: t -> 'browser_launch ${q(StringTools.replace("https://example.org/" + t, " ", "%20"))}',
			result: "true",
			rule: "refused",
			refused: "false"
		},
		{
			name: "setting's sub-key",
			prim: "registry_set_value",
			args: t -> [0, t, "n", "d"],
			log: t -> 'registry_set_value 0 ${q(t)} "n" "d"',
			result: "null",
			rule: "refused",
			refused: "fail api(293) setting not stored"
		},
		{
			name: "setting's value name",
			prim: "registry_set_value",
			args: t -> [0, "", t, "d"],
			log: t -> 'registry_set_value 0 "" ${q(t)} "d"',
			result: "null",
			rule: "refused",
			refused: "fail api(293) setting not stored"
		},
		{
			name: "setting's data",
			prim: "registry_set_value",
			args: t -> [0, "", "n", t],
			log: t -> 'registry_set_value 0 "" "n" ${q(t)}',
			result: "null",
			rule: "refused",
			refused: "fail api(293) setting not stored"
		},
		{
			name: "read setting's sub-key",
			prim: "registry_get_value",
			args: t -> [0, t, "n"],
			log: t -> 'registry_get_value 0 ${q(t)} "n"',
			result: '"blue"',
			rule: "refused",
			refused: "null"
		},
		{
			name: "read setting's value name",
			prim: "registry_get_value",
			args: t -> [0, "", t],
			log: t -> 'registry_get_value 0 "" ${q(t)}',
			result: '"blue"',
			rule: "refused",
			refused: "null"
		},
		{
			name: "deleted key",
			prim: "registry_delete_key",
			args: t -> [0, t],
			log: t -> 'registry_delete_key 0 ${q(t)}',
			result: "null",
			rule: "refused",
			refused: "null"
		},
	];

	static var answers = [
		"dialogs_dialog_box 1",
		'dialogs_save_file "/saved"',
		'dialogs_open_file 1 "/opened"',
		'dialogs_folder "/chosen"',
		"clipboard_set_text 0",
		"browser_launch 1",
		'registry_get_value "blue"',
	];

	static function main() {
		Harness.nekoInit();
		var h = new Harness();
		var b = Harness.bytes;

		// Texts that are all the caller gave, in valid UTF-8.
		var whole = [
			{label: "ASCII", text: "colour"},
			{label: "empty", text: ""},
			{label: "two-byte UTF-8", text: "café"},
			{label: "outside the BMP", text: "😀 smile"},
			{label: "long", text: StringTools.lpad("", "x", 5000) + "é"},
		];
		// Texts that are not, with what a shown text makes of each.
		var broken = [
			{label: "a NUL in a key", text: b(["colour", 0, "-backup"]), shown: "colour"},
			{label: "a NUL in clipboard text", text: b(["abc", 0, "def"]), shown: "abc"},
			{label: "a NUL, then a byte that is not UTF-8", text: b(["a", 0, 0xff]), shown: "a"},
			{label: "a NUL in a URL", text: b(["mailto:a@b", 0, 0xff]), shown: "mailto:a@b"},
			{label: "a NUL first", text: b([0, "abc"]), shown: ""},
			{label: "a lone byte", text: b([0xff]), shown: b([0xc3, 0xbf])},
			{label: "Latin-1 text", text: b(["caf", 0xe9]), shown: "café"},
			{label: "a surrogate", text: b([0xed, 0xa0, 0x80]), shown: b([0xc3, 0xad, 0xc2, 0xa0, 0xc2, 0x80])},
			{label: "stray bytes, then a NUL", text: b([0xe9, "t", 0xe9, 0, 0xe9]), shown: "été"},
		];

		Harness.script(answers);
		for (slot in slots) {
			var f = Harness.prim(slot.prim, slot.args("").length);
			for (w in whole) {
				var name = '${slot.name}, ${w.label}';
				Harness.clearLog();
				h.check(name, slot.result, Harness.call(f, slot.args(w.text)));
				h.check('$name: what reached the platform', slot.log(w.text), Harness.log());
			}
			for (x in broken) {
				var name = '${slot.name}, ${x.label}';
				Harness.clearLog();
				var outcome = Harness.call(f, slot.args(x.text));
				var expectLog = switch (slot.rule) {
					case "shown": slot.log(x.shown);
					case "folder": slot.log("");
					case "pattern": slot.brokenLog;
					default: "";
				}
				h.check(name, slot.rule == "refused" ? slot.refused : slot.result, outcome);
				h.check('$name: what reached the platform', expectLog, Harness.log());
			}
		}

		// The issue's own steps: the second key holds a NUL, so it is refused and "colour" keeps
		// what was stored under it.
		var set = Harness.prim("registry_set_value", 4);
		Harness.script([]);
		Harness.clearLog();
		h.check("storing colour", "null", Harness.call(set, [0, "", "colour", "blue"]));
		h.check("storing colour\\x00-backup", "fail api(293) setting not stored", Harness.call(set, [0, "", b(["colour", 0, "-backup"]), "red"]));
		h.check("only colour was stored", 'registry_set_value 0 "" "colour" "blue"', Harness.log());

		// A store the platform did not make raises after the platform was asked; the next works.
		Harness.script(["registry_set_value 0"]);
		Harness.clearLog();
		h.check("a store that failed", "fail api(293) setting not stored", Harness.call(set, [1, "S", "n", "d"]));
		h.check("a store that failed reached the platform", 'registry_set_value 1 "S" "n" "d"', Harness.log());
		Harness.script([]);
		h.check("the next store", "null", Harness.call(set, [1, "S", "n", "d"]));

		// So does a deletion the platform did not make.
		var delete = Harness.prim("registry_delete_key", 2);
		Harness.script(["registry_delete_key 0"]);
		h.check("a deletion that failed", "fail api(317) setting not stored", Harness.call(delete, [1, "S"]));
		Harness.script([]);
		h.check("the next deletion", "null", Harness.call(delete, [1, "S"]));
		h.finish();
	}
}
