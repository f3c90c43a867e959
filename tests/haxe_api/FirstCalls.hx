import sys.io.File;
import sys.thread.Deque;
import sys.thread.Thread;
import vantorel.Clipboard;
import vantorel.Keyboard;
import vantorel.Screen;
import vantorel.Settings;
import vantorel.TempFolder;

/**
    Eight threads make the program's first calls of the typed API at once, each its own
    primitive: each gets its answer, and the library is set up once, before any of them.
    Prints what went wrong, or "ok".
**/
class FirstCalls {
    static function main() {
        var calls:Array<Void->Dynamic> = [
            () -> TempFolder.path(), () -> Keyboard.keyState(7), () -> Screen.size().w,
            () -> Clipboard.getText(), () -> Settings.get(1, "k", "n"), () -> Clipboard.setText("t"),
            () -> Keyboard.keyState(9), () -> TempFolder.path()
        ];
        var expected:Array<Dynamic> = ["/t/", 7, 3, "c", "1:k:n", 1, 9, "/t/"];
        var go = new Deque<Bool>(), done = new Deque<String>();
        for (i in 0...calls.length)
            Thread.create(() -> {
                go.pop(true);
                var got:Dynamic = try calls[i]() catch (e:Dynamic) 'failure ${Std.string(e)}';
                done.add(got == expected[i] ? null : 'call $i gave $got, not ${expected[i]}');
            });
        for (_ in calls)
            go.add(true);
        var problems = [];
        for (_ in calls) {
            var problem = done.pop(true);
            if (problem != null)
                problems.push(problem);
        }
        var log = File.getContent(Sys.getEnv("VANTOREL_SCRIPTED_LOG")).split("\n");
        var setUps = log.filter(line -> line == "misc_initialize").length;
        if (setUps != 1 || log[0] != "misc_initialize")
            problems.push('set up $setUps times; the log begins with "${log[0]}"');
        Sys.println(problems.length == 0 ? "ok" : problems.join("\n"));
    }
}
