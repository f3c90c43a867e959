package vantorel.testing;

import haxe.io.Bytes;

/**
    The answers file of the test backend, written from typed calls: each method answers the call
    of the typed API it is named after (`dialogsQuestion` answers `Dialogs.question`), and `save`
    writes the file the backend reads (`docs/test-backend.md` tells its format).

    ```haxe
    new Answers().settingsGet("/home/me/reports").dialogsSaveFile("/home/me/reports/may.txt").save();
    ```

    A call without an answer gets the backend's default (a cancelled dialog, no text, 0, a
    setting stored). A later answer for the same call replaces the earlier one: every such call
    gets the same answer until the file is written again.
**/
class Answers {
    // The file's lines, a line per primitive, in the order they were first answered.
    final names:Array<String> = [];
    final answers = new Map<String, String>();

    public function new() {}

    /** `Dialogs.question` gives `ok`: true for "OK", false for "Cancel". **/
    public function dialogsQuestion(ok:Bool):Answers {
        return line("dialogs_dialog_box", ok ? "1" : "0");
    }

    /** `Dialogs.saveFile` gives `path`; null is a cancel. **/
    public function dialogsSaveFile(path:Null<String>):Answers {
        return line("dialogs_save_file", text(path));
    }

    /**
        `Dialogs.openFile` gives `paths` (an entry may be null, as for a file without a path);
        null is a cancel. An empty array is no answer the dialog gives: it raises.
    **/
    public function dialogsOpenFile(paths:Null<Array<Null<String>>>):Answers {
        if (paths != null && paths.length == 0)
            throw "vantorel.testing.Answers: Dialogs.openFile gives null for a cancel, never []";
        return line("dialogs_open_file",
            paths == null ? "0" : [Std.string(paths.length)].concat(paths.map(text)).join(" "));
    }

    /** `Dialogs.folder` gives `path`; null is a cancel. **/
    public function dialogsFolder(path:Null<String>):Answers {
        return line("dialogs_folder", text(path));
    }

    /** `Clipboard.setText` gives `status`: 0 when the clipboard took the text, -1 when not. **/
    public function clipboardSetText(status:Int):Answers {
        return line("clipboard_set_text", Std.string(status));
    }

    /** `Clipboard.getText` gives `text`; null is a clipboard without text. **/
    public function clipboardGetText(text:Null<String>):Answers {
        return line("clipboard_get_text", Answers.text(text));
    }

    /** `Browser.launch` gives `taken`. **/
    public function browserLaunch(taken:Bool):Answers {
        return line("browser_launch", taken ? "1" : "0");
    }

    /** `TempFolder.path` gives `path`. **/
    public function tempFolderPath(path:Null<String>):Answers {
        return line("fileutils_get_temp_folder", text(path));
    }

    /** `Screen.size` gives `{w: w, h: h}`. **/
    public function screenSize(w:Int, h:Int):Answers {
        return line("display_get_screen_size", '$w $h');
    }

    /** `Keyboard.keyState` gives `state` for every key. **/
    public function keyboardKeyState(state:Int):Answers {
        return line("misc_get_key_state", Std.string(state));
    }

    /** `Settings.set` stores, or with `stored` false raises "setting not stored". **/
    public function settingsSet(stored:Bool):Answers {
        return line("registry_set_value", stored ? "1" : "0");
    }

    /** `Settings.get` gives `value` for every setting; null is a setting not stored. **/
    public function settingsGet(value:Null<String>):Answers {
        return line("registry_get_value", text(value));
    }

    /** `Settings.deleteKey` deletes, or with `deleted` false raises "setting not stored". **/
    public function settingsDeleteKey(deleted:Bool):Answers {
        return line("registry_delete_key", deleted ? "1" : "0");
    }

    /**
        Writes the answers to `path`, by default the file `VANTOREL_SCRIPTED_ANSWERS` names,
        replacing what it held; raises when no path is given and the variable is not set. The
        backend reads the file at every call, so a test may save new answers between calls.
    **/
    public function save(?path:String):Void {
        if (path == null)
            path = Sys.getEnv("VANTOREL_SCRIPTED_ANSWERS");
        if (path == null || path == "")
            throw "vantorel.testing.Answers: VANTOREL_SCRIPTED_ANSWERS names no answers file";
        sys.io.File.saveContent(path, toString());
    }

    /** The answers file's text: a line `<primitive> <answer>` for each call answered. **/
    public function toString():String {
        return [for (name in names) '$name ${answers.get(name)}\n'].join("");
    }

    function line(name:String, answer:String):Answers {
        if (!answers.exists(name))
            names.push(name);
        answers.set(name, answer);
        return this;
    }

    /**
        A text as the answers and the log write it: in double quotes, its UTF-8 bytes as they
        are where printable ASCII, `\\` and `\"` for a backslash and a quote, `\xHH` for any other
        byte; null as `null`.
    **/
    public static function text(value:Null<String>):String {
        if (value == null)
            return "null";
        var bytes = Bytes.ofString(value);
        var out = new StringBuf();
        out.add('"');
        for (i in 0...bytes.length) {
            var byte = bytes.get(i);
            if (byte == '"'.code || byte == "\\".code)
                out.add("\\" + String.fromCharCode(byte));
            else if (byte >= 0x20 && byte < 0x7f)
                out.addChar(byte);
            else
                out.add("\\x" + StringTools.hex(byte, 2).toLowerCase());
        }
        out.add('"');
        return out.toString();
    }
}
