import vantorel.Browser;
import vantorel.Clipboard;
import vantorel.Dialogs;
import vantorel.Keyboard;
import vantorel.Screen;
import vantorel.Services;
import vantorel.Settings;
import vantorel.TempFolder;

/**
    The calls of the install test (install.sh) through the typed API on Neko, with the library
    found on NEKOPATH: one line per call named on the command line, its answer or the failure it
    raised as `Std.string` gives it, as install_calls.cpp prints them in the stand-in hosts; and
    what `Services.probe()` finds.
    Usage: neko Install.n <call...>
**/
class Install {
    static function answer(call:String):Dynamic {
        return switch (call) {
            case "temp":
                var path = TempFolder.path();
                path != null && StringTools.endsWith(path, "/") ? "folder" : path;
            case "screen":
                var size = Screen.size();
                size.w + "x" + size.h;
            case "key": Keyboard.keyState(0x61);
            case "clipboard-set": Clipboard.setText("x");
            case "clipboard-get": Clipboard.getText();
            case "clear":
                Clipboard.clear();
                null;
            case "question": Dialogs.question("Install", "Shown?");
            case "message":
                Dialogs.message("Install", "Shown?");
                null;
            case "open": Dialogs.openFile("Install", "Open");
            case "save": Dialogs.saveFile("Install", "Save", "");
            case "folder": Dialogs.folder("Install", "Folder");
            case "settings": Settings.get(1, "Software\\Install", "kept");
            case "url": Browser.launch("https://example.org/install");
            case "services":
                var services = Services.probe();
                'display ${services.display}, not installed [${services.notInstalled.join(" | ")}]';
            case _: throw 'no call $call';
        }
    }

    static function main() {
        for (call in Sys.args()) {
            var shown = try Std.string(answer(call)) catch (e:Dynamic) "failure " + Std.string(e);
            Sys.println('$call: $shown');
        }
    }
}
