import haxe.MainLoop;
import sys.thread.Thread;
import vantorel.AsyncDialogs;
import vantorel.FileFilter;

/**
    Asks for the asynchronous dialogs its first argument names and returns from `main` at once:
    each answer is printed as it comes, with the thread it came on, while the program's own loop
    goes on. The test backend answers them.

      all        the five dialogs in turn, the open chooser's filters changed after the call
      failures   a null title to each, with a failure callback, then a good question
      uncaught   a null title without a failure callback
      threads    the five asked from another thread
**/
class AsyncAnswered {
    static final main_ = Thread.current();
    static var frames = 0;

    static function main() {
        // The program's own loop, until the last answer.
        var frame = MainLoop.add(() -> frames++);
        var open = 0;
        function done(call:String, answer:Dynamic) {
            var thread = Thread.current() == main_ ? "main" : "another thread";
            Sys.println('$call ${Std.string(answer)} on $thread');
            if (--open == 0)
                frame.stop();
        }
        function failed(call:String):String->Void
            return text -> done(call + " failed", text);

        switch (Sys.args()[0]) {
            case "all":
                open = 5;
                askAll(done);
            case "failures":
                open = 6;
                var none:String = null;
                AsyncDialogs.message(none, "m", () -> done("message", null), failed("message"));
                AsyncDialogs.question("t", none, ok -> done("question", ok), failed("question"));
                AsyncDialogs.saveFile("t", "m", none, path -> done("save", path), failed("save"));
                AsyncDialogs.openFile(none, "m", paths -> done("open", paths), failed("open"));
                AsyncDialogs.folder("t", none, path -> done("folder", path), failed("folder"));
                AsyncDialogs.question("t", "m", ok -> done("question", ok), failed("question"));
            case "uncaught":
                open = 1;
                var none:String = null;
                AsyncDialogs.folder(none, "m", path -> done("folder", path));
            case "threads":
                open = 5;
                Thread.create(() -> askAll(done));
            case other:
                throw 'no case $other';
        }
        Sys.println("main returned");
    }

    static function askAll(done:(String, Dynamic) -> Void) {
        var filters:Array<FileFilter> = [{description: "Text", pattern: "*.txt"}];
        AsyncDialogs.message("t", "m", true, () -> done("message", null));
        AsyncDialogs.question("t", "m", ok -> done("question", ok));
        AsyncDialogs.saveFile("t", "m", "/s", filters, path -> done("save", path));
        AsyncDialogs.openFile("t", "m", filters, paths -> done("open", paths));
        AsyncDialogs.folder("t", "m", path -> done("folder", path));
        // Each dialog takes the filters as they were when it was asked for.
        filters[0].pattern = "*.changed";
        filters.push({description: "More", pattern: "*.md"});
    }
}
