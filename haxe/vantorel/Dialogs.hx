package vantorel;

import vantorel.Native.Primitive;

/**
    Native modal dialogs. Each call blocks until the user closes its dialog; the program's other
    threads go on meanwhile. A program whose loop must go on while a dialog is up (one that draws
    its own window) asks through `AsyncDialogs`, whose calls return at once. `flag` of `message` and `question` asks for a warning: true shows the
    warning icon on Windows and makes a warning dialog with GTK; false shows information
    (`message`) or a question (`question`). macOS does not read it.

    On Linux and Windows a dialog may be called from any thread, and blocks that thread only; one
    dialog is up at a time, and one asked for meanwhile waits its turn. On macOS the dialogs run
    on the process's main thread only: called from any other thread, each one checks its
    arguments and then raises the failure "dialogs run on the main thread", showing nothing.

    A shown text (title, message, a filter's description) is cut at its first NUL, and each byte
    of it that is not part of valid UTF-8 is shown as the Latin-1 character of that byte.
**/
class Dialogs {
    static final messageBox = new Primitive<(String, String, Bool)->Void>("dialogs_message_box", 3);
    static final dialogBox = new Primitive<(String, String, Bool)->Bool>("dialogs_dialog_box", 3);
    static final saveFilePrimitive =
        new Primitive<(String, String, String, Dynamic)->Null<String>>("dialogs_save_file", 4);
    static final openFilePrimitive =
        new Primitive<(String, String, Dynamic)->Dynamic>("dialogs_open_file", 3);
    static final folderPrimitive =
        new Primitive<(String, String)->Null<String>>("dialogs_folder", 2);

    /** Shows `title` and `text` with one button ("OK") until the user closes it. **/
    public static function message(title:String, text:String, flag = false):Void {
        messageBox.get()(title, text, flag);
    }

    /** Asks an OK/Cancel question: true when the user pressed "OK", false otherwise. **/
    public static function question(title:String, text:String, flag = false):Bool {
        return dialogBox.get()(title, text, flag);
    }

    /**
        Asks for a file name to save under, limited to `filters` when given. Returns the chosen
        path, or null when the user cancelled. The dialog starts in `initialFolder` when it is a
        folder; when it is a file (the current document, as "Save As" passes it), in the file's
        folder with the file's name suggested; when it does not exist, in the nearest folder
        above it that does (a relative path is taken from the current folder). An
        `initialFolder` that is "", or holds a NUL or bytes that are not valid UTF-8, is no
        folder: the dialog starts where it would by itself. A filter whose pattern holds a NUL or
        bytes that are not valid UTF-8 is left out; when none is left, every file type is
        allowed.
    **/
    public static function saveFile(title:String, text:String, initialFolder:String,
            ?filters:Array<FileFilter>):Null<String> {
        return saveFileWith(title, text, initialFolder, filterObject(filters));
    }

    static function saveFileWith(title:String, text:String, initialFolder:String,
            filter:Dynamic):Null<String> {
        return saveFilePrimitive.get()(title, text, initialFolder, filter);
    }

    /**
        Asks for files to open, limited to `filters` when given (left out as for `saveFile`).
        Returns the chosen paths in the dialog's order (an entry without a file-system path is
        null), or null when the user cancelled: never an empty array.
    **/
    public static function openFile(title:String, text:String,
            ?filters:Array<FileFilter>):Null<Array<String>> {
        return openFileWith(title, text, filterObject(filters));
    }

    static function openFileWith(title:String, text:String, filter:Dynamic):Null<Array<String>> {
        var paths:Dynamic = openFilePrimitive.get()(title, text, filter);
        #if cpp
        // hxcpp's CFFI makes an Array<Dynamic>; copy it into the Array<String> promised here.
        if (paths != null) {
            var all:Array<Dynamic> = paths;
            return [for (path in all) (path : String)];
        }
        #end
        return paths;
    }

    /** Asks for a folder. Returns its path, or null when the user cancelled. **/
    public static function folder(title:String, text:String):Null<String> {
        return folderPrimitive.get()(title, text);
    }

    /**
        The filter object the file dialogs take: `{count, descriptions, extensions}`, filter i
        being entry i of both arrays. No filters, or none at all, is null: an unrestricted dialog.
    **/
    public static function filterObject(filters:Null<Array<FileFilter>>):Dynamic {
        if (filters == null || filters.length == 0)
            return null;
        return {
            count: filters.length,
            descriptions: [for (f in filters) f.description],
            extensions: [for (f in filters) f.pattern]
        };
    }
}
