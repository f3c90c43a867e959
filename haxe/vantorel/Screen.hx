package vantorel;

import vantorel.Native.Primitive;

/**
    A screen's width `w` and height `h`: points on macOS, pixels on Windows, logical pixels with
    GTK.
**/
typedef ScreenSize = {
    w:Int,
    h:Int
}

/** The main screen. **/
class Screen {
    static final sizePrimitive = new Primitive<()->Dynamic>("display_get_screen_size", 0);

    /** The main screen's whole frame, fractions cut off; 0 by 0 when there is no screen. **/
    public static function size():ScreenSize {
        return sizePrimitive.get()();
    }
}
