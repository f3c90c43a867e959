package vantorel;

import sys.thread.Deque;
import sys.thread.Lock;
import sys.thread.Mutex;
import sys.thread.Thread;

/**
    The dialogs of `Dialogs`, each returning at once: its answer comes later, on the main thread,
    through the main thread's event loop, the one `haxe.MainLoop` runs on (a program that runs its
    own loop, as Lime, Heaps and HaxeUI do, runs it too). The program's loop goes on while the
    dialog is up, except on macOS (below).

    Each call takes the arguments of its `Dialogs` call, then `answered`, called with the answer,
    and, optionally, `failed`, called instead with the failure's text (what `Std.string` gives of
    the failure the `Dialogs` call would raise, "type not string" for a null title say). Without
    `failed`, the failure is raised on the main thread from the event loop, as an uncaught
    failure of the `Dialogs` call would be: it is never lost.

    One dialog at a time: the calls queue, and their dialogs come up one after another in the
    order they were made, each once the program has had the answer of the one before. Each
    answer holds the program's main loop open until it is delivered, so a program whose `main`
    returns after asking keeps running until the last answer came.

    Where it runs: on a thread of its own that this class starts at its first call and that only
    shows the dialogs. It reads nothing of the program but the arguments, copied as the call is
    made (a filter list changed afterwards changes nothing), and calls `answered` and `failed` on
    the main thread alone. Where the library keeps dialogs on the main thread (macOS; `mac/` built
    on GNUstep, found out at the first dialog), the dialog runs on the main thread instead, from
    its event loop: the program's loop then stops while the dialog is up, as with `Dialogs`, and
    the answer comes the same way.

    The calls may be made from any thread; the answers always come on the main thread, the one
    that started the program.
**/
class AsyncDialogs {
    // The thread that runs static initialisation is the program's main thread.
    static final mainThread:Thread = Thread.current();
    static final requests = new Deque<() -> Void>();
    static final starting = new Mutex();
    static var worker:Null<Thread> = null;
    static final MAC = Sys.systemName() == "Mac";
    // Set by the dialogs' thread once the library has said dialogs run on the main thread.
    static var onMainThread = false;

    /** `Dialogs.message`: `answered` is called once the user closed the box. **/
    public static function message(title:String, text:String, flag = false, answered:() -> Void,
            ?failed:String->Void):Void {
        ask(() -> {
            Dialogs.message(title, text, flag);
            null;
        }, _ -> answered(), failed);
    }

    /** `Dialogs.question`: `answered` gets true for "OK", false otherwise. **/
    public static function question(title:String, text:String, flag = false,
            answered:Bool->Void, ?failed:String->Void):Void {
        ask(() -> Dialogs.question(title, text, flag), answered, failed);
    }

    /** `Dialogs.saveFile`: `answered` gets the chosen path, or null when the user cancelled. **/
    public static function saveFile(title:String, text:String, initialFolder:String,
            ?filters:Array<FileFilter>, answered:Null<String>->Void,
            ?failed:String->Void):Void {
        var filter = Dialogs.filterObject(filters);
        ask(() -> @:privateAccess Dialogs.saveFileWith(title, text, initialFolder, filter),
            answered, failed);
    }

    /**
        `Dialogs.openFile`: `answered` gets the chosen paths, or null when the user cancelled
        (never an empty array).
    **/
    public static function openFile(title:String, text:String, ?filters:Array<FileFilter>,
            answered:Null<Array<String>>->Void, ?failed:String->Void):Void {
        var filter = Dialogs.filterObject(filters);
        ask(() -> @:privateAccess Dialogs.openFileWith(title, text, filter), answered, failed);
    }

    /** `Dialogs.folder`: `answered` gets the chosen folder, or null when the user cancelled. **/
    public static function folder(title:String, text:String, answered:Null<String>->Void,
            ?failed:String->Void):Void {
        ask(() -> Dialogs.folder(title, text), answered, failed);
    }

    // Promises the main loop the answer, so that the loop does not end before it, and queues the
    // dialog: on macOS on the main thread's loop, elsewhere on the dialogs' thread, which hands
    // each answer to the main thread in turn.
    static function ask<T>(show:() -> T, answered:T->Void, failed:Null<String->Void>):Void {
        var events = mainThread.events;
        events.promise();
        if (MAC) {
            events.runPromised(() -> outcome(show, answered, failed, false)());
            return;
        }
        starting.acquire();
        if (worker == null)
            worker = Thread.create(work);
        starting.release();
        requests.add(() -> {
            var deliver = onMainThread ? null : outcome(show, answered, failed, true);
            // The library refuses dialogs off the main thread (mac/ elsewhere than on macOS):
            // this one and every later one run there, still in turn.
            if (deliver == null) {
                onMainThread = true;
                deliver = () -> outcome(show, answered, failed, false)();
            }
            // The next dialog comes once the program has had this answer: a Neko program that
            // ends while another thread runs Haxe code may crash as it ends.
            var delivered = new Lock();
            events.runPromised(() -> {
                try {
                    deliver();
                } catch (e:Dynamic) {
                    delivered.release();
                    rethrow(e);
                }
                delivered.release();
            });
            delivered.wait();
        });
    }

    // Runs each request in turn; the thread waits for the next one for as long as the program
    // runs, and ends with it.
    static function work():Void {
        while (true)
            requests.pop(true)();
    }

    // Shows the dialog and gives what the main thread is to run with its answer or failure; null
    // when the library refused to show it on the dialogs' thread (`offMain`).
    static function outcome<T>(show:() -> T, answered:T->Void, failed:Null<String->Void>,
            offMain:Bool):Null<() -> Void> {
        var answer:Null<T> = null;
        try {
            answer = show();
        } catch (e:Dynamic) {
            if (offMain && isMainThreadOnly(e))
                return null;
            if (failed != null) {
                var text = Std.string(e);
                return () -> failed(text);
            }
            return () -> rethrow(e);
        }
        return () -> answered(answer);
    }

    static function isMainThreadOnly(failure:Dynamic):Bool {
        return Std.string(failure).indexOf("dialogs run on the main thread") >= 0;
    }

    // Raises the failure as the host's own value, as the Dialogs call raised it.
    @:access(hl.Api)
    static function rethrow(failure:Dynamic):Void {
        #if neko
        neko.Lib.rethrow(failure);
        #elseif cpp
        cpp.Lib.rethrow(failure);
        #elseif hl
        hl.Api.rethrow(failure);
        #else
        throw failure;
        #end
    }
}
