// Every argument check of the primitives, fed the wrong Neko host values that matter: each must
// fail with its own message, the source "api" (Neko keeps the base name of "./src/api") and its
// own line, and leave the platform untouched. Only the first failing check of a call is reported.
private class Thing {
	public function new() {}
}

private enum Kind {
	Plain;
	Tagged(n:Int);
}

typedef Wrong = {label:String, v:Dynamic};

class ArgumentChecks {
	// Each primitive with arguments, with valid ones and what they make the platform log.
	static var primitives:Array<{name:String, args:Array<Dynamic>, log:String}> = [
		{name: "dialogs_message_box", args: ["T", "M", true], log: 'dialogs_message_box "T" "M" 1'},
		{name: "dialogs_dialog_box", args: ["T", "M", false], log: 'dialogs_dialog_box "T" "M" 0'},
		{
			name: "dialogs_save_file",
			args: ["T", "M", "/f", {count: 1, descriptions: ["D"], extensions: ["*.d"]}],
			log: 'dialogs_save_file "T" "M" "/f" {1 "D":"*.d"}'
		},
		{
			name: "dialogs_open_file",
			args: ["T", "M", {count: 1, descriptions: ["D"], extensions: ["*.d"]}],
			log: 'dialogs_open_file "T" "M" {1 "D":"*.d"}'
		},
		{name: "dialogs_folder", args: ["T", "M"], log: 'dialogs_folder "T" "M"'},
		{name: "clipboard_set_text", args: ["x"], log: 'clipboard_set_text "x"'},
		{name: "misc_get_key_state", args: [1], log: "misc_get_key_state 1"},
		{name: "browser_launch", args: ["http:u"], log: 'browser_launch "http:u"'},
		{name: "registry_set_value", args: [1, "s", "n", "d"], log: 'registry_set_value 1 "s" "n" "d"'},
		{name: "registry_get_value", args: [1, "s", "n"], log: 'registry_get_value 1 "s" "n"'},
		{name: "registry_delete_key", args: [1, "s"], log: 'registry_delete_key 1 "s"'},
	];

	// The argument checks of the table (Primitives, made from it): position in the arguments,
	// the field of the filter object for the nested ones, the host type tested and the line
	// reported.
	static var hostTypes = [
		"shown" => "string", "folder" => "string", "exact" => "string", "int" => "int", "bool" => "bool",
		"count" => "int", "descriptions" => "array", "extensions" => "array"
	];
	static var checks:Array<{prim:String, pos:Int, field:String, type:String, line:Int}> = [
		for (a in Primitives.arguments)
			{
				prim: a.prim,
				pos: a.pos,
				field: ["count", "descriptions", "extensions"].indexOf(a.kind) >= 0 ? a.kind : null,
				type: hostTypes[a.kind],
				line: a.line
			}
	];

	// Host values of the wrong type for each test. On Neko a Haxe String and a Haxe Array are
	// both objects, and 3.0 is a float.
	static var wrong:Map<String, Array<Wrong>> = [
		"string" => [
			{label: "null", v: null},
			{label: "an Int", v: 5},
			{label: "a Float", v: 2.5},
			{label: "a Bool", v: true},
			{label: "an object", v: {text: "x"}},
			{label: "an Array of String", v: ["x"]},
			{label: "a class instance", v: new Thing()},
			{label: "an enum value", v: Tagged(1)},
		],
		"int" => [
			{label: "null", v: null},
			{label: "the Float 3.0", v: 3.0},
			{label: "the Float 2.5", v: 2.5},
			{label: "a String", v: "3"},
			{label: "a Bool", v: true},
			{label: "an Array", v: [3]},
		],
		"bool" => [
			{label: "null", v: null},
			{label: "a String", v: "true"},
			{label: "the Int 1", v: 1},
			{label: "the Int 0", v: 0},
			{label: "the Float 1.0", v: 1.0},
		],
		"array" => [
			{label: "null", v: null},
			{label: "a String", v: "*.d"},
			{label: "an Int", v: 5},
			{label: "an object", v: {length: 1}},
			{label: "a Bool", v: true},
			{label: "an enum value", v: Plain},
		],
	];

	static var messages = ["string" => "type not string", "int" => "type not int", "bool" => "type not bool", "array" => "type not array"];

	// Calls with several wrong arguments, or a wrong one and a wrong filter object: only the
	// first failing check in argument order is reported.
	static var firstOnly:Array<{prim:String, args:Array<Dynamic>, expect:String}> = [
		{prim: "registry_set_value", args: ["x", 1, 2, 3], expect: "fail api(289) type not int"},
		{prim: "registry_set_value", args: [2.5, "s", "n", 5], expect: "fail api(289) type not int"},
		{prim: "registry_set_value", args: [1, 2, 3, 4], expect: "fail api(290) type not string"},
		{prim: "registry_set_value", args: [1, "s", null, 4], expect: "fail api(291) type not string"},
		{prim: "registry_get_value", args: [2.5, null, null], expect: "fail api(301) type not int"},
		{prim: "registry_get_value", args: [1, 5, 6], expect: "fail api(302) type not string"},
		{prim: "registry_delete_key", args: [null, 5], expect: "fail api(315) type not int"},
		{prim: "dialogs_message_box", args: [1, 2, "x"], expect: "fail api(57) type not string"},
		{prim: "dialogs_message_box", args: ["T", 2, "x"], expect: "fail api(58) type not string"},
		{prim: "dialogs_dialog_box", args: [null, null, null], expect: "fail api(68) type not string"},
		{prim: "dialogs_folder", args: [null, null], expect: "fail api(179) type not string"},
		{prim: "dialogs_save_file", args: [null, 1, 2, {}], expect: "fail api(81) type not string"},
		{prim: "dialogs_save_file", args: ["T", "M", 5, {count: "x"}], expect: "fail api(83) type not string"},
		{prim: "dialogs_save_file", args: ["T", "M", 5, {count: 1, descriptions: [5], extensions: [5]}], expect: "fail api(83) type not string"},
		{prim: "dialogs_save_file", args: ["T", "M", "/f", {count: "x", descriptions: 5, extensions: 5}], expect: "fail api(90) type not int"},
		{prim: "dialogs_save_file", args: ["T", "M", "/f", {descriptions: 5}], expect: "fail api(90) type not int"},
		{prim: "dialogs_save_file", args: ["T", "M", "/f", {count: 1, descriptions: 5, extensions: 5}], expect: "fail api(91) type not array"},
		{prim: "dialogs_save_file", args: ["T", "M", "/f", {count: 2, descriptions: 5, extensions: (["a", 7] : Array<Dynamic>)}], expect: "fail api(91) type not array"},
		{prim: "dialogs_save_file", args: ["T", "M", "/f", {count: 1, descriptions: [5], extensions: 5}], expect: "fail api(92) type not array"},
		{prim: "dialogs_open_file", args: [5, null, {}], expect: "fail api(130) type not string"},
		{prim: "dialogs_open_file", args: ["T", 5, {count: null}], expect: "fail api(131) type not string"},
		{prim: "dialogs_open_file", args: ["T", null, {count: 1, descriptions: [5], extensions: ["a"]}], expect: "fail api(131) type not string"},
		{prim: "dialogs_open_file", args: ["T", "M", {descriptions: 5}], expect: "fail api(138) type not int"},
		{prim: "dialogs_open_file", args: ["T", "M", {count: 0, extensions: []}], expect: "fail api(139) type not array"},
		{prim: "dialogs_open_file", args: ["T", "M", {count: 1, descriptions: [5], extensions: 5}], expect: "fail api(140) type not array"},
	];

	static function main() {
		Harness.nekoInit();
		Harness.script([]);
		var h = new Harness();
		var byName = new Map<String, {name:String, args:Array<Dynamic>, log:String}>();
		for (p in primitives) {
			byName[p.name] = p;
			// With valid arguments the call goes through: the failures below are the checks'.
			Harness.clearLog();
			var outcome = Harness.call(Harness.prim(p.name, p.args.length), p.args);
			h.check('${p.name} with valid arguments reaches the platform', p.log, Harness.log());
			h.check('${p.name} with valid arguments does not fail', "no failure", StringTools.startsWith(outcome, "fail") ? outcome : "no failure");
		}

		// Every primitive with arguments has its valid ones above.
		for (a in Primitives.arguments)
			h.check('${a.prim} has valid arguments to call it with', "true", Std.string(byName.exists(a.prim)));

		for (c in checks) {
			var p = byName[c.prim];
			if (p == null)
				continue;
			var f = Harness.prim(p.name, p.args.length);
			var expect = 'fail api(${c.line}) ${messages[c.type]}';
			var wrongs = wrong[c.type].copy();
			if (c.field != null)
				wrongs.unshift({label: "missing", v: null});
			for (w in wrongs) {
				var args = p.args.copy();
				var where = 'argument ${c.pos + 1}';
				if (c.field == null) {
					args[c.pos] = w.v;
				} else {
					var filters = Reflect.copy(p.args[c.pos]);
					if (w.label == "missing")
						Reflect.deleteField(filters, c.field);
					else
						Reflect.setField(filters, c.field, w.v);
					args[c.pos] = filters;
					where = 'filters.${c.field}';
				}
				var name = '${c.prim} with ${w.label} as $where';
				Harness.clearLog();
				h.check(name, expect, Harness.call(f, args));
				h.check('$name leaves the platform untouched', "", Harness.log());
			}
		}

		for (c in firstOnly) {
			var name = '${c.prim}(${[for (a in c.args) Harness.describe(a)].join(", ")})';
			Harness.clearLog();
			h.check(name, c.expect, Harness.call(Harness.prim(c.prim, c.args.length), c.args));
			h.check('$name leaves the platform untouched', "", Harness.log());
		}
		h.finish();
	}
}
