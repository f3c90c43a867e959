import haxe.MainLoop;
import haxe.Timer;
import vantorel.AsyncDialogs;
import vantorel.Dialogs;

/**
    A program with a loop of its own, as a game has: a frame every 1/60 s from `haxe.MainLoop`.
    At its first frame it shows a message box, `async` through `AsyncDialogs`, `sync` through
    `Dialogs` (from inside the frame, as a program with one thread would), or none at all
    (`none`). With the dialog up it prints "frame <n>" at the `<frames>`th frame counted since, for
    whoever answers it; without one it stops there. Its last line tells how long the dialog was up
    and the loop's longest stall meanwhile, between two frames, in ms and in frames:

        answered after <frames> frames: up <ms> ms, longest stall <ms> ms (<frames> frames)

    Usage: neko frames.n async|sync|none <frames>
**/
class LoopFrames {
    static inline var PERIOD = 1 / 60;

    static function main() {
        var mode = Sys.args()[0], wanted = Std.parseInt(Sys.args()[1]);
        var counted = 0, asked = -1.0, last = 0.0, stall = 0.0, up = true;
        var frame:MainEvent = null;
        function finish() {
            var now = Timer.stamp();
            stall = Math.max(stall, now - last);
            Sys.println('answered after $counted frames: up ${ms(now - asked)} ms, '
                + 'longest stall ${ms(stall)} ms (${Math.round(stall / PERIOD)} frames)');
            Sys.stdout().flush();
            up = false;
            frame.stop();
        }
        frame = MainLoop.add(() -> {
            frame.delay(PERIOD);
            var now = Timer.stamp();
            // hxcpp's clock starts at 0.
            if (asked < 0) {
                asked = last = now;
                switch (mode) {
                    case "async": AsyncDialogs.message("Loop frames", "The loop goes on", finish);
                    case "sync":
                        Dialogs.message("Loop frames", "The loop stops");
                        finish();
                    case "none":
                    case other: throw 'no mode $other';
                }
                return;
            }
            if (!up)
                return;
            stall = Math.max(stall, now - last);
            last = now;
            counted++;
            if (counted == wanted) {
                Sys.println('frame $counted');
                Sys.stdout().flush();
                if (mode == "none")
                    finish();
            }
        });
    }

    static function ms(seconds:Float):String {
        return Std.string(Math.round(seconds * 10000) / 10);
    }
}
