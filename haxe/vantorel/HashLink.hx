package vantorel;

#if hl
/**
    The library's primitives as HashLink finds them: natives of `vantorel.hdll`, each in two
    forms. `<name>` takes and gives Dynamic values, so that the library tests its arguments as it
    does on the other hosts: `Native.load` hands these out. `<name>_typed` takes and gives the
    types the service classes call it with, so that no Int or Bool is boxed on the way: their
    `Primitive`s load these. Programs use the service classes. `HashLinkLibrary` makes the
    lookup of a native by its name and arity from these declarations.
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

    /**
        Primitive `name` of `arity` arguments, as a function, in its Dynamic form or its typed
        one; raises when there is none.
    **/
    public static function find(name:String, arity:Int, typed = false):Dynamic {
        var primitive:Dynamic = native(name, arity, typed);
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

    // The typed forms: String, Int and Bool as the service classes pass them; an answer of
    // nothing, a Bool, an Int or a String as they take it, anything else Dynamic.

    @:hlNative("vantorel", "vantorel_init_typed")
    static function vantorel_init_typed():Void {}

    @:hlNative("vantorel", "dialogs_message_box_typed")
    static function dialogs_message_box_typed(title:String, message:String, flag:Bool):Void {}

    @:hlNative("vantorel", "dialogs_dialog_box_typed")
    static function dialogs_dialog_box_typed(title:String, message:String, flag:Bool):Bool
        return false;

    @:hlNative("vantorel", "dialogs_save_file_typed")
    static function dialogs_save_file_typed(title:String, message:String, initialFolder:String,
            filters:Dynamic):String
        return null;

    @:hlNative("vantorel", "dialogs_open_file_typed")
    static function dialogs_open_file_typed(title:String, message:String, filters:Dynamic):Dynamic
        return null;

    @:hlNative("vantorel", "dialogs_folder_typed")
    static function dialogs_folder_typed(title:String, message:String):String
        return null;

    @:hlNative("vantorel", "clipboard_set_text_typed")
    static function clipboard_set_text_typed(text:String):Int
        return 0;

    @:hlNative("vantorel", "clipboard_get_text_typed")
    static function clipboard_get_text_typed():String
        return null;

    @:hlNative("vantorel", "clipboard_clear_typed")
    static function clipboard_clear_typed():Void {}

    @:hlNative("vantorel", "misc_get_key_state_typed")
    static function misc_get_key_state_typed(keyCode:Int):Int
        return 0;

    @:hlNative("vantorel", "browser_launch_typed")
    static function browser_launch_typed(url:String):Bool
        return false;

    @:hlNative("vantorel", "fileutils_get_temp_folder_typed")
    static function fileutils_get_temp_folder_typed():String
        return null;

    @:hlNative("vantorel", "display_get_screen_size_typed")
    static function display_get_screen_size_typed():Dynamic
        return null;

    @:hlNative("vantorel", "registry_set_value_typed")
    static function registry_set_value_typed(rootKey:Int, subKey:String, name:String,
            data:String):Void {}

    @:hlNative("vantorel", "registry_get_value_typed")
    static function registry_get_value_typed(rootKey:Int, subKey:String, name:String):String
        return null;

    @:hlNative("vantorel", "registry_delete_key_typed")
    static function registry_delete_key_typed(rootKey:Int, subKey:String):Void {}
}
#end
