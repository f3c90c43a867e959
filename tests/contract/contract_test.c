/* What every backend keeps of the seam, checked the same way against each (gtk/, mac/ on
   GNUstep, windows/ under Wine), in a session of scripts/headless/session.sh of its kind: a
   case for each primitive's platform function, keyed by the primitive, in the run whose session
   has what it needs (the table "cases" below). Each backend's own test keeps what only it has:
   its witnesses (xclip, gpbs, reg.exe) and the edges of its platform. Values cross to the child
   processes (this program again) as an index into the tables below, and come back as the
   child's exit status, so that no text depends on a command line's or a console's encoding.

   Usage: contract_test desktop | settings | services | screen <width> <height> | no-display
          contract_test cases      every primitive of the table has a case, every case a primitive
   and, as the child of those runs: clipboard-is <i> | clipboard-none | settings-set <i>
                                    | settings-is <i> | deleted-is <0 or 1> | kept-is <0> */
#include "browser.h"
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "primitives.h"
#include "registry.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "check.h"

/* Texts outside ASCII and the Basic Multilingual Plane, markup, line ends, one letter, none. */
static const char *const texts[] = {
    "héllo wörld ✓ 日本語", "a", "line one\nline two\ttab", "emoji 😀 𝄞", "<b>&amp;</b> \"q\"",
    "two\nlines\r\n",       "",
};
#define COUNT(table) (sizeof table / sizeof table[0])

/* The settings' address: the same for every backend (mac/ reads the value name alone). A key
   below it is deleted, the value beside it kept. */
#define ROOT 1
#define SUB_KEY "Software\\vantorel-contract\\values"
#define DELETED_KEY SUB_KEY "\\deleted"
#define DELETED_NAME "to be deleted"
#define DELETED_DATA "deleted with its key"
#define KEPT_NAME "kept"
#define KEPT_DATA "beside the deleted key"

static const struct {
    const char *name, *data;
} values[] = {
    {"plain", "value"},
    {"wörter ✓", "日本語 😀 — é"},
    {"empty", ""},
    {"plain", "a second store replaces the first"},
    /* The empty name is a value of its own; no name or value means more than a setting. */
    {"", "the unnamed value"},
    {"Encoding", "ISO-8859-1"},
    {"form feed", "\fv"},
    {"backslashes", "a\\qb\\"},
};

static char self[4096];

/* Runs this program again with the two arguments; its exit status, or -1. */
static int run_self(const char *command, int index) {
    char number[16];
    snprintf(number, sizeof number, "%d", index);
    fflush(stdout);
#ifdef _WIN32
    const char *argv[] = {self, command, number, NULL};
    return (int)_spawnv(_P_WAIT, self, argv);
#else
    pid_t pid = fork();
    if (pid == 0) {
        execl(self, self, command, number, (char *)NULL);
        _exit(127);
    }
    int status;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

/* Runs body(argument) on a thread of its own and waits for it to end. */
#ifdef _WIN32
struct job {
    void *(*body)(void *);
    void *argument;
};

static DWORD WINAPI run_job(LPVOID job) {
    ((struct job *)job)->body(((struct job *)job)->argument);
    return 0;
}
#endif

static void on_worker(void *(*body)(void *), void *argument) {
#ifdef _WIN32
    struct job job = {body, argument};
    HANDLE thread = CreateThread(NULL, 0, run_job, &job, 0, NULL);
    CHECK(thread != NULL && WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0, "no worker");
    CloseHandle(thread);
#else
    pthread_t thread;
    CHECK(pthread_create(&thread, NULL, body, argument) == 0, "no worker");
    pthread_join(thread, NULL);
#endif
}

/* Each text set here is what another process reads while this one holds it. */
static void clipboard_set_text(void) {
    for (size_t i = 0; i < COUNT(texts); i++) {
        CHECK(vantorel_clipboard_set_text(texts[i]) == 0, "set \"%s\" answered -1", texts[i]);
        CHECK(run_self("clipboard-is", (int)i) == 0, "another process did not read \"%s\"",
              texts[i]);
    }
}

/* Each text set here reads back here, as it was set. */
static void clipboard_get_text(void) {
    for (size_t i = 0; i < COUNT(texts); i++) {
        vantorel_clipboard_set_text(texts[i]);
        char *back = vantorel_clipboard_get_text();
        CHECK(same_text(back, texts[i]), "round trip of \"%s\" gave \"%s\"", texts[i], shown(back));
        free(back);
    }
}

/* A cleared clipboard holds no text, here or for another process. */
static void clipboard_clear(void) {
    vantorel_clipboard_set_text("to be cleared");
    vantorel_clipboard_clear();
    char *back = vantorel_clipboard_get_text();
    CHECK(back == NULL, "after clearing: \"%s\"", back);
    free(back);
    CHECK(run_self("clipboard-none", 0) == 0, "another process read text after clearing");
}

/* No key is down in a session nobody types in, whatever the code. */
static void misc_get_key_state(void) {
    static const int keys[] = {0, 1, 0x41, 0x61, 0xffe1, -1, INT_MIN, INT_MAX};
    for (size_t i = 0; i < COUNT(keys); i++)
        CHECK(vantorel_misc_get_key_state(keys[i]) == 0, "key %d down", keys[i]);
}

/* A value is what a later process reads: stored by a process that ends right after the store
   and read by the next, then stored here, read here and by another. A process already running
   may keep what it read before (GNUstep's defaults do, until they are synchronised). */
static void registry_set_value(void) {
    for (size_t i = 0; i < COUNT(values); i++) {
        CHECK(run_self("settings-set", (int)i) == 0, "a child did not store \"%s\"",
              values[i].name);
        CHECK(run_self("settings-is", (int)i) == 0, "the next process did not read \"%s\"",
              values[i].name);
        CHECK(vantorel_registry_set_value(ROOT, SUB_KEY, values[i].name, values[i].data) == 1,
              "\"%s\" not stored here", values[i].name);
        CHECK(run_self("settings-is", (int)i) == 0, "another process did not read \"%s\"",
              values[i].name);
    }
}

/* A value never stored reads as none; one stored reads back as it was stored. */
static void registry_get_value(void) {
    char never[64];
    snprintf(never, sizeof never, "never stored %ld", (long)rand());
    char *value = vantorel_registry_get_value(ROOT, SUB_KEY, never);
    CHECK(value == NULL, "a value never stored gave \"%s\"", value);
    free(value);
    for (size_t i = 0; i < COUNT(values); i++) {
        vantorel_registry_set_value(ROOT, SUB_KEY, values[i].name, values[i].data);
        value = vantorel_registry_get_value(ROOT, SUB_KEY, values[i].name);
        CHECK(same_text(value, values[i].data), "\"%s\" read here as \"%s\"", values[i].name,
              shown(value));
        free(value);
    }
}

/* Whether a deleted key's values are gone: mac/ deletes nothing, by its rule, and says so. */
#ifdef VANTOREL_CONTRACT_DELETES_NOTHING
#define DELETION_REMOVES 0
#else
#define DELETION_REMOVES 1
#endif

/* A key never stored is deleted at once; a deleted key's values are gone here and for a later
   process (where the backend deletes keys), and the value beside it stays. */
static void registry_delete_key(void) {
    char never[64];
    snprintf(never, sizeof never, SUB_KEY "\\never stored %ld", (long)rand());
    CHECK(vantorel_registry_delete_key(ROOT, never) == 1, "deleting a key never stored failed");
    CHECK(vantorel_registry_set_value(ROOT, SUB_KEY, KEPT_NAME, KEPT_DATA) == 1, "kept not stored");
    CHECK(vantorel_registry_set_value(ROOT, DELETED_KEY, DELETED_NAME, DELETED_DATA) == 1,
          "the value to delete not stored");
    CHECK(vantorel_registry_delete_key(ROOT, DELETED_KEY) == 1, "the deletion failed");
    char *value = vantorel_registry_get_value(ROOT, DELETED_KEY, DELETED_NAME);
    CHECK(same_text(value, DELETION_REMOVES ? NULL : DELETED_DATA), "after the deletion: \"%s\"",
          shown(value));
    free(value);
    CHECK(run_self("deleted-is", !DELETION_REMOVES) == 0,
          "another process read the deleted key otherwise");
    value = vantorel_registry_get_value(ROOT, SUB_KEY, KEPT_NAME);
    CHECK(same_text(value, KEPT_DATA), "the value beside the deleted key: \"%s\"", shown(value));
    free(value);
    CHECK(run_self("kept-is", 0) == 0, "another process did not read the value beside it");
}

/* The temp folder: a whole folder name, a heap block of its own each time, a folder to write in. */
static void fileutils_get_temp_folder(void) {
    char *folder = vantorel_fileutils_get_temp_folder();
    char *again = vantorel_fileutils_get_temp_folder();
    size_t length = folder != NULL ? strlen(folder) : 0;
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    CHECK(length > 1 && folder[length - 1] == separator, "temp folder \"%s\"", shown(folder));
    CHECK(same_text(again, folder) && again != folder, "a second call gave \"%s\"", shown(again));
    char path[4200];
    snprintf(path, sizeof path, "%svantorel-contract-%ld.txt", shown(folder), (long)rand());
    FILE *file = fopen(path, "w");
    CHECK(file != NULL && fputs("x", file) >= 0, "cannot write %s", path);
    if (file != NULL) {
        fclose(file);
        remove(path);
    }
    free(folder);
    free(again);
}

/* The set-up hook runs on any thread, as often as called, and the services answer after it as
   before. */
static void *initialize(void *unused) {
    (void)unused;
    vantorel_misc_initialize();
    return NULL;
}

static void vantorel_init(void) {
    char *before = vantorel_fileutils_get_temp_folder();
    initialize(NULL);
    on_worker(initialize, NULL);
    initialize(NULL);
    char *after = vantorel_fileutils_get_temp_folder();
    CHECK(before != NULL && same_text(after, before), "the temp folder \"%s\", then \"%s\"",
          shown(before), shown(after));
    free(before);
    free(after);
}

/* What is no URL, and a URL of a program, are not handed to the system: 0, and nothing opens. */
static void browser_launch(void) {
    static const char *const refused[] = {
        "",
        "not%20a%20url",
        "relative/path",
#ifdef _WIN32
        "file:///C:/windows/system32/cmd.exe",
#else
        "file:///bin/sh",
#endif
    };
    for (size_t i = 0; i < COUNT(refused); i++)
        CHECK(vantorel_browser_launch(refused[i]) == 0, "\"%s\" was taken", refused[i]);
}

static int expected_width, expected_height;

static void *measure(void *size) {
    vantorel_display_get_screen_size(size);
    return NULL;
}

/* The main screen's size, on the main thread and on a worker: the session's, or 0 by 0 without
   a window server. */
static void display_get_screen_size(void) {
    struct screen_size size = {-1, -1};
    measure(&size);
    CHECK(size.width == expected_width && size.height == expected_height, "screen %dx%d, not %dx%d",
          size.width, size.height, expected_width, expected_height);
    struct screen_size elsewhere = {-1, -1};
    on_worker(measure, &elsewhere);
    CHECK(elsewhere.width == expected_width && elsewhere.height == expected_height,
          "on a worker %dx%d, not %dx%d", elsewhere.width, elsewhere.height, expected_width,
          expected_height);
}

/* Without a window server (none named, or none at the display named) each dialog gives its
   empty answer, and the process goes on: on the main thread, and on a worker where the backend
   takes dialogs from any thread (where it keeps them to the main thread, the primitive layer
   never hands it one from elsewhere). */
static void *message_box_empty(void *unused) {
    (void)unused;
    vantorel_dialogs_message_box("t", "m", 0);
    return NULL;
}

static void *dialog_box_empty(void *unused) {
    (void)unused;
    CHECK(vantorel_dialogs_dialog_box("t", "m", 0) == 0, "question confirmed");
    return NULL;
}

static void *save_file_empty(void *unused) {
    (void)unused;
    char *path = vantorel_dialogs_save_file("t", "m", "/tmp", NULL);
    CHECK(path == NULL, "saved under %s", path);
    free(path);
    return NULL;
}

static void *open_file_empty(void *unused) {
    (void)unused;
    char *untouched[1];
    struct dialog_paths chosen = {-7, untouched};
    const char *extensions[] = {"*.txt"};
    struct dialog_filters filters = {1, extensions, extensions};
    vantorel_dialogs_open_file("t", "m", &filters, &chosen);
    CHECK(chosen.count == 0 && chosen.paths == untouched, "open: count %d", chosen.count);
    return NULL;
}

static void *folder_empty(void *unused) {
    (void)unused;
    char *path = vantorel_dialogs_folder("t", "m");
    CHECK(path == NULL, "folder %s", path);
    free(path);
    return NULL;
}

static void on_any_thread(void *(*dialog)(void *)) {
    dialog(NULL);
    if (!VANTOREL_MAIN_THREAD_DIALOGS)
        on_worker(dialog, NULL);
}

static void dialogs_message_box(void) {
    on_any_thread(message_box_empty);
}

static void dialogs_dialog_box(void) {
    on_any_thread(dialog_box_empty);
}

static void dialogs_save_file(void) {
    on_any_thread(save_file_empty);
}

static void dialogs_open_file(void) {
    on_any_thread(open_file_empty);
}

static void dialogs_folder(void) {
    on_any_thread(folder_empty);
}

/* Each primitive's cases, named after it, in the run that has what they need:
     desktop     the desktop to itself (a Windows session's is shared): the clipboard, and keys
                 nobody presses
     settings    a settings store of the session's own
     services    nothing but the process
     screen      a display of the size given
     no-display  no window server, where every case holds as often as it is asked (twice)
   A primitive of the table without a case, or a case of no primitive, fails "cases". */
static const struct contract_case {
    const char *primitive;
    const char *run;
    void (*check)(void);
} cases[] = {
    {"vantorel_init", "services", vantorel_init},
    {"vantorel_init", "no-display", vantorel_init},
    {"dialogs_message_box", "no-display", dialogs_message_box},
    {"dialogs_dialog_box", "no-display", dialogs_dialog_box},
    {"dialogs_save_file", "no-display", dialogs_save_file},
    {"dialogs_open_file", "no-display", dialogs_open_file},
    {"dialogs_folder", "no-display", dialogs_folder},
    {"clipboard_set_text", "desktop", clipboard_set_text},
    {"clipboard_get_text", "desktop", clipboard_get_text},
    {"clipboard_clear", "desktop", clipboard_clear},
    {"misc_get_key_state", "desktop", misc_get_key_state},
    {"misc_get_key_state", "no-display", misc_get_key_state},
    {"browser_launch", "services", browser_launch},
    {"fileutils_get_temp_folder", "services", fileutils_get_temp_folder},
    {"fileutils_get_temp_folder", "no-display", fileutils_get_temp_folder},
    {"display_get_screen_size", "screen", display_get_screen_size},
    {"display_get_screen_size", "no-display", display_get_screen_size},
    {"registry_set_value", "settings", registry_set_value},
    {"registry_get_value", "settings", registry_get_value},
    {"registry_delete_key", "settings", registry_delete_key},
};

static const char *const runs[] = {"desktop", "settings", "services", "screen", "no-display"};

/* Every primitive of the table (primitives.h) has a case, and every case is of a primitive of
   the table, in one of the runs. */
static void every_primitive_has_a_case(void) {
    static const char *const primitives[] = {
#define PRIMITIVE(name, arity, lock, region, thread_line, result) #name,
        VANTOREL_PRIMITIVES(PRIMITIVE)
#undef PRIMITIVE
    };
    for (size_t p = 0; p < COUNT(primitives); p++) {
        int found = 0;
        for (size_t c = 0; c < COUNT(cases); c++)
            found |= strcmp(cases[c].primitive, primitives[p]) == 0;
        CHECK(found, "the primitive %s has no case", primitives[p]);
    }
    for (size_t c = 0; c < COUNT(cases); c++) {
        int primitive = 0, run = 0;
        for (size_t p = 0; p < COUNT(primitives); p++)
            primitive |= strcmp(cases[c].primitive, primitives[p]) == 0;
        for (size_t r = 0; r < COUNT(runs); r++)
            run |= strcmp(cases[c].run, runs[r]) == 0;
        CHECK(primitive, "a case of %s, which is no primitive of the table", cases[c].primitive);
        CHECK(run, "a case of %s in the run %s, which is none", cases[c].primitive, cases[c].run);
    }
}

/* Runs the cases of run, each as often as the run asks. */
static void run_cases(const char *run) {
    int rounds = strcmp(run, "no-display") == 0 ? 2 : 1;
    for (int round = 0; round < rounds; round++)
        for (size_t c = 0; c < COUNT(cases); c++)
            if (strcmp(cases[c].run, run) == 0)
                cases[c].check();
}

/* The children's commands: 0 when what they found is what the index names. */
static int child(const char *command, int i) {
    if (strcmp(command, "clipboard-is") == 0 && i >= 0 && (size_t)i < COUNT(texts)) {
        char *text = vantorel_clipboard_get_text();
        int same = same_text(text, texts[i]);
        free(text);
        return same ? 0 : 1;
    }
    if (strcmp(command, "clipboard-none") == 0) {
        char *text = vantorel_clipboard_get_text();
        free(text);
        return text == NULL ? 0 : 1;
    }
    if (strcmp(command, "settings-set") == 0 && i >= 0 && (size_t)i < COUNT(values))
        return vantorel_registry_set_value(ROOT, SUB_KEY, values[i].name, values[i].data) == 1 ? 0
                                                                                               : 1;
    if (strcmp(command, "settings-is") == 0 && i >= 0 && (size_t)i < COUNT(values)) {
        char *value = vantorel_registry_get_value(ROOT, SUB_KEY, values[i].name);
        int same = same_text(value, values[i].data);
        free(value);
        return same ? 0 : 1;
    }
    /* deleted-is 0: the deleted value is gone; 1: it is still there. */
    if (strcmp(command, "deleted-is") == 0 && (i == 0 || i == 1)) {
        char *value = vantorel_registry_get_value(ROOT, DELETED_KEY, DELETED_NAME);
        int same = same_text(value, i == 1 ? DELETED_DATA : NULL);
        free(value);
        return same ? 0 : 1;
    }
    if (strcmp(command, "kept-is") == 0 && i == 0) {
        char *value = vantorel_registry_get_value(ROOT, SUB_KEY, KEPT_NAME);
        int same = same_text(value, KEPT_DATA);
        free(value);
        return same ? 0 : 1;
    }
    return -1;
}

int main(int argc, char **argv) {
#ifdef _WIN32
    GetModuleFileNameA(NULL, self, sizeof self);
#elif defined(__APPLE__)
    /* A Mac has no /proc; the test runs this program by its path. */
    if (realpath(argv[0], self) == NULL)
        return 2;
#else
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 2;
    self[n] = '\0';
#endif
    if (argc < 2) {
        fprintf(stderr, "usage: contract_test desktop | settings | services | screen <w> <h> | "
                        "no-display | cases\n");
        return 2;
    }
    const char *run = argv[1];
    if (argc == 3) {
        int status = child(run, atoi(argv[2]));
        if (status >= 0)
            return status;
    }
#ifdef _WIN32
    srand((unsigned)GetCurrentProcessId());
#else
    srand((unsigned)getpid());
#endif
    if (strcmp(run, "cases") == 0 && argc == 2) {
        every_primitive_has_a_case();
        return report(run);
    }
    if (strcmp(run, "screen") == 0 && argc == 4) {
        expected_width = atoi(argv[2]);
        expected_height = atoi(argv[3]);
    } else if (argc != 2) {
        fprintf(stderr, "contract_test: %s takes no arguments but screen's\n", run);
        return 2;
    }
    int known = 0;
    for (size_t r = 0; r < COUNT(runs); r++)
        known |= strcmp(runs[r], run) == 0;
    if (!known) {
        fprintf(stderr, "contract_test: unknown run %s\n", run);
        return 2;
    }
    run_cases(run);
    return report(run);
}
