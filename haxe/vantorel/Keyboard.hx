package vantorel;

import vantorel.Native.Primitive;

/**
    Keyboard state. A key is named by the platform's own code for it: on Windows a virtual-key
    code (`VK_RETURN`, or 0x41 for A), with GTK a GDK key value, which is an X keysym (0xff0d for
    Return; a letter's small or capital keysym, 0x61 or 0x41 for A). macOS reads no
    keys: every key answers 0 there, as with GTK on Wayland, which keeps the keyboard from
    programs.

    The constants `KEY_A` ... `KEY_Z`, `KEY_0` ... `KEY_9`, `KEY_SPACE`, `KEY_ENTER`,
    `KEY_ESCAPE`, `KEY_TAB`, `KEY_BACKSPACE`, the arrows `KEY_LEFT`, `KEY_UP`, `KEY_RIGHT`,
    `KEY_DOWN`, the modifiers `KEY_SHIFT`, `KEY_CONTROL`, `KEY_ALT` and `KEY_F1` ... `KEY_F12` are
    the codes of the common keys on the system the program runs on, chosen when it starts (a
    Neko or HashLink program runs unchanged on another system):
    `Keyboard.keyState(Keyboard.KEY_ESCAPE)`. `keyCodes(system)` gives them all by name for a
    system.
**/
@:build(vantorel.KeyTable.build())
class Keyboard {
    static final keyStatePrimitive = new Primitive<Int->Int>("misc_get_key_state", 1);

    // The letters: Windows' codes are the capitals', GTK's the keysyms of the small letters.
    public static final KEY_A = key(0x41, 0x61);
    public static final KEY_B = key(0x42, 0x62);
    public static final KEY_C = key(0x43, 0x63);
    public static final KEY_D = key(0x44, 0x64);
    public static final KEY_E = key(0x45, 0x65);
    public static final KEY_F = key(0x46, 0x66);
    public static final KEY_G = key(0x47, 0x67);
    public static final KEY_H = key(0x48, 0x68);
    public static final KEY_I = key(0x49, 0x69);
    public static final KEY_J = key(0x4a, 0x6a);
    public static final KEY_K = key(0x4b, 0x6b);
    public static final KEY_L = key(0x4c, 0x6c);
    public static final KEY_M = key(0x4d, 0x6d);
    public static final KEY_N = key(0x4e, 0x6e);
    public static final KEY_O = key(0x4f, 0x6f);
    public static final KEY_P = key(0x50, 0x70);
    public static final KEY_Q = key(0x51, 0x71);
    public static final KEY_R = key(0x52, 0x72);
    public static final KEY_S = key(0x53, 0x73);
    public static final KEY_T = key(0x54, 0x74);
    public static final KEY_U = key(0x55, 0x75);
    public static final KEY_V = key(0x56, 0x76);
    public static final KEY_W = key(0x57, 0x77);
    public static final KEY_X = key(0x58, 0x78);
    public static final KEY_Y = key(0x59, 0x79);
    public static final KEY_Z = key(0x5a, 0x7a);

    // The digits of the main keyboard (not the keypad's).
    public static final KEY_0 = key(0x30, 0x30);
    public static final KEY_1 = key(0x31, 0x31);
    public static final KEY_2 = key(0x32, 0x32);
    public static final KEY_3 = key(0x33, 0x33);
    public static final KEY_4 = key(0x34, 0x34);
    public static final KEY_5 = key(0x35, 0x35);
    public static final KEY_6 = key(0x36, 0x36);
    public static final KEY_7 = key(0x37, 0x37);
    public static final KEY_8 = key(0x38, 0x38);
    public static final KEY_9 = key(0x39, 0x39);

    public static final KEY_SPACE = key(0x20, 0x20);
    public static final KEY_ENTER = key(0x0d, 0xff0d);
    public static final KEY_ESCAPE = key(0x1b, 0xff1b);
    public static final KEY_TAB = key(0x09, 0xff09);
    public static final KEY_BACKSPACE = key(0x08, 0xff08);
    public static final KEY_LEFT = key(0x25, 0xff51);
    public static final KEY_UP = key(0x26, 0xff52);
    public static final KEY_RIGHT = key(0x27, 0xff53);
    public static final KEY_DOWN = key(0x28, 0xff54);

    // The modifiers: on Windows either of the two keys, with GTK the left one (the right ones
    // have keysyms of their own: 0xffe2, 0xffe4 and 0xffea).
    public static final KEY_SHIFT = key(0x10, 0xffe1);
    public static final KEY_CONTROL = key(0x11, 0xffe3);
    public static final KEY_ALT = key(0x12, 0xffe9);

    public static final KEY_F1 = key(0x70, 0xffbe);
    public static final KEY_F2 = key(0x71, 0xffbf);
    public static final KEY_F3 = key(0x72, 0xffc0);
    public static final KEY_F4 = key(0x73, 0xffc1);
    public static final KEY_F5 = key(0x74, 0xffc2);
    public static final KEY_F6 = key(0x75, 0xffc3);
    public static final KEY_F7 = key(0x76, 0xffc4);
    public static final KEY_F8 = key(0x77, 0xffc5);
    public static final KEY_F9 = key(0x78, 0xffc6);
    public static final KEY_F10 = key(0x79, 0xffc7);
    public static final KEY_F11 = key(0x7a, 0xffc8);
    public static final KEY_F12 = key(0x7b, 0xffc9);

    /**
        The state of the key `keyCode`, as the platform numbers keys (a `KEY_` constant, or the
        platform's own code for any other key): 1 while it is down, else 0. macOS, and GTK on
        Wayland, answer 0 for every key.
    **/
    public static inline function keyState(keyCode:Int):Int {
        // Inlined, as Primitive.get(): a program may read keys at every frame, and on HashLink
        // the call of a method costs a few percent of a key state.
        return keyStatePrimitive.get()(keyCode);
    }

    /**
        The code of a key on `system` (as `Sys.systemName()` names it; by default the one the
        program runs on): `windows`, its virtual-key code, on Windows; elsewhere `x`, its X keysym.
    **/
    static function key(windows:Int, x:Int, ?system:String):Int {
        return (system != null ? system : Sys.systemName()) == "Windows" ? windows : x;
    }
}
