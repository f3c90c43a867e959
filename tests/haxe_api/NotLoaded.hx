import vantorel.Services;
import vantorel.TempFolder;

/**
    What a program meets when the library cannot be loaded. Prints what its first two calls
    raised, caught, and whether each was a String; or, with "uncaught", leaves its first call's
    failure to the host; or, with "services", what `Services.probe()` finds.
    Usage: neko NotLoaded.n caught | uncaught | services
**/
class NotLoaded {
    static function main() {
        switch (Sys.args()[0]) {
            case "uncaught":
                TempFolder.path();
            case "services":
                var services = Services.probe();
                Sys.println('display ${services.display}, not installed [${services.notInstalled.join(" | ")}]');
            case _:
                for (_ in 0...2) {
                    var raised:Dynamic = try TempFolder.path() catch (e:Dynamic) e;
                    Sys.println((Std.isOfType(raised, String) ? "a String: " : "not a String: ") + Std.string(raised));
                }
        }
    }
}
