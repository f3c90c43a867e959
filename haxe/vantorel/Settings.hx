package vantorel;

import vantorel.Native.Primitive;

/**
    A small store of string settings, addressed like a registry: a root key, a sub-key path and
    a value name. On macOS it is the application's user defaults and a value is found by its
    value name alone: the root key and sub-key are accepted and ignored. On Windows it is the
    registry (the root key picks the hive), with GTK a file of the program's own; there all
    three parts address the value. The empty name is a value of its own everywhere (the key's
    default value on Windows and with GTK).

    The root key is one of the roots below, named as Windows names its hives: `CURRENT_USER` is
    where a program keeps its own settings (`Settings.set(Settings.CURRENT_USER,
    "Software\\MyApp", "colour", "blue")`). Any Int is taken: on Windows one that names no
    hive stores nothing and reads null; with GTK every Int addresses a part of the program's file
    of its own; macOS does not read it.
**/
class Settings {
    /** `HKEY_CLASSES_ROOT`: file types and COM classes, shared by every user (Windows). **/
    public static inline var CLASSES_ROOT = 0;

    /** `HKEY_CURRENT_USER`: the user's own settings, the place for a program's. **/
    public static inline var CURRENT_USER = 1;

    /** `HKEY_LOCAL_MACHINE`: the machine's settings, writable by administrators only (Windows). **/
    public static inline var LOCAL_MACHINE = 2;

    /** `HKEY_USERS`: every user's settings, by user (Windows). **/
    public static inline var USERS = 3;

    /** `HKEY_CURRENT_CONFIG`: the hardware profile in use (Windows). **/
    public static inline var CURRENT_CONFIG = 5;

    static final setPrimitive =
        new Primitive<(Int, String, String, String)->Void>("registry_set_value", 4);
    static final getPrimitive =
        new Primitive<(Int, String, String)->Null<String>>("registry_get_value", 3);
    static final deletePrimitive = new Primitive<(Int, String)->Void>("registry_delete_key", 2);

    /**
        Stores `data` under the value name `name`, replacing what was there, where a later run of
        the program reads it. When it cannot be stored it raises the failure "setting not
        stored": what was stored before stays as it was, and `get` does not find `data`. A
        `subKey`, `name` or `data` holding a NUL or bytes that are not valid UTF-8 is never
        stored: it raises that failure.
    **/
    public static function set(rootKey:Int, subKey:String, name:String, data:String):Void {
        setPrimitive.get()(rootKey, subKey, name, data);
    }

    /**
        The value stored under `name`, or null when there is none; a stored "" reads as "". A
        `subKey` or `name` holding a NUL or bytes that are not valid UTF-8 finds nothing: null.
    **/
    public static function get(rootKey:Int, subKey:String, name:String):Null<String> {
        return getPrimitive.get()(rootKey, subKey, name);
    }

    /**
        Deletes the key, its values and every key below it (Windows, GTK). When that deletion
        cannot be made (a full disk, say) it raises the failure "setting not stored", and what
        was stored is still there. Not supported on macOS: it logs "Registry deletion not
        supported on OSX" and removes nothing (raising nothing). A `subKey` holding a NUL or
        bytes that are not valid UTF-8 deletes nothing.
    **/
    public static function deleteKey(rootKey:Int, subKey:String):Void {
        deletePrimitive.get()(rootKey, subKey);
    }
}
