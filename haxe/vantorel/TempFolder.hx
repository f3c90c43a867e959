package vantorel;

import vantorel.Native.Primitive;

/** The folder for temporary files. **/
class TempFolder {
    static final pathPrimitive = new Primitive("fileutils_get_temp_folder", 0);

    /** Its path, with a trailing slash: always "/var/tmp/" on macOS. Null when there is none. **/
    public static function path():Null<String> {
        return pathPrimitive.get()();
    }
}
