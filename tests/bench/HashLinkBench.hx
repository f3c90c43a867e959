// The HashLink benchmark on a real hl, which hashlink.sh runs when one is on the PATH: one call of
// the typed API against the raw native of raw_hashlink.c doing the same work, both on the
// scripted platform, as wall time (the fastest of the repeats).
//   hl HashLinkBench.hl <calls> <repeats>     prints "time <case> <calls> <seconds>"
import vantorel.Clipboard;
import vantorel.Keyboard;
import vantorel.Screen;

class HashLinkBench {
	@:hlNative("rawhashlink", "raw_nothing") static function rawNothing():Void {}

	@:hlNative("rawhashlink", "raw_key_state") static function rawKeyState(code:Int):Int
		return 0;

	@:hlNative("rawhashlink", "raw_set_text") static function rawSetText(text:String):Int
		return 0;

	@:hlNative("rawhashlink", "raw_screen_size") static function rawScreenSize():Dynamic
		return null;

	static function main() {
		var calls = Std.parseInt(Sys.args()[0]), repeats = Std.parseInt(Sys.args()[1]);
		var text = "short", sum = 0;
		// Each answer is checked once, so that a case that does other work than its pair shows.
		var size:ScreenSize = rawScreenSize();
		if (Keyboard.keyState(65) != rawKeyState(65) || Clipboard.setText(text) != rawSetText(text)
			|| Screen.size().w != size.w)
			throw "a call of the typed API and its raw pair answer differently";
		// Bridged and raw alternate, so that both see the same state of the machine.
		var cases:Array<{name:String, loop:Int->Void}> = [
			{name: "empty_raw", loop: n -> for (i in 0...n) rawNothing()},
			{name: "key_state_bridged", loop: n -> for (i in 0...n) sum += Keyboard.keyState(65)},
			{name: "key_state_raw", loop: n -> for (i in 0...n) sum += rawKeyState(65)},
			{name: "set_text_bridged", loop: n -> for (i in 0...n) sum += Clipboard.setText(text)},
			{name: "set_text_raw", loop: n -> for (i in 0...n) sum += rawSetText(text)},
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
