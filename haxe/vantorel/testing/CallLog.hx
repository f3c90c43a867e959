package vantorel.testing;

import haxe.io.Bytes;
import haxe.io.BytesBuffer;
import vantorel.FileFilter;

/**
    One call as the test backend's log records it, named after the call of the typed API that
    makes it (`DialogsQuestion` is `Dialogs.question`), with the arguments that reached the
    platform. `SetUp` is the typed API's set-up before its first call.
**/
enum Call {
    SetUp;
    DialogsMessage(title:String, text:String, flag:Bool);
    DialogsQuestion(title:String, text:String, flag:Bool);
    DialogsSaveFile(title:String, text:String, initialFolder:String, filters:Null<Array<FileFilter>>);
    DialogsOpenFile(title:String, text:String, filters:Null<Array<FileFilter>>);
    DialogsFolder(title:String, text:String);
    ClipboardSetText(text:String);
    ClipboardGetText;
    ClipboardClear;
    BrowserLaunch(url:String);
    TempFolderPath;
    ScreenSize;
    KeyboardKeyState(keyCode:Int);
    SettingsSet(rootKey:Int, subKey:String, name:String, data:String);
    SettingsGet(rootKey:Int, subKey:String, name:String);
    SettingsDeleteKey(rootKey:Int, subKey:String);
}

/**
    The test backend's log read back as `Call`s (`docs/test-backend.md` tells its format):

    ```haxe
    var calls = CallLog.read();
    if (!CallLog.same(calls, [SetUp, SettingsGet(Settings.CURRENT_USER, "Demo", "exportFolder")]))
        throw 'the program called ${calls}';
    ```
**/
class CallLog {
    /**
        The calls in the log at `path`, by default the file `VANTOREL_SCRIPTED_LOG` names, in the
        order they were made; none when the file does not exist. Raises when the log says that a
        line of the answers was malformed (naming the line and what it should hold: the line was
        left out, so the program got the default answer), and for a line it cannot read.
    **/
    public static function read(?path:String):Array<Call> {
        if (path == null)
            path = Sys.getEnv("VANTOREL_SCRIPTED_LOG");
        if (path == null || path == "")
            throw "vantorel.testing.CallLog: VANTOREL_SCRIPTED_LOG names no log";
        if (!sys.FileSystem.exists(path))
            return [];
        return [
            for (line in sys.io.File.getContent(path).split("\n"))
                if (line != "") call(line)
        ];
    }

    /** Whether the two lists hold the same calls with the same arguments, in the same order. **/
    public static function same(calls:Array<Call>, expected:Array<Call>):Bool {
        if (calls.length != expected.length)
            return false;
        for (i in 0...calls.length)
            if (!sameValue(calls[i], expected[i]))
                return false;
        return true;
    }

    static function sameValue(a:Dynamic, b:Dynamic):Bool {
        if (a == null || b == null)
            return a == b;
        if (Reflect.isEnumValue(a) && Reflect.isEnumValue(b))
            return Type.enumIndex(a) == Type.enumIndex(b)
                && sameValue(Type.enumParameters(a), Type.enumParameters(b));
        if (Std.isOfType(a, Array) && Std.isOfType(b, Array)) {
            var x:Array<Dynamic> = a, y:Array<Dynamic> = b;
            if (x.length != y.length)
                return false;
            for (i in 0...x.length)
                if (!sameValue(x[i], y[i]))
                    return false;
            return true;
        }
        if (Reflect.isObject(a) && Reflect.isObject(b) && !Std.isOfType(a, String)) {
            var fields = Reflect.fields(a);
            if (fields.length != Reflect.fields(b).length)
                return false;
            for (field in fields)
                if (!sameValue(Reflect.field(a, field), Reflect.field(b, field)))
                    return false;
            return true;
        }
        return a == b;
    }

    /** The call one line of the log records. **/
    static function call(line:String):Call {
        var reader = new LogLine(line);
        var name = reader.word();
        // The values in the order the line holds them (a call's arguments may be evaluated in
        // any order).
        inline function text()
            return reader.text();
        inline function int()
            return reader.int();
        var call = switch (name) {
            case "misc_initialize": SetUp;
            case "dialogs_message_box":
                var title = text(), message = text();
                DialogsMessage(title, message, reader.flag());
            case "dialogs_dialog_box":
                var title = text(), message = text();
                DialogsQuestion(title, message, reader.flag());
            case "dialogs_save_file":
                var title = text(), message = text(), folder = text();
                DialogsSaveFile(title, message, folder, reader.filters());
            case "dialogs_open_file":
                var title = text(), message = text();
                DialogsOpenFile(title, message, reader.filters());
            case "dialogs_folder":
                var title = text();
                DialogsFolder(title, text());
            case "clipboard_set_text": ClipboardSetText(text());
            case "clipboard_get_text": ClipboardGetText;
            case "clipboard_clear": ClipboardClear;
            case "browser_launch": BrowserLaunch(text());
            case "fileutils_get_temp_folder": TempFolderPath;
            case "display_get_screen_size": ScreenSize;
            case "misc_get_key_state": KeyboardKeyState(int());
            case "registry_set_value":
                var root = int(), subKey = text(), valueName = text();
                SettingsSet(root, subKey, valueName, text());
            case "registry_get_value":
                var root = int(), subKey = text();
                SettingsGet(root, subKey, text());
            case "registry_delete_key":
                var root = int();
                SettingsDeleteKey(root, text());
            case "malformed_answer":
                var number = int(), answer = text(), problem = text();
                throw 'vantorel.testing.CallLog: answers line $number was left out: $problem: ${Answers.text(answer)}';
            case _: reader.fail();
        }
        reader.end();
        return call;
    }
}

/** Reads one line of the log, value by value. **/
private class LogLine {
    final line:String;
    var at = 0;

    public function new(line:String) {
        this.line = line;
    }

    public function fail():Dynamic {
        throw 'vantorel.testing.CallLog: not a line of the log: $line';
    }

    // The name at the start of the line.
    public function word():String {
        var end = line.indexOf(" ");
        if (end < 0)
            end = line.length;
        at = end;
        return line.substr(0, end);
    }

    public function end():Void {
        if (at != line.length)
            fail();
    }

    public function int():Int {
        space();
        return number();
    }

    function number():Int {
        var start = at;
        if (at < line.length && line.charAt(at) == "-")
            at++;
        while (at < line.length && line.charCodeAt(at) >= "0".code && line.charCodeAt(at) <= "9".code)
            at++;
        var n = Std.parseInt(line.substring(start, at));
        return n == null ? fail() : n;
    }

    public function flag():Bool {
        return switch (int()) {
            case 0: false;
            case 1: true;
            case _: fail();
        }
    }

    // A quoted text: printable ASCII as it is, \\ and \" for a backslash and a quote, \xHH for
    // any other byte of its UTF-8.
    public function text():String {
        space();
        return quoted();
    }

    // The filters, null or {<count> "<description>":"<pattern>" ...}.
    public function filters():Null<Array<FileFilter>> {
        space();
        if (line.substr(at, 4) == "null") {
            at += 4;
            return null;
        }
        expect("{");
        var count = number();
        var filters:Array<FileFilter> = [];
        for (_ in 0...count) {
            space();
            var description = quoted();
            expect(":");
            filters.push({description: description, pattern: quoted()});
        }
        expect("}");
        return filters;
    }

    function quoted():String {
        expect('"');
        var bytes = new BytesBuffer();
        while (true) {
            if (at >= line.length)
                fail();
            var c = line.charCodeAt(at++);
            if (c == '"'.code)
                break;
            if (c == "\\".code) {
                if (at >= line.length)
                    fail();
                c = line.charCodeAt(at++);
                if (c == "x".code) {
                    var byte = Std.parseInt("0x" + line.substr(at, 2));
                    if (byte == null)
                        fail();
                    c = byte;
                    at += 2;
                } else if (c != "\\".code && c != '"'.code) {
                    fail();
                }
            }
            bytes.addByte(c);
        }
        return bytes.getBytes().toString();
    }

    function space():Void {
        expect(" ");
    }

    function expect(text:String):Void {
        if (line.substr(at, text.length) != text)
            fail();
        at += text.length;
    }
}
