package vantorel;

import vantorel.Native.Primitive;

/** Keyboard state. **/
class Keyboard {
    static final keyStatePrimitive = new Primitive<Int->Int>("misc_get_key_state", 1);

    /**
        The state of the key `keyCode`, as the platform numbers keys: 1 while it is down, else 0.
        Windows takes virtual-key codes, GTK its key values (X keysyms); macOS, and GTK on
        Wayland, answer 0 for every key.
    **/
    public static function keyState(keyCode:Int):Int {
        return keyStatePrimitive.get()(keyCode);
    }
}
