package vantorel;

import vantorel.Native.Primitive;

/**
    Plain text on the system clipboard: the general pasteboard on macOS, `CF_UNICODETEXT` on
    Windows, the CLIPBOARD selection with GTK.

    With GTK the text put there stays the program's: when the program exits it is gone, unless the
    desktop runs a clipboard manager, which takes it over (most desktops do; a bare X session or a
    CI machine does not). Windows and macOS keep it after the program exits.
**/
class Clipboard {
    static final setTextPrimitive = new Primitive<String->Int>("clipboard_set_text", 1);
    static final getTextPrimitive = new Primitive<()->Null<String>>("clipboard_get_text", 0);
    static final clearPrimitive = new Primitive<()->Void>("clipboard_clear", 0);

    /**
        Puts `text` on the clipboard in place of what it held. Returns 0 when the clipboard holds
        the text afterwards, -1 when it does not. A text holding a NUL or bytes that are not valid
        UTF-8 is not put there: the clipboard keeps what it held, and the answer is -1.
    **/
    public static function setText(text:String):Int {
        return setTextPrimitive.get()(text);
    }

    /** The clipboard's text, or null when it holds none; an empty text is "", not null. **/
    public static function getText():Null<String> {
        return getTextPrimitive.get()();
    }

    /** Empties the clipboard. **/
    public static function clear():Void {
        clearPrimitive.get()();
    }
}
