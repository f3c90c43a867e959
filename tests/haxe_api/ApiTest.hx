import sys.io.File;
import sys.thread.Deque;
import sys.thread.Thread;
import vantorel.Browser;
import vantorel.Clipboard;
import vantorel.Dialogs;
import vantorel.FileFilter;
import vantorel.Keyboard;
import vantorel.Native;
import vantorel.Screen;
import vantorel.Services;
import vantorel.Settings;
import vantorel.TempFolder;
import vantorel.testing.Answers;
import vantorel.testing.CallLog;

/**
    The typed API against the scripted platform: what each call hands the library (read back
    from the platform's log) and what it gives the program (scripted answers). It runs on Neko
    and compiles for hxcpp as well; it runs on HashLink too.
**/
class ApiTest {
    static var passed = 0;
    static var failed = 0;
    static var answersPath:String;
    static var logPath:String;

    static function main() {
        answersPath = Sys.getEnv("VANTOREL_SCRIPTED_ANSWERS");
        logPath = Sys.getEnv("VANTOREL_SCRIPTED_LOG");
        if (answersPath == null || logPath == null || Sys.getEnv("VANTOREL_PACKAGE_NDLL") == null) {
            Sys.println("VANTOREL_SCRIPTED_ANSWERS and VANTOREL_SCRIPTED_LOG must name files, "
                + "VANTOREL_PACKAGE_NDLL the package's ndll folder");
            Sys.exit(2);
        }
        File.saveContent(answersPath, "");
        File.saveContent(logPath, "");

        group("set-up", setUpOnce);
        group("filters", filtersReachTheLibrary);
        group("cancel", cancelGivesNull);
        group("results", resultsAreHaxeValues);
        group("failures", wrongTypesFailAsTheLibraryReports);
        group("refused texts", refusedTextsReachNoPlatform);
        group("URLs", urlsReachThePlatformWhole);
        group("stores", aSettingNotStoredRaises);
        group("deletions", aDeletionNotMadeRaises);
        group("threads", dialogsOnAThreadAnswer);
        group("answers", answersWrittenOnWindows);
        group("search folders", searchFoldersOfAnExecutable);
        group("vantorel.testing", typedAnswersAndLog);
        group("a malformed answer in the log", aMalformedAnswerRaisesInTheLog);
        group("missing primitive", aMissingPrimitiveIsNoMissingLibrary);
        group("services", servicesProbedOnceByCallsThatChangeNothing);

        Sys.println('$passed passed, $failed failed');
        Sys.exit(failed == 0 ? 0 : 1);
    }

    // The first call sets the library up once; later calls go straight to their primitive.
    static function setUpOnce() {
        script("fileutils_get_temp_folder \"/var/tmp/\"");
        TempFolder.path();
        TempFolder.path();
        Keyboard.keyState(1);
        check("set-up runs once, before the first call", logLines().join("\n"),
            "misc_initialize\nfileutils_get_temp_folder\nfileutils_get_temp_folder\nmisc_get_key_state 1");
    }

    // Typed filter lists become the filter object: entry i of both arrays is filter i.
    static function filtersReachTheLibrary() {
        var two:Array<FileFilter> = [
            {description: "Text", pattern: "*.txt"},
            {description: "Bilder – PNG", pattern: "*.png"}
        ];
        var cases:Array<{name:String, call:Void->Void, logged:String}> = [
            {
                name: "open with two filters",
                call: () -> Dialogs.openFile("Open", "Pick one", two),
                logged: 'dialogs_open_file "Open" "Pick one" {2 "Text":"*.txt" "Bilder \\xe2\\x80\\x93 PNG":"*.png"}'
            },
            {
                name: "open without filters",
                call: () -> Dialogs.openFile("Open", "Any"),
                logged: 'dialogs_open_file "Open" "Any" null'
            },
            {
                name: "open with an empty filter list",
                call: () -> Dialogs.openFile("Open", "Any", []),
                logged: 'dialogs_open_file "Open" "Any" null'
            },
            {
                name: "save with one filter",
                call: () -> Dialogs.saveFile("Save", "Where?", "/home/me", [two[0]]),
                logged: 'dialogs_save_file "Save" "Where?" "/home/me" {1 "Text":"*.txt"}'
            },
            {
                name: "save without filters",
                call: () -> Dialogs.saveFile("Save", "Where?", "/"),
                logged: 'dialogs_save_file "Save" "Where?" "/" null'
            },
            {
                name: "message flag defaults to false",
                call: () -> Dialogs.message("Hello", "World"),
                logged: 'dialogs_message_box "Hello" "World" 0'
            },
            {
                name: "question passes its flag",
                call: () -> Dialogs.question("Sure?", "Really", true),
                logged: 'dialogs_dialog_box "Sure?" "Really" 1'
            },
            {
                name: "settings address reaches the store whole",
                call: () -> Settings.set(-2147483647, "Software\\Demo", "colour", "blue"),
                logged: 'registry_set_value -2147483647 "Software\\\\Demo" "colour" "blue"'
            },
        ];
        script("");
        for (c in cases) {
            c.call();
            check(c.name, lastLogLine(), c.logged);
        }
    }

    // A cancelled dialog gives null, never an empty string or array; a refused question false.
    static function cancelGivesNull() {
        script("dialogs_open_file 0");
        check("open cancelled", Dialogs.openFile("t", "m", [{description: "Any", pattern: "*"}]), null);
        script("dialogs_save_file null");
        check("save cancelled", Dialogs.saveFile("t", "m", "/"), null);
        script("dialogs_folder null");
        check("folder cancelled", Dialogs.folder("t", "m"), null);
        script("dialogs_dialog_box 0");
        check("question refused", Dialogs.question("t", "m"), false);
        script("dialogs_dialog_box 7");
        check("question confirmed by any non-zero answer", Dialogs.question("t", "m"), true);
        script("");
        check("nothing stored reads as null", Settings.get(0, "k", "never-stored"), null);
        check("empty clipboard reads as null", Clipboard.getText(), null);
    }

    // Strings and arrays coming back are the program's own String and Array<String>.
    static function resultsAreHaxeValues() {
        script('dialogs_open_file 3 "/a b/one.txt" null "/d/\\xc3\\xa9t\\xc3\\xa9.txt"');
        var paths = Dialogs.openFile("t", "m");
        check("open gives an Array", Std.isOfType(paths, Array), true);
        check("open keeps the dialog's order", paths, ["/a b/one.txt", null, "/d/été.txt"]);
        check("open path is a String", Std.isOfType(paths[0], String), true);
        check("String methods work on it", paths[2].substr(paths[2].lastIndexOf(".") + 1), "txt");

        var strings:Array<{name:String, script:String, call:Void->Null<String>, expected:String}> = [
            {
                name: "save",
                script: 'dialogs_save_file "/home/me/out.txt"',
                call: () -> Dialogs.saveFile("t", "m", "/"),
                expected: "/home/me/out.txt"
            },
            {
                name: "folder",
                script: 'dialogs_folder "/home/me"',
                call: () -> Dialogs.folder("t", "m"),
                expected: "/home/me"
            },
            {
                name: "clipboard",
                script: 'clipboard_get_text "gr\\xc3\\xbc\\xc3\\x9f"',
                call: Clipboard.getText,
                expected: "grüß"
            },
            {
                name: "empty clipboard text",
                script: 'clipboard_get_text ""',
                call: Clipboard.getText,
                expected: ""
            },
            {
                name: "temp folder",
                script: 'fileutils_get_temp_folder "/var/tmp/"',
                call: TempFolder.path,
                expected: "/var/tmp/"
            },
            {
                name: "setting",
                script: 'registry_get_value "blue"',
                call: () -> Settings.get(0, "k", "colour"),
                expected: "blue"
            },
        ];
        for (c in strings) {
            script(c.script);
            var got = c.call();
            check(c.name + " gives a String", Std.isOfType(got, String), true);
            check(c.name + " text", got, c.expected);
            check(c.name + " length", got.length, c.expected.length);
        }

        script("display_get_screen_size 1280 1024\nclipboard_set_text 3\nmisc_get_key_state -5\nbrowser_launch 2");
        var size = Screen.size();
        check("screen size", [size.w, size.h], [1280, 1024]);
        check("clipboard status passes through", Clipboard.setText("x"), 3);
        check("key state passes through", Keyboard.keyState(65), -5);
        check("launch is a Bool", Browser.launch("https://example.org/"), true);
    }

    // A wrong argument surfaces as the library's own failure, unchanged, and reaches no platform.
    // The wrong values are held as Dynamic: hxcpp would convert them on the way into a typed
    // parameter, and its C++ cannot initialise an Int with a String. Where a typed parameter
    // stands in the way, the primitive is called as the API loads it.
    static function wrongTypesFailAsTheLibraryReports() {
        var badString:Dynamic = null;
        var badInt:Dynamic = "7";
        var cases:Array<{name:String, call:Void->Void, line:Int, message:String}> = [
            {name: "message title", call: () -> Dialogs.message(badString, "m"), line: 57, message: "type not string"},
            {name: "question text", call: () -> Dialogs.question("t", badString), line: 69, message: "type not string"},
            {name: "save folder", call: () -> Dialogs.saveFile("t", "m", badString), line: 83, message: "type not string"},
            {name: "open title", call: () -> Dialogs.openFile(badString, "m"), line: 130, message: "type not string"},
            {name: "folder message", call: () -> Dialogs.folder("t", badString), line: 180, message: "type not string"},
            {name: "clipboard text", call: () -> Clipboard.setText(badString), line: 197, message: "type not string"},
            {name: "key code", call: () -> Native.load("misc_get_key_state", 1)(badInt), line: 227, message: "type not int"},
            {name: "url", call: () -> Browser.launch(badString), line: 238, message: "type not string"},
            {
                name: "settings root key",
                call: () -> Native.load("registry_set_value", 4)(badInt, "k", "n", "d"),
                line: 289,
                message: "type not int"
            },
            {name: "settings data", call: () -> Settings.set(0, "k", "n", badString), line: 292, message: "type not string"},
            {name: "settings read name", call: () -> Settings.get(0, "k", badString), line: 303, message: "type not string"},
            {name: "settings delete sub-key", call: () -> Settings.deleteKey(0, badString), line: 316, message: "type not string"},
        ];
        script("");
        for (c in cases) {
            var before = logLines().length;
            var report = "no failure";
            try {
                c.call();
            } catch (e:Dynamic) {
                report = Std.string(e);
            }
            check(c.name + " failure", report, failure(c.message, c.line));
            check(c.name + " reaches no platform", logLines().length, before);
        }
    }

    // A clipboard text the library cannot hand over whole is refused: -1, and no platform call.
    static function refusedTextsReachNoPlatform() {
        var texts = [{name: "a NUL", text: "a\x00b"}];
        #if neko
        // Neko strings are bytes, so one can hold bytes that are not UTF-8.
        texts.push({name: "bytes that are not UTF-8", text: haxe.io.Bytes.ofHex("61ff62").toString()});
        #elseif hl
        // HashLink's strings are UTF-16, so one can hold half of a surrogate pair (made from its
        // units: String.fromCharCode refuses one).
        var units = haxe.io.Bytes.ofHex("610000d862000000");
        texts.push({name: "half of a surrogate pair", text: @:privateAccess String.fromUCS2(units.b)});
        #end
        script("clipboard_set_text 0");
        for (t in texts) {
            var before = logLines().length;
            check("clipboard text holding " + t.name + " is refused", Clipboard.setText(t.text), -1);
            check("clipboard text holding " + t.name + " reaches no platform", logLines().length, before);
        }
        check("a whole text then reaches the clipboard", Clipboard.setText("ab"), 0);
        check("and the platform", lastLogLine(), 'clipboard_set_text "ab"');
    }

    // A URL reaches the platform as one whole URL: what a shell or a handler's command line would
    // split it at, or quote with, is percent-encoded, and an encoded URL stays as it was. Only a
    // URL of a page, mail or a file does.
    static function urlsReachThePlatformWhole() {
        var cases = [
            {url: 'https://example.com/x" --evil-flag "y', logged: 'https://example.com/x%22%20--evil-flag%20%22y'},
            {url: 'https://example.com/a b"c', logged: 'https://example.com/a%20b%22c'},
            {url: 'https://example.com/<b>\\x^`{|}', logged: 'https://example.com/%3Cb%3E%5Cx%5E%60%7B%7C%7D%7F'},
            {url: 'https://example.com/	
end', logged: 'https://example.com/%09%0D%0A%01end'},
            {url: 'https://example.com/%C3%A9t%C3%A9?q=1&r=%22#top', logged: 'https://example.com/%C3%A9t%C3%A9?q=1&r=%22#top'},
            {url: 'https://example.com/été', logged: 'https://example.com/\\xc3\\xa9t\\xc3\\xa9'},
        ];
        script("browser_launch 1");
        for (c in cases) {
            check('launch ${c.url}', Browser.launch(c.url), true);
            check('${c.url} reaches the platform', lastLogLine(), 'browser_launch "${c.logged}"');
        }
        // A URL of a scheme the library does not hand on, or text that is no URL, never does.
        var last = lastLogLine();
        for (url in ["", "not a url", "ms-settings:privacy", "javascript:alert(1)"]) {
            check('launch "$url"', Browser.launch(url), false);
            check('"$url" does not reach the platform', lastLogLine(), last);
        }
    }

    // A setting the platform did not store raises; the next store works.
    static function aSettingNotStoredRaises() {
        script("registry_set_value 0");
        var report = "no failure";
        try {
            Settings.set(0, "Software\\Demo", "colour", "blue");
        } catch (e:Dynamic) {
            report = Std.string(e);
        }
        check("a store the platform refused raises", report, failure("setting not stored", 293));
        check("the store was asked", lastLogLine(), 'registry_set_value 0 "Software\\\\Demo" "colour" "blue"');
        script("registry_set_value 1");
        Settings.set(0, "Software\\Demo", "colour", "green");
        check("the next store works", lastLogLine(), 'registry_set_value 0 "Software\\\\Demo" "colour" "green"');
    }

    // So does a deletion the platform did not make.
    static function aDeletionNotMadeRaises() {
        script("registry_delete_key 0");
        var report = "no failure";
        try {
            Settings.deleteKey(0, "Software\\Demo");
        } catch (e:Dynamic) {
            report = Std.string(e);
        }
        check("a deletion the platform did not make raises", report, failure("setting not stored", 317));
        script("registry_delete_key 1");
        Settings.deleteKey(0, "Software\\Demo");
        check("the next deletion works", lastLogLine(), 'registry_delete_key 0 "Software\\\\Demo"');
    }

    // Each dialog called from a thread of the program's answers there, as on the main thread.
    static function dialogsOnAThreadAnswer() {
        var cases:Array<{name:String, call:Void->Dynamic, answer:String}> = [
            {name: "message", call: () -> {Dialogs.message("t", "m"); "shown";}, answer: "shown"},
            {name: "question", call: () -> Dialogs.question("t", "m"), answer: "true"},
            {name: "saveFile", call: () -> Dialogs.saveFile("t", "m", "/"), answer: "/saved"},
            {name: "openFile", call: () -> Dialogs.openFile("t", "m"), answer: "[/opened]"},
            {name: "folder", call: () -> Dialogs.folder("t", "m"), answer: "/chosen"},
        ];
        script('dialogs_dialog_box 1\ndialogs_save_file "/saved"\ndialogs_open_file 1 "/opened"\ndialogs_folder "/chosen"');
        for (c in cases) {
            var before = logLines().length;
            var report = new Deque<String>();
            Thread.create(() -> {
                try {
                    report.add(Std.string(c.call()));
                } catch (e:Dynamic) {
                    report.add(Std.string(e));
                }
            });
            check(c.name + " on a thread answers", report.pop(true), c.answer);
            check(c.name + " on a thread reaches the platform once", logLines().length, before + 1);
        }
    }

    // An answers file whose lines end in CR LF answers as one ending in LF: the answers that a
    // trailing CR would change are read whole.
    static function answersWrittenOnWindows() {
        File.saveContent(answersPath, [
            "misc_get_key_state echo",
            'dialogs_open_file 2 "/a"',
            "registry_get_value echo",
            "display_get_screen_size 800 600",
        ].join("\r\n") + "\r\n");
        check("echo", Keyboard.keyState(65), 65);
        check("entries not given are generated", Dialogs.openFile("t", "m"), ["/a", "/scripted/1"]);
        check("a computed text", Settings.get(3, "k", "n"), "3:k:n");
        var size = Screen.size();
        check("two ints", [size.w, size.h], [800, 600]);
    }

    // Each call answered through Answers, as the backend reads what it writes, and read back
    // from the backend's log through CallLog.
    static function typedAnswersAndLog() {
        var text = 'gr\u00fcn "quoted" \\ \ttab\nline';
        var filters:Array<FileFilter> = [{description: "Text \u2013 all", pattern: "*.txt; *.md"}];
        var cases:Array<{name:String, answer:Answers->Answers, call:Void->Dynamic, gives:Dynamic, logged:Call}> = [
            {
                name: "Dialogs.message",
                answer: a -> a,
                call: () -> {
                    Dialogs.message(text, "m", true);
                    null;
                },
                gives: null,
                logged: DialogsMessage(text, "m", true)
            },
            {
                name: "Dialogs.question",
                answer: a -> a.dialogsQuestion(true),
                call: () -> Dialogs.question("t", text),
                gives: true,
                logged: DialogsQuestion("t", text, false)
            },
            {
                name: "Dialogs.saveFile",
                answer: a -> a.dialogsSaveFile(text),
                call: () -> Dialogs.saveFile("t", "m", "/home/\u00e9", filters),
                gives: text,
                logged: DialogsSaveFile("t", "m", "/home/\u00e9", filters)
            },
            {
                name: "Dialogs.saveFile cancelled",
                answer: a -> a.dialogsSaveFile(null),
                call: () -> Dialogs.saveFile("t", "m", ""),
                gives: null,
                logged: DialogsSaveFile("t", "m", "", null)
            },
            {
                name: "Dialogs.openFile",
                answer: a -> a.dialogsOpenFile(["/a", null, text]),
                call: () -> Dialogs.openFile("t", "m", filters),
                gives: ["/a", null, text],
                logged: DialogsOpenFile("t", "m", filters)
            },
            {
                name: "Dialogs.openFile cancelled",
                answer: a -> a.dialogsOpenFile(null),
                call: () -> Dialogs.openFile("t", "m"),
                gives: null,
                logged: DialogsOpenFile("t", "m", null)
            },
            {
                name: "Dialogs.folder",
                answer: a -> a.dialogsFolder("/f"),
                call: () -> Dialogs.folder("t", "m"),
                gives: "/f",
                logged: DialogsFolder("t", "m")
            },
            {
                name: "Clipboard.setText",
                answer: a -> a.clipboardSetText(-1),
                call: () -> Clipboard.setText(text),
                gives: -1,
                logged: ClipboardSetText(text)
            },
            {
                name: "Clipboard.getText",
                answer: a -> a.clipboardGetText(text),
                call: () -> Clipboard.getText(),
                gives: text,
                logged: ClipboardGetText
            },
            {
                name: "Clipboard.clear",
                answer: a -> a,
                call: () -> {
                    Clipboard.clear();
                    null;
                },
                gives: null,
                logged: ClipboardClear
            },
            {
                name: "Browser.launch",
                answer: a -> a.browserLaunch(true),
                call: () -> Browser.launch("https://example.org/a b"),
                gives: true,
                logged: BrowserLaunch("https://example.org/a%20b")
            },
            {
                name: "TempFolder.path",
                answer: a -> a.tempFolderPath("/t/"),
                call: () -> TempFolder.path(),
                gives: "/t/",
                logged: TempFolderPath
            },
            {
                name: "Screen.size",
                answer: a -> a.screenSize(1920, -1),
                call: () -> {
                    var size = Screen.size();
                    [size.w, size.h];
                },
                gives: [1920, -1],
                logged: ScreenSize
            },
            {
                name: "Keyboard.keyState",
                answer: a -> a.keyboardKeyState(1),
                call: () -> Keyboard.keyState(-2147483647 - 1),
                gives: 1,
                logged: KeyboardKeyState(-2147483647 - 1)
            },
            {
                name: "Settings.set",
                answer: a -> a.settingsSet(true),
                call: () -> {
                    Settings.set(Settings.CURRENT_USER, "Software\\Demo", "", text);
                    "stored";
                },
                gives: "stored",
                logged: SettingsSet(1, "Software\\Demo", "", text)
            },
            {
                name: "Settings.set not stored",
                answer: a -> a.settingsSet(false),
                call: () -> try {
                    Settings.set(Settings.LOCAL_MACHINE, "k", "n", "d");
                    "stored";
                } catch (e:Dynamic) {
                    Std.string(e);
                },
                gives: failure("setting not stored", 293),
                logged: SettingsSet(2, "k", "n", "d")
            },
            {
                name: "Settings.get",
                answer: a -> a.settingsGet(text),
                call: () -> Settings.get(Settings.CLASSES_ROOT, "k", text),
                gives: text,
                logged: SettingsGet(0, "k", text)
            },
            {
                name: "Settings.deleteKey not deleted",
                answer: a -> a.settingsDeleteKey(false),
                call: () -> try {
                    Settings.deleteKey(Settings.USERS, "k");
                    "deleted";
                } catch (e:Dynamic) {
                    Std.string(e);
                },
                gives: failure("setting not stored", 317),
                logged: SettingsDeleteKey(3, "k")
            },
        ];
        for (c in cases) {
            c.answer(new Answers()).save();
            check(c.name + " gives its answer", c.call(), c.gives);
            var calls = CallLog.read();
            var last = calls[calls.length - 1];
            check(c.name + " read back from the log", CallLog.same([last], [c.logged]) ? "same" : Std.string(last), "same");
        }
        check("the log read whole", CallLog.read()[0], SetUp);
        check("an empty array is no answer of openFile", try {
            new Answers().dialogsOpenFile([]);
            "taken";
        } catch (e:Dynamic) {
            Std.string(e);
        }, "vantorel.testing.Answers: Dialogs.openFile gives null for a cancel, never []");
        check("a later answer replaces an earlier one", new Answers().dialogsFolder("/a").dialogsQuestion(true)
            .dialogsFolder(null).toString(), 'dialogs_folder null\ndialogs_dialog_box 1\n');
    }

    // A malformed answer leaves its mark in the log, which CallLog raises on.
    static function aMalformedAnswerRaisesInTheLog() {
        File.saveContent(answersPath, "dialogs_folder \"/f\"\ndialogs_dialog_box ok\n");
        check("the malformed line's call gets the default", Dialogs.question("t", "m"), false);
        var report = try {
            CallLog.read();
            "read";
        } catch (e:Dynamic) {
            Std.string(e);
        }
        check("CallLog raises on the mark", report,
            'vantorel.testing.CallLog: answers line 2 was left out: dialogs_dialog_box takes an int: "dialogs_dialog_box ok"');
        script("");
        File.saveContent(logPath, "");
        check("a log it cannot read raises", try {
            File.saveContent(logPath, 'dialogs_folder "t"\n');
            CallLog.read();
            "read";
        } catch (e:Dynamic) {
            Std.string(e);
        }, 'vantorel.testing.CallLog: not a line of the log: dialogs_folder "t"');
        File.saveContent(logPath, "");
    }

    // The library's failure as each host shows it.
    static function failure(message:String, line:Int):String {
        #if cpp
        return 'Failure $message @ ./src/api:$line';
        #else
        return 'api($line) : $message';
        #end
    }

    // Where an hxcpp program looks for the library besides hxcpp's own places: beside the
    // executable, then in ndll/<bin>/ of the package it was compiled against.
    static function searchFoldersOfAnExecutable() {
        var ndll = Sys.getEnv("VANTOREL_PACKAGE_NDLL");
        check("the package's ndll folder, from where it was compiled", Native.PACKAGE_NDLL, ndll);
        var cases:Array<{program:Null<String>, bin:String, folders:Array<String>}> = [
            {program: "/opt/demo/bin/Main", bin: "Linux64", folders: ["/opt/demo/bin/", ndll + "Linux64/"]},
            {
                program: "/Applications/Demo.app/Contents/MacOS/Demo",
                bin: "MacArm64",
                folders: ["/Applications/Demo.app/Contents/MacOS/", ndll + "MacArm64/"]
            },
            {program: "C:\\Program Files\\Demo\\Main.exe", bin: "Windows", folders: ["C:\\Program Files\\Demo\\", ndll + "Windows/"]},
            {program: "Main", bin: "Linux", folders: [ndll + "Linux/"]},
            {program: null, bin: "Windows64", folders: [ndll + "Windows64/"]},
            {program: "/opt/demo/Main", bin: "", folders: ["/opt/demo/"]},
        ];
        for (c in cases)
            check('search folders of ${c.program} on ${c.bin}', Native.searchFolders(c.program, c.bin), c.folders);
    }

    // A primitive the library lacks raises the host's own text, as a String, unlike a library
    // that cannot be loaded; the next load works.
    static function aMissingPrimitiveIsNoMissingLibrary() {
        var raised:Dynamic = try Native.load("no_such_primitive", 2) catch (e:Dynamic) e;
        check("a String", Std.isOfType(raised, String), true);
        #if neko
        var text = ~/^load\.c\([0-9]+\) : /.replace(Std.string(raised), "");
        check("Neko's own text", text, "Primitive not found : vantorel-debug@no_such_primitive(2)");
        #elseif cpp
        check("the API's text", raised, "vantorel: primitive no_such_primitive/2 not found in vantorel-debug");
        #end
        script("misc_get_key_state 1");
        check("the next load works", Native.load("misc_get_key_state", 1)(65), 1);
    }

    // What the library can do here, from the screen's answer, probed by calls that change
    // nothing, once.
    static function servicesProbedOnceByCallsThatChangeNothing() {
        script("display_get_screen_size 800 600");
        File.saveContent(logPath, "");
        var services = Services.probe();
        check("a display", services.display, true);
        check("nothing missing", services.notInstalled, []);
        check("the calls it made", logLines(),
            ["display_get_screen_size", "fileutils_get_temp_folder", 'registry_get_value 1 "" "vantorel.services.probe"']);
        script("display_get_screen_size 0 0");
        check("kept", Services.probe().display, true);
        check("no call the second time", logLines().length, 3);
    }

    // Runs one group of checks; an exception it did not expect counts as one more failure.
    static function group(name:String, checks:Void->Void) {
        try {
            checks();
        } catch (e:Dynamic) {
            failed++;
            Sys.println('FAIL $name stopped by ${Std.string(e)}');
        }
    }

    static function script(answers:String) {
        File.saveContent(answersPath, answers + "\n");
    }

    static function logLines():Array<String> {
        return [for (line in File.getContent(logPath).split("\n")) if (line != "") line];
    }

    static function lastLogLine():String {
        var lines = logLines();
        return lines.length == 0 ? "" : lines[lines.length - 1];
    }

    // Compares by value, arrays element by element, and prints both sides when they differ.
    static function check(name:String, got:Dynamic, expected:Dynamic) {
        if (same(got, expected)) {
            passed++;
        } else {
            failed++;
            Sys.println('FAIL $name\n  expected: ${show(expected)}\n  got:      ${show(got)}');
        }
    }

    static function same(a:Dynamic, b:Dynamic):Bool {
        if (Std.isOfType(a, Array) && Std.isOfType(b, Array)) {
            var x:Array<Dynamic> = a, y:Array<Dynamic> = b;
            if (x.length != y.length)
                return false;
            for (i in 0...x.length)
                if (!same(x[i], y[i]))
                    return false;
            return true;
        }
        return a == b;
    }

    static function show(v:Dynamic):String {
        return Std.isOfType(v, String) ? '"$v"' : Std.string(v);
    }
}
