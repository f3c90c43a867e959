package vantorel;

import vantorel.Native.Primitive;

/** Opens URLs with the user's browser. **/
class Browser {
    static final launchPrimitive = new Primitive<String->Bool>("browser_launch", 1);

    /**
        Hands `url` to the system to open: true when the system took it. The handler always gets
        one whole URL: each character that cannot stand in a URL (the controls, space, DEL, the
        quote, the backquote, `<`, `>`, `\`, `^`, `{`, `|` and `}`) is percent-encoded first, as a
        browser does; everything else,
        `%` and non-ASCII text included, is handed over as written. A URL holding a NUL or bytes
        that are not valid UTF-8 is not handed over, nor one whose opening would run a program
        (an executable, a script, an application): false.
    **/
    public static function launch(url:String):Bool {
        return launchPrimitive.get()(url);
    }
}
