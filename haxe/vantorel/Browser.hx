package vantorel;

import vantorel.Native.Primitive;

/** Opens URLs with the user's browser. **/
class Browser {
    static final launchPrimitive = new Primitive("browser_launch", 1);

    /** Hands `url`, used as written, to the system to open: true when the system took it. **/
    public static function launch(url:String):Bool {
        return launchPrimitive.get()(url);
    }
}
