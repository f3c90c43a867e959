// What loading the library costs a HashLink program, which hashlink.sh measures on a real hl as
// the whole run of this program, compiled twice. With -D bridged it loads a primitive through the
// typed API's loader: hl opens vantorel.hdll at the start and resolves its natives, and the load
// shows the library the program's classes and sets it up (no call of the program loads the GTK
// product's modules, which every other primitive needs at its first call); else it calls the
// raw hdll's empty native.
class HashLinkLoad {
	#if !bridged
	@:hlNative("rawhashlink", "raw_nothing") static function rawNothing():Void {}
	#end

	static function main() {
		#if bridged
		vantorel.Native.load("vantorel_init", 0);
		#else
		rawNothing();
		#end
	}
}
