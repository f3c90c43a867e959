/* The dialogs and the browser with their modal loops scripted. The methods that would wait for
   a person or hand a URL to the system (runModal, URL, URLs, openURL:) are replaced through the
   Objective-C runtime, so that each case reads what the library configured on GNUstep's real
   alert or panel and answers in the user's place. Panels are real windows, so this needs a
   display (an Xvfb session), but nobody to answer them.

   Usage: modal_test              the library makes the application object itself, in a program
                                  whose application starts "prohibited" (as a console program
                                  without an application bundle does on a Mac)
          modal_test regular-app  the same where it starts "regular" (a program in a bundle)
          modal_test own-app      the program makes its own first, which must stay untouched
          modal_test filters-cost <count>, texts-cost <bytes>, start-cost <bytes>
                                  one dialog whose cost a script counts (filters_cost.sh,
                                  bounded_cost.sh) */
#include "browser.h"
#include "dialogs.h"
#include "display.h"

#import <AppKit/AppKit.h>

#include <objc/runtime.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "check.h"

/* What the last dialog held when its modal loop was entered, and what else reached AppKit. */
static struct {
    int runs;
    NSString *message_text, *informative_text, *title, *message, *directory, *name, *lists;
    NSArray *buttons, *allowed_types;
    int allowed_types_sent, urls_asked, finish_launching, alerts_freed, open_panels_freed;
    int directory_set;
    /* The application's activation policy (scripted: GNUstep has none of its own), the times
       it was set, the activations asked for, and the dialogs run right after one. */
    NSApplicationActivationPolicy policy;
    int policy_sets, activations, runs_activated;
    BOOL activated;
    BOOL can_choose_files, can_choose_directories;
    int open_url_calls;
    NSString *opened;
} seen;

/* What the scripted user answers. */
static struct {
    NSInteger modal;
    NSURL *url;
    NSArray *urls;
    BOOL open_url;
} answer;

/* Methods' bodies as plain function pointers, cast to their real types where they are called. */
typedef void (*function)(void);

static function original_save_panel, original_set_message, original_set_allowed_types,
    original_finish_launching, original_alert_dealloc, original_open_panel_dealloc,
    original_set_directory;

/* Forgets what the previous case saw. */
static void reset_seen(void) {
    NSString **texts[] = {&seen.message_text, &seen.informative_text, &seen.title, &seen.message,
                          &seen.directory,    &seen.opened,           &seen.name,  &seen.lists};
    for (size_t i = 0; i < sizeof texts / sizeof *texts; i++) {
        [*texts[i] release];
        *texts[i] = nil;
    }
    [seen.buttons release];
    [seen.allowed_types release];
    seen.buttons = seen.allowed_types = nil;
    seen.runs = seen.allowed_types_sent = seen.urls_asked = seen.open_url_calls = 0;
    seen.directory_set = seen.runs_activated = 0;
    seen.activated = NO;
    seen.can_choose_files = seen.can_choose_directories = NO;
}

/* Counts a dialog's modal run, and whether the application was activated since the last one. */
static void count_run(void) {
    seen.runs++;
    seen.runs_activated += seen.activated;
    seen.activated = NO;
}

static NSInteger alert_run_modal(NSAlert *self, SEL command) {
    (void)command;
    count_run();
    seen.message_text = [[self messageText] copy];
    seen.informative_text = [[self informativeText] copy];
    NSMutableArray *titles = [NSMutableArray array];
    for (NSButton *button in [self buttons])
        [titles addObject:[button title]];
    seen.buttons = [titles copy];
    return answer.modal;
}

/* GNUstep's own test of whether a panel lists the files of an extension. */
@interface NSSavePanel (Listing)
- (BOOL)_shouldShowExtension:(NSString *)extension;
@end

/* Extensions to try each panel's file types on. */
static NSString *const extensions[] = {@"png", @"PNG", @"jpg", @"jpeg", @"JPEG", @"txt", @"gz"};

/* Reads what every panel shows: its title, the folder it starts in, the name it suggests and
   which of the extensions it lists ("all" when each). */
static void record_panel(NSSavePanel *panel) {
    count_run();
    seen.title = [[panel title] copy];
    seen.directory = [[[panel directoryURL] path] copy];
    seen.name = [[panel nameFieldStringValue] copy];
    NSMutableArray *listed = [NSMutableArray array];
    for (size_t i = 0; i < sizeof extensions / sizeof *extensions; i++)
        if ([panel _shouldShowExtension:extensions[i]])
            [listed addObject:extensions[i]];
    seen.lists = [([listed count] == sizeof extensions / sizeof *extensions
                       ? @"all"
                       : [listed componentsJoinedByString:@","]) copy];
}

static NSInteger save_run_modal(NSSavePanel *self, SEL command) {
    (void)command;
    record_panel(self);
    return answer.modal;
}

static NSInteger open_run_modal(NSOpenPanel *self, SEL command) {
    (void)command;
    record_panel(self);
    seen.can_choose_files = [self canChooseFiles];
    seen.can_choose_directories = [self canChooseDirectories];
    return answer.modal;
}

static NSURL *save_url(id self, SEL command) {
    (void)self;
    (void)command;
    return answer.url;
}

static NSArray *open_urls(id self, SEL command) {
    (void)self;
    (void)command;
    seen.urls_asked++;
    return answer.urls;
}

/* GNUstep keeps no message it does not show, so the message is read as it is set. */
static void set_message(NSSavePanel *self, SEL command, NSString *message) {
    [seen.message release];
    seen.message = [message copy];
    ((void (*)(id, SEL, NSString *))original_set_message)(self, command, message);
}

static void set_directory(NSSavePanel *self, SEL command, NSURL *url) {
    seen.directory_set++;
    ((void (*)(id, SEL, NSURL *))original_set_directory)(self, command, url);
}

static void set_allowed_types(NSSavePanel *self, SEL command, NSArray *types) {
    seen.allowed_types_sent++;
    [seen.allowed_types release];
    seen.allowed_types = [types copy];
    ((void (*)(id, SEL, NSArray *))original_set_allowed_types)(self, command, types);
}

/* GNUstep's savePanel sets the allowed types of the panel it hands out itself: only what is sent
   after it has answered counts. */
static NSSavePanel *save_panel(id self, SEL command) {
    NSSavePanel *panel = ((NSSavePanel * (*)(id, SEL)) original_save_panel)(self, command);
    seen.allowed_types_sent = 0;
    [seen.allowed_types release];
    seen.allowed_types = nil;
    return panel;
}

static BOOL open_url(id self, SEL command, NSURL *url) {
    (void)self;
    (void)command;
    seen.open_url_calls++;
    seen.opened = [[url absoluteString] copy];
    return answer.open_url;
}

static NSApplicationActivationPolicy activation_policy(id self, SEL command) {
    (void)self;
    (void)command;
    return seen.policy;
}

static BOOL set_activation_policy(id self, SEL command, NSApplicationActivationPolicy policy) {
    (void)self;
    (void)command;
    seen.policy_sets++;
    seen.policy = policy;
    return YES;
}

static void activate(id self, SEL command, BOOL ignoring_other_apps) {
    (void)self;
    (void)command;
    seen.activations++;
    seen.activated = ignoring_other_apps;
}

static void finish_launching(id self, SEL command) {
    seen.finish_launching++;
    ((void (*)(id, SEL))original_finish_launching)(self, command);
}

static void alert_dealloc(id self, SEL command) {
    seen.alerts_freed++;
    ((void (*)(id, SEL))original_alert_dealloc)(self, command);
}

/* Open panels have no dealloc of their own: the save panel's serves them. */
static void open_panel_dealloc(id self, SEL command) {
    if ([self isKindOfClass:[NSOpenPanel class]])
        seen.open_panels_freed++;
    ((void (*)(id, SEL))original_open_panel_dealloc)(self, command);
}

/* Replaces a method that the class itself defines (replacing an inherited one would replace the
   superclass's, for every class); answers the method it replaced. */
static function replace(Class class, SEL selector, function body) {
    Method method = class_getInstanceMethod(class, selector);
    Method inherited = class_getInstanceMethod(class_getSuperclass(class), selector);
    if (method == NULL || method == inherited) {
        fprintf(stderr, "%s does not define %s itself\n", class_getName(class),
                sel_getName(selector));
        exit(2);
    }
    return (function)class_replaceMethod(class, selector, (IMP)body,
                                         method_getTypeEncoding(method));
}

static void script_appkit(void) {
    /* +initialize runs before the methods are swapped. */
    [NSAlert class];
    [NSSavePanel class];
    [NSOpenPanel class];
    [NSWorkspace class];
    [NSApplication class];
    replace([NSAlert class], @selector(runModal), (function)alert_run_modal);
    original_alert_dealloc = replace([NSAlert class], @selector(dealloc), (function)alert_dealloc);
    original_save_panel =
        replace(object_getClass([NSSavePanel class]), @selector(savePanel), (function)save_panel);
    replace([NSSavePanel class], @selector(runModal), (function)save_run_modal);
    replace([NSSavePanel class], @selector(URL), (function)save_url);
    original_set_message =
        replace([NSSavePanel class], @selector(setMessage:), (function)set_message);
    original_set_allowed_types =
        replace([NSSavePanel class], @selector(setAllowedFileTypes:), (function)set_allowed_types);
    original_set_directory =
        replace([NSSavePanel class], @selector(setDirectoryURL:), (function)set_directory);
    replace([NSOpenPanel class], @selector(runModal), (function)open_run_modal);
    replace([NSOpenPanel class], @selector(URLs), (function)open_urls);
    original_open_panel_dealloc =
        replace([NSSavePanel class], @selector(dealloc), (function)open_panel_dealloc);
    replace([NSWorkspace class], @selector(openURL:), (function)open_url);
    original_finish_launching =
        replace([NSApplication class], @selector(finishLaunching), (function)finish_launching);
    replace([NSApplication class], @selector(activationPolicy), (function)activation_policy);
    replace([NSApplication class], @selector(setActivationPolicy:),
            (function)set_activation_policy);
    replace([NSApplication class], @selector(activateIgnoringOtherApps:), (function)activate);
}

/* The UTF-8 text of an object, for messages ("(nil)" for none). */
static const char *text(NSString *string) {
    return string ? [string UTF8String] : "(nil)";
}

/* True when string holds exactly the UTF-8 text expected. */
static BOOL same(NSString *string, const char *expected) {
    return string != nil && strcmp([string UTF8String], expected) == 0;
}

/* The elements of an array of strings joined by commas, with their count in front: "2:png,txt". */
static NSString *listed(NSArray *array) {
    if (array == nil)
        return @"(nil)";
    return [NSString stringWithFormat:@"%lu:%@", (unsigned long)[array count],
                                      [array componentsJoinedByString:@","]];
}

static NSURL *file_url(const char *path) {
    return [NSURL fileURLWithPath:[NSString stringWithUTF8String:path]];
}

/* No URL of this kind has a file-system path. */
static NSURL *url_without_path(void) {
    return [NSURL URLWithString:@"mailto:someone@example.org"];
}

/* Shows each of the five dialogs once (cancelled), and measures the screen. */
static void show_every_dialog(void) {
    answer.modal = 0;
    vantorel_dialogs_message_box("t", "m", 0);
    vantorel_dialogs_dialog_box("t", "m", 0);
    free(vantorel_dialogs_save_file("t", "m", "", NULL));
    struct dialog_paths chosen = {0, NULL};
    vantorel_dialogs_open_file("t", "m", NULL, &chosen);
    free(vantorel_dialogs_folder("t", "m"));
    struct screen_size size;
    vantorel_display_get_screen_size(&size);
}

enum host { PROHIBITED_APP, REGULAR_APP, OWN_APP };

/* The application object: made by the library on first need, let come to the front, activated
   before each dialog and launched so that its windows take keys; or the host's own, which the
   library must neither replace, launch, reconfigure nor activate. */
static void check_application(enum host host) {
    NSApplication *host_app = nil;
    seen.policy = host == REGULAR_APP ? NSApplicationActivationPolicyRegular
                                      : NSApplicationActivationPolicyProhibited;
    if (host == OWN_APP) {
        host_app = [NSApplication sharedApplication];
        [host_app setActivationPolicy:NSApplicationActivationPolicyRegular];
        CHECK(seen.finish_launching == 0, "the program did not launch its application");
    } else {
        CHECK(NSApp == nil, "no application object before the first dialog");
    }
    int policy_sets = seen.policy_sets;
    answer.modal = NSAlertFirstButtonReturn;
    vantorel_dialogs_message_box("first", "dialog", 0);
    CHECK(NSApp != nil, "a dialog leaves an application object behind");
    if (host == OWN_APP) {
        CHECK(NSApp == host_app, "the host's application object is still the one");
        CHECK(seen.finish_launching == 0, "launched the host's application %d times",
              seen.finish_launching);
    } else {
        CHECK(seen.finish_launching == 1, "launched its application %d times",
              seen.finish_launching);
    }
    NSApplication *first = NSApp;
    int launches = seen.finish_launching;
    vantorel_dialogs_dialog_box("second", "dialog", 0);
    CHECK(NSApp == first && seen.finish_launching == launches,
          "the second dialog reuses the application as it is");

    /* Only a console program's own application is raised from prohibited to accessory, once. */
    static const char *const names[] = {"regular", "accessory", "prohibited"};
    NSApplicationActivationPolicy expected = host == PROHIBITED_APP
                                                 ? NSApplicationActivationPolicyAccessory
                                                 : NSApplicationActivationPolicyRegular;
    int expected_sets = host == PROHIBITED_APP ? 1 : 0;
    CHECK(seen.policy == expected && seen.policy_sets - policy_sets == expected_sets,
          "policy %s, set %d times",
          seen.policy >= 0 && seen.policy <= 2 ? names[seen.policy] : "?",
          seen.policy_sets - policy_sets);

    /* The library's application comes to the front before every dialog; the host's never. */
    reset_seen();
    int activations = seen.activations;
    show_every_dialog();
    int expected_activated = host == OWN_APP ? 0 : 5;
    CHECK(seen.runs == 5 && seen.runs_activated == expected_activated &&
              seen.activations - activations == expected_activated,
          "%d of %d dialogs ran activated, %d activations (measuring the screen is none)",
          seen.runs_activated, seen.runs, seen.activations - activations);
    CHECK(seen.policy == expected, "the policy changed to %ld", (long)seen.policy);
    reset_seen();
}

static void check_message_box(void) {
    for (int flag = 0; flag <= 1; flag++) {
        int freed = seen.alerts_freed;
        answer.modal = NSAlertFirstButtonReturn;
        vantorel_dialogs_message_box("Saved", "Your file is safe — ✓", flag);
        CHECK(seen.runs == 1, "flag %d: ran %d alerts", flag, seen.runs);
        CHECK(same(seen.message_text, "Saved"), "flag %d: main text %s", flag,
              text(seen.message_text));
        CHECK(same(seen.informative_text, "Your file is safe — ✓"), "flag %d: informative %s", flag,
              text(seen.informative_text));
        CHECK([seen.buttons count] == 0, "flag %d: the library added buttons %s", flag,
              text(listed(seen.buttons)));
        CHECK(seen.alerts_freed == freed + 1, "flag %d: the alert was released", flag);
        reset_seen();
    }
}

static void check_dialog_box(void) {
    static const struct {
        NSInteger modal;
        int result;
    } cases[] = {{1000, 1}, {1001, 0}, {1002, 0}, {0, 0}, {1, 0}, {-1000, 0}};
    for (size_t i = 0; i < sizeof cases / sizeof *cases; i++) {
        int freed = seen.alerts_freed;
        answer.modal = cases[i].modal;
        int result = vantorel_dialogs_dialog_box("Delete it?", "This cannot be undone.", 1);
        CHECK(result == cases[i].result, "answer %ld gave %d", (long)cases[i].modal, result);
        CHECK(seen.runs == 1 && same(seen.message_text, "Delete it?") &&
                  same(seen.informative_text, "This cannot be undone."),
              "answer %ld: texts %s / %s", (long)cases[i].modal, text(seen.message_text),
              text(seen.informative_text));
        CHECK([listed(seen.buttons) isEqualToString:@"2:OK,Cancel"], "buttons %s",
              text(listed(seen.buttons)));
        CHECK(seen.alerts_freed == freed + 1, "answer %ld: the alert was released",
              (long)cases[i].modal);
        reset_seen();
    }
}

/* The extensions a panel lists for each filter record ("all": it is not limited, and is sent
   no file types). The descriptions array is null, so a library that read it would crash here. */
static const struct {
    const char *name;
    int count;
    const char *extensions[3];
    NSString *lists;
} type_cases[] = {
    {"wildcard pattern", 1, {"*.png"}, @"png,PNG"},
    {"upper case", 1, {"*.JPEG"}, @"jpeg,JPEG"},
    {"no full stop: no type", 1, {"txt"}, @"all"},
    {"several patterns, blanks", 1, {" *.jpg ; *.jpeg;"}, @"jpg,jpeg,JPEG"},
    {"filter order", 3, {"*.png", "archive.tar.gz", "docs/*.txt"}, @"png,PNG,txt,gz"},
    {"every file", 2, {"*.png", "*"}, @"all"},
    {"every file as *.*", 2, {"*.txt;*.*", "*.png"}, @"all"},
};

/* Checks what a panel lists for filter record i, and that file types were sent only to limit. */
static void check_types(size_t i) {
    BOOL limited = ![type_cases[i].lists isEqualToString:@"all"];
    CHECK([seen.lists isEqualToString:type_cases[i].lists] &&
              seen.allowed_types_sent == (limited ? 1 : 0),
          "%s: lists %s, file types %s sent %d times", type_cases[i].name, text(seen.lists),
          text(listed(seen.allowed_types)), seen.allowed_types_sent);
}

static void check_save_file(const char *folder) {
    answer.modal = NSModalResponseOK;
    answer.url = file_url("/tmp/a report — ü.txt");
    char *path = vantorel_dialogs_save_file("Save the report", "Where should it go?", folder, NULL);
    CHECK(path != NULL && strcmp(path, "/tmp/a report — ü.txt") == 0, "saved under %s",
          path ? path : "(null)");
    free(path);
    CHECK(same(seen.title, "Save the report"), "title %s", text(seen.title));
    CHECK(same(seen.message, "Where should it go?"), "message %s", text(seen.message));
    CHECK(seen.directory != nil && strcmp([seen.directory fileSystemRepresentation], folder) == 0,
          "starts in %s, not %s", text(seen.directory), folder);
    CHECK(seen.allowed_types_sent == 0, "no filters, yet allowed types were set to %s",
          text(listed(seen.allowed_types)));
    reset_seen();

    for (size_t i = 0; i < sizeof type_cases / sizeof *type_cases; i++) {
        struct dialog_filters filters = {type_cases[i].count, NULL,
                                         (const char **)type_cases[i].extensions};
        vantorel_dialogs_save_file("t", "m", folder, &filters);
        check_types(i);
        reset_seen();
    }

    static const struct {
        const char *name;
        NSInteger modal;
        BOOL has_path;
    } not_saved[] = {{"cancelled", 0, YES},
                     {"answer 2", 2, YES},
                     {"answer -1", -1, YES},
                     {"URL without a path", 1, NO}};
    for (size_t i = 0; i < sizeof not_saved / sizeof *not_saved; i++) {
        answer.modal = not_saved[i].modal;
        answer.url = not_saved[i].has_path ? file_url("/tmp/x") : url_without_path();
        path = vantorel_dialogs_save_file("t", "m", folder, NULL);
        CHECK(path == NULL, "%s: gave %s", not_saved[i].name, path);
        free(path);
        reset_seen();
    }

    /* An empty folder is no folder: the panel starts where it would by itself. */
    answer.modal = 0;
    path = vantorel_dialogs_save_file("t", "m", "", NULL);
    CHECK(path == NULL && seen.runs == 1 && seen.directory_set == 0,
          "an empty folder was set %d times", seen.directory_set);
    free(path);
    reset_seen();
}

/* folder followed by "/gone" until it is at least bytes long, as a malloc'd path. */
static char *deep_path(const char *folder, size_t bytes) {
    size_t length = strlen(folder);
    char *path = malloc((bytes > length ? bytes : length) + sizeof "/gone");
    memcpy(path, folder, length);
    for (; length < bytes; length += strlen("/gone"))
        memcpy(path + length, "/gone", strlen("/gone"));
    path[length] = '\0';
    return path;
}

/* Where the save panel starts for each kind of initial folder, and the name it suggests. */
static void check_start_folders(const char *folder) {
    char document[256], missing[256], below_file[256];
    snprintf(document, sizeof document, "%s/draft ✓.txt", folder);
    snprintf(missing, sizeof missing, "%s/gone/deeper/", folder);
    snprintf(below_file, sizeof below_file, "%s/draft ✓.txt/x", folder);
    FILE *file = fopen(document, "w");
    CHECK(file != NULL, "cannot make %s", document);
    if (file != NULL)
        fclose(file);
    const char *here = [[[NSFileManager defaultManager] currentDirectoryPath] UTF8String];
    const struct {
        const char *initial, *folder, *name;
    } cases[] = {
        {document, folder, "draft ✓.txt"},
        {folder, folder, ""},
        {missing, folder, ""},
        {below_file, folder, ""},
        {"vantorel-nothing-here/at all", here, ""},
    };
    for (size_t i = 0; i < sizeof cases / sizeof *cases; i++) {
        answer.modal = 0;
        free(vantorel_dialogs_save_file("t", "m", cases[i].initial, NULL));
        CHECK(seen.directory_set == 1 && same(seen.directory, cases[i].folder), "%s: starts in %s",
              cases[i].initial, text(seen.directory));
        CHECK(same(seen.name, cases[i].name), "%s: suggests \"%s\"", cases[i].initial,
              text(seen.name));
        reset_seen();
    }

    /* A start far longer than any path the system takes, of folders that do not exist: the panel
       starts in the nearest that does. */
    char *deep = deep_path(folder, 100000);
    answer.modal = 0;
    free(vantorel_dialogs_save_file("t", "m", deep, NULL));
    CHECK(same(seen.directory, folder), "far below: starts in %s", text(seen.directory));
    free(deep);
    reset_seen();
    remove(document);
}

/* bytes of "Énorme 0 lorem ipsum été 1 lorem ipsum été ...": words, as a long log or report has
   them, with characters of two bytes for a cut to fall inside of. */
static char *huge_text(size_t bytes) {
    char *text = malloc(bytes + 1);
    size_t used = 0;
    for (int word = 0; text != NULL && used < bytes; word++)
        used += (size_t)snprintf(text + used, bytes + 1 - used, "%s%d lorem ipsum été ",
                                 word == 0 ? "Énorme " : "", word);
    /* snprintf may have cut the last word, inside a character too: its bytes past the end are
       left out, and what is left of a character with them. */
    if (used > bytes)
        used = bytes;
    while (used > 0 && ((unsigned char)text[used - 1] & 0x80) != 0)
        text[--used] = '\0';
    return text;
}

/* Whether shown is the start of whole cut short and ended by "…". */
static BOOL cut_start_of(NSString *shown, NSString *whole) {
    return [shown length] > 1000 && [shown length] < [whole length] && [shown hasSuffix:@"…"] &&
           [whole hasPrefix:[shown substringToIndex:[shown length] - 1]];
}

/* A title and a message of a megabyte, then of two: the alert and the save panel get the title's
   first 1,000 characters and the message's start, ended by "…", the same for both sizes. */
static void check_huge_texts(void) {
    NSString *informative[2] = {nil, nil};
    for (int i = 0; i < 2; i++) {
        char *huge = huge_text((size_t)(i + 1) << 20);
        NSString *whole = [NSString stringWithUTF8String:huge];
        NSString *title = [whole substringToIndex:1000];
        answer.modal = NSAlertFirstButtonReturn;
        vantorel_dialogs_message_box(huge, huge, 0);
        CHECK([seen.message_text isEqualToString:title],
              "%d MB: the alert's title has %lu characters", i + 1,
              (unsigned long)[seen.message_text length]);
        CHECK(cut_start_of(seen.informative_text, whole), "%d MB: the alert shows %lu characters",
              i + 1, (unsigned long)[seen.informative_text length]);
        informative[i] = [seen.informative_text retain];
        reset_seen();
        answer.modal = 0;
        free(vantorel_dialogs_save_file(huge, huge, "", NULL));
        CHECK([seen.title isEqualToString:title] && cut_start_of(seen.message, whole),
              "%d MB: the panel shows a title of %lu and a message of %lu characters", i + 1,
              (unsigned long)[seen.title length], (unsigned long)[seen.message length]);
        reset_seen();
        free(huge);
    }
    CHECK([informative[0] isEqualToString:informative[1]],
          "two megabytes show more than one: %lu and %lu characters",
          (unsigned long)[informative[0] length], (unsigned long)[informative[1] length]);
    [informative[0] release];
    [informative[1] release];
}

/* Fills chosen as a caller finds it: a count and a pointer that must stay as they are unless
   something was chosen. */
static char *untouched[1];

static void check_open_file(void) {
    struct dialog_paths chosen = {-7, untouched};
    answer.modal = NSModalResponseOK;
    answer.urls = [NSArray arrayWithObjects:file_url("/srv/one.txt"), url_without_path(),
                                            file_url("/srv/three é.txt"), nil];
    int freed = seen.open_panels_freed;
    vantorel_dialogs_open_file("Open a log", "Pick any number", NULL, &chosen);
    CHECK(same(seen.title, "Open a log") && same(seen.message, "Pick any number"), "texts %s / %s",
          text(seen.title), text(seen.message));
    CHECK(seen.allowed_types_sent == 0, "no filters, yet allowed types %s",
          text(listed(seen.allowed_types)));
    CHECK(chosen.count == 3 && chosen.paths != untouched, "count %d", chosen.count);
    if (chosen.count == 3 && chosen.paths != untouched) {
        CHECK(chosen.paths[0] && strcmp(chosen.paths[0], "/srv/one.txt") == 0, "entry 0 %s",
              chosen.paths[0]);
        CHECK(chosen.paths[1] == NULL, "entry 1 (no path) %s", chosen.paths[1]);
        CHECK(chosen.paths[2] && strcmp(chosen.paths[2], "/srv/three é.txt") == 0, "entry 2 %s",
              chosen.paths[2]);
        for (int i = 0; i < chosen.count; i++)
            free(chosen.paths[i]);
        free(chosen.paths);
    }
    CHECK(seen.open_panels_freed == freed + 1, "the open panel was released");
    reset_seen();

    for (size_t i = 0; i < sizeof type_cases / sizeof *type_cases; i++) {
        struct dialog_filters filters = {type_cases[i].count, NULL,
                                         (const char **)type_cases[i].extensions};
        answer.modal = 0;
        chosen = (struct dialog_paths){-7, untouched};
        vantorel_dialogs_open_file("t", "m", &filters, &chosen);
        check_types(i);
        reset_seen();
    }

    static const struct {
        const char *name;
        NSInteger modal;
        int url_count;
    } nothing[] = {{"cancelled", 0, 1}, {"answer 2", 2, 1}, {"confirmed without URLs", 1, 0}};
    for (size_t i = 0; i < sizeof nothing / sizeof *nothing; i++) {
        answer.modal = nothing[i].modal;
        answer.urls = nothing[i].url_count ? [NSArray arrayWithObject:file_url("/srv/one.txt")]
                                           : [NSArray array];
        chosen = (struct dialog_paths){-7, untouched};
        vantorel_dialogs_open_file("t", "m", NULL, &chosen);
        CHECK(chosen.count == 0 && chosen.paths == untouched, "%s: count %d, paths %s",
              nothing[i].name, chosen.count, chosen.paths == untouched ? "untouched" : "set");
        reset_seen();
    }
}

static void check_folder(void) {
    answer.modal = NSModalResponseOK;
    answer.urls = [NSArray arrayWithObjects:file_url("/srv/first"), file_url("/srv/second"), nil];
    int freed = seen.open_panels_freed;
    char *path = vantorel_dialogs_folder("Choose a folder", "For the exports");
    CHECK(path != NULL && strcmp(path, "/srv/first") == 0, "chose %s", path ? path : "(null)");
    free(path);
    CHECK(same(seen.title, "Choose a folder") && same(seen.message, "For the exports"),
          "texts %s / %s", text(seen.title), text(seen.message));
    CHECK(!seen.can_choose_files && seen.can_choose_directories,
          "files %d, folders %d can be chosen", seen.can_choose_files, seen.can_choose_directories);
    CHECK(seen.open_panels_freed == freed + 1, "the panel was released");
    reset_seen();

    static const struct {
        const char *name;
        NSInteger modal;
        int first_has_path, url_count;
    } nothing[] = {{"cancelled", 0, 1, 1},
                   {"answer -1", -1, 1, 1},
                   {"first URL without a path", 1, 0, 2},
                   {"confirmed without URLs", 1, 1, 0}};
    for (size_t i = 0; i < sizeof nothing / sizeof *nothing; i++) {
        answer.modal = nothing[i].modal;
        NSURL *first = nothing[i].first_has_path ? file_url("/srv/a") : url_without_path();
        answer.urls = [[NSArray arrayWithObjects:first, file_url("/srv/b"), nil]
            subarrayWithRange:NSMakeRange(0, (NSUInteger)nothing[i].url_count)];
        path = vantorel_dialogs_folder("t", "m");
        CHECK(path == NULL, "%s: gave %s", nothing[i].name, path);
        free(path);
        reset_seen();
    }
}

static void check_browser(void) {
    static const struct {
        const char *url;
        BOOL answer;
        int result;
        const char *opened; /* null: the workspace is not asked */
    } cases[] = {
        {"https://example.org/a?q=1#top", YES, 1, "https://example.org/a?q=1#top"},
        /* Without a scheme: no scheme added, not read as a file path, not opened. */
        {"example.org", YES, 0, NULL},
        {"/var/tmp/page.html", YES, 0, NULL},
        {"not%20a%20url", YES, 0, NULL},
        {"https://example.org/", NO, 0, "https://example.org/"},
        {"https://example.org/", 2, 1, "https://example.org/"}, /* any YES is 1 */
        {"not a url", YES, 0, NULL},
    };
    for (size_t i = 0; i < sizeof cases / sizeof *cases; i++) {
        answer.open_url = cases[i].answer;
        int result = vantorel_browser_launch(cases[i].url);
        CHECK(result == cases[i].result, "%s: gave %d", cases[i].url, result);
        if (cases[i].opened)
            CHECK(seen.open_url_calls == 1 && same(seen.opened, cases[i].opened),
                  "%s: opened %d times, %s", cases[i].url, seen.open_url_calls, text(seen.opened));
        else
            CHECK(seen.open_url_calls == 0, "%s: the workspace was asked", cases[i].url);
        reset_seen();
    }
}

/* Opens a panel limited to count filters of a type each, all different, which is cancelled. */
static void open_with_filters(int count) {
    NSMutableArray *patterns = [NSMutableArray arrayWithCapacity:count];
    const char **extensions = calloc((size_t)count, sizeof *extensions);
    for (int i = 0; i < count; i++) {
        [patterns addObject:[NSString stringWithFormat:@"*.t%d", i]];
        extensions[i] = [[patterns objectAtIndex:i] UTF8String];
    }
    struct dialog_filters filters = {count, extensions, extensions};
    struct dialog_paths chosen = {0, NULL};
    answer.modal = 0;
    vantorel_dialogs_open_file("t", "m", &filters, &chosen);
    free(extensions);
    reset_seen();
}

/* Ends the modal loop of a dialog once its window is up: its set-up and first drawing done. */
@interface DialogCloser : NSObject
- (void)closeWhenUp:(NSTimer *)timer;
@end

@implementation DialogCloser
- (void)closeWhenUp:(NSTimer *)timer {
    if ([[NSApp modalWindow] isVisible]) {
        [timer invalidate];
        [NSApp abortModal];
    }
}
@end

/* The calls whose costs bounded_cost.sh counts: a message box with a title and a message of
   bytes, and a save panel started in a path of bytes, each up and then closed (the real modal
   loop, for what the window lays out); not inlined, so that callgrind counts them alone. */
__attribute__((noinline)) void measured_dialog(int start, const char *text);
void measured_dialog(int start, const char *text) {
    DialogCloser *closer = [[DialogCloser alloc] init];
    NSTimer *timer = [NSTimer timerWithTimeInterval:0.01
                                             target:closer
                                           selector:@selector(closeWhenUp:)
                                           userInfo:nil
                                            repeats:YES];
    [[NSRunLoop currentRunLoop] addTimer:timer forMode:NSModalPanelRunLoopMode];
    if (start)
        free(vantorel_dialogs_save_file("t", "m", text, NULL));
    else
        vantorel_dialogs_message_box(text, text, 0);
    [timer invalidate];
    [closer release];
}

/* The call whose cost filters_cost.sh counts; not inlined, so that callgrind counts it alone. */
__attribute__((noinline)) void measured_open_file(int count);
void measured_open_file(int count) {
    open_with_filters(count);
}

int main(int argc, char **argv) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    if (argc == 3 && strcmp(argv[1], "filters-cost") == 0) {
        script_appkit();
        open_with_filters(1); /* the application and the panel's class made first */
        measured_open_file(atoi(argv[2]));
        [pool drain];
        return 0;
    }
    if (argc == 3 && (strcmp(argv[1], "texts-cost") == 0 || strcmp(argv[1], "start-cost") == 0)) {
        int start = strcmp(argv[1], "start-cost") == 0;
        size_t bytes = (size_t)atol(argv[2]);
        char *text = start ? deep_path("/tmp", bytes) : huge_text(bytes);
        measured_dialog(start, "/tmp"); /* the application and the dialog's classes made first */
        measured_dialog(start, text);
        free(text);
        [pool drain];
        return 0;
    }
    enum host host = argc < 2                              ? PROHIBITED_APP
                     : strcmp(argv[1], "regular-app") == 0 ? REGULAR_APP
                     : strcmp(argv[1], "own-app") == 0     ? OWN_APP
                                                           : -1;
    if ((int)host < 0) {
        fprintf(stderr,
                "usage: %s [regular-app | own-app | filters-cost <count> | texts-cost <bytes> |"
                " start-cost <bytes>]\n",
                argv[0]);
        return 2;
    }
    script_appkit();
    check_application(host);
    if (host == PROHIBITED_APP) {
        /* A folder whose name needs more than ASCII, for the save panel to start in. */
        char folder[] = "/tmp/vantorel-modal-XXXXXX";
        if (mkdtemp(folder) == NULL) {
            perror("mkdtemp");
            return 2;
        }
        char start[sizeof folder + 32];
        snprintf(start, sizeof start, "%s/Dossier été", folder);
        mkdir(start, 0700);
        check_message_box();
        check_dialog_box();
        check_huge_texts();
        check_save_file(start);
        check_start_folders(start);
        check_open_file();
        check_folder();
        check_browser();
        rmdir(start);
        rmdir(folder);
    }
    [pool drain];
    return report("modal_test");
}
