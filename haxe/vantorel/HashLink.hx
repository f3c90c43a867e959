package vantorel;

#if hl
/**
    The library's primitives as HashLink finds them: natives of `vantorel.hdll`, each taking and
    giving Dynamic values, so that the library tests its arguments as it does on the other hosts.
    `Native` loads them from here; programs use the service classes.
**/
@:keep
@:build(vantorel.HashLinkLibrary.build())
class HashLink {
    /**
        The name under which hl looks the library up: `vantorel.hdll`. With
        `-D vantorel-test-backend` the natives name the package's test backend by its path
        instead (`HashLinkLibrary`).
    **/
    public static inline var LIBRARY = "vantorel";

    /**
        Shows the library the program's String and Array classes, so that what it gives back is
        of them. `Native` calls it once, before the first primitive.
    **/
    public static function init():Void {
        hashlink_init("", [""]);
    }

    /** Primitive `name` of `arity` arguments, as a function; raises when there is none. **/
    public static function find(name:String, arity:Int):Dynamic {
        var primitive:Dynamic = switch [name, arity] {
            case ["vantorel_init", 0]: vantorel_init;
            case ["dialogs_message_box", 3]: dialogs_message_box;
            case ["dialogs_dialog_box", 3]: dialogs_dialog_box;
            case ["dialogs_save_file", 4]: dialogs_save_file;
            case ["dialogs_open_file", 3]: dialogs_open_file;
            case ["dialogs_folder", 2]: dialogs_folder;
            case ["clipboard_set_text", 1]: clipboard_set_text;
            case ["clipboard_get_text", 0]: clipboard_get_text;
            case ["clipboard_clear", 0]: clipboard_clear;
            case ["misc_get_key_state", 1]: misc_get_key_state;
            case ["browser_launch", 1]: browser_launch;
            case ["fileutils_get_temp_folder", 0]: fileutils_get_temp_folder;
            case ["display_get_screen_size", 0]: display_get_screen_size;
            case ["registry_set_value", 4]: registry_set_value;
            case ["registry_get_value", 3]: registry_get_value;
            case ["registry_delete_key", 2]: registry_delete_key;
            case _: null;
        }
        if (primitive == null)
            throw 'vantorel: primitive $name/$arity not found in $LIBRARY.hdll';
        return primitive;
    }

    @:hlNative("vantorel", "hashlink_init")
    static function hashlink_init(string:Dynamic, array:Dynamic):Dynamic
        return null;

    @:hlNative("vantorel", "vantorel_init")
    static function vantorel_init():Dynamic
        return null;

    @:hlNative("vantorel", "dialogs_message_box")
    static function dialogs_message_box(title:Dynamic, message:Dynamic, flag:Dynamic):Dynamic
        return null;

    @:hlNative("vantorel", "dialogs_dialog_box")
    static function dialogs_dialog_box(title:Dynamic, message:Dynamic, flag:Dynamic):Dynamic
        return null;

    @:hlNative("vantorel", "dialogs_save_file")
    static function dialogs_save_file(title:Dynamic, message:Dynamic, initialFolder:Dynamic,
            filters:Dynamic):Dynamic
        return null;

    @:hlNative("vantorel", "dialogs_open_file")
    static function dialogs_open_file(title:Dynamic, message:Dynamic, filters:Dynamic):Dynamic
        return null;

    @:hlNative("vantorel", "dialogs_folder")
    static function dialogs_folder(title:Dynamic, message:Dynamic):Dynamic
        return null;

    @:hlNative("vantorel", "clipboard_set_text")
    static function clipboard_set_text(text:Dynamic):Dynamic
        return null;

    @:hlNative("vantorel", "clipboard_get_text")
    static function clipboard_get_text():Dynamic
        return null;

    @:hlNative("vantorel", "clipboard_clear")
    static function clipboard_clear():Dynamic
        return null;

    @:hlNative("vantorel", "misc_get_key_state")
    static function misc_get_key_state(keyCode:Dynamic):Dynamic
        return null;

    @:hlNative("vantorel", "browser_launch")
    static function browser_launch(url:Dynamic):Dynamic
        return null;

    @:hlNative("vantorel", "fileutils_get_temp_folder")
    static function fileutils_get_temp_folder():Dynamic
        return null;

    @:hlNative("vantorel", "display_get_screen_size")
    static function display_get_screen_size():Dynamic
        return null;

    @:hlNative("vantorel", "registry_set_value")
    static function registry_set_value(rootKey:Dynamic, subKey:Dynamic, name:Dynamic,
            data:Dynamic):Dynamic
        return null;

    @:hlNative("vantorel", "registry_get_value")
    static function registry_get_value(rootKey:Dynamic, subKey:Dynamic, name:Dynamic):Dynamic
        return null;

    @:hlNative("vantorel", "registry_delete_key")
    static function registry_delete_key(rootKey:Dynamic, subKey:Dynamic):Dynamic
        return null;
}
#end
