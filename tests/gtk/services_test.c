/* The gtk/ services against the real ones: the X11 clipboard (checked with xclip, and a
   clipboard manager for the text left behind at exit), the settings file across processes and
   after a kill mid-write, the URL handler of a private XDG environment, the temp folder and key
   state (keys pressed with xdotool), a child forked from a program that uses them, the signal
   dispositions the host set, kept through each first call, a dialog of huge texts; the round
   trips every backend keeps are tests/contract/. Runs inside a GTK session of
   scripts/headless/session.sh (signals also in the wayland ones).

   Usage: services_test clipboard | clipboard-exit <manager> | settings | browser | utilities
                        | fork | no-display | signals | huge-dialog <gtk/answer.sh>
   and, as the child of those tests: set-and-exit <text> | read-clipboard
                        | store <root> <sub_key> <name> <data> | read <root> <sub_key> <name>
                        | writer <prefix> <count> | temp | first-call <call> defaults|handlers */
#define _GNU_SOURCE
#include "browser.h"
#include "check.h"
#include "children.h"
#include "clipboard.h"
#include "dialogs.h"
#include "dispositions.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "registry.h"
#include "url.h"
#include "url_cases.h"
#include "x_requests.h"

#include <X11/Xlib.h>
#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <limits.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

/* What xclip reads from the CLIPBOARD selection as target, or null when there is nothing. */
static gchar *xclip_read_as(const char *target) {
    const char *argv[] = {"xclip", "-o", "-selection", "clipboard", "-t", target, NULL};
    gchar *output = NULL;
    if (run(argv, &output, NULL) != 0) {
        g_free(output);
        return NULL;
    }
    return output;
}

static gchar *xclip_read(void) {
    return xclip_read_as("UTF8_STRING");
}

/* Puts text on the CLIPBOARD selection with xclip, which serves it until another takes it.
   xclip takes the selection in a process of its own after it returns: wait until it serves. */
static void xclip_write(const char *text, const char *target) {
    gchar *file = g_build_filename(g_get_tmp_dir(), "vantorel-xclip-XXXXXX", NULL);
    int fd = g_mkstemp(file);
    CHECK(fd >= 0 && write(fd, text, strlen(text)) == (ssize_t)strlen(text), "temporary file");
    close(fd);
    const char *argv[] = {"xclip", "-i", "-selection", "clipboard", "-t", target, file, NULL};
    CHECK(run(argv, NULL, NULL) == 0, "xclip -i failed");
    int serving = 0;
    /* Thirty seconds at most: a safety limit. */
    for (int i = 0; i < 1500 && !serving; i++) {
        gchar *served = xclip_read_as(target);
        serving = same_text(served, text);
        g_free(served);
        if (!serving)
            g_usleep(20000);
    }
    CHECK(serving, "xclip does not serve %s", text);
    g_unlink(file);
    g_free(file);
}

/* The clipboard with another program on the same display as witness. */
static void clipboard(void) {
    /* Text outside ASCII, then an empty text: each is what xclip reads (the round trip itself is
       the contract's, tests/contract/). */
    const char *texts[] = {"héllo ✓ 😀 <b>&amp;</b>", "", "two\nlines\r\n"};
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; i++) {
        CHECK(vantorel_clipboard_set_text(texts[i]) == 0, "set %zu", i);
        gchar *witness = xclip_read();
        CHECK(same_text(witness, texts[i]), "xclip read %s for %s", shown(witness), texts[i]);
        g_free(witness);
    }

    /* A text too large for one X request goes in pieces (INCR), both ways. */
    GString *large = g_string_new(NULL);
    for (int i = 0; i < 40000; i++)
        g_string_append_printf(large, "%d ✓ ", i);
    CHECK(vantorel_clipboard_set_text(large->str) == 0, "set %zu bytes", large->len);
    gchar *large_witness = xclip_read();
    CHECK(same_text(large_witness, large->str), "xclip read %zu bytes of %zu",
          large_witness != NULL ? strlen(large_witness) : 0, large->len);
    g_free(large_witness);
    xclip_write(large->str, "UTF8_STRING");
    char *large_back = vantorel_clipboard_get_text();
    CHECK(same_text(large_back, large->str), "read %zu bytes of xclip's %zu",
          large_back != NULL ? strlen(large_back) : 0, large->len);
    free(large_back);
    g_string_free(large, TRUE);

    /* Another program's text is read; clearing empties the clipboard, whoever held it. */
    xclip_write("from xclip ✓", "UTF8_STRING");
    char *text = vantorel_clipboard_get_text();
    CHECK(same_text(text, "from xclip ✓"), "read %s", shown(text));
    free(text);
    vantorel_clipboard_clear();
    text = vantorel_clipboard_get_text();
    gchar *witness = xclip_read();
    CHECK(text == NULL && witness == NULL, "after clearing: %s, xclip %s", shown(text),
          shown(witness));
    free(text);
    g_free(witness);

    /* The program's own text is gone after clearing too. */
    vantorel_clipboard_set_text("ours");
    vantorel_clipboard_clear();
    text = vantorel_clipboard_get_text();
    witness = xclip_read();
    CHECK(text == NULL && witness == NULL, "after clearing ours: %s, xclip %s", shown(text),
          shown(witness));
    free(text);
    g_free(witness);

    /* Another program's text as it offered it: line ends kept, an empty text empty, stray bytes
       of UTF-8 text read as Latin-1, Latin-1 offered as STRING (the old X11 type) converted. */
    const struct {
        const char *offered, *target, *read;
    } offers[] = {{"a\r\nb\n", "UTF8_STRING", "a\r\nb\n"},
                  {"", "UTF8_STRING", ""},
                  {"caf\xe9 ok", "UTF8_STRING", "café ok"},
                  {"caf\xe9", "STRING", "café"}};
    for (size_t i = 0; i < sizeof offers / sizeof offers[0]; i++) {
        xclip_write(offers[i].offered, offers[i].target);
        text = vantorel_clipboard_get_text();
        CHECK(same_text(text, offers[i].read), "offer %zu read as %s", i, shown(text));
        free(text);
    }
    vantorel_clipboard_clear();
}

/* Two threads taking turns, as the primitive layer's lock makes them, each reading back its
   own text every time. */
static pthread_mutex_t services = PTHREAD_MUTEX_INITIALIZER;
static int thread_mismatches;

static void *clipboard_rounds(void *data) {
    const char *name = data;
    for (int i = 0; i < 200; i++) {
        char text[64];
        snprintf(text, sizeof text, "%s %d", name, i);
        pthread_mutex_lock(&services);
        int status = vantorel_clipboard_set_text(text);
        char *back = vantorel_clipboard_get_text();
        pthread_mutex_unlock(&services);
        if (status != 0 || !same_text(back, text))
            thread_mismatches++;
        free(back);
    }
    return NULL;
}

static void clipboard_threads(void) {
    pthread_t a, b;
    pthread_create(&a, NULL, clipboard_rounds, "first");
    pthread_create(&b, NULL, clipboard_rounds, "second");
    pthread_join(a, NULL);
    pthread_join(b, NULL);
    CHECK(thread_mismatches == 0, "%d rounds read another text", thread_mismatches);
}

/* The text a program leaves on the clipboard when it ends: kept by the clipboard manager where
   one runs, gone where none does. */
static void clipboard_exit(const char *manager) {
    const char *text = "left behind ✓";
    const char *child[] = {self, "set-and-exit", text, NULL};

    CHECK(run(child, NULL, NULL) == 0, "child failed");
    gchar *witness = xclip_read();
    CHECK(witness == NULL, "without a manager the text outlived its program: %s", shown(witness));
    g_free(witness);

    const char *argv[] = {manager, NULL};
    GPid pid;
    gint out;
    CHECK(g_spawn_async_with_pipes(NULL, (gchar **)argv, NULL, G_SPAWN_DO_NOT_REAP_CHILD, NULL,
                                   NULL, &pid, NULL, &out, NULL, NULL),
          "no manager");
    char ready[16] = "";
    CHECK(read(out, ready, 6) == 6 && strncmp(ready, "ready\n", 6) == 0, "manager said %s", ready);

    CHECK(run(child, NULL, NULL) == 0, "child failed");
    witness = xclip_read();
    CHECK(same_text(witness, text), "the manager kept %s", shown(witness));
    g_free(witness);
    /* The next program reads it from the manager too. */
    const char *reader[] = {self, "read-clipboard", NULL};
    gchar *read_back = NULL;
    CHECK(run(reader, &read_back, NULL) == 0 && same_text(read_back, text), "next program read %s",
          shown(read_back));
    g_free(read_back);

    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    close(out);
}

/* The settings file of this program. */
static gchar *store_file(void) {
    return g_build_filename(g_get_user_config_dir(), "vantorel", "services_test.ini", NULL);
}

/* Storing, reading and deleting, read back here and in another process. */
static void settings_store(void) {
    gchar *path = store_file();
    CHECK(vantorel_registry_get_value(1, "Software\\App", "colour") == NULL, "a value before");

    /* Names and values the file format has characters of its own for. */
    const struct {
        int root;
        const char *sub_key, *name, *data;
    } values[] = {
        {1, "Software\\App", "colour", "blue"},
        {1, "Software\\App", "", "the unnamed value"},
        {1, "Software\\App", "@", "at"},
        {1, "Software\\App", "#not a comment", "hash"},
        {1, "Software\\App", "a=b", "equals"},
        {1, "Software\\App", "[group]", "brackets"},
        {1, "Software\\App", " padded ", "  padded value  "},
        {1, "Software\\App", "%41", "percent"},
        {1, "Software\\App", "line\nbreak", "tab\there\nand a newline\\n"},
        {1, "Software\\App", "emoji 😀", "😀 outside the BMP"},
        {1, "Software\\App", "empty", ""},
        {1, "Software\\App]\n[other", "x", "a sub-key that looks like a group"},
        {2, "Software\\App", "colour", "root 2 is another store"},
        {1, "Software\\Other", "colour", "another key"},
        {-2147483647, "", "top", "a root's own value"},
    };
    size_t count = sizeof values / sizeof values[0];
    for (size_t i = 0; i < count; i++)
        CHECK(vantorel_registry_set_value(values[i].root, values[i].sub_key, values[i].name,
                                          values[i].data) != 0,
              "store %zu", i);
    for (size_t i = 0; i < count; i++)
        expect(values[i].root, values[i].sub_key, values[i].name, values[i].data);

    /* The same key written otherwise; a second store replaces the first. */
    expect(1, "\\Software\\\\App\\", "colour", "blue");
    CHECK(vantorel_registry_set_value(1, "Software\\App", "colour", "green"), "restore");
    expect(1, "Software\\App", "colour", "green");
    expect(1, "software\\app", "colour", NULL);

    /* The file is the user's own, in the user's own folder. */
    struct stat file, folder;
    gchar *folder_path = g_path_get_dirname(path);
    CHECK(stat(path, &file) == 0 && (file.st_mode & 0777) == 0600, "file mode %o",
          file.st_mode & 0777);
    CHECK(stat(folder_path, &folder) == 0 && (folder.st_mode & 0777) == 0700, "folder mode %o",
          folder.st_mode & 0777);
    g_free(folder_path);

    /* Deleting a key deletes its values and the keys below it, and nothing beside it. */
    CHECK(vantorel_registry_set_value(1, "Software\\App\\Window", "width", "640"), "store");
    CHECK(vantorel_registry_set_value(1, "Software\\AppOther", "kept", "yes"), "store");
    vantorel_registry_delete_key(1, "Software\\App");
    expect(1, "Software\\App", "colour", NULL);
    expect(1, "Software\\App", "", NULL);
    expect(1, "Software\\App\\Window", "width", NULL);
    expect(1, "Software\\AppOther", "kept", "yes");
    expect(1, "Software\\Other", "colour", "another key");
    expect(2, "Software\\App", "colour", "root 2 is another store");
    /* An empty sub-key is the root itself: deleting it empties that root alone. */
    vantorel_registry_delete_key(1, "");
    expect(1, "Software\\Other", "colour", NULL);
    expect(2, "Software\\App", "colour", "root 2 is another store");
    expect(-2147483647, "", "top", "a root's own value");
    /* Deleting what is not there changes nothing. */
    vantorel_registry_delete_key(7, "Nothing\\Here");
    expect(2, "Software\\App", "colour", "root 2 is another store");
    g_free(path);
}

/* A file edited by hand: what reads, and what a store does to a file it cannot understand. */
static void settings_by_hand(void) {
    gchar *path = store_file();
    replace_file(path, "# kept comment\n[1\\Edited]\nlatin=caf\xe9 cr\xe8me\n"
                       "path=C:\\data\\x\nok=fine\n");
    expect(1, "Edited", "latin", "café crème");
    expect(1, "Edited", "path", "C:\\data\\x");
    CHECK(vantorel_registry_set_value(1, "Edited", "new", "added"), "store beside hand edits");
    expect(1, "Edited", "ok", "fine");
    gchar *contents = NULL;
    g_file_get_contents(path, &contents, NULL, NULL);
    CHECK(contents != NULL && strstr(contents, "# kept comment") != NULL &&
              strstr(contents, "caf\xe9") != NULL,
          "the hand-made parts were not kept: %s", shown(contents));
    g_free(contents);

    /* Not a key file any more: nothing reads, nothing is stored, the file stays as it is. */
    const char *broken = "[1\\Edited]\nthis line is no setting\nok=fine\n";
    replace_file(path, broken);
    expect(1, "Edited", "ok", NULL);
    CHECK(vantorel_registry_set_value(1, "Edited", "new", "lost") == 0, "stored into garbage");
    vantorel_registry_delete_key(1, "Edited");
    contents = NULL;
    g_file_get_contents(path, &contents, NULL, NULL);
    CHECK(same_text(contents, broken), "the file was changed: %s", shown(contents));
    g_free(contents);
    g_unlink(path);
    g_free(path);
}

/* Keeps the child's writes below a few kilobytes, as a full disk would: a write past it fails
   (EFBIG) instead of ending the process. */
static void small_disk(gpointer unused) {
    (void)unused;
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
}

/* A store that cannot reach the disk is reported as not done and changes nothing. */
static void settings_failures(void) {
    gchar *path = store_file();
    gchar *big = g_strnfill(3000, 'x');
    CHECK(vantorel_registry_set_value(1, "Disk", "big", big), "store big");
    CHECK(vantorel_registry_set_value(1, "Disk", "small", "kept"), "store small");
    gchar *before = NULL;
    g_file_get_contents(path, &before, NULL, NULL);

    gchar *more = g_strnfill(2000, 'y');
    const char *argv[] = {self, "store", "1", "Disk", "more", more, NULL};
    gchar *output = NULL;
    CHECK(run(argv, &output, small_disk) == 0 && same_text(output, "0"),
          "a store past the disk's end reported %s", shown(output));
    g_free(output);
    gchar *after = NULL;
    g_file_get_contents(path, &after, NULL, NULL);
    CHECK(same_text(before, after), "the file changed on a failed store");
    expect(1, "Disk", "more", NULL);
    expect(1, "Disk", "small", "kept");
    gchar *temporary = g_strconcat(path, ".tmp", NULL);
    CHECK(!g_file_test(temporary, G_FILE_TEST_EXISTS), "the temporary file was left behind");
    g_free(temporary);
    g_free(before);
    g_free(after);
    g_free(big);
    g_free(more);

    /* A config folder that cannot be made: nothing stored, nothing read. */
    gchar *blocker = g_build_filename(g_get_tmp_dir(), "vantorel-not-a-folder-XXXXXX", NULL);
    close(g_mkstemp(blocker));
    const char *blocked[] = {"env", NULL, self, "store", "1", "K", "name", "data", NULL};
    gchar *variable = g_strconcat("XDG_CONFIG_HOME=", blocker, NULL);
    blocked[1] = variable;
    output = NULL;
    CHECK(run(blocked, &output, NULL) == 0 && same_text(output, "0"),
          "a store without a folder reported %s", shown(output));
    g_free(output);
    g_unlink(blocker);
    g_free(blocker);
    g_free(variable);
    g_free(path);
}

/* How many of the values <prefix>-0 ... <prefix>-<count - 1> that a writer stored ("value 0",
   ...) are not in the store as stored. */
static int lost_values(const char *prefix, int count) {
    int lost = 0;
    for (int i = 0; i < count; i++) {
        char name[32], data[32];
        snprintf(name, sizeof name, "%s-%d", prefix, i);
        snprintf(data, sizeof data, "value %d", i);
        char *value = vantorel_registry_get_value(1, "Killed", name);
        lost += !same_text(value, data);
        free(value);
    }
    return lost;
}

/* What a writer has confirmed so far: the numbers it printed, one a line, on its output. */
struct confirmations {
    int fd, last;
    char line[32];
    size_t length;
};

/* Reads the writer's lines until it has confirmed the value `wanted`, or its output ends, or a
   minute passes without a line (a safety limit: a writer confirms its first value within
   milliseconds when nothing slows it). */
static void read_confirmations(struct confirmations *from, int wanted) {
    while (from->last < wanted) {
        struct pollfd ready = {from->fd, POLLIN, 0};
        char bytes[256];
        ssize_t got;
        if (poll(&ready, 1, 60000) <= 0 || (got = read(from->fd, bytes, sizeof bytes)) <= 0)
            return;
        for (ssize_t i = 0; i < got; i++) {
            if (bytes[i] == '\n') {
                from->line[from->length] = '\0';
                from->last = atoi(from->line);
                from->length = 0;
            } else if (from->length + 1 < sizeof from->line) {
                from->line[from->length++] = bytes[i];
            }
        }
    }
}

/* Writers killed at any moment of a write never lose what was stored before; two writers at
   once both keep all their values. */
static void settings_kill_and_race(void) {
    gchar *path = store_file();
    g_unlink(path);
    for (int round = 0; round < 8; round++) {
        char prefix[16];
        snprintf(prefix, sizeof prefix, "r%d", round);
        const char *argv[] = {self, "writer", prefix, "100000", NULL};
        GPid pid;
        gint out;
        CHECK(g_spawn_async_with_pipes(NULL, (gchar **)argv, NULL, G_SPAWN_DO_NOT_REAP_CHILD, NULL,
                                       NULL, &pid, NULL, &out, NULL, NULL),
              "no writer");
        /* Once it has confirmed a few values, a different number each round, it is killed a
           little later each round: somewhere in the middle of one of its next writes. */
        struct confirmations confirmed = {out, -1, "", 0};
        read_confirmations(&confirmed, 1 + round * 3);
        CHECK(confirmed.last > 0, "round %d: the writer confirmed nothing", round);
        g_usleep((gulong)round * 700);
        kill(pid, SIGKILL);
        waitpid(pid, NULL, 0);
        read_confirmations(&confirmed, INT_MAX);
        close(out);
        /* Every value it reported stored is there; the file is whole. */
        int missing = lost_values(prefix, confirmed.last + 1);
        CHECK(missing == 0, "round %d: %d of %d confirmed values lost", round, missing,
              confirmed.last + 1);
    }

    /* Two processes storing at once. */
    const char *first[] = {self, "writer", "a", "150", NULL};
    const char *second[] = {self, "writer", "b", "150", NULL};
    GPid pids[2];
    CHECK(g_spawn_async(NULL, (gchar **)first, NULL,
                        G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL, NULL, NULL,
                        &pids[0], NULL) &&
              g_spawn_async(NULL, (gchar **)second, NULL,
                            G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL, NULL, NULL,
                            &pids[1], NULL),
          "no writers");
    for (int i = 0; i < 2; i++)
        waitpid(pids[i], NULL, 0);
    int missing = lost_values("a", 150) + lost_values("b", 150);
    CHECK(missing == 0, "%d of 300 values of two writers at once were lost", missing);
    g_free(path);
}

/* The types the test's recorder is the desktop's default for: https: URLs, and files of every
   kind a URL may name, programs included, so that a program given to GIO would reach it. */
static const char *const handled_types[] = {
    "x-scheme-handler/https",
    "text/plain",
    "inode/directory",
    "application/x-shellscript",
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-pie-executable",
    "application/x-desktop",
    "application/x-mswinurl",
};

/* Schemes that run what their URL holds, with the recorder as their handler: the primitive
   layer's rule refuses them before any handler is asked. */
static const char *const handled_schemes[] = {
    "ms-msdt", "search-ms", "ms-settings", "vscode",           "jar", "javascript", "data",
    "ftp",     "smb",       "ssh",         "vantorel-unknown",
};

/* Handlers that run the file they are given, as a desktop has them: a Java runtime for its
   archives, Python and PHP for their scripts, Wine for Windows programs. Each is a script named
   after the interpreter, in the folder "runners", that leaves the mark if run. */
static const struct {
    const char *program, *arguments, *types;
} runners[] = {
    {"java", "-jar %f", "application/x-java-archive"},
    {"python3", "%f", "text/x-python;text/x-python3"},
    {"php", "%f", "application/x-php"},
    {"wine", "start /unix %f", "application/x-ms-dos-executable;application/x-msi"},
};

/* Writes the desktop entry of an application, Exec=exec, for types (";"-separated). */
static void install_application(const char *applications, const char *name, const char *exec,
                                const char *types) {
    gchar *desktop = g_strdup_printf("%s/vantorel-test-%s.desktop", applications, name);
    gchar *text = g_strdup_printf("[Desktop Entry]\nType=Application\nName=Test %s\n"
                                  "Exec=%s\nMimeType=%s;\nNoDisplay=true\n",
                                  name, exec, types);
    replace_file(desktop, text);
    g_free(text);
    g_free(desktop);
}

/* The desktop's handlers: the recorder, a script that records what it was given, of the
   handled types and schemes, and the runners of theirs. mark is the file a runner makes. */
static gchar *install_handler(const char *mark) {
    gchar *record = g_build_filename(g_get_user_data_dir(), "handled-urls", NULL);
    gchar *applications = g_build_filename(g_get_user_data_dir(), "applications", NULL);
    g_mkdir_with_parents(applications, 0700);
    gchar *script = g_build_filename(applications, "record-url.sh", NULL);
    /* Its process id too, written before the URL's file appears. */
    gchar *text = g_strdup_printf("#!/bin/sh\nprintf '%%s\\n' \"$1\" >>'%s.part'\n"
                                  "echo $$ >'%s.pid'\nmv '%s.part' '%s'\n",
                                  record, record, record, record);
    replace_file(script, text);
    g_chmod(script, 0755);
    g_free(text);
    GString *types = g_string_new(NULL), *defaults_text = g_string_new("[Default Applications]\n");
    for (size_t i = 0; i < G_N_ELEMENTS(handled_types); i++) {
        g_string_append_printf(types, "%s;", handled_types[i]);
        g_string_append_printf(defaults_text, "%s=vantorel-test-browser.desktop\n",
                               handled_types[i]);
    }
    for (size_t i = 0; i < G_N_ELEMENTS(handled_schemes); i++) {
        g_string_append_printf(types, "x-scheme-handler/%s;", handled_schemes[i]);
        g_string_append_printf(defaults_text, "x-scheme-handler/%s=vantorel-test-browser.desktop\n",
                               handled_schemes[i]);
    }
    gchar *exec = g_strdup_printf("%s %%u", script);
    install_application(applications, "browser", exec, types->str);
    g_free(exec);
    gchar *folder = g_build_filename(g_get_user_data_dir(), "runners", NULL);
    g_mkdir_with_parents(folder, 0700);
    text = g_strdup_printf("#!/bin/sh\ntouch '%s'\n", mark);
    for (size_t i = 0; i < G_N_ELEMENTS(runners); i++) {
        gchar *program = g_build_filename(folder, runners[i].program, NULL);
        replace_file(program, text);
        g_chmod(program, 0755);
        exec = g_strdup_printf("%s %s", program, runners[i].arguments);
        install_application(applications, runners[i].program, exec, runners[i].types);
        gchar **types_of = g_strsplit(runners[i].types, ";", -1);
        for (gchar **type = types_of; *type != NULL; type++)
            g_string_append_printf(defaults_text, "%s=vantorel-test-%s.desktop\n", *type,
                                   runners[i].program);
        g_strfreev(types_of);
        g_free(exec);
        g_free(program);
    }
    g_free(text);
    g_free(folder);
    gchar *defaults = g_build_filename(g_get_user_config_dir(), "mimeapps.list", NULL);
    replace_file(defaults, defaults_text->str);
    g_string_free(types, TRUE);
    g_string_free(defaults_text, TRUE);
    g_free(defaults);
    g_free(script);
    g_free(applications);
    return record;
}

/* The URL the handler records next, or null when none comes within five seconds. */
static gchar *next_handled(const char *record) {
    gchar *handled = NULL;
    for (int i = 0; i < 100 && handled == NULL; i++) {
        g_usleep(50000);
        g_file_get_contents(record, &handled, NULL, NULL);
    }
    g_unlink(record);
    return handled;
}

/* Every spelling of a file: URL of each of the files in folder (tests/common/url_cases.h), as
   the library opens it (src/url.h), gives 0. */
static void check_refused(const char *folder, const char *const *names, size_t count) {
    gchar *folder_url = g_filename_to_uri(folder, NULL, NULL);
    for (size_t n = 0; n < count; n++)
        for (int form = 0; form < FILE_NAME_FORMS; form++)
            for (size_t i = 0; i < FILE_URL_SPELLINGS; i++) {
                char url[PATH_MAX + 256];
                if (spelled_file_url(url, sizeof url, i, folder_url + strlen("file://"), names[n],
                                     form))
                    CHECK(vantorel_url_open(url) == 0, "%s was opened", url);
            }
    g_free(folder_url);
}

/* file: URLs. A program is never run, in any spelling of its name: an executable (a real one, a
   script that would leave a mark, either behind a symbolic link, under a name of a document), a
   launcher, a Java archive whose handler runs it, a Windows shortcut, a script whose handler is
   its interpreter and a Windows program, though each has a handler. A document and folders,
   one named as a program, open in their handler. */
static void browser_files(const char *record, const char *mark) {
    g_unlink(record);
    gchar *folder = g_build_filename(g_get_user_data_dir(), "files", NULL);
    g_mkdir_with_parents(folder, 0700);
    gchar *script = g_build_filename(folder, "run me.sh", NULL);
    gchar *text = g_strdup_printf("#!/bin/sh\ntouch '%s'\n", mark);
    replace_file(script, text);
    g_chmod(script, 0755);
    gchar *disguised = g_build_filename(folder, "notes.txt", NULL);
    replace_file(disguised, text);
    g_chmod(disguised, 0700);
    g_free(text);
    gchar *link = g_build_filename(folder, "link", NULL);
    g_unlink(link);
    CHECK(symlink(script, link) == 0, "no symbolic link");
    /* Files without execute permission, which their handler runs. */
    static const struct {
        const char *name, *text;
    } documents[] = {
        {"start.desktop", "[Desktop Entry]\nType=Application\nName=Start\nExec=touch '%s'\n"},
        {"tool.jar", "PK\003\004"},
        {"page.url", "[InternetShortcut]\nURL=file://%s\n"},
        {"script.py", "open('%s', 'w')\n"},
        {"script.php", "<?php touch('%s');\n"},
        {"setup.exe", "MZ"},
        {"read me.txt", "a document\n"},
    };
    for (size_t i = 0; i < G_N_ELEMENTS(documents); i++) {
        gchar *path = g_build_filename(folder, documents[i].name, NULL);
        text = g_strdup_printf(documents[i].text, mark);
        replace_file(path, text);
        g_free(text);
        g_free(path);
    }
    gchar *named = g_build_filename(folder, "folder.exe", NULL);
    g_mkdir_with_parents(named, 0700);
    const char *programs[] = {"run me.sh", "notes.txt", "link",       "start.desktop", "tool.jar",
                              "page.url",  "script.py", "script.php", "setup.exe"};
    check_refused(folder, programs, G_N_ELEMENTS(programs));
    const char *system_programs[] = {"true", "sh"};
    check_refused("/bin", system_programs, G_N_ELEMENTS(system_programs));
    /* A document then reaches the handler first: no program went there before it. */
    gchar *document = g_build_filename(folder, "read me.txt", NULL);
    const char *opened[] = {document, folder, named};
    for (size_t i = 0; i < G_N_ELEMENTS(opened); i++) {
        gchar *url = g_filename_to_uri(opened[i], NULL, NULL);
        CHECK(vantorel_url_open(url) == 1, "%s was not opened", url);
        gchar *handled = next_handled(record);
        /* GIO hands a local file to the handler by its path. */
        gchar *expected = g_strconcat(opened[i], "\n", NULL);
        CHECK(same_text(handled, expected), "the handler got %s for %s", shown(handled), url);
        g_free(expected);
        g_free(handled);
        g_free(url);
    }
    CHECK(!g_file_test(mark, G_FILE_TEST_EXISTS), "a program ran");
    g_free(named);
    g_free(document);
    g_free(link);
    g_free(disguised);
    g_free(script);
    g_free(folder);
}

static void browser(void) {
    gchar *mark = g_build_filename(g_get_user_data_dir(), "ran", NULL);
    gchar *record = install_handler(mark);
    /* Spaces, quotes and shell syntax reach the handler as one argument, exactly. */
    const char *url = "https://example.org/a b?q='x'&r=$(id)`id`;#frag";
    CHECK(vantorel_browser_launch(url) == 1, "the handler did not take the URL");
    gchar *handled = NULL;
    /* The handler's file, within a minute at most (a safety limit). */
    for (int i = 0; i < 6000 && handled == NULL; i++) {
        g_usleep(10000);
        g_file_get_contents(record, &handled, NULL, NULL);
    }
    gchar *expected = g_strconcat(url, "\n", NULL);
    CHECK(same_text(handled, expected), "the handler got %s", shown(handled));
    /* The handler, done, is no child of this program left for it to reap: once it has ended,
       whoever launched it has reaped it (its process is gone, not a zombie). */
    gchar *pid_file = g_strconcat(record, ".pid", NULL), *pid_text = NULL, *proc = NULL;
    g_file_get_contents(pid_file, &pid_text, NULL, NULL);
    CHECK(pid_text != NULL && atoi(pid_text) > 0, "the handler left no process id");
    if (pid_text != NULL) {
        proc = g_strdup_printf("/proc/%d", atoi(pid_text));
        for (int i = 0; i < 3000 && g_file_test(proc, G_FILE_TEST_EXISTS); i++)
            g_usleep(10000);
        CHECK(!g_file_test(proc, G_FILE_TEST_EXISTS), "the handler, process %s, was not reaped",
              pid_text);
    }
    g_free(proc);
    g_free(pid_text);
    g_free(pid_file);
    siginfo_t child = {0};
    CHECK(waitid(P_ALL, 0, &child, WEXITED | WNOHANG | WNOWAIT) != 0 || child.si_pid == 0,
          "process %d was left behind as a child", child.si_pid);
    g_free(expected);
    g_free(handled);
    g_unlink(record);
    /* No handler for the scheme: not taken. As the library opens URLs, a scheme that runs what
       the URL holds, or text that is no URL, is refused though the recorder handles it. */
    CHECK(vantorel_browser_launch("vantorel-no-such-scheme:x") == 0,
          "an unhandled scheme was taken");
    for (size_t i = 0; i < G_N_ELEMENTS(url_scheme_cases); i++)
        if (!url_scheme_cases[i].handed_on)
            CHECK(vantorel_url_open(url_scheme_cases[i].url) == 0, "\"%s\" was taken",
                  url_scheme_cases[i].url);
    browser_files(record, mark);
    g_free(record);
    g_free(mark);
}

static void screen(int width, int height) {
    struct screen_size size = {-1, -1};
    vantorel_display_get_screen_size(&size);
    CHECK(size.width == width && size.height == height, "screen %dx%d, not %dx%d", size.width,
          size.height, width, height);
}

/* The temp folder as another process with the given TMPDIR (null: unset) sees it. */
static gchar *temp_with(const char *tmpdir) {
    gchar *variable = tmpdir != NULL ? g_strconcat("TMPDIR=", tmpdir, NULL) : NULL;
    const char *argv[] = {"env", "-u", "TMPDIR", self, "temp", NULL};
    const char *with[] = {"env", variable, self, "temp", NULL};
    gchar *output = NULL;
    run(tmpdir != NULL ? with : argv, &output, NULL);
    g_free(variable);
    return output;
}

static void key(const char *action, const char *name) {
    const char *argv[] = {"xdotool", action, name, NULL};
    CHECK(run(argv, NULL, NULL) == 0, "xdotool %s %s", action, name);
}

static void utilities(void) {
    const struct {
        const char *tmpdir, *folder;
    } temps[] = {{NULL, "/tmp/"},
                 {"/var/tmp/mine", "/var/tmp/mine/"},
                 {"/var/tmp/mine/", "/var/tmp/mine/"},
                 {"", "/tmp/"},
                 {"/tmp/caf\xe9", "/tmp/"}};
    for (size_t i = 0; i < sizeof temps / sizeof temps[0]; i++) {
        gchar *folder = temp_with(temps[i].tmpdir);
        CHECK(same_text(folder, temps[i].folder), "TMPDIR %s gave %s", shown(temps[i].tmpdir),
              shown(folder));
        g_free(folder);
    }

    /* Key values as GDK names them; both cases of a letter are its key. */
    const int a_lower = 0x61, a_upper = 0x41, shift = 0xffe1, b = 0x62;
    CHECK(vantorel_misc_get_key_state(a_lower) == 0, "a down before it was pressed");
    key("keydown", "a");
    int lower = vantorel_misc_get_key_state(a_lower), upper = vantorel_misc_get_key_state(a_upper);
    int other = vantorel_misc_get_key_state(b);
    key("keyup", "a");
    CHECK(lower == 1 && upper == 1 && other == 0, "a held: a %d, A %d, b %d", lower, upper, other);
    CHECK(vantorel_misc_get_key_state(a_lower) == 0, "a still down after its release");
    key("keydown", "Shift_L");
    int held = vantorel_misc_get_key_state(shift);
    key("keyup", "Shift_L");
    CHECK(held == 1 && vantorel_misc_get_key_state(shift) == 0, "shift held %d", held);
    const int nonsense[] = {0, -1, -2147483647 - 1, 0x7fffffff};
    for (size_t i = 0; i < sizeof nonsense / sizeof nonsense[0]; i++)
        CHECK(vantorel_misc_get_key_state(nonsense[i]) == 0, "key %d", nonsense[i]);
    vantorel_misc_initialize();
    /* GTK has started by now, and left the process's locale as the host had it (this program
       never set one, though its environment names C.UTF-8). */
    CHECK(strcmp(setlocale(LC_ALL, NULL), "C") == 0, "the locale became %s",
          setlocale(LC_ALL, NULL));
}

/* The keyboard mapping is asked of the server once, and again only after the server says it
   changed: a keysym then given to a key reads as held while that key is. Each key state asks
   the server one question. */
static void key_mapping(void) {
    const int f35 = 0xffe0, a_lower = 0x61;
    CHECK(vantorel_misc_get_key_state(a_lower) == 0, "a down");
    int mappings = count_of(&mapping_requests), keymaps = count_of(&keymap_requests);
    for (int i = 0; i < 10; i++)
        vantorel_misc_get_key_state(i % 2 ? a_lower : f35);
    CHECK(count_of(&mapping_requests) == mappings, "the mapping was asked for %d times more",
          count_of(&mapping_requests) - mappings);
    CHECK(count_of(&keymap_requests) == keymaps + 10, "10 key states asked %d times",
          count_of(&keymap_requests) - keymaps);

    /* F35 given to a key that types nothing, on a connection of this program's own. */
    Display *display = XOpenDisplay(NULL);
    CHECK(display != NULL, "no display");
    if (display == NULL)
        return;
    CHECK(XKeysymToKeycode(display, f35) == 0, "F35 is on the keyboard already");
    int first, last, per_code;
    XDisplayKeycodes(display, &first, &last);
    KeySym *mapping = XGetKeyboardMapping(display, first, last - first + 1, &per_code);
    int spare = 0;
    for (int code = last; code >= first && spare == 0; code--) {
        int empty = 1;
        for (int level = 0; level < per_code; level++)
            empty = empty && mapping[(code - first) * per_code + level] == NoSymbol;
        if (empty)
            spare = code;
    }
    XFree(mapping);
    CHECK(spare != 0, "no key types nothing");
    KeySym given = f35, none = NoSymbol;
    XChangeKeyboardMapping(display, spare, 1, &given, 1);
    XSync(display, False);
    mappings = count_of(&mapping_requests);
    key("keydown", "F35");
    int held = vantorel_misc_get_key_state(f35);
    key("keyup", "F35");
    CHECK(held == 1, "F35 held read %d", held);
    CHECK(count_of(&mapping_requests) == mappings + 1, "the changed mapping was asked for %d times",
          count_of(&mapping_requests) - mappings);
    XChangeKeyboardMapping(display, spare, 1, &none, 1);
    XSync(display, False);
    key("keydown", "a");
    held = vantorel_misc_get_key_state(a_lower);
    key("keyup", "a");
    CHECK(held == 1, "a held read %d after the mapping changed back", held);
    XCloseDisplay(display);
}

/* Waits, at most thirty seconds (a safety limit), for the child pid to end; its exit status, or
   -1 when it did not exit (it was then killed). */
static int child_status(pid_t pid) {
    for (int i = 0; i < 3000; i++) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        g_usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    return -1;
}

/* A child forked from a program that uses the display: each of its calls gives its empty
   answer at once and asks the X server nothing, since the connections it has are the parent's;
   the parent still owns its text, serves it, and reads a held key. */
static void forked_child(void) {
    CHECK(vantorel_clipboard_set_text("the parent's") == 0, "no clipboard");
    key("keydown", "a");
    CHECK(vantorel_misc_get_key_state(0x61) == 1, "a not held before the fork");
    fflush(NULL);
    pid_t pid = fork();
    if (pid == 0) {
        int asked = count_of(&keymap_requests) + count_of(&owner_requests) +
                    count_of(&mapping_requests) + count_of(&connections_opened);
        CHECK(vantorel_clipboard_set_text("the child's") == -1, "the child took the clipboard");
        char *text = vantorel_clipboard_get_text();
        CHECK(text == NULL, "the child read %s", text);
        free(text);
        vantorel_clipboard_clear();
        vantorel_dialogs_message_box("Child", "not shown", 0);
        CHECK(vantorel_dialogs_dialog_box("Child", "not shown", 0) == 0, "the child's question");
        const char *descriptions[] = {"Text"}, *extensions[] = {"*.txt"};
        const struct dialog_filters filters = {1, descriptions, extensions};
        char *path = vantorel_dialogs_save_file("Child", "not shown", "/tmp", &filters);
        CHECK(path == NULL, "the child saved as %s", path);
        free(path);
        struct dialog_paths chosen = {-1, NULL};
        vantorel_dialogs_open_file("Child", "not shown", &filters, &chosen);
        CHECK(chosen.count == 0, "the child opened %d files", chosen.count);
        path = vantorel_dialogs_folder("Child", "not shown");
        CHECK(path == NULL, "the child chose %s", path);
        free(path);
        struct screen_size size = {-1, -1};
        vantorel_display_get_screen_size(&size);
        CHECK(size.width == 0 && size.height == 0, "the child's screen %dx%d", size.width,
              size.height);
        CHECK(vantorel_misc_get_key_state(0x61) == 0, "the child read the parent's key");
        CHECK(count_of(&keymap_requests) + count_of(&owner_requests) + count_of(&mapping_requests) +
                      count_of(&connections_opened) ==
                  asked,
              "the child asked the X server");
        /* exit, not _exit: what the library does when a process ends runs in the child too. */
        exit(failures != 0);
    }
    CHECK(pid > 0 && child_status(pid) == 0, "the child failed");
    char *text = vantorel_clipboard_get_text();
    CHECK(same_text(text, "the parent's"), "the parent read %s", shown(text));
    free(text);
    gchar *served = xclip_read();
    CHECK(same_text(served, "the parent's"), "the parent served %s", shown(served));
    g_free(served);
    CHECK(vantorel_misc_get_key_state(0x61) == 1, "the parent lost a held key");
    key("keyup", "a");
    CHECK(vantorel_misc_get_key_state(0x61) == 0, "a still down after its release");
}

/* Without a display: the display's services give their empty answers, the rest works. */
static void no_display(void) {
    CHECK(vantorel_clipboard_set_text("x") == -1, "a clipboard without a display took text");
    CHECK(vantorel_clipboard_get_text() == NULL, "text without a display");
    vantorel_clipboard_clear();
    screen(0, 0);
    CHECK(vantorel_misc_get_key_state(0x61) == 0, "a key without a display");
    char *folder = vantorel_fileutils_get_temp_folder();
    CHECK(folder != NULL && folder[strlen(folder) - 1] == '/', "temp %s", shown(folder));
    free(folder);
    CHECK(vantorel_registry_set_value(1, "K", "n", "v"), "no store without a display");
    char *value = vantorel_registry_get_value(1, "K", "n");
    CHECK(same_text(value, "v"), "read %s", shown(value));
    free(value);
}

/* A message dialog far larger than any screen, under a title of 20 MB (an X server refuses a
   window title that long, which ended the program): it comes up within the screen, answered by
   a person (answer, gtk/answer.sh of the sessions). */
static void huge_dialog(const char *answer) {
    const char *argv[] = {"bash", answer, "--within-screen", "ok", NULL};
    GPid person;
    CHECK(g_spawn_async(NULL, (gchar **)argv, NULL, G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD,
                        NULL, NULL, &person, NULL),
          "no one to answer");
    gchar *title = g_strnfill(20000000, 'T');
    GString *message = g_string_new(NULL);
    for (int i = 0; message->len < 1000000; i++)
        g_string_append_printf(message, "Line %d of a message of a megabyte\n", i);
    vantorel_dialogs_message_box(title, message->str, 0);
    int status = -1;
    waitpid(person, &status, 0);
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0,
          "the dialog was not answered as it should");
    g_free(title);
    g_string_free(message, TRUE);
}

/* The calls that may be a program's first into the library, each of which may start GTK or
   GIO. */
static const char *const first_calls[] = {"set", "get",     "clear",    "screen",
                                          "key", "browser", "settings", "temp"};

static void make_call(const char *call) {
    struct screen_size size;
    if (strcmp(call, "set") == 0)
        vantorel_clipboard_set_text("first");
    else if (strcmp(call, "get") == 0)
        free(vantorel_clipboard_get_text());
    else if (strcmp(call, "clear") == 0)
        vantorel_clipboard_clear();
    else if (strcmp(call, "screen") == 0)
        vantorel_display_get_screen_size(&size);
    else if (strcmp(call, "key") == 0)
        vantorel_misc_get_key_state(0x61);
    else if (strcmp(call, "browser") == 0)
        vantorel_browser_launch("https://example.org/first");
    else if (strcmp(call, "settings") == 0)
        vantorel_registry_set_value(1, "First", "call", "made");
    else
        free(vantorel_fileutils_get_temp_folder());
}

static void host_handler(int signal) {
    (void)signal;
}

static void host_action(int signal, siginfo_t *info, void *context) {
    (void)signal;
    (void)info;
    (void)context;
}

/* A child that makes one call first, then every other, as a host whose signals are as a process
   starts with them ("defaults") or set its own ("handlers"): handlers with flags and masks of
   their own for SIGPIPE, SIGINT, SIGTERM, SIGHUP and SIGCHLD, SIGUSR1 ignored. No disposition
   may change: not at the first call, which starts GTK or GIO, nor later. */
static int first_call(const char *call, const char *host) {
    if (strcmp(host, "handlers") == 0) {
        const struct {
            int signal, flags;
        } set[] = {{SIGPIPE, 0},
                   {SIGINT, SA_RESTART},
                   {SIGTERM, SA_SIGINFO},
                   {SIGHUP, SA_RESETHAND | SA_NODEFER},
                   {SIGCHLD, SA_NOCLDSTOP | SA_RESTART}};
        for (size_t i = 0; i < G_N_ELEMENTS(set); i++) {
            struct sigaction action = {.sa_flags = set[i].flags};
            if (set[i].flags & SA_SIGINFO)
                action.sa_sigaction = host_action;
            else
                action.sa_handler = host_handler;
            sigemptyset(&action.sa_mask);
            sigaddset(&action.sa_mask, SIGUSR2);
            sigaction(set[i].signal, &action, NULL);
        }
        signal(SIGUSR1, SIG_IGN);
    }
    /* Each change is told once, by the call that made it. */
    struct dispositions before;
    note_dispositions(&before);
    char what[64];
    snprintf(what, sizeof what, "%s as the first call", call);
    make_call(call);
    check_dispositions(&before, what);
    for (size_t i = 0; i < G_N_ELEMENTS(first_calls); i++) {
        note_dispositions(&before);
        snprintf(what, sizeof what, "%s after %s", first_calls[i], call);
        make_call(first_calls[i]);
        check_dispositions(&before, what);
    }
    return failures ? 1 : 0;
}

/* Each call as the first of a program, in a child of its own, for both kinds of host. The
   browser's handler is the test's own, so that GIO launches it. */
static void signals(void) {
    gchar *mark = g_build_filename(g_get_user_data_dir(), "ran", NULL);
    g_free(install_handler(mark));
    g_free(mark);
    const char *hosts[] = {"defaults", "handlers"};
    for (size_t i = 0; i < G_N_ELEMENTS(first_calls); i++) {
        for (size_t h = 0; h < G_N_ELEMENTS(hosts); h++) {
            const char *argv[] = {self, "first-call", first_calls[i], hosts[h], NULL};
            int status = run(argv, NULL, NULL);
            CHECK(status == 0, "%s first, host with %s: status %d (-1: a signal ended it)",
                  first_calls[i], hosts[h], status);
        }
    }
}

/* The child programs of the tests above. */
static int child(int argc, char **argv) {
    const char *mode = argv[1];
    if (strcmp(mode, "set-and-exit") == 0 && argc == 3)
        return vantorel_clipboard_set_text(argv[2]) == 0 ? 0 : 1;
    if (strcmp(mode, "read-clipboard") == 0) {
        char *text = vantorel_clipboard_get_text();
        printf("%s", shown(text));
        free(text);
        return 0;
    }
    int answered = settings_child(argc, argv);
    if (answered != -1)
        return answered;
    if (strcmp(mode, "writer") == 0 && argc == 4) {
        int count = atoi(argv[3]);
        for (int i = 0; i < count; i++) {
            char name[32], data[32];
            snprintf(name, sizeof name, "%s-%d", argv[2], i);
            snprintf(data, sizeof data, "value %d", i);
            if (!vantorel_registry_set_value(1, "Killed", name, data))
                return 1;
            printf("%d\n", i);
            fflush(stdout);
        }
        return 0;
    }
    if (strcmp(mode, "first-call") == 0 && argc == 4)
        return first_call(argv[2], argv[3]);
    if (strcmp(mode, "temp") == 0) {
        char *folder = vantorel_fileutils_get_temp_folder();
        printf("%s", shown(folder));
        free(folder);
        return 0;
    }
    return -1;
}

int main(int argc, char **argv) {
    self = argv[0];
    if (argc < 2) {
        fprintf(stderr, "usage: services_test <test>\n");
        return 2;
    }
    int status = child(argc, argv);
    if (status >= 0)
        return status;
    const char *test = argv[1];
    if (strcmp(test, "clipboard") == 0) {
        clipboard();
        clipboard_threads();
    } else if (strcmp(test, "clipboard-exit") == 0 && argc == 3) {
        clipboard_exit(argv[2]);
    } else if (strcmp(test, "settings") == 0) {
        settings_store();
        settings_by_hand();
        settings_failures();
        settings_kill_and_race();
    } else if (strcmp(test, "browser") == 0) {
        browser();
    } else if (strcmp(test, "utilities") == 0) {
        utilities();
        key_mapping();
    } else if (strcmp(test, "fork") == 0) {
        forked_child();
    } else if (strcmp(test, "no-display") == 0) {
        no_display();
    } else if (strcmp(test, "signals") == 0) {
        signals();
    } else if (strcmp(test, "huge-dialog") == 0 && argc == 3) {
        huge_dialog(argv[2]);
    } else {
        fprintf(stderr, "services_test: unknown test %s\n", test);
        return 2;
    }
    return report(test);
}
