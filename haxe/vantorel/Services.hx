package vantorel;

import vantorel.Screen.ScreenSize;

/**
    What the library can do where the program runs, so that a program tells "cannot" from a
    user's "Cancel" without waiting for a failure: a question answered `false` while `display` is
    false was never shown. `Services.probe()` finds it by calls that change nothing, once, and
    keeps it.
**/
class Services {
    /**
        True when the library has a screen to show its dialogs on: `Screen.size()` is not 0 by 0.
        The dialogs are then shown and wait for the user, and the clipboard and key state have a
        display to ask (what each answers there is on the platform's page: keys read 0 on
        Wayland, and always on macOS).

        False when it has none. With GTK: no display (`DISPLAY` and `WAYLAND_DISPLAY` unset, or
        naming one the program may not open), no GTK 3 on the machine, or `vantorel-gtk.so` not
        loaded (then `notInstalled` names it). Each dialog then answers at once as a Cancel does
        (`false`, `null`) without being shown, the clipboard -1 and `null`, keys 0. The probe
        cannot tell a missing display from a missing GTK 3: both leave the screen 0 by 0 and
        raise nothing (the environment variables say whether a display was named). On Windows
        and macOS it is false only in a session without a screen. With the test backend it is
        what its answers give the screen.
    **/
    public final display:Bool;

    /**
        The text of each failure the probe met, as `Std.string` of the caught failure gives it:
        the library itself not loaded (the text names it, the folders looked in and what to
        install), or "module not loaded", naming the file the library could not load and its
        folder. Empty when it met none. Every call that needs what is missing raises the same
        text.

        The probe tries the screen (with GTK the module of the dialogs, the clipboard and keys
        too), the temp folder and a settings read. It opens no URL: a file that `Browser.launch`
        alone needs (with GTK, `vantorel-glib.so`) may be missing all the same, and that call
        then raises. On HashLink a missing `vantorel.hdll` stops the program before `main`, so no
        probe runs.
    **/
    public final notInstalled:Array<String>;

    static var probed:Services = null;

    /**
        What the library can do here, probed at the first call and kept. It may be called from
        any thread; it starts what the first dialog would (with GTK, GTK's thread and its
        connection to the display).
    **/
    public static function probe():Services {
        var found = probed;
        if (found == null)
            probed = found = new Services();
        return found;
    }

    function new() {
        notInstalled = [];
        var size:ScreenSize = null;
        try {
            size = Screen.size();
        } catch (e:Dynamic) {
            met(Std.string(e));
        }
        try {
            TempFolder.path();
        } catch (e:Dynamic) {
            met(Std.string(e));
        }
        try {
            Settings.get(1, "", "vantorel.services.probe");
        } catch (e:Dynamic) {
            met(Std.string(e));
        }
        display = size != null && size.w > 0 && size.h > 0;
    }

    function met(failure:String):Void {
        if (notInstalled.indexOf(failure) < 0)
            notInstalled.push(failure);
    }
}
