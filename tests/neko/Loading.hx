// How Neko finds the library's primitives: each under its own arity only, nothing that is not a
// primitive, and the same library loaded a second time by its absolute path (which runs its entry
// point again) changes nothing. The one argument is that path, without the ".ndll" Neko adds.
class Loading {
	// Every primitive of the table (Primitives, made from it), and the Neko set-up primitive.
	static var primitives = [for (p in Primitives.all) {name: p.name, arity: p.arity}].concat([{name: "neko_init", arity: 5}]);

	// Names in the library that are not primitives (Neko asks for name__N, or name__MULT for -1).
	static var hidden = [
		"vantorel_main",
		"vantorel_register_prims",
		"vantorel_dialogs_open_file",
		"vantorel_misc_initialize",
		"__neko_entry_point",
	];

	static function load(lib:String, name:String, arity:Int):String {
		try {
			var f:Dynamic = neko.Lib.load(lib, name, arity);
			if (!Reflect.isFunction(f))
				return "not a function: " + Harness.describe(f);
			return "function of " + untyped __dollar__nargs(f) + " arguments";
		} catch (e:Dynamic) {
			// The VM's own failure: its message is what matters, not the VM's source line.
			var msg:Dynamic = Reflect.field(e, "msg");
			return untyped __dollar__typeof(msg) == __dollar__tstring ? "fail: " + new String(msg) : Harness.describeFailure(e);
		}
	}

	static function notFound(name:String, arity:Int):String {
		return 'fail: Primitive not found : ${Harness.LIB}@$name($arity)';
	}

	static function main() {
		var absolute = Sys.args()[0];
		var h = new Harness();
		Harness.nekoInit();
		Harness.script([]);

		for (p in primitives) {
			h.check('${p.name} under arity ${p.arity}', 'function of ${p.arity} arguments', load(Harness.LIB, p.name, p.arity));
			for (arity in -1...10)
				if (arity != p.arity)
					h.check('${p.name} under arity $arity', notFound(p.name, arity), load(Harness.LIB, p.name, arity));
		}
		for (name in hidden)
			for (arity in -1...10)
				h.check('$name under arity $arity', notFound(name, arity), load(Harness.LIB, name, arity));

		// The same file under a second name: Neko opens it again and runs its entry point again.
		Harness.script(['clipboard_get_text "by name"', "display_get_screen_size 800 600"]);
		var byName = Harness.prim("clipboard_get_text", 0);
		h.check("loaded by name", '"by name"', Harness.call(byName, []));
		h.check("the absolute path is a file", "true", Std.string(sys.FileSystem.exists(absolute + ".ndll")));
		for (p in primitives)
			h.check('${p.name} by absolute path', 'function of ${p.arity} arguments', load(absolute, p.name, p.arity));
		var byPath = neko.Lib.load(absolute, "clipboard_get_text", 0);
		// Still bound to Neko, still making Haxe Strings, through either load.
		h.check("loaded by path", '"by name"', Harness.call(byPath, []));
		h.check("loaded by name, after the load by path", '"by name"', Harness.call(byName, []));
		h.check("the screen by path", "{h: 600, w: 800}", Harness.call(neko.Lib.load(absolute, "display_get_screen_size", 0), []));
		h.check("a failure by path", "fail api(227) type not int",
			Harness.call(neko.Lib.load(absolute, "misc_get_key_state", 1), [2.5]));
		h.finish();
	}
}
