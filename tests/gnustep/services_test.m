/* The clipboard, settings store and small utilities against GNUstep's real services, beyond the
   contract every backend keeps (tests/contract/), and the services from several threads,
   inside a GNUstep session of scripts/headless/session.sh (Xvfb, gpbs, own defaults). Values
   are handed between processes by running this same program again as a child, so that what is
   checked is what another process, or the X11 clipboard, really sees. The program keeps no
   autorelease pool of its own around the library's calls: the library must bring its own.

   Usage: services_test clipboard | settings | utilities | threads | host-bytes | browser
   (the other commands are the children's; see run_child_command) */
#include "browser.h"
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "registry.h"
#include "url.h"

#import <Foundation/Foundation.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <limits.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "check.h"
#include "url_cases.h"

/* Reads what the file descriptor gives until its end, without trailing newlines; the caller
   frees it. */
static char *read_all(int fd) {
    size_t size = 0, capacity = 256;
    char *text = malloc(capacity);
    ssize_t got;
    while (text != NULL && (got = read(fd, text + size, capacity - size - 1)) != 0) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        size += (size_t)got;
        if (size + 1 == capacity)
            text = realloc(text, capacity *= 2);
    }
    if (text == NULL)
        return NULL;
    while (size > 0 && text[size - 1] == '\n')
        size--;
    text[size] = '\0';
    return text;
}

/* Runs a command line through the shell and returns what it printed on stdout; the caller
   frees it. */
static char *output_of(const char *command) {
    FILE *pipe = popen(command, "r");
    if (pipe == NULL)
        return NULL;
    char *text = read_all(fileno(pipe));
    pclose(pipe);
    return text;
}

static char self_path[PATH_MAX];

/* How a child runs. */
struct how {
    const char *folder;    /* its working folder (PWD says so too), or null for this one's */
    const char *extra_env; /* one more "NAME=value" entry of its environment, or null */
    int merge;             /* its stderr goes into the output too */
    int bound_by_modes;    /* run by root, it still cannot write where the file modes forbid */
    long file_limit;       /* its file-size limit in bytes (SIGXFSZ left as it is), or 0 */
};

static const struct how plainly = {NULL, NULL, 0, 0, 0};

/* The exit status of the last child. */
static int child_status;

/* Runs this program again with the arguments that follow how (a null ends them) and returns
   what it printed, without trailing newlines; the caller frees it. */
static char *run_self(const struct how *how, ...) {
    const char *argv[16] = {self_path};
    int argc = 1;
    va_list arguments;
    va_start(arguments, how);
    for (const char *argument; argc < 15 && (argument = va_arg(arguments, const char *));)
        argv[argc++] = argument;
    va_end(arguments);
    int out[2];
    if (pipe(out) != 0)
        return NULL;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        if (how->merge)
            dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        if (how->folder != NULL) {
            if (chdir(how->folder) != 0)
                _exit(126);
            setenv("PWD", how->folder, 1);
        }
        if (how->extra_env != NULL)
            putenv((char *)how->extra_env);
        if (how->file_limit > 0) {
            struct rlimit limit = {(rlim_t)how->file_limit, (rlim_t)how->file_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (how->bound_by_modes && geteuid() == 0) {
            /* Root passes over file modes through these capabilities; without them it is
               held to the modes like anyone. */
            const char *bounded[18] = {"setpriv", "--bounding-set=-dac_override,-dac_read_search,"
                                                  "-fowner,-linux_immutable"};
            memcpy(bounded + 2, argv, (size_t)argc * sizeof *argv);
            execvp("setpriv", (char **)bounded);
        } else {
            execv(self_path, (char **)argv);
        }
        _exit(127);
    }
    close(out[1]);
    char *text = read_all(out[0]);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    child_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return text;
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

/* Checks that a child gave exactly expected and ended well. */
#define CHECK_CHILD(output, expected, ...)                                                         \
    do {                                                                                           \
        char *got_ = (output);                                                                     \
        CHECK(child_status == 0 && same_text(got_, expected), "%s (status %d, expected \"%s\")",   \
              shown(got_), child_status, expected);                                                \
        if (!(child_status == 0 && same_text(got_, expected)))                                     \
            fprintf(stderr, "  in: " __VA_ARGS__), fputc('\n', stderr);                            \
        free(got_);                                                                                \
    } while (0)

/* The pasteboard beyond the contract's round trips (tests/contract/): what gpbs keeps of a
   process that has ended, the X11 selection. */
static void check_clipboard(void) {
    char *back;
    /* Another process reads what this one set, and the other way round. */
    vantorel_clipboard_set_text("from the parent ✓");
    CHECK_CHILD(run_self(&plainly, "clipboard-get", NULL), "from the parent ✓", "clipboard-get");
    CHECK_CHILD(run_self(&plainly, "clipboard-set", "from the child ✓", NULL), "0",
                "clipboard-set");
    back = vantorel_clipboard_get_text();
    CHECK(same_text(back, "from the child ✓"), "read back from the child: \"%s\"", shown(back));
    free(back);

    /* The X11 CLIPBOARD selection is the same clipboard, both ways. */
    vantorel_clipboard_set_text("seen by xclip ✓");
    char *seen = output_of("xclip -o -selection clipboard");
    CHECK(same_text(seen, "seen by xclip ✓"), "xclip read \"%s\"", shown(seen));
    free(seen);
    /* Texts xclip offers as UTF8_STRING, as GTK reads them: bytes that are not UTF-8 as Latin-1,
       an empty text as one, a large one (sent in pieces) whole. */
    size_t big = 300000;
    char *large = malloc(big + 4), *large_read = malloc(2 * big + 4);
    memset(large, 0xe9, big);
    memcpy(large + big, "end", 4);
    for (size_t i = 0; i < big; i++)
        memcpy(large_read + 2 * i, "\xc3\xa9", 2);
    memcpy(large_read + 2 * big, "end", 4);
    const struct {
        const char *name, *offered, *read;
    } offered[] = {
        {"UTF-8", "set by xclip ✓", "set by xclip ✓"},
        {"Latin-1 bytes", "caf\xe9 cr\xe8me ✓", "café crème ✓"},
        {"an empty text", "", ""},
        {"a large text", large, large_read},
    };
    for (size_t i = 0; i < sizeof offered / sizeof *offered; i++) {
        FILE *input = tmpfile();
        fputs(offered[i].offered, input);
        rewind(input);
        /* xclip -quiet serves the selection until stopped, so it runs beside the test. */
        pid_t xclip = fork();
        if (xclip == 0) {
            int quiet = open("/dev/null", O_WRONLY);
            dup2(fileno(input), 0);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-i", (char *)NULL);
            _exit(127);
        }
        fclose(input);
        back = NULL;
        /* Until xclip serves it, thirty seconds at most (a safety limit). */
        for (int tries = 0; tries < 300 && !same_text(back, offered[i].read); tries++) {
            free(back);
            usleep(100 * 1000);
            back = vantorel_clipboard_get_text();
        }
        CHECK(same_text(back, offered[i].read), "read what xclip offered of %s: \"%.60s\"",
              offered[i].name, shown(back));
        free(back);
        /* kill() must never see -1, which means every process. */
        CHECK(xclip > 0, "xclip not started");
        if (xclip > 0) {
            kill(xclip, SIGTERM);
            waitpid(xclip, NULL, 0);
        }
    }
    free(large);
    free(large_read);
}

/* The number of values this program keeps in its user defaults, as another process reads them
   from the disk. */
static int stored_count(void) {
    char *count = run_self(&plainly, "settings-count", NULL);
    int n = count ? atoi(count) : -1;
    free(count);
    return n;
}

/* What a process started now reads under name, from the disk. */
static char *read_elsewhere(const char *name) {
    return run_self(&plainly, "settings-get", name, NULL);
}

/* The folder of this session's user defaults, from the GNUstep configuration file it names. */
static const char *defaults_folder(void) {
    static char folder[PATH_MAX];
    const char *config = getenv("GNUSTEP_CONFIG_FILE");
    FILE *file = config ? fopen(config, "r") : NULL;
    char line[PATH_MAX + 64];
    while (file && fgets(line, sizeof line, file))
        if (sscanf(line, "GNUSTEP_USER_DEFAULTS_DIR=%4095[^\n]", folder) == 1)
            break;
    if (file)
        fclose(file);
    return folder;
}

/* Values and names that GNUstep's property lists used to garble or choke on, each stored by a
   process of its own, so that each store rewrites what the one before it wrote. */
static const struct {
    const char *name, *value;
} tricky[] = {
    {"outside the BMP", "😀 and 𝄞"},
    {"last plane", "\xf4\x8f\xbf\xbf"},
    {"backslash U", "\\U0041 \\UD83D\\UDE00 \\u0041 \\U00"},
    {"backslashes", "\\\\U0041 and a trailing \\"},
    {"non-characters", "\xef\xbf\xbe \xef\xbf\xbf"},
    {"byte-order mark inside", "a\xef\xbb\xbf"
                               "b"},
    {"controls", "\x01 \x1f \x7f \r\n end"},
    {"markup", "<&>\"' ]]> &amp;"},
    {"name 😀 \\U0041", "a name of the same kind"},
    {"", "the empty name, a value of its own"},
    {"Encoding", "ISO-8859-1"},
    {"form feed", "\fv"},
    {"escapes of another format", "a\\qb\\ \\s\\n"},
};

static void check_tricky_values(void) {
    free(run_self(&plainly, "settings-set", "keep", "hello", NULL));
    for (size_t i = 0; i < sizeof tricky / sizeof *tricky; i++)
        CHECK_CHILD(run_self(&plainly, "settings-set", tricky[i].name, tricky[i].value, NULL), "1",
                    "store of %s", tricky[i].name);
    /* Two more rounds of reading and rewriting the whole store. */
    for (int round = 0; round < 2; round++) {
        CHECK_CHILD(run_self(&plainly, "settings-set", "after", "another", NULL), "1",
                    "store after the others, round %d", round);
        for (size_t i = 0; i < sizeof tricky / sizeof *tricky; i++)
            CHECK_CHILD(run_self(&plainly, "settings-check", tricky[i].name, tricky[i].value, NULL),
                        "same", "read of %s, round %d", tricky[i].name, round);
        CHECK_CHILD(read_elsewhere("keep"), "hello", "the store is still readable");
    }
}

/* A store written by GNUstep's own writer, whose escapes its reader cannot read, reads as it
   was meant: the character, or U+FFFD for half of one; the rest of the store is kept. */
static void check_old_store(void) {
    char path[PATH_MAX + 32];
    snprintf(path, sizeof path, "%s/services_test.plist", defaults_folder());
    FILE *file = fopen(path, "w");
    CHECK(file != NULL, "cannot write %s", path);
    if (file == NULL)
        return;
    fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
          "<plist version=\"1.0\">\n<dict>\n"
          "    <key>keep</key>\n    <string>hello</string>\n"
          "    <key>emoji</key>\n    <string>\\UD83D\\UDE00</string>\n"
          "    <key>half</key>\n    <string>x\\UDE00y</string>\n"
          "    <key>non-character</key>\n    <string>a\\UFFFEb</string>\n"
          "    <key>control</key>\n    <string>a\\U0001b</string>\n"
          "</dict>\n</plist>\n",
          file);
    fclose(file);
    static const struct {
        const char *name, *value;
    } meant[] = {{"keep", "hello"},
                 {"emoji", "😀"},
                 {"half", "x\xef\xbf\xbdy"},
                 {"non-character", "a\xef\xbf\xbe"
                                   "b"},
                 {"control", "a\x01"
                             "b"}};
    for (int round = 0; round < 2; round++) {
        for (size_t i = 0; i < sizeof meant / sizeof *meant; i++)
            CHECK_CHILD(run_self(&plainly, "settings-check", meant[i].name, meant[i].value, NULL),
                        "same", "old store: %s, round %d", meant[i].name, round);
        /* A store rewrites the file in the repaired form. */
        CHECK_CHILD(run_self(&plainly, "settings-set", "later", "x", NULL), "1",
                    "store into the old store");
    }
}

/* A defaults file that no longer reads (cut short, edited by hand) is left as it is: a store is
   not made, rather than replace the file with this process's values alone. */
static void check_broken_store(void) {
    char path[PATH_MAX + 32];
    snprintf(path, sizeof path, "%s/services_test.plist", defaults_folder());
    const char *broken = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                         "<dict>\n    <key>keep</key>\n    <string>hello";
    FILE *file = fopen(path, "w");
    CHECK(file != NULL, "cannot write %s", path);
    if (file == NULL)
        return;
    fputs(broken, file);
    fclose(file);
    CHECK_CHILD(run_self(&plainly, "settings-set", "fresh", "x", NULL), "0",
                "a store into a file that does not read");
    int fd = open(path, O_RDONLY);
    char *contents = fd >= 0 ? read_all(fd) : NULL;
    if (fd >= 0)
        close(fd);
    CHECK(same_text(contents, broken), "the file became:\n%s", shown(contents));
    free(contents);
    unlink(path);
    CHECK_CHILD(run_self(&plainly, "settings-set", "fresh", "x", NULL), "1",
                "a store once the file is gone");
}

/* A defaults file that is a symbolic link (a set of dotfiles) stays one: its target is
   written. */
static void check_symlinked_store(void) {
    CHECK_CHILD(run_self(&plainly, "settings-set", "linked", "before", NULL), "1", "store");
    char path[PATH_MAX + 32], target[PATH_MAX + 32];
    snprintf(path, sizeof path, "%s/services_test.plist", defaults_folder());
    snprintf(target, sizeof target, "%s/dotfile.plist", defaults_folder());
    CHECK(rename(path, target) == 0 && symlink("dotfile.plist", path) == 0,
          "could not link the store");
    CHECK_CHILD(run_self(&plainly, "settings-set", "linked", "after", NULL), "1",
                "store through the link");
    struct stat link;
    CHECK(lstat(path, &link) == 0 && S_ISLNK(link.st_mode), "the store is no link any more");
    CHECK_CHILD(read_elsewhere("linked"), "after", "read through the link");
    unlink(path);
    CHECK(rename(target, path) == 0, "could not put the store back");
}

/* Under a file-size limit the defaults would pass, a store is not made and the host goes on
   (past the limit a write ends the process with SIGXFSZ); what was stored stays. */
static void check_file_size_limit(void) {
    char big[3001];
    memset(big, 'x', sizeof big - 1);
    big[sizeof big - 1] = '\0';
    CHECK_CHILD(run_self(&plainly, "settings-set", "big", big, NULL), "1", "store of big");
    const struct how limited = {NULL, NULL, 0, 0, 2000};
    CHECK_CHILD(run_self(&limited, "settings-store-failing", "small", "y", NULL), "0 (null)",
                "a store past the file-size limit");
    CHECK_CHILD(read_elsewhere("small"), "(null)", "the later process");
    CHECK_CHILD(run_self(&plainly, "settings-check", "big", big, NULL), "same",
                "what was stored before the limit");
}

/* A store that cannot reach the disk (its folder is read-only) is reported as not stored,
   and neither that process nor a later one finds it; what was stored before stays. */
static void check_failed_store(void) {
    CHECK_CHILD(run_self(&plainly, "settings-set", "kept", "old", NULL), "1", "store of kept");
    const char *folder = defaults_folder();
    struct stat before;
    stat(folder, &before);
    chmod(folder, 0555);
    const struct how read_only = {NULL, NULL, 0, 1, 0};
    CHECK_CHILD(run_self(&read_only, "settings-store-failing", "kept", "new", NULL), "0 old",
                "a store over an old value");
    CHECK_CHILD(run_self(&read_only, "settings-store-failing", "fresh", "x", NULL), "0 (null)",
                "a store of a new name");
    chmod(folder, before.st_mode & 07777);
    CHECK_CHILD(read_elsewhere("kept"), "old", "the later process");
    CHECK_CHILD(read_elsewhere("fresh"), "(null)", "the later process");
}

/* A read finds only what the program stored itself: not the command line's -name value pairs,
   not the global domain (the session keeps GSX11HandlesWindowDecorations there). Names the
   toolkit reads as its configuration are not stored at all. */
static void check_own_domain(void) {
    CHECK_CHILD(run_self(&plainly, "settings-get", "theme", "-theme", "dark", NULL), "(null)",
                "an argument as the only source");
    CHECK_CHILD(read_elsewhere("GSX11HandlesWindowDecorations"), "(null)", "a global setting");
    CHECK_CHILD(run_self(&plainly, "settings-set", "theme", "light", NULL), "1", "store of theme");
    CHECK_CHILD(run_self(&plainly, "settings-get", "theme", "-theme", "dark", NULL), "light",
                "an argument beside the stored value");

    int before = stored_count();
    static const char *const toolkit[] = {"GSBackend", "GSTheme", "NSLanguages", "AppleLanguages",
                                          "Local Time Zone"};
    for (size_t i = 0; i < sizeof toolkit / sizeof *toolkit; i++) {
        CHECK(vantorel_registry_set_value(0, "", toolkit[i], "none") == 0, "%s was stored",
              toolkit[i]);
        char *value = vantorel_registry_get_value(0, "", toolkit[i]);
        CHECK(value == NULL, "%s reads \"%s\"", toolkit[i], value);
        free(value);
        CHECK_CHILD(read_elsewhere(toolkit[i]), "(null)", "%s in a later process", toolkit[i]);
    }
    CHECK(stored_count() == before, "the store grew from %d to %d", before, stored_count());
    /* The same letters elsewhere in a name are nothing special. */
    CHECK_CHILD(run_self(&plainly, "settings-set", "myGSBackend", "mine", NULL), "1",
                "store of myGSBackend");
}

static void check_settings(void) {
    char *value = vantorel_registry_get_value(0, "Software\\Vantorel", "never stored");
    CHECK(value == NULL, "a name never stored gave \"%s\"", value);
    free(value);

    /* A value stored by a process that ends right after the store is there for the next. */
    CHECK_CHILD(run_self(&plainly, "settings-set", "greeting", "hello — ✓", NULL), "1",
                "store of greeting");
    CHECK_CHILD(read_elsewhere("greeting"), "hello — ✓", "the next process");

    /* The value name alone addresses a value: any root key and sub-key read it, and a second
       store under another sub-key replaces it. */
    CHECK(vantorel_registry_set_value(1, "Software\\A", "shared", "first") == 1, "not stored");
    static const struct {
        int root;
        const char *sub_key;
    } addresses[] = {{1, "Software\\A"}, {3, "Other\\Key"}, {-1, ""}};
    for (size_t i = 0; i < sizeof addresses / sizeof *addresses; i++) {
        value = vantorel_registry_get_value(addresses[i].root, addresses[i].sub_key, "shared");
        CHECK(same_text(value, "first"), "read under (%d, %s): \"%s\"", addresses[i].root,
              addresses[i].sub_key, shown(value));
        free(value);
    }
    vantorel_registry_set_value(2, "Software\\B", "shared", "second");
    value = vantorel_registry_get_value(1, "Software\\A", "shared");
    CHECK(same_text(value, "second"), "after the second store: \"%s\"", shown(value));
    free(value);
    CHECK_CHILD(read_elsewhere("shared"), "second", "another process");
    /* This process's stores left the other process's value alone. */
    CHECK_CHILD(read_elsewhere("greeting"), "hello — ✓", "another process");

    vantorel_registry_set_value(0, "Software\\Vantorel", "empty", "");
    value = vantorel_registry_get_value(0, "Software\\Vantorel", "empty");
    CHECK(same_text(value, ""), "an empty value read back as \"%s\"", shown(value));
    free(value);
    CHECK_CHILD(read_elsewhere("empty"), "", "another process");

    /* Deletion logs its one message once per call and removes nothing. */
    const struct how merged = {NULL, NULL, 1, 0, 0};
    char *log = run_self(&merged, "settings-delete", NULL);
    CHECK(occurrences(log, "Registry deletion not supported on OSX") == 1 &&
              lines_ending_with(log, "] Registry deletion not supported on OSX") == 1,
          "delete logged:\n%s", shown(log));
    free(log);
    CHECK_CHILD(read_elsewhere("greeting"), "hello — ✓", "after delete");

    check_tricky_values();
    check_own_domain();
    check_failed_store();
    check_old_store();
    check_broken_store();
    check_file_size_limit();
    check_symlinked_store();
}

/* The screen's size as the X server gives it. */
static struct screen_size x_screen(void) {
    char *dimensions =
        output_of("xdpyinfo | sed -n 's/^ *dimensions: *\\([0-9]*x[0-9]*\\) .*/\\1/p'");
    struct screen_size size = {0, 0};
    CHECK(dimensions && sscanf(dimensions, "%dx%d", &size.width, &size.height) == 2,
          "xdpyinfo gave \"%s\"", shown(dimensions));
    free(dimensions);
    return size;
}

static void check_utilities(void) {
    vantorel_misc_initialize();
    char *first = vantorel_fileutils_get_temp_folder();
    char *second = vantorel_fileutils_get_temp_folder();
    CHECK(same_text(first, "/var/tmp/") && same_text(second, "/var/tmp/"), "temp folder \"%s\"",
          shown(first));
    CHECK(first != second, "each call hands up its own heap block");
    free(first);
    free(second);

    static const int keys[] = {0, 1, 65, 255, -1, INT_MIN, INT_MAX};
    for (size_t i = 0; i < sizeof keys / sizeof *keys; i++)
        CHECK(vantorel_misc_get_key_state(keys[i]) == 0, "key %d", keys[i]);

    /* Nothing here can open a web page: the answer is a plain no, and it comes at once. */
    static const char *const urls[] = {"https://example.invalid/", "mailto:someone@example.org",
                                       "not a url"};
    /* Text without a scheme, as the primitive layer hands "not a url" down, is no URL: it never
       reaches the workspace, which would bring up its "No service matching" panel. */
    static const char *const relative[] = {"not%20a%20url", "relative/path", "/absolute/path"};
    for (size_t i = 0; i < sizeof relative / sizeof *relative; i++)
        CHECK(vantorel_browser_launch(relative[i]) == 0, "%s was opened", relative[i]);
    for (size_t i = 0; i < sizeof urls / sizeof *urls; i++) {
        time_t start = time(NULL);
        int opened = vantorel_browser_launch(urls[i]);
        CHECK(opened == 0 || opened == 1, "%s: answered %d", urls[i], opened);
        CHECK(time(NULL) - start < 10, "%s: took %lds", urls[i], (long)(time(NULL) - start));
    }
}

/* --- browser ----------------------------------------------------------------------------- */

/* Writes text to path with the given mode; 0 on success. */
static int write_file(const char *path, const char *text, mode_t mode) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0)
        return -1;
    ssize_t written = write(fd, text, strlen(text));
    close(fd);
    return written == (ssize_t)strlen(text) && chmod(path, mode) == 0 ? 0 : -1;
}

/* Installs the session's handler of documents and programs alike: an application that records
   the file it is asked to open (GNUstep starts it with "-GSFilePath <file>") in record, and that
   the workspace knows once make_services has run. */
static void install_recorder(const char *record) {
    char apps[PATH_MAX] = "", line[2 * PATH_MAX], path[2 * PATH_MAX];
    FILE *config = fopen(getenv("GNUSTEP_CONFIG_FILE"), "r");
    CHECK(config != NULL, "no GNUstep.conf");
    while (config != NULL && fgets(line, sizeof line, config) != NULL)
        if (strncmp(line, "GNUSTEP_USER_DIR_APPS=", 22) == 0)
            snprintf(apps, sizeof apps, "%.*s", (int)strcspn(line + 22, "\n"), line + 22);
    if (config != NULL)
        fclose(config);
    snprintf(path, sizeof path, "%s/Recorder.app/Resources", apps);
    char command[sizeof path + 16];
    snprintf(command, sizeof command, "mkdir -p '%s'", path);
    CHECK(system(command) == 0, "%s", command);
    snprintf(path, sizeof path, "%s/Recorder.app/Recorder", apps);
    snprintf(line, sizeof line, "#!/bin/sh\nprintf '%%s\\n' \"$*\" >>'%s'\n", record);
    CHECK(write_file(path, line, 0700) == 0, "cannot write %s", path);
    snprintf(path, sizeof path, "%s/Recorder.app/Resources/Info-gnustep.plist", apps);
    CHECK(write_file(path,
                     "{ NSExecutable = Recorder; NSTypes = ({ NSUnixExtensions = (txt, sh, app, "
                     "debug, command, tool, jar, url, exe, desktop); NSRole = Viewer; }); "
                     "}\n",
                     0600) == 0,
          "cannot write %s", path);
    CHECK(system("make_services >/dev/null 2>&1") == 0, "make_services failed");
}

/* file: URLs whose opening would run a program give 0 and reach no handler, though the
   session's handler takes their types, in every spelling of their names
   (tests/common/url_cases.h): an executable script, also behind a symbolic link and under a
   document's name, an application bundle (GNUstep's and a Mac's), a command file, a Java
   archive, a Windows shortcut and program and a launcher. Each program leaves a mark if run. A
   document still opens in its handler. As the library opens URLs, a scheme that runs what the
   URL holds is refused too. */
static void check_browser_programs(void) {
    char folder[] = "/tmp/vantorel-browser-XXXXXX";
    CHECK(mkdtemp(folder) != NULL, "no folder");
    char mark[PATH_MAX], record[PATH_MAX], path[PATH_MAX], text[PATH_MAX + 32];
    snprintf(mark, sizeof mark, "%s/ran", folder);
    snprintf(record, sizeof record, "%s/recorded", folder);
    install_recorder(record);
    snprintf(text, sizeof text, "#!/bin/sh\ntouch '%s'\n", mark);
    static const char *const names[] = {
        "run me.sh", "notes.txt", "Tool.app/Tool", "Tool.debug/Tool", "start.command", "link",
        "tool.jar",  "page.url",  "setup.exe",     "start.desktop",   "read me.txt"};
    static const char *const not_executable[] = {"start.command", "tool.jar",      "page.url",
                                                 "setup.exe",     "start.desktop", "read me.txt"};
    for (size_t i = 0; i < sizeof names / sizeof *names; i++) {
        snprintf(path, sizeof path, "%s/%s", folder, names[i]);
        char *slash = strrchr(path, '/');
        *slash = '\0';
        mkdir(path, 0700);
        *slash = '/';
        int executable = 1;
        for (size_t k = 0; k < sizeof not_executable / sizeof *not_executable; k++)
            executable = executable && strcmp(names[i], not_executable[k]) != 0;
        if (strcmp(names[i], "link") == 0) {
            char target[PATH_MAX + 16];
            snprintf(target, sizeof target, "%s/run me.sh", folder);
            CHECK(symlink(target, path) == 0, "no link");
        } else {
            CHECK(write_file(path, text, executable ? 0700 : 0600) == 0, "cannot write %s", path);
        }
    }
    static const char *const programs[] = {
        "run me.sh", "notes.txt", "Tool.app", "Tool.debug", "start.command",
        "link",      "tool.jar",  "page.url", "setup.exe",  "start.desktop"};
    char url[PATH_MAX + 64];
    for (size_t n = 0; n < sizeof programs / sizeof *programs; n++)
        for (int form = 0; form < FILE_NAME_FORMS; form++)
            for (size_t i = 0; i < FILE_URL_SPELLINGS; i++)
                if (spelled_file_url(url, sizeof url, i, folder, programs[n], form))
                    CHECK(vantorel_url_open(url) == 0, "%s was opened", url);
    /* A URL that no service of GNUstep's takes goes to xdg-open, which hands it to $BROWSER:
       here a recorder too, written where the test's command names it. The last URL, once it
       has arrived, says that the refused ones before it would have had their time to arrive. */
    const char *browser = getenv("BROWSER");
    CHECK(browser != NULL, "no BROWSER");
    char browsed[PATH_MAX + 8], script[2 * PATH_MAX];
    snprintf(browsed, sizeof browsed, "%s.urls", browser ? browser : "");
    unlink(browsed);
    snprintf(script, sizeof script, "#!/bin/sh\nprintf '%%s\\n' \"$1\" >>'%s'\n", browsed);
    CHECK(browser == NULL || write_file(browser, script, 0700) == 0, "cannot write %s", browser);
    for (size_t i = 0; i < sizeof url_scheme_cases / sizeof *url_scheme_cases; i++)
        if (!url_scheme_cases[i].handed_on)
            CHECK(vantorel_url_open(url_scheme_cases[i].url) == 0, "\"%s\" was taken",
                  url_scheme_cases[i].url);
    vantorel_url_open("https://example.org/last");
    char *last = NULL;
    for (int i = 0; i < 600 && (last == NULL || strstr(last, "/last") == NULL); i++) {
        struct timespec pause = {0, 50000000};
        nanosleep(&pause, NULL);
        free(last);
        int fd = open(browsed, O_RDONLY);
        last = fd >= 0 ? read_all(fd) : NULL;
        if (fd >= 0)
            close(fd);
    }
    CHECK(same_text(last, "https://example.org/last"), "the browser got %s", shown(last));
    free(last);
    snprintf(url, sizeof url, "file://%s/read%%20me.txt", folder);
    CHECK(vantorel_url_open(url) == 1, "%s was not opened", url);
    char *recorded = NULL;
    for (int i = 0; i < 100 && recorded == NULL; i++) {
        struct timespec pause = {0, 50000000};
        nanosleep(&pause, NULL);
        int fd = open(record, O_RDONLY);
        if (fd >= 0) {
            recorded = read_all(fd);
            close(fd);
        }
    }
    snprintf(text, sizeof text, "-GSFilePath %s/read me.txt", folder);
    CHECK(same_text(recorded, text), "the handler got %s", shown(recorded));
    free(recorded);
    CHECK(access(mark, F_OK) != 0, "a program ran");
    char command[PATH_MAX + 16];
    snprintf(command, sizeof command, "rm -rf '%s'", folder);
    CHECK(system(command) == 0, "%s", command);
}

/* --- threads ----------------------------------------------------------------------------- */

/* A body to run on a worker thread, and the signal that it has ended. */
struct job {
    void *(*body)(void *);
    void *argument;
    sem_t done;
};

static void *run_job(void *argument) {
    struct job *job = argument;
    job->body(job->argument);
    sem_post(&job->done);
    return NULL;
}

/* Runs body(argument) on a thread of its own and waits for it at most ten seconds; false when
   it did not end by then (it is left hanging, and so is its job). */
static int on_worker(void *(*body)(void *), void *argument) {
    struct job *job = malloc(sizeof *job);
    pthread_t thread;
    if (job == NULL)
        return 0;
    job->body = body;
    job->argument = argument;
    sem_init(&job->done, 0, 0);
    if (pthread_create(&thread, NULL, run_job, job) != 0)
        return 0;
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 10;
    int ended;
    while ((ended = sem_timedwait(&job->done, &until)) != 0 && errno == EINTR)
        ;
    if (ended != 0)
        return 0;
    pthread_join(thread, NULL);
    sem_destroy(&job->done);
    free(job);
    return 1;
}

static void *measure_screen(void *size) {
    vantorel_display_get_screen_size(size);
    return NULL;
}

/* What the five dialogs answered on a worker thread: each must give its empty answer. */
struct dialog_answers {
    int question;
    char *saved, *folder;
    struct dialog_paths chosen;
};

static void *show_dialogs(void *answers) {
    struct dialog_answers *got = answers;
    vantorel_dialogs_message_box("From a worker", "m", 0);
    got->question = vantorel_dialogs_dialog_box("From a worker", "m", 0);
    got->saved = vantorel_dialogs_save_file("From a worker", "m", "/tmp", NULL);
    vantorel_dialogs_open_file("From a worker", "m", NULL, &got->chosen);
    got->folder = vantorel_dialogs_folder("From a worker", "m");
    return NULL;
}

static void *copy_text(void *status) {
    *(int *)status = vantorel_clipboard_set_text("from a thread that is gone ✓");
    return NULL;
}

static void *launch_browser(void *answer) {
    *(int *)answer = vantorel_browser_launch("https://example.invalid/");
    return NULL;
}

/* The lock under which the primitive layer makes every call but the dialogs. */
static pthread_mutex_t services = PTHREAD_MUTEX_INITIALIZER;

/* One of several threads using the services at once, each call under the lock; counts what it
   found wrong in *worker. */
struct worker {
    int number, wrong;
};

/* Notes what a worker found wrong. */
static void wrong(struct worker *worker, const char *what, const char *detail) {
    if (worker->wrong++ == 0)
        fprintf(stderr, "thread %d: %s %s\n", worker->number, what, shown(detail));
}

static void *use_services(void *argument) {
    struct worker *worker = argument;
    char name[32], value[64];
    snprintf(name, sizeof name, "thread %d", worker->number);
    for (int round = 0; round < 40; round++) {
        snprintf(value, sizeof value, "thread %d, round %d ✓", worker->number, round);
        pthread_mutex_lock(&services);
        int status = vantorel_clipboard_set_text(value);
        pthread_mutex_unlock(&services);
        if (status != 0)
            wrong(worker, "clipboard set of", value);
        pthread_mutex_lock(&services);
        char *text = vantorel_clipboard_get_text();
        pthread_mutex_unlock(&services);
        /* Another thread may have set its own text in between. */
        if (text == NULL || strncmp(text, "thread ", 7) != 0)
            wrong(worker, "clipboard read", text);
        free(text);
        pthread_mutex_lock(&services);
        int stored = vantorel_registry_set_value(0, "", name, value);
        pthread_mutex_unlock(&services);
        if (stored != 1)
            wrong(worker, "setting not stored:", value);
        pthread_mutex_lock(&services);
        text = vantorel_registry_get_value(0, "", name);
        pthread_mutex_unlock(&services);
        if (!same_text(text, value))
            wrong(worker, "setting read", text);
        free(text);
        struct screen_size size = {0, 0};
        pthread_mutex_lock(&services);
        vantorel_display_get_screen_size(&size);
        char *temp = vantorel_fileutils_get_temp_folder();
        int key = vantorel_misc_get_key_state(65);
        pthread_mutex_unlock(&services);
        if (size.width <= 0 || !same_text(temp, "/var/tmp/") || key != 0)
            wrong(worker, "utilities: temp folder", temp);
        free(temp);
    }
    return NULL;
}

/* Every call may come from any thread: none hangs or crashes there. */
static void check_threads(void) {
    /* The services from several threads at once, before anything else has used them. */
    struct worker workers[4];
    pthread_t threads[4];
    for (int i = 0; i < 4; i++) {
        workers[i] = (struct worker){i, 0};
        pthread_create(&threads[i], NULL, use_services, &workers[i]);
    }
    for (int i = 0; i < 4; i++) {
        pthread_join(threads[i], NULL);
        CHECK(workers[i].wrong == 0, "thread %d found %d answers wrong", i, workers[i].wrong);
    }

    /* The pasteboard reached from a thread that then ends, then from the main thread. */
    int status = -2;
    CHECK(on_worker(copy_text, &status) && status == 0, "the copy answered %d", status);
    char *text = vantorel_clipboard_get_text();
    CHECK(same_text(text, "from a thread that is gone ✓"), "read on main: \"%s\"", shown(text));
    free(text);

    /* The screen measured on a worker before there is an application object, while the main
       thread waits for it, then on the main thread, which makes one, then on a worker again. */
    struct screen_size x = x_screen();
    struct screen_size size = {-1, -1};
    CHECK(on_worker(measure_screen, &size), "the screen was not measured within 10 s");
    CHECK(size.width == x.width && size.height == x.height, "on a worker %dx%d, X says %dx%d",
          size.width, size.height, x.width, x.height);
    size = (struct screen_size){-1, -1};
    measure_screen(&size);
    CHECK(size.width == x.width && size.height == x.height, "on main %dx%d, X says %dx%d",
          size.width, size.height, x.width, x.height);
    size = (struct screen_size){-1, -1};
    CHECK(on_worker(measure_screen, &size), "the screen was not measured within 10 s");
    CHECK(size.width == x.width && size.height == x.height, "with the application made: %dx%d",
          size.width, size.height);

    /* Dialogs belong to the main thread: elsewhere each gives its empty answer at once. */
    char *untouched[1];
    struct dialog_answers answers = {-1, NULL, NULL, {-7, untouched}};
    CHECK(on_worker(show_dialogs, &answers), "the dialogs did not return within 10 s");
    CHECK(answers.question == 0 && answers.saved == NULL && answers.folder == NULL &&
              answers.chosen.count == 0 && answers.chosen.paths == untouched,
          "dialogs on a worker answered %d, %s, %s, %d paths", answers.question,
          shown(answers.saved), shown(answers.folder), answers.chosen.count);

    /* The application object made, a URL nothing can open is refused on a worker as on the
       main thread, without waiting for the main thread. */
    int opened = -1;
    CHECK(on_worker(launch_browser, &opened), "the browser launch did not return within 10 s");
    CHECK(opened == 0, "opened %d", opened);
}

/* --- hosts whose arguments, environment or working folder are not UTF-8 ------------------- */

static void check_host_bytes(void) {
    char folder[] = "/tmp/vantorel-host-bytes-XXXXXX";
    if (mkdtemp(folder) == NULL) {
        perror("mkdtemp");
        failures++;
        return;
    }
    char latin1_folder[sizeof folder + 16];
    snprintf(latin1_folder, sizeof latin1_folder, "%s/caf\xe9", folder);
    mkdir(latin1_folder, 0700);
    const struct {
        const char *name, *argument;
        struct how how;
    } hosts[] = {
        {"an argument", "caf\xe9.txt", {NULL, NULL, 0, 0, 0}},
        {"an environment entry", "-", {NULL, "VANTOREL_NOTE=caf\xe9 cr\xe8me", 0, 0, 0}},
        {"the working folder", "-", {latin1_folder, NULL, 0, 0, 0}},
    };
    for (size_t i = 0; i < sizeof hosts / sizeof *hosts; i++) {
        const struct how *how = &hosts[i].how;
        const char *extra = hosts[i].argument;
        CHECK_CHILD(run_self(how, "settings-set", "odd host", "stored ✓", extra, NULL), "1",
                    "%s: settings-set", hosts[i].name);
        CHECK_CHILD(run_self(how, "settings-get", "odd host", extra, NULL), "stored ✓",
                    "%s: settings-get", hosts[i].name);
        CHECK_CHILD(run_self(how, "clipboard-set", "copied ✓", extra, NULL), "0",
                    "%s: clipboard-set", hosts[i].name);
        CHECK_CHILD(run_self(how, "clipboard-get", extra, NULL), "copied ✓", "%s: clipboard-get",
                    hosts[i].name);
        /* The process information reads the bytes that are not UTF-8 as Latin-1. */
        CHECK_CHILD(run_self(how, "process-information", extra, NULL),
                    i == 0   ? "café.txt"
                    : i == 1 ? "café crème"
                             : "café",
                    "%s: what GNUstep read", hosts[i].name);
    }
    rmdir(latin1_folder);
    rmdir(folder);
}

/* The commands a parent runs this program with; each prints its answer. Words after those a
   command takes are left for GNUstep to read as the host's command line. */
static int run_child_command(int argc, char **argv) {
    const char *command = argv[1];
    if (strcmp(command, "clipboard-get") == 0) {
        char *text = vantorel_clipboard_get_text();
        printf("%s\n", shown(text));
        free(text);
    } else if (strcmp(command, "clipboard-set") == 0 && argc >= 3) {
        printf("%d\n", vantorel_clipboard_set_text(argv[2]));
    } else if (strcmp(command, "settings-set") == 0 && argc >= 4) {
        printf("%d\n", vantorel_registry_set_value(0, "Software\\Child", argv[2], argv[3]));
        exit(0); /* right after the store */
    } else if (strcmp(command, "settings-get") == 0 && argc >= 3) {
        char *text = vantorel_registry_get_value(7, "Any\\Key", argv[2]);
        printf("%s\n", shown(text));
        free(text);
    } else if (strcmp(command, "settings-check") == 0 && argc >= 4) {
        /* Compared here, as what was read may end in a newline or hold a carriage return. */
        char *text = vantorel_registry_get_value(0, "", argv[2]);
        if (same_text(text, argv[3])) {
            printf("same\n");
        } else {
            printf("differs:");
            for (const unsigned char *c = (const unsigned char *)shown(text); *c; c++)
                printf(" %02X", *c);
            printf("\n");
        }
        free(text);
    } else if (strcmp(command, "settings-store-failing") == 0 && argc >= 4) {
        /* The store's answer, then what this same process reads under the name. */
        int stored = vantorel_registry_set_value(0, "", argv[2], argv[3]);
        char *text = vantorel_registry_get_value(0, "", argv[2]);
        printf("%d %s\n", stored, shown(text));
        free(text);
    } else if (strcmp(command, "settings-delete") == 0) {
        (void)vantorel_registry_delete_key(0, "Software\\Child");
    } else if (strcmp(command, "settings-count") == 0) {
        NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
        NSString *domain = [[NSProcessInfo processInfo] processName];
        NSDictionary *values =
            [[NSUserDefaults standardUserDefaults] persistentDomainForName:domain];
        printf("%lu\n", (unsigned long)[values count]);
        [pool drain];
    } else if (strcmp(command, "process-information") == 0 && argc >= 3) {
        /* The last argument as GNUstep read it, or the test's variable, or the working folder's
           name, whichever is not plain ASCII. */
        NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
        NSProcessInfo *process = [NSProcessInfo processInfo];
        NSString *note = [[process environment] objectForKey:@"VANTOREL_NOTE"];
        NSString *folder = [[[process environment] objectForKey:@"PWD"] lastPathComponent];
        NSString *argument = [[process arguments] lastObject];
        printf("%s\n", [(note                              ? note
                         : [argument isEqualToString:@"-"] ? folder
                                                           : argument) UTF8String]);
        [pool drain];
    } else {
        return 2;
    }
    return 0;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s clipboard|settings|utilities|threads|host-bytes\n", argv[0]);
        return 2;
    }
    ssize_t n = readlink("/proc/self/exe", self_path, sizeof self_path - 1);
    if (n <= 0)
        return 2;
    self_path[n] = '\0';
    static const struct {
        const char *name;
        void (*check)(void);
    } sections[] = {{"clipboard", check_clipboard},   {"settings", check_settings},
                    {"utilities", check_utilities},   {"threads", check_threads},
                    {"host-bytes", check_host_bytes}, {"browser", check_browser_programs}};
    const char *section = argv[1];
    size_t i = 0;
    while (i < sizeof sections / sizeof *sections && strcmp(sections[i].name, section) != 0)
        i++;
    if (i == sizeof sections / sizeof *sections)
        return run_child_command(argc, argv);
    sections[i].check();
    return report(section);
}
