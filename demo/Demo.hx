import haxe.MainLoop;
import haxe.Timer;
import sys.FileSystem;
import sys.io.File;
import sys.io.Process;
import vantorel.AsyncDialogs;
import vantorel.Browser;
import vantorel.Clipboard;
import vantorel.Dialogs;
import vantorel.FileFilter;
import vantorel.Keyboard;
import vantorel.Screen;
import vantorel.Settings;
import vantorel.TempFolder;

/**
    Walks through every service of the library and prints what each answers. The dialogs are
    answered by the person at the display, or, with `-answer <command>`, by a helper that waits
    for each dialog, takes a screenshot of it and answers it as a person would. Last comes the
    open chooser again in its asynchronous form, with a counter that the program's own loop
    (haxe.MainLoop) moves while the chooser is up: the demo runs in a terminal, and a line it
    redraws is what it can draw.

    Options:
      -files <folder>    where the sample files for the file dialogs go (default: a folder in
                         the temp folder)
      -answer <command>  the helper, called as `<command> --shot <file.png> <answer> [<arg>...]`
                         where the answer is ok, cancel, save, open or folder
      -shots <folder>    where the helper's screenshots go (with -answer)
      -url <address>     also open this address in the browser
**/
class Demo {
    static var answer:Null<String> = null;
    static var shots:Null<String> = null;
    static var step = 0;
    static var problems = 0;

    static function main() {
        var files:Null<String> = null;
        var url:Null<String> = null;
        var args = Sys.args();
        var i = 0;
        while (i < args.length) {
            var value = i + 1 < args.length ? args[i + 1] : null;
            switch (args[i]) {
                case "-files" if (value != null): files = value;
                case "-answer" if (value != null): answer = value;
                case "-shots" if (value != null): shots = value;
                case "-url" if (value != null): url = value;
                default:
                    Sys.println("usage: neko demo.n [-files <folder>] "
                        + "[-answer <command> -shots <folder>] [-url <address>]");
                    Sys.exit(2);
            }
            i += 2;
        }
        if (answer != null && shots == null) {
            Sys.println("-answer needs -shots <folder>");
            Sys.exit(2);
        }

        Sys.println("vantorel demo");
        var temp = TempFolder.path();
        row("temp folder", temp == null ? "none" : temp);
        var size = Screen.size();
        row("screen size", '${size.w} x ${size.h}');
        row("key state", 'A is ${Keyboard.keyState(Keyboard.KEY_A) == 1 ? "down" : "up"}');
        clipboardRoundTrip();
        settingsRoundTrip();

        if (files == null)
            files = (temp == null ? Sys.getCwd() : temp) + "vantorel-demo";
        files = makeSampleFiles(files);
        showDialogs(files);
        // The rest runs once the chooser answered, from the program's loop: main returns first.
        asyncChooser(files, () -> finish(url));
    }

    static function finish(url:Null<String>) {
        if (url == null)
            row("browser", "not opened (run with -url <address> to open one)");
        else
            row("browser", url + (Browser.launch(url) ? " handed to the browser" : " not opened"));

        if (shots != null)
            Sys.println('screenshots of the dialogs: ${FileSystem.fullPath(shots)}');
        if (problems > 0) {
            Sys.println('$problems step(s) did not give what they should');
            Sys.exit(1);
        }
    }

    // Puts a text on the clipboard, reads it back, and gives back what the clipboard held.
    static function clipboardRoundTrip() {
        var before = Clipboard.getText();
        var text = "vantorel demo ✓ " + Date.now().toString();
        var status = Clipboard.setText(text);
        var back = Clipboard.getText();
        row("clipboard", 'set ${quote(text)} (status $status), ' + roundTrip(back, text));
        if (before != null)
            Clipboard.setText(before);
        else
            Clipboard.clear();
        if (back != text)
            problems++;
    }

    // Stores a setting, reads it back, then asks for its key to be deleted and reads it again.
    static function settingsRoundTrip() {
        var root = Settings.CURRENT_USER, key = "Software\\vantorel demo", name = "vantorel-demo-greeting";
        var text = "hello at " + Date.now().toString();
        Settings.set(root, key, name, text);
        var back = Settings.get(root, key, name);
        row("settings", 'stored $name = ${quote(text)}, ' + roundTrip(back, text));
        Settings.deleteKey(root, key);
        var after = Settings.get(root, key, name);
        row("", 'after deleteKey it reads ${quote(after)}'
            + (after == text ? " (deletion is not supported on macOS)" : ""));
        if (back != text)
            problems++;
    }

    // Fills the folder with files of several types for the file dialogs; gives its full path.
    static function makeSampleFiles(folder:String):String {
        FileSystem.createDirectory(folder);
        for (name in ["notes.txt", "todo.txt", "readme.md", "photo.png"])
            File.saveContent('$folder/$name', 'sample file $name\n');
        return FileSystem.fullPath(folder);
    }

    // Shows the five dialogs in turn and prints what was chosen in each.
    static function showDialogs(files:String) {
        var text:Array<FileFilter> = [{description: "Text files", pattern: "*.txt"}];
        var documents = text.concat([{description: "Markdown", pattern: "*.md"}]);

        dialog("message box", ["ok"], function() {
            Dialogs.message("vantorel demo", "This is a message box. Press OK to go on.");
            return "closed";
        }, "closed");

        dialog("question", ["cancel"],
            () -> Dialogs.question("vantorel demo", "This is an OK/Cancel question."), false);

        var title = "Save the report";
        dialog("save file", ["save", title, "report.txt"],
            () -> Dialogs.saveFile(title, "Choose a name for the report", files, text),
            '$files/report.txt');

        var title = "Open a document";
        dialog("open file", ["open", title, files, "notes"],
            () -> Dialogs.openFile(title, "Text and Markdown files only", documents),
            ['$files/notes.txt']);

        var title = "Choose a folder";
        dialog("folder", ["folder", title, files],
            () -> Dialogs.folder(title, "Any folder will do"), files);
    }

    /**
        Asks for a file through AsyncDialogs and counts, in the loop of haxe.MainLoop, ten times a
        second, until the answer comes; then runs `then`. On macOS, and with mac/ on GNUstep, the
        chooser runs on the main thread, and the counter stands still while it is up.
    **/
    static function asyncChooser(files:String, then:() -> Void) {
        var title = "Open a document, the loop going on";
        var expected = ['$files/todo.txt'];
        var helper = startHelper("async open file", ["open", title, files, "todo"]);
        var count = 0;
        var started = Timer.stamp();
        var counter:MainEvent = null;
        counter = MainLoop.add(() -> {
            counter.delay(0.1);
            Sys.print('\r  counter       $count');
            Sys.stdout().flush();
            count++;
        });
        AsyncDialogs.openFile(title, "The counter above goes on while this is up", [
            {description: "Text files", pattern: "*.txt"}
        ], paths -> {
            counter.stop();
            Sys.println("");
            row("async open", describe(paths));
            var seconds = Math.round((Timer.stamp() - started) * 10) / 10;
            row("", 'the loop counted to $count in $seconds s meanwhile');
            if (helper != null)
                checkHelper("async open file", helper, paths, expected);
            then();
        }, failure -> {
            counter.stop();
            Sys.println("");
            row("async open", 'failed: $failure');
            problems++;
            then();
        });
    }

    /**
        Shows one dialog through `show` and gives its answer. With a helper, the helper is started
        first, told how to answer (`how`), and `expected` is what that answer should give.
    **/
    static function dialog<T>(name:String, how:Array<String>, show:Void->T, expected:T):T {
        if (answer == null) {
            var result = show();
            row(name, describe(result));
            return result;
        }
        var helper = startHelper(name, how);
        var result = show();
        row(name, describe(result));
        checkHelper(name, helper, result, expected);
        return result;
    }

    // The helper for the next dialog, told how to answer it; null without one.
    static function startHelper(name:String, how:Array<String>):Null<Process> {
        if (answer == null)
            return null;
        step++;
        var shot = '$shots/$step-${StringTools.replace(name, " ", "-")}.png';
        return new Process(answer, ["--shot", shot].concat(how));
    }

    // Waits for the helper to end and counts a problem when it failed or the dialog did not give
    // what its answer should.
    static function checkHelper(name:String, helper:Process, result:Dynamic, expected:Dynamic) {
        var output = helper.stderr.readAll().toString() + helper.stdout.readAll().toString();
        var code = helper.exitCode();
        helper.close();
        if (code != 0) {
            Sys.println('the helper could not answer the $name (exit $code): $output');
            problems++;
        } else if (!same(result, expected)) {
            Sys.println('the $name gave ${Std.string(result)}, not ${Std.string(expected)}');
            problems++;
        }
    }

    // What a dialog's answer reads as: null is a cancel, a Bool the question's button.
    static function describe(result:Dynamic):String {
        if (result == null)
            return "cancelled";
        if (Std.isOfType(result, Bool))
            return result ? "OK" : "Cancel";
        if (Std.isOfType(result, Array))
            return (result : Array<Dynamic>).join(", ");
        return Std.string(result);
    }

    static function same(a:Dynamic, b:Dynamic):Bool {
        if (Std.isOfType(a, Array) && Std.isOfType(b, Array))
            return (a : Array<Dynamic>).join("\n") == (b : Array<Dynamic>).join("\n");
        return a == b;
    }

    static function roundTrip(back:Null<String>, sent:String):String {
        return back == sent ? "read it back: round trip ok" : 'read back ${quote(back)}: FAILED';
    }

    static function quote(text:Null<String>):String {
        return text == null ? "null" : '"$text"';
    }

    static function row(label:String, text:String) {
        Sys.println(StringTools.rpad("  " + label, " ", 16) + text);
    }
}
