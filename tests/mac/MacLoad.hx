// The typed API on a Mac (tests/mac/on_a_mac.sh): the library found as the host finds it, and
// its calls that need no person at the screen.
import vantorel.Keyboard;
import vantorel.Screen;
import vantorel.Settings;
import vantorel.TempFolder;

class MacLoad {
    static function main() {
        Sys.println("temp " + TempFolder.path());
        Sys.println("key " + Keyboard.keyState(65));
        var size = Screen.size();
        Sys.println(size.w > 0 && size.h > 0 ? "screen measured" : 'screen ${size.w}x${size.h}');
        var value = "stored at " + Date.now().getTime();
        Settings.set(1, "Software\\vantorel", "MacLoad", value);
        var found = Settings.get(1, "Software\\vantorel", "MacLoad");
        Sys.println(found == value ? "settings stored" : 'settings: $found');
    }
}
