// What every Neko test program shares: loading primitives the way a Haxe library does, scripting
// the scripted platform and reading what reached it, describing host values so that their host
// types show, and counting cases.
//
// The runner sets VANTOREL_SCRIPTED_ANSWERS and VANTOREL_SCRIPTED_LOG to files in a temporary
// folder of the test's own.
class Harness {
	public static inline var LIB = "vantorel-debug";

	var passed = 0;
	var failed = 0;

	public function new() {}

	// The call a Haxe library makes once before its other primitives, so that strings and arrays
	// made by the library are real Haxe Strings and Arrays.
	public static function nekoInit() {
		var init = neko.Lib.load(LIB, "neko_init", 5);
		if (init != null)
			init(function(s) return new String(s), function(len:Int) {
				var r = [];
				if (len > 0)
					r[len - 1] = null;
				return r;
			}, null, true, false);
	}

	public static function prim(name:String, arity:Int):Dynamic {
		return neko.Lib.load(LIB, name, arity);
	}

	// --- the scripted platform -----------------------------------------------------------------

	static function env(name:String):String {
		var path = Sys.getEnv(name);
		if (path == null || path == "")
			throw name + " is not set: run this program through run.sh";
		return path;
	}

	// Replaces the answers: one "<function> <answer>" line each (see the scripted platform).
	public static function script(lines:Array<String>) {
		sys.io.File.saveContent(env("VANTOREL_SCRIPTED_ANSWERS"), lines.join("\n") + "\n");
	}

	public static function clearLog() {
		var path = env("VANTOREL_SCRIPTED_LOG");
		if (sys.FileSystem.exists(path))
			sys.FileSystem.deleteFile(path);
	}

	// The platform calls logged since the last clearLog, one per line, joined by " | ".
	public static function log():String {
		var path = env("VANTOREL_SCRIPTED_LOG");
		if (!sys.FileSystem.exists(path))
			return "";
		var text = sys.io.File.getContent(path);
		if (StringTools.endsWith(text, "\n"))
			text = text.substr(0, text.length - 1);
		return text.split("\n").join(" | ");
	}

	// --- host values ---------------------------------------------------------------------------

	// A Haxe String of exactly these bytes: each String part as its UTF-8 bytes, each Int as one
	// byte. Neko strings hold any bytes, NULs and bytes that are not UTF-8 among them.
	public static function bytes(parts:Array<Dynamic>):String {
		var b = new haxe.io.BytesBuffer();
		for (p in parts) {
			if (Std.isOfType(p, String))
				b.addString(p);
			else
				b.addByte(p);
		}
		var all = b.getBytes();
		var raw:Dynamic = untyped __dollar__smake(all.length);
		for (i in 0...all.length)
			untyped __dollar__sset(raw, i, all.get(i));
		return new String(raw);
	}

	// Quotes bytes as the scripted platform's log does: printable ASCII as it is, '"' and '\'
	// escaped, every other byte as \xHH.
	public static function quote(s:String):String {
		var b = new StringBuf();
		b.add('"');
		for (i in 0...s.length) {
			var c = StringTools.fastCodeAt(s, i);
			if (c == '"'.code || c == "\\".code) {
				b.add("\\");
				b.addChar(c);
			} else if (c >= 0x20 && c < 0x7f) {
				b.addChar(c);
			} else {
				b.add("\\x" + StringTools.hex(c, 2).toLowerCase());
			}
		}
		b.add('"');
		return b.toString();
	}

	// A value with its host type made visible: 5 (Int), float 5, true, null, "text" (Haxe
	// String), [..] (Haxe Array), {f: ..} (object, fields sorted), raw "text" and raw [..] (Neko
	// strings and arrays that Haxe code cannot use as String or Array).
	public static function describe(v:Dynamic):String {
		var t:Int = untyped __dollar__typeof(v);
		if (t == untyped __dollar__tnull)
			return "null";
		if (t == untyped __dollar__tint)
			return Std.string(v);
		if (t == untyped __dollar__tfloat)
			return "float " + Std.string(v);
		if (t == untyped __dollar__tbool)
			return v ? "true" : "false";
		if (t == untyped __dollar__tstring)
			return "raw " + quote(new String(v));
		if (t == untyped __dollar__tarray) {
			var n:Int = untyped __dollar__asize(v);
			return "raw [" + [for (i in 0...n) describe(v[i])].join(", ") + "]";
		}
		if (t == untyped __dollar__tfunction)
			return "function";
		if (t != untyped __dollar__tobject)
			return "abstract";
		if (Std.isOfType(v, String)) {
			// A real String knows its own length: the bytes of its raw string.
			var s:String = v;
			var bytes:Int = untyped __dollar__ssize(s.__s);
			return s.length == bytes ? quote(s) : 'String of length ${s.length} over $bytes bytes';
		}
		if (Std.isOfType(v, Array)) {
			var a:Array<Dynamic> = v;
			return "[" + [for (x in a) describe(x)].join(", ") + "]";
		}
		var fields = Reflect.fields(v);
		fields.sort(Reflect.compare);
		return "{" + [for (f in fields) f + ": " + describe(Reflect.field(v, f))].join(", ") + "}";
	}

	// The outcome of calling f: the result described, or the failure raised.
	public static function call(f:Dynamic, args:Array<Dynamic>):String {
		try {
			return describe(Reflect.callMethod(null, f, args));
		} catch (e:Dynamic) {
			return describeFailure(e);
		}
	}

	// A Neko failure as "fail file(line) message", read from the fields the VM gives it; the text
	// Haxe shows for it must say the same.
	public static function describeFailure(e:Dynamic):String {
		var t:Int = untyped __dollar__typeof(e);
		if (t != untyped __dollar__tobject)
			return "threw " + describe(e);
		var msg:Dynamic = Reflect.field(e, "msg");
		var file:Dynamic = Reflect.field(e, "file");
		var line:Dynamic = Reflect.field(e, "line");
		if (untyped __dollar__typeof(msg) != __dollar__tstring || untyped __dollar__typeof(file) != __dollar__tstring
			|| untyped __dollar__typeof(line) != __dollar__tint)
			return "threw " + describe(e);
		var text = new String(file) + "(" + line + ") " + new String(msg);
		var shown = Std.string(e);
		var expectedShown = new String(file) + "(" + line + ") : " + new String(msg);
		return shown == expectedShown ? "fail " + text : 'fail $text shown as ${quote(shown)}';
	}

	// --- counting ------------------------------------------------------------------------------

	public function check(name:String, expected:String, actual:String) {
		if (expected == actual) {
			passed++;
		} else {
			failed++;
			Sys.println('FAIL $name: expected $expected, actual $actual');
		}
	}

	public function finish() {
		Sys.println('$passed passed, $failed failed');
		Sys.exit(failed > 0 ? 1 : 0);
	}
}
