import vantorel.Dialogs;
import vantorel.Clipboard;
import vantorel.Keyboard;
import vantorel.Screen;
import vantorel.Settings;
import vantorel.testing.Answers;
import vantorel.testing.CallLog;

/**
    Makes the calls its arguments name, in order, and prints what each gave: a program under test
    as the test backend's answers answer it.
**/
class Answered {
    static function main() {
        for (call in Sys.args())
            Sys.println('$call ${show(make(call))}');
    }

    static function make(call:String):Dynamic {
        return switch (call) {
            case "message":
                Dialogs.message("t", "m");
                null;
            case "question": Dialogs.question("t", "m");
            case "save": Dialogs.saveFile("t", "m", "");
            case "open": Dialogs.openFile("t", "m");
            case "folder": Dialogs.folder("t", "m");
            case "text": Clipboard.getText();
            case "key": Keyboard.keyState(Keyboard.KEY_A);
            case "screen":
                var size = Screen.size();
                size.w + "x" + size.h;
            case "store":
                try {
                    Settings.set(Settings.CURRENT_USER, "k", "n", "v");
                    "stored";
                } catch (e:Dynamic) {
                    Std.string(e);
                }
            case "save-answers": caught(() -> new Answers().dialogsQuestion(true).save());
            case "read-log": caught(() -> CallLog.read());
            case _: throw 'no call $call';
        }
    }

    static function caught(f:Void->Void):String {
        try {
            f();
            return "done";
        } catch (e:Dynamic) {
            return Std.string(e);
        }
    }

    static function show(value:Dynamic):String {
        return Std.isOfType(value, String) ? '"$value"' : Std.string(value);
    }
}
