/* The clipboard, settings store, screen and small utilities against GNUstep's real services,
   inside a session of scripts/headless/session.sh (Xvfb, gpbs, defaults of its own). Values
   are handed between processes by running this same program again as a child, so that what is
   checked is what another process, or the X11 clipboard, really sees. The program keeps no
   autorelease pool of its own around the library's calls: the library must bring its own.

   Usage: services_test clipboard | settings | screen | utilities | no-display
   (the other commands are the children's: clipboard-get, clipboard-set <text>,
   settings-set <name> <value>, settings-get <name>, settings-delete, settings-count) */
#include "browser.h"
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "registry.h"

#import <Foundation/Foundation.h>

#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "check.h"

static const char *shown(const char *text) {
    return text ? text : "(null)";
}

/* True when the heap string holds exactly expected (both null counts as equal). */
static int same(const char *heap, const char *expected) {
    if (heap == NULL || expected == NULL)
        return heap == expected;
    return strcmp(heap, expected) == 0;
}

static char self_path[PATH_MAX];

/* Runs a command line through the shell and returns what it printed on stdout (and on stderr
   too when merge is set), without a trailing newline; the caller frees it. */
static char *output_of(const char *command, int merge) {
    char line[PATH_MAX * 2];
    snprintf(line, sizeof line, "%s%s", command, merge ? " 2>&1" : "");
    FILE *pipe = popen(line, "r");
    if (pipe == NULL)
        return NULL;
    size_t size = 0, capacity = 256;
    char *text = malloc(capacity);
    int c;
    while (text && (c = fgetc(pipe)) != EOF) {
        if (size + 2 > capacity)
            text = realloc(text, capacity *= 2);
        if (text)
            text[size++] = (char)c;
    }
    pclose(pipe);
    if (text == NULL)
        return NULL;
    while (size > 0 && text[size - 1] == '\n')
        size--;
    text[size] = '\0';
    return text;
}

/* Runs this program again with the given child command line (already quoted for the shell);
   returns its output. */
static char *child(const char *command_line, int merge) {
    char line[PATH_MAX * 2];
    snprintf(line, sizeof line, "'%s' %s", self_path, command_line);
    return output_of(line, merge);
}

/* Counts the times needle occurs in text. */
static int occurrences(const char *text, const char *needle) {
    int count = 0;
    for (const char *at = text ? strstr(text, needle) : NULL; at; at = strstr(at + 1, needle))
        count++;
    return count;
}

/* Counts the lines of text that end with suffix. */
static int lines_ending_with(const char *text, const char *suffix) {
    int count = 0;
    size_t n = strlen(suffix);
    for (const char *line = text; line && *line;) {
        const char *end = strchr(line, '\n');
        size_t length = end ? (size_t)(end - line) : strlen(line);
        if (length >= n && memcmp(line + length - n, suffix, n) == 0)
            count++;
        line = end ? end + 1 : NULL;
    }
    return count;
}

static void check_clipboard(void) {
    static const char *const texts[] = {"héllo wörld ✓ 日本語", "a", "line one\nline two\ttab", ""};
    for (size_t i = 0; i < sizeof texts / sizeof *texts; i++) {
        CHECK(vantorel_clipboard_set_text(texts[i]) == 0, "set answers 0");
        char *back = vantorel_clipboard_get_text();
        CHECK(same(back, texts[i]), "round trip of \"%s\" gave \"%s\"", texts[i], shown(back));
        free(back);
    }

    vantorel_clipboard_set_text("to be cleared");
    vantorel_clipboard_clear();
    char *back = vantorel_clipboard_get_text();
    CHECK(back == NULL, "after clear: \"%s\"", back);
    free(back);

    /* Text that is not UTF-8 is not written, and the earlier text is gone all the same. */
    vantorel_clipboard_set_text("earlier");
    CHECK(vantorel_clipboard_set_text("bad \xff byte") == 0, "set answers 0");
    back = vantorel_clipboard_get_text();
    CHECK(back == NULL, "after a text that is not UTF-8: \"%s\"", back);
    free(back);

    /* Another process reads what this one set, and the other way round. */
    vantorel_clipboard_set_text("from the parent ✓");
    char *seen = child("clipboard-get", 0);
    CHECK(same(seen, "from the parent ✓"), "the child read \"%s\"", shown(seen));
    free(seen);
    free(child("clipboard-set 'from the child ✓'", 0));
    back = vantorel_clipboard_get_text();
    CHECK(same(back, "from the child ✓"), "read back from the child: \"%s\"", shown(back));
    free(back);

    /* The X11 CLIPBOARD selection is the same clipboard, both ways. */
    vantorel_clipboard_set_text("seen by xclip ✓");
    seen = output_of("xclip -o -selection clipboard", 0);
    CHECK(same(seen, "seen by xclip ✓"), "xclip read \"%s\"", shown(seen));
    free(seen);
    FILE *input = tmpfile();
    fputs("set by xclip ✓", input);
    rewind(input);
    /* xclip -quiet serves the selection until stopped, so it runs beside the test. */
    pid_t xclip = fork();
    if (xclip == 0) {
        dup2(fileno(input), 0);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-i", (char *)NULL);
        _exit(127);
    }
    fclose(input);
    back = NULL;
    for (int i = 0; i < 50 && !same(back, "set by xclip ✓"); i++) {
        free(back);
        usleep(100 * 1000);
        back = vantorel_clipboard_get_text();
    }
    CHECK(same(back, "set by xclip ✓"), "read what xclip set: \"%s\"", shown(back));
    free(back);
    kill(xclip, SIGTERM);
    waitpid(xclip, NULL, 0);
}

/* The number of values this program keeps in its user defaults, as another process reads them
   from the disk. */
static int stored_count(void) {
    char *count = child("settings-count", 0);
    int n = count ? atoi(count) : -1;
    free(count);
    return n;
}

/* What a process started now reads under name, from the disk. */
static char *read_elsewhere(const char *name) {
    char command[256];
    snprintf(command, sizeof command, "settings-get '%s'", name);
    return child(command, 0);
}

static void check_settings(void) {
    char *value = vantorel_registry_get_value(0, "Software\\Vantorel", "never stored");
    CHECK(value == NULL, "a name never stored gave \"%s\"", value);
    free(value);

    /* A value stored by a process that ends right after the store is there for the next. */
    free(child("settings-set greeting 'hello — ✓'", 0));
    char *seen = read_elsewhere("greeting");
    CHECK(same(seen, "hello — ✓"), "the next process read \"%s\"", shown(seen));
    free(seen);

    /* The value name alone addresses a value: any root key and sub-key read it, and a second
       store under another sub-key replaces it. */
    vantorel_registry_set_value(1, "Software\\A", "shared", "first");
    static const struct {
        int root;
        const char *sub_key;
    } addresses[] = {{1, "Software\\A"}, {3, "Other\\Key"}, {-1, ""}};
    for (size_t i = 0; i < sizeof addresses / sizeof *addresses; i++) {
        value = vantorel_registry_get_value(addresses[i].root, addresses[i].sub_key, "shared");
        CHECK(same(value, "first"), "read under (%d, %s): \"%s\"", addresses[i].root,
              addresses[i].sub_key, shown(value));
        free(value);
    }
    vantorel_registry_set_value(2, "Software\\B", "shared", "second");
    value = vantorel_registry_get_value(1, "Software\\A", "shared");
    CHECK(same(value, "second"), "after the second store: \"%s\"", shown(value));
    free(value);
    seen = read_elsewhere("shared");
    CHECK(same(seen, "second"), "another process read \"%s\"", shown(seen));
    free(seen);
    /* This process's stores left the other process's value alone. */
    seen = read_elsewhere("greeting");
    CHECK(same(seen, "hello — ✓"), "the first value is now \"%s\"", shown(seen));
    free(seen);

    vantorel_registry_set_value(0, "Software\\Vantorel", "empty", "");
    value = vantorel_registry_get_value(0, "Software\\Vantorel", "empty");
    CHECK(same(value, ""), "an empty value read back as \"%s\"", shown(value));
    free(value);
    seen = read_elsewhere("empty");
    CHECK(same(seen, ""), "another process read the empty value as \"%s\"", shown(seen));
    free(seen);

    /* Deletion logs its one message once per call and removes nothing. */
    char *log = child("settings-delete", 1);
    CHECK(occurrences(log, "Registry deletion not supported on OSX") == 1 &&
              lines_ending_with(log, "] Registry deletion not supported on OSX") == 1,
          "delete logged:\n%s", shown(log));
    free(log);
    seen = read_elsewhere("greeting");
    CHECK(same(seen, "hello — ✓"), "after delete another process read \"%s\"", shown(seen));
    free(seen);

    /* A name or value that is not UTF-8 stores nothing, under no name. */
    vantorel_registry_set_value(0, "Software\\Vantorel", "kept", "old");
    int before = stored_count();
    vantorel_registry_set_value(0, "Software\\Vantorel", "bad \xff name", "value");
    vantorel_registry_set_value(0, "Software\\Vantorel", "kept", "bad \xff value");
    int after = stored_count();
    CHECK(before > 0 && after == before, "values stored: %d before, %d after", before, after);
    value = vantorel_registry_get_value(0, "Software\\Vantorel", "kept");
    CHECK(same(value, "old"), "a value that is not UTF-8 replaced it: \"%s\"", shown(value));
    free(value);
    value = vantorel_registry_get_value(0, "Software\\Vantorel", "bad \xff name");
    CHECK(value == NULL, "a name that is not UTF-8 read \"%s\"", value);
    free(value);
}

static void check_screen(void) {
    char *dimensions =
        output_of("xdpyinfo | sed -n 's/^ *dimensions: *\\([0-9]*x[0-9]*\\) .*/\\1/p'", 0);
    int width = 0, height = 0;
    CHECK(dimensions && sscanf(dimensions, "%dx%d", &width, &height) == 2, "xdpyinfo gave \"%s\"",
          shown(dimensions));
    free(dimensions);
    struct screen_size size = {-1, -1};
    vantorel_display_get_screen_size(&size);
    CHECK(size.width == width && size.height == height, "screen %dx%d, X says %dx%d", size.width,
          size.height, width, height);
}

static void check_utilities(void) {
    vantorel_misc_initialize();
    char *first = vantorel_fileutils_get_temp_folder();
    char *second = vantorel_fileutils_get_temp_folder();
    CHECK(same(first, "/var/tmp/") && same(second, "/var/tmp/"), "temp folder \"%s\"",
          shown(first));
    CHECK(first != second, "each call hands up its own heap block");
    free(first);
    free(second);

    static const int keys[] = {0, 1, 65, 255, -1, INT_MIN, INT_MAX};
    for (size_t i = 0; i < sizeof keys / sizeof *keys; i++)
        CHECK(vantorel_misc_get_key_state(keys[i]) == 0, "key %d", keys[i]);

    /* Nothing here can open a web page: the answer is a plain no, and it comes at once. */
    static const char *const urls[] = {"https://example.invalid/", "mailto:someone@example.org",
                                       "not a url", "bad \xff"};
    for (size_t i = 0; i < sizeof urls / sizeof *urls; i++) {
        time_t start = time(NULL);
        int opened = vantorel_browser_launch(urls[i]);
        CHECK(opened == 0 || opened == 1, "%s: answered %d", urls[i], opened);
        CHECK(time(NULL) - start < 10, "%s: took %lds", urls[i], (long)(time(NULL) - start));
    }
}

/* Without a window server (none named, or none at the display named) every dialog gives its empty
   answer and the screen is 0 by 0, as often as asked, and the process goes on. */
static void check_no_display(void) {
    for (int round = 0; round < 2; round++) {
        struct screen_size size = {-1, -1};
        vantorel_display_get_screen_size(&size);
        CHECK(size.width == 0 && size.height == 0, "screen %dx%d", size.width, size.height);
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
}

/* The commands a parent runs this program with. */
static int run_child_command(int argc, char **argv) {
    const char *command = argv[1];
    if (strcmp(command, "clipboard-get") == 0) {
        char *text = vantorel_clipboard_get_text();
        printf("%s\n", shown(text));
        free(text);
    } else if (strcmp(command, "clipboard-set") == 0 && argc == 3) {
        vantorel_clipboard_set_text(argv[2]);
    } else if (strcmp(command, "settings-set") == 0 && argc == 4) {
        vantorel_registry_set_value(0, "Software\\Child", argv[2], argv[3]);
        exit(0); /* right after the store */
    } else if (strcmp(command, "settings-get") == 0 && argc == 3) {
        char *text = vantorel_registry_get_value(7, "Any\\Key", argv[2]);
        printf("%s\n", shown(text));
        free(text);
    } else if (strcmp(command, "settings-delete") == 0) {
        vantorel_registry_delete_key(0, "Software\\Child");
    } else if (strcmp(command, "settings-count") == 0) {
        NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
        NSString *domain = [[NSProcessInfo processInfo] processName];
        NSDictionary *values =
            [[NSUserDefaults standardUserDefaults] persistentDomainForName:domain];
        printf("%lu\n", (unsigned long)[values count]);
        [pool drain];
    } else {
        return 2;
    }
    return 0;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s clipboard|settings|screen|utilities|no-display\n", argv[0]);
        return 2;
    }
    ssize_t n = readlink("/proc/self/exe", self_path, sizeof self_path - 1);
    if (n <= 0)
        return 2;
    self_path[n] = '\0';
    const char *section = argv[1];
    if (strcmp(section, "clipboard") == 0)
        check_clipboard();
    else if (strcmp(section, "settings") == 0)
        check_settings();
    else if (strcmp(section, "screen") == 0)
        check_screen();
    else if (strcmp(section, "utilities") == 0)
        check_utilities();
    else if (strcmp(section, "no-display") == 0)
        check_no_display();
    else
        return run_child_command(argc, argv);
    if (failures) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("%s: all checks passed\n", section);
    return 0;
}
