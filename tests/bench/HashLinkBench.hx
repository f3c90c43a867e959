// The HashLink benchmark on a real hl, which hashlink.sh runs when one is on the PATH: one call of
// the typed API against the raw native of raw_hashlink.c doing the same work, both on the same
// platform (the scripted one, or the GTK product's), as wall time (the fastest of the repeats).
//   hl HashLinkBench.hl <calls> <repeats>     prints "time <case> <calls> <seconds>"
import vantorel.Clipboard;
import vantorel.Keyboard;
import vantorel.Screen;
import vantorel.TempFolder;

class HashLinkBench {
	// The set-up hook, which the typed API calls once: its typed native, called as the raw one is.
	@:hlNative("vantorel", "vantorel_init_typed") static function init():Void {}

	@:hlNative("rawhashlink", "raw_nothing") static function rawNothing():Void {}

	@:hlNative("rawhashlink", "raw_initialize") static function rawInit():Void {}

	@:hlNative("rawhashlink", "raw_temp_folder") static function rawTempFolder():hl.Bytes
		return null;

	@:hlNative("rawhashlink", "raw_key_state") static function rawKeyState(code:Int):Int
		return 0;

	@:hlNative("rawhashlink", "raw_set_text") static function rawSetText(text:String):Int
		return 0;

	@:hlNative("rawhashlink", "raw_screen_size") static function rawScreenSize():Dynamic
		return null;

	// A String of a raw native's text, as a program makes one.
	static inline function string(units:hl.Bytes):String {
		return units == null ? null : @:privateAccess String.fromUCS2(units);
	}

	static inline function length(text:Null<String>):Int {
		return text == null ? 0 : text.length;
	}

	static function main() {
		var calls = Std.parseInt(Sys.args()[0]), repeats = Std.parseInt(Sys.args()[1]);
		var text = "short", sum = 0;
		// Each answer is checked once, so that a case that does other work than its pair shows.
		var size:ScreenSize = rawScreenSize();
		if (Keyboard.keyState(65) != rawKeyState(65) || Clipboard.setText(text) != rawSetText(text)
			|| TempFolder.path() != string(rawTempFolder()) || Screen.size().w != size.w)
			throw "a call of the typed API and its raw pair answer differently";
		// Bridged and raw alternate, so that both see the same state of the machine.
		var cases:Array<{name:String, loop:Int->Void}> = [
			{name: "empty_raw", loop: n -> for (i in 0...n) rawNothing()},
			{name: "init_bridged", loop: n -> for (i in 0...n) init()},
			{name: "init_raw", loop: n -> for (i in 0...n) rawInit()},
			{name: "key_state_bridged", loop: n -> for (i in 0...n) sum += Keyboard.keyState(65)},
			{name: "key_state_raw", loop: n -> for (i in 0...n) sum += rawKeyState(65)},
			{name: "set_text_bridged", loop: n -> for (i in 0...n) sum += Clipboard.setText(text)},
			{name: "set_text_raw", loop: n -> for (i in 0...n) sum += rawSetText(text)},
			{name: "temp_folder_bridged", loop: n -> for (i in 0...n) sum += length(TempFolder.path())},
			{name: "temp_folder_raw", loop: n -> for (i in 0...n) sum += length(string(rawTempFolder()))},
			{name: "screen_size_bridged", loop: n -> for (i in 0...n) sum += Screen.size().w},
			{
				name: "screen_size_raw",
				loop: n -> for (i in 0...n) {
					var s:ScreenSize = rawScreenSize();
					sum += s.w;
				}
			},
		];
		var best = [for (c in cases) Math.POSITIVE_INFINITY];
		for (r in 0...repeats)
			for (i in 0...cases.length) {
				var started = Sys.time();
				cases[i].loop(calls);
				best[i] = Math.min(best[i], Sys.time() - started);
			}
		for (i in 0...cases.length)
			Sys.println('time ${cases[i].name} $calls ${best[i]}');
		if (sum == 42)
			Sys.println(""); // keeps the sums alive
	}
}
