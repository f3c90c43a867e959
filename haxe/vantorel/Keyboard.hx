package vantorel;

import vantorel.Native.Primitive;

/** Keyboard state. **/
class Keyboard {
    static final keyStatePrimitive = new Primitive("misc_get_key_state", 1);

    /** The state of the key `keyCode`, as the platform numbers keys: always 0 on macOS. **/
    public static function keyState(keyCode:Int):Int {
        return keyStatePrimitive.get()(keyCode);
    }
}
