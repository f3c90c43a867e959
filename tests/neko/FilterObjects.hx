// The filter argument of the two file dialogs, as Neko hands it over: which values count as a
// filter object, which fields it must have, and which pairs reach the platform, in which order.
// Every case runs through both dialogs_save_file and dialogs_open_file.
private class Thing {
	public function new() {}
}

// A class instance that has the three fields is a filter object like an anonymous one.
private class FilterSet {
	public var count:Int;
	public var descriptions:Array<String>;
	public var extensions:Array<String>;

	public function new() {
		count = 1;
		descriptions = ["Instance"];
		extensions = ["*.inst"];
	}
}

private enum Kind {
	Plain;
	Tagged(n:Int);
}

class FilterObjects {
	// A Haxe Array whose raw store has more slots than its length: the extra slots are null.
	static function grown(items:Array<Dynamic>, extra:Dynamic):Array<Dynamic> {
		var a = items.copy();
		a.push(extra);
		if (untyped __dollar__asize(a.__a) <= a.length)
			throw "fixture: the grown array has no spare slots";
		return a;
	}

	// A Haxe Array shortened by pop: its raw store keeps a (null) slot past its length.
	static function popped(items:Array<Dynamic>):Array<Dynamic> {
		var a = items.copy();
		a.pop();
		return a;
	}

	static function sparse():Array<Dynamic> {
		var a:Array<Dynamic> = [];
		a[1] = "B";
		return a;
	}

	// What each filters value gives: the record the platform sees ("null" for none), or the
	// failure, named by the field whose check reports it.
	static var cases:Array<{label:String, filters:Dynamic, expect:String}> = [
		// Not objects: no filters, no error.
		{label: "null", filters: null, expect: "null"},
		{label: "a String", filters: "*.txt", expect: "null"},
		{label: "an Int", filters: 5, expect: "null"},
		{label: "a Float", filters: 2.5, expect: "null"},
		{label: "a Bool", filters: true, expect: "null"},
		{label: "an Array", filters: ["Text", "*.txt"], expect: "null"},
		{label: "a function", filters: function() return 1, expect: "null"},
		{label: "a raw Neko string", filters: untyped "*.txt".__s, expect: "null"},
		{label: "a raw Neko array", filters: untyped __dollar__array(1, "*.txt".__s), expect: "null"},

		// Objects lacking fields: a missing field reads as null and fails its check.
		{label: "{}", filters: {}, expect: "fail type not int @count"},
		{label: "no count", filters: {descriptions: ["A"], extensions: ["a"]}, expect: "fail type not int @count"},
		{label: "count 0 without descriptions", filters: {count: 0}, expect: "fail type not array @descriptions"},
		{label: "count 0 without descriptions, extensions []", filters: {count: 0, extensions: []}, expect: "fail type not array @descriptions"},
		{label: "count 0, descriptions [], no extensions", filters: {count: 0, descriptions: []}, expect: "fail type not array @extensions"},
		{label: "descriptions an Array, extensions a String", filters: {count: 1, descriptions: ["A"], extensions: "a"}, expect: "fail type not array @extensions"},
		{label: "a class instance", filters: new Thing(), expect: "fail type not int @count"},
		{label: "an enum value", filters: Plain, expect: "fail type not int @count"},
		{label: "an enum value with arguments", filters: Tagged(1), expect: "fail type not int @count"},

		// Well-formed objects.
		{label: "count 0, empty arrays", filters: {count: 0, descriptions: [], extensions: []}, expect: "null"},
		{label: "count 0, arrays of one", filters: {count: 0, descriptions: ["A"], extensions: ["a"]}, expect: "null"},
		{label: "count 1", filters: {count: 1, descriptions: ["Text"], extensions: ["*.txt"]}, expect: '{1 "Text":"*.txt"}'},
		{
			label: "count 2 of 3",
			filters: {count: 2, descriptions: ["A", "B", "C"], extensions: ["*.a", "*.b", "*.c"]},
			expect: '{2 "A":"*.a" "B":"*.b"}'
		},
		{
			label: "count 3 of 3",
			filters: {count: 3, descriptions: ["A", "B", "C"], extensions: ["*.a", "*.b", "*.c"]},
			expect: '{3 "A":"*.a" "B":"*.b" "C":"*.c"}'
		},
		{
			label: "non-ASCII and empty texts",
			filters: {count: 2, descriptions: ["Bilder é €", ""], extensions: ["*.jpé", "*"]},
			expect: '{2 "Bilder \\xc3\\xa9 \\xe2\\x82\\xac":"*.jp\\xc3\\xa9" "":"*"}'
		},
		{label: "a class instance with the fields", filters: new FilterSet(), expect: '{1 "Instance":"*.inst"}'},
		{
			label: "elements past count that are not strings",
			filters: {count: 1, descriptions: (["A", 5] : Array<Dynamic>), extensions: (["a", null] : Array<Dynamic>)},
			expect: '{1 "A":"a"}'
		},
		{
			label: "raw Neko arrays of raw strings",
			filters: {count: 1, descriptions: untyped __dollar__array("Raw".__s), extensions: untyped __dollar__array("*.raw".__s)},
			expect: '{1 "Raw":"*.raw"}'
		},

		// Count outside the arrays: a negative count means no filters, a count beyond the
		// shorter array is cut to its length.
		{label: "count -1", filters: {count: -1, descriptions: ["A"], extensions: ["a"]}, expect: "null"},
		{label: "count -2^31", filters: {count: -2147483648, descriptions: ["A"], extensions: ["a"]}, expect: "null"},
		{label: "count -1 without descriptions", filters: {count: -1, extensions: []}, expect: "fail type not array @descriptions"},
		{
			label: "count 5, arrays of 2 and 3",
			filters: {count: 5, descriptions: ["A", "B"], extensions: ["a", "b", "c"]},
			expect: '{2 "A":"a" "B":"b"}'
		},
		{
			label: "count 5, arrays of 3 and 1",
			filters: {count: 5, descriptions: ["A", "B", "C"], extensions: ["a"]},
			expect: '{1 "A":"a"}'
		},
		{
			label: "count 2^31-1",
			filters: {count: 2147483647, descriptions: ["A", "B"], extensions: ["a", "b"]},
			expect: '{2 "A":"a" "B":"b"}'
		},
		{
			label: "count 2^30 (a boxed int)",
			filters: {count: 1073741824, descriptions: ["A"], extensions: ["a"]},
			expect: '{1 "A":"a"}'
		},
		{label: "count 1, empty arrays", filters: {count: 1, descriptions: [], extensions: []}, expect: "null"},
		{
			label: "a non-string past the shorter array",
			filters: {count: 3, descriptions: (["A", "B", 5] : Array<Dynamic>), extensions: ["a", "b"]},
			expect: '{2 "A":"a" "B":"b"}'
		},
		{
			label: "Arrays with spare slots past their length",
			filters: {count: 9, descriptions: grown(["A", "B", "C", "D"], "E"), extensions: grown(["a", "b", "c", "d"], "e")},
			expect: '{5 "A":"a" "B":"b" "C":"c" "D":"d" "E":"e"}'
		},
		{
			label: "Arrays shortened by pop",
			filters: {count: 3, descriptions: popped(["A", "B", "C"]), extensions: popped(["a", "b", "c"])},
			expect: '{2 "A":"a" "B":"b"}'
		},

		// A non-string element in use fails at its array's check, before the platform is called.
		{
			label: "an Int among the descriptions in use",
			filters: {count: 2, descriptions: (["A", 5] : Array<Dynamic>), extensions: ["a", "b"]},
			expect: "fail type not string @descriptions"
		},
		{
			label: "null among the extensions in use",
			filters: {count: 2, descriptions: ["A", "B"], extensions: ([null, "b"] : Array<Dynamic>)},
			expect: "fail type not string @extensions"
		},
		{
			label: "an Array among the descriptions in use",
			filters: {count: 2, descriptions: ([["A"], "B"] : Array<Dynamic>), extensions: ["a", "b"]},
			expect: "fail type not string @descriptions"
		},
		{
			label: "a hole in a sparse Array",
			filters: {count: 2, descriptions: sparse(), extensions: ["a", "b"]},
			expect: "fail type not string @descriptions"
		},
	];

	static var dialogs = [
		{
			name: "dialogs_save_file",
			args: ["T", "M", "/f"],
			log: 'dialogs_save_file "T" "M" "/f" ',
			lines: ["count" => 90, "descriptions" => 91, "extensions" => 92]
		},
		{
			name: "dialogs_open_file",
			args: ["T", "M"],
			log: 'dialogs_open_file "T" "M" ',
			lines: ["count" => 138, "descriptions" => 139, "extensions" => 140]
		},
	];

	static function main() {
		Harness.nekoInit();
		Harness.script([]);
		var h = new Harness();
		for (d in dialogs) {
			var f = Harness.prim(d.name, d.args.length + 1);
			for (c in cases) {
				var name = '${d.name} with ${c.label} as filters';
				var args:Array<Dynamic> = d.args.copy();
				args.push(c.filters);
				Harness.clearLog();
				var outcome = Harness.call(f, args);
				if (StringTools.startsWith(c.expect, "fail ")) {
					var at = c.expect.indexOf(" @");
					var message = c.expect.substring(5, at);
					var line = d.lines[c.expect.substr(at + 2)];
					h.check(name, 'fail api($line) $message', outcome);
					h.check('$name leaves the platform untouched', "", Harness.log());
				} else {
					h.check(name, "null", outcome); // nothing scripted: cancelled
					h.check('$name: the record the platform sees', d.log + c.expect, Harness.log());
				}
			}
		}
		h.finish();
	}
}
