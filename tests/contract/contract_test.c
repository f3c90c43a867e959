/* What every backend keeps of the seam, checked the same way against each (gtk/, mac/ on
   GNUstep, windows/ under Wine), in a session of scripts/headless/session.sh of its kind: the
   clipboard and the settings store round trips, within the process and as another process sees
   them, the temp folder, the screen, and without a display the five dialogs' empty answers.
   Each backend's own test keeps what only it has: its witnesses (xclip, gpbs, reg.exe) and the
   edges of its platform. Values cross to the child processes (this program again) as an index
   into the tables below, and come back as the child's exit status, so that no text depends on a
   command line's or a console's encoding.

   Usage: contract_test clipboard | settings | temp | screen <width> <height> | no-display
   and, as the child of those tests: clipboard-is <i> | clipboard-none | settings-set <i>
                                     | settings-is <i> */
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "registry.h"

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

/* The settings' address: the same for every backend (mac/ reads the value name alone). */
#define ROOT 1
#define SUB_KEY "Software\\vantorel-contract\\values"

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

static void clipboard(void) {
    for (size_t i = 0; i < COUNT(texts); i++) {
        CHECK(vantorel_clipboard_set_text(texts[i]) == 0, "set \"%s\" answered -1", texts[i]);
        char *back = vantorel_clipboard_get_text();
        CHECK(same_text(back, texts[i]), "round trip of \"%s\" gave \"%s\"", texts[i], shown(back));
        free(back);
        /* Another process reads it while this one holds it. */
        CHECK(run_self("clipboard-is", (int)i) == 0, "another process did not read \"%s\"",
              texts[i]);
    }
    vantorel_clipboard_set_text("to be cleared");
    vantorel_clipboard_clear();
    char *back = vantorel_clipboard_get_text();
    CHECK(back == NULL, "after clearing: \"%s\"", back);
    free(back);
    CHECK(run_self("clipboard-none", 0) == 0, "another process read text after clearing");
}

static void settings(void) {
    char never[64];
    snprintf(never, sizeof never, "never stored %ld", (long)rand());
    char *value = vantorel_registry_get_value(ROOT, SUB_KEY, never);
    CHECK(value == NULL, "a value never stored gave \"%s\"", value);
    free(value);
    /* The rule is what a later process reads: a process already running may keep what it read
       before (GNUstep's defaults do, until they are synchronised). */
    for (size_t i = 0; i < COUNT(values); i++) {
        /* Stored by a process that ends right after the store, read by the next; then stored
           here, read here and by another. */
        CHECK(run_self("settings-set", (int)i) == 0, "a child did not store \"%s\"",
              values[i].name);
        CHECK(run_self("settings-is", (int)i) == 0, "the next process did not read \"%s\"",
              values[i].name);
        CHECK(vantorel_registry_set_value(ROOT, SUB_KEY, values[i].name, values[i].data) == 1,
              "\"%s\" not stored here", values[i].name);
        value = vantorel_registry_get_value(ROOT, SUB_KEY, values[i].name);
        CHECK(same_text(value, values[i].data), "\"%s\" read here as \"%s\"", values[i].name,
              shown(value));
        free(value);
        CHECK(run_self("settings-is", (int)i) == 0, "another process did not read \"%s\"",
              values[i].name);
    }
}

/* The temp folder: a whole folder name, a heap block of its own each time, a folder to write in. */
static void temp(void) {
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

static void *measure(void *size) {
    vantorel_display_get_screen_size(size);
    return NULL;
}

/* The main screen's size, on the main thread and on a worker. */
static void screen(int width, int height) {
    struct screen_size size = {-1, -1};
    measure(&size);
    CHECK(size.width == width && size.height == height, "screen %dx%d, not %dx%d", size.width,
          size.height, width, height);
    struct screen_size elsewhere = {-1, -1};
    on_worker(measure, &elsewhere);
    CHECK(elsewhere.width == width && elsewhere.height == height, "on a worker %dx%d, not %dx%d",
          elsewhere.width, elsewhere.height, width, height);
}

/* Without a window server (none named, or none at the display named) every dialog gives its
   empty answer and the screen is 0 by 0, as often as asked, and the process goes on. */
static void no_display(void) {
    for (int round = 0; round < 2; round++) {
        screen(0, 0);
        vantorel_dialogs_message_box("t", "m", 0);
        CHECK(vantorel_dialogs_dialog_box("t", "m", 0) == 0, "question confirmed");
        char *path = vantorel_dialogs_save_file("t", "m", "/tmp", NULL);
        CHECK(path == NULL, "saved under %s", path);
        free(path);
        char *untouched[1];
        struct dialog_paths chosen = {-7, untouched};
        const char *extensions[] = {"*.txt"};
        struct dialog_filters filters = {1, extensions, extensions};
        vantorel_dialogs_open_file("t", "m", &filters, &chosen);
        CHECK(chosen.count == 0 && chosen.paths == untouched, "open: count %d", chosen.count);
        path = vantorel_dialogs_folder("t", "m");
        CHECK(path == NULL, "folder %s", path);
        free(path);
    }
    CHECK(vantorel_misc_get_key_state(65) == 0, "a key down without a display");
    temp();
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
        fprintf(stderr, "usage: contract_test clipboard | settings | temp | screen <w> <h> | "
                        "no-display\n");
        return 2;
    }
    const char *test = argv[1];
    if (argc == 3) {
        int status = child(test, atoi(argv[2]));
        if (status >= 0)
            return status;
    }
#ifdef _WIN32
    srand((unsigned)GetCurrentProcessId());
#else
    srand((unsigned)getpid());
#endif
    if (strcmp(test, "clipboard") == 0 && argc == 2)
        clipboard();
    else if (strcmp(test, "settings") == 0 && argc == 2)
        settings();
    else if (strcmp(test, "temp") == 0 && argc == 2)
        temp();
    else if (strcmp(test, "screen") == 0 && argc == 4)
        screen(atoi(argv[2]), atoi(argv[3]));
    else if (strcmp(test, "no-display") == 0 && argc == 2)
        no_display();
    else {
        fprintf(stderr, "contract_test: unknown test %s\n", test);
        return 2;
    }
    return report(test);
}
