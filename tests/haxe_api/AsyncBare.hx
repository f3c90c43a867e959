import vantorel.AsyncDialogs;

/**
    Asks for a folder through AsyncDialogs and returns from `main` at once, naming nothing of
    haxe.MainLoop and running no loop of its own: the program must still wait for the answer.
**/
class AsyncBare {
    static function main() {
        AsyncDialogs.folder("t", "m", path -> Sys.println('folder $path'));
        Sys.println("main returned");
    }
}
