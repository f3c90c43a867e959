package vantorel;

import vantorel.Native.Primitive;

/** Opens URLs with the user's browser. **/
class Browser {
    static final launchPrimitive = new Primitive("browser_launch", 1);

    /**
        Hands `url`, used as written, to the system to open: true when the system took it. A URL
        holding a NUL or bytes that are not valid UTF-8 is not handed over: false.
    **/
    public static function launch(url:String):Bool {
        return launchPrimitive.get()(url);
    }
}
