import sys.io.File;
import vantorel.Keyboard;

/**
    The named keys of `Keyboard` against each platform's own codes for them:

        neko keys.n headers <winuser.h> <keysymdef.h>
            each constant's code on Windows is the virtual-key code the Windows SDK's header
            defines, and elsewhere the keysym X's header defines; the constants are this
            system's codes
        neko keys.n press
            with the GTK product and a display: each constant reads 1 while xdotool holds its key
            down, 0 once it is up
**/
class KeyCodes {
    // Each named key: its constant, the SDK's name for its virtual-key code (a letter's or
    // digit's code is its capital's or digit's own), and X's name for its keysym (XK_<name>, the
    // name xdotool presses it by).
    static final keys:Array<{constant:String, windows:String, x:String}> = [
        for (c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789".split(""))
            {constant: 'KEY_$c', windows: c, x: c.toLowerCase()}
    ].concat([
        {constant: "KEY_SPACE", windows: "VK_SPACE", x: "space"},
        {constant: "KEY_ENTER", windows: "VK_RETURN", x: "Return"},
        {constant: "KEY_ESCAPE", windows: "VK_ESCAPE", x: "Escape"},
        {constant: "KEY_TAB", windows: "VK_TAB", x: "Tab"},
        {constant: "KEY_BACKSPACE", windows: "VK_BACK", x: "BackSpace"},
        {constant: "KEY_LEFT", windows: "VK_LEFT", x: "Left"},
        {constant: "KEY_UP", windows: "VK_UP", x: "Up"},
        {constant: "KEY_RIGHT", windows: "VK_RIGHT", x: "Right"},
        {constant: "KEY_DOWN", windows: "VK_DOWN", x: "Down"},
        {constant: "KEY_SHIFT", windows: "VK_SHIFT", x: "Shift_L"},
        {constant: "KEY_CONTROL", windows: "VK_CONTROL", x: "Control_L"},
        {constant: "KEY_ALT", windows: "VK_MENU", x: "Alt_L"},
    ]).concat([for (i in 1...13) {constant: 'KEY_F$i', windows: 'VK_F$i', x: 'F$i'}]);

    static var failed = 0;
    static var passed = 0;

    static function main() {
        var args = Sys.args();
        switch (args) {
            case ["headers", winuser, keysymdef]: headers(defines(winuser), defines(keysymdef));
            case ["press"]: press();
            case _:
                Sys.println("usage: neko keys.n headers <winuser.h> <keysymdef.h> | press");
                Sys.exit(2);
        }
        Sys.println('$passed passed, $failed failed');
        Sys.exit(failed == 0 ? 0 : 1);
    }

    static function headers(windows:Map<String, Int>, x:Map<String, Int>) {
        var onWindows = Keyboard.keyCodes("Windows"), elsewhere = Keyboard.keyCodes("Linux");
        var named = [for (name in onWindows.keys()) name];
        named.sort(Reflect.compare);
        var tested = [for (key in keys) key.constant];
        tested.sort(Reflect.compare);
        check("every named key is tested, and only those", named.join(" "), tested.join(" "));
        for (key in keys) {
            var sdk = key.windows.length == 1 ? key.windows.charCodeAt(0) : windows.get(key.windows);
            check('${key.constant} on Windows, ${key.windows}', onWindows.get(key.constant), sdk);
            check('${key.constant} elsewhere, XK_${key.x}', elsewhere.get(key.constant), x.get('XK_${key.x}'));
            check('${key.constant} here', Reflect.field(Keyboard, key.constant),
                Keyboard.keyCodes(Sys.systemName()).get(key.constant));
        }
        check("macOS's codes are the ones elsewhere", Keyboard.keyCodes("Mac").toString(), elsewhere.toString());
    }

    // The values of a C header's "#define <name> <number>" lines, by name.
    static function defines(header:String):Map<String, Int> {
        var found = new Map<String, Int>();
        for (line in File.getContent(header).split("\n")) {
            var words = [for (word in StringTools.replace(line, "\t", " ").split(" ")) if (word != "") word];
            if (words.length >= 3 && words[0] == "#define") {
                var value = Std.parseInt(words[2]);
                if (value != null)
                    found.set(words[1], value);
            }
        }
        return found;
    }

    static function press() {
        for (key in keys) {
            var code:Int = Reflect.field(Keyboard, key.constant);
            xdotool("keydown", key.x);
            check('${key.constant} held down', stateBecomes(code, 1), 1);
            xdotool("keyup", key.x);
            check('${key.constant} let go', stateBecomes(code, 0), 0);
        }
    }

    // The key's state once it is the one wanted, or after ten seconds: a key pressed reaches the
    // X server through xdotool's connection, not the library's.
    static function stateBecomes(code:Int, wanted:Int):Int {
        var state = Keyboard.keyState(code);
        for (_ in 0...200) {
            if (state == wanted)
                break;
            Sys.sleep(0.05);
            state = Keyboard.keyState(code);
        }
        return state;
    }

    static function xdotool(action:String, key:String) {
        if (Sys.command("xdotool", [action, key]) != 0)
            check('xdotool $action $key', "failed", "done");
    }

    static function check(name:String, got:Dynamic, expected:Dynamic) {
        if (got == expected && got != null) {
            passed++;
        } else {
            failed++;
            Sys.println('FAIL $name\n  expected: $expected\n  got:      $got');
        }
    }
}
