package vantorel;

import vantorel.Native.Primitive;

/** The folder for temporary files. **/
class TempFolder {
    static final pathPrimitive = new Primitive<()->Null<String>>("fileutils_get_temp_folder", 0);

    /**
        Its path, with a trailing separator: always "/var/tmp/" on macOS, the user's temp folder
        on Windows, `$TMPDIR` or "/tmp/" with GTK. Null when there is none.
    **/
    public static function path():Null<String> {
        return pathPrimitive.get()();
    }
}
