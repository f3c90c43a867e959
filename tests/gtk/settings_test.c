/* The gtk/ settings store against the real file system, across processes: names and values the
   file format or GLib's parser would give a meaning of their own, files written by hand (read
   as GLib's key-file reader reads them, where that reader is sound), a file changed by another
   process while this one keeps the store in memory, the program's name after its executable
   was replaced, for a Neko program whose file name begins with '-' and for hl run with its boot
   file, a writer that holds the lock or stops holding it, 30 writers at once, planted and
   intended symbolic links, a store or lock that is no regular file, a relative $XDG_CONFIG_HOME
   or $HOME, a file-size limit, and a deletion that could not be written. Runs inside a session
   of scripts/headless/gtk/session.sh.

   Usage: settings_test
   and, as the child of its tests: store <root> <sub_key> <name> <data> | read <root> <sub_key>
          <name> | delete <root> <sub_key> | hold-lock | stop-holding | busy <writer> <count>
          | unlink-self-and-store */
#define _GNU_SOURCE
#include "check.h"
#include "children.h"
#include "keyfile/lock.h"
#include "registry.h"
#include "texts.h"

#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static gchar *config_folder(void) {
    return g_build_filename(g_get_user_config_dir(), "vantorel", NULL);
}

/* The settings file of this program. */
static gchar *store_file(void) {
    return g_build_filename(g_get_user_config_dir(), "vantorel", "settings_test.ini", NULL);
}

static gchar *contents_of(const char *path) {
    gchar *contents = NULL;
    g_file_get_contents(path, &contents, NULL, NULL);
    return contents;
}

/* A store in another process: its answer ("1", "0"), or null when it ended otherwise. */
static gchar *child_store(const char *const *argv, GSpawnChildSetupFunc setup) {
    gchar *output = NULL;
    if (run(argv, &output, setup) != 0) {
        g_free(output);
        return NULL;
    }
    return output;
}

/* Names and values that GLib's key-file parser reads as more than a setting: "Encoding" in the
   first group (which made the whole file unreadable), leading form feeds and vertical tabs, a
   trailing backslash. Each is stored first thing in a new file, then everything else must still
   work. */
static void names_and_values(void) {
    gchar *path = store_file();
    const struct {
        const char *name, *data;
    } values[] = {
        {"Encoding", "ISO-8859-1"},
        {"Encoding", "utf8"},
        {"form feed", "\fv"},
        {"vertical tab", "\vv"},
        {"only a form feed", "\f"},
        {"backslashes", "a\\qb\\"},
        {"trailing backslash", "end\\"},
        {"escapes written", "\\s\\n\\t\\r\\\\"},
        {"carriage return", "\r"},
        {"blank then form feed", " \f"},
    };
    for (size_t i = 0; i < sizeof values / sizeof values[0]; i++) {
        g_unlink(path);
        CHECK(vantorel_registry_set_value(1, "Software\\Editor", values[i].name, values[i].data),
              "store %s", values[i].name);
        expect(1, "Software\\Editor", values[i].name, values[i].data);
        CHECK(vantorel_registry_set_value(1, "Software\\Editor", "after", "works"),
              "store after %s", values[i].name);
        CHECK(vantorel_registry_set_value(1, "Software\\Other", "x", "y"), "store after %s",
              values[i].name);
        expect(1, "Software\\Editor", "after", "works");
        expect(1, "Software\\Other", "x", "y");
        CHECK(vantorel_registry_delete_key(1, "Software\\Editor"), "delete after %s",
              values[i].name);
        expect(1, "Software\\Editor", values[i].name, NULL);
        expect(1, "Software\\Other", "x", "y");
    }
    g_unlink(path);
    g_free(path);
}

/* Values written by hand: a backslash that starts no escape stays, at the end too, and GLib is
   not asked to read them (it warned on "a\qb\"). */
static void by_hand(void) {
    gchar *path = store_file();
    gchar *folder = config_folder();
    g_mkdir_with_parents(folder, 0700);
    replace_file(path, "[1\\Hand]\nend=a\\\nodd=a\\qb\\\nform=\fv\npath=C:\\data\\x\n"
                       "lead=  \\sx\nlatin=caf\xe9\n");
    expect(1, "Hand", "end", "a\\");
    expect(1, "Hand", "odd", "a\\qb\\");
    expect(1, "Hand", "form", "\fv");
    expect(1, "Hand", "path", "C:\\data\\x");
    expect(1, "Hand", "lead", " x");
    expect(1, "Hand", "latin", "café");
    g_unlink(path);
    g_free(folder);
    g_free(path);
}

/* The value GLib's key-file reader gives, with the escapes undone as the store has always done
   (a backslash that starts no escape stays), or null when GLib reads no such value. */
static char *glib_read(const char *text, const char *group, const char *key) {
    GKeyFile *file = g_key_file_new();
    char *result = NULL;
    if (g_key_file_load_from_data(file, text, (gsize)-1, G_KEY_FILE_KEEP_COMMENTS, NULL)) {
        gchar *raw = g_key_file_get_value(file, group, key, NULL);
        char *valid = NULL;
        if (raw != NULL) {
            valid = malloc(vantorel_text_repaired_length(raw, strlen(raw)) + 1);
            vantorel_text_repair(raw, strlen(raw), valid);
        }
        if (valid != NULL) {
            GKeyFile *single = g_key_file_new();
            g_key_file_set_value(single, "v", "v", valid);
            gchar *value = g_key_file_get_string(single, "v", "v", NULL);
            result = value != NULL ? strdup(value) : NULL;
            g_free(value);
            g_key_file_free(single);
        }
        free(valid);
        g_free(raw);
    }
    g_key_file_free(file);
    return result;
}

/* Files written by hand read as GLib's key-file reader reads them (leaving out what it gets
   wrong: the cases above): random files made of lines a person might write, good and bad. */
static void same_as_glib(void) {
    gchar *path = store_file();
    gchar *folder = config_folder();
    g_mkdir_with_parents(folder, 0700);
    static const char *const headers[] = {"[1\\A]", "[1\\B]", " [1\\A]  ", "[1\\B]\t"};
    static const char *const layout[] = {"# comment", "", "   ", "\t# indented", "#k=commented"};
    static const char *const values_lines[] = {"k=v",         "k = spaced",     "k\t=\t tabbed ",
                                               "k2=a\\nb",    "k2=\\sleading",  "a b=inner blank",
                                               "a b =x",      "x[de]=locale",   "k=caf\xe9",
                                               "k=",          "k=C:\\x",        "k2=x\\\\y\\t",
                                               "k==double",   "k=a=b",          "a b=\\\\",
                                               " k=indented", "k=\xe2\x9c\x93", "k=\r"};
    static const char *const bad[] = {"[1\\A",   "[]",        "[1\\A]x", "x[d=bad",
                                      "=no key", "no equals", "k]=bad"};
    static const char *const groups[] = {"A", "B"};
    static const char *const keys[] = {"k", "k2", "a b"};
    GRand *random = g_rand_new_with_seed(18);
    int mismatches = 0, values = 0;
    for (int round = 0; round < 400 && mismatches < 5; round++) {
        GString *text = g_string_new(NULL);
        int lines = g_rand_int_range(random, 0, 9);
        for (int i = 0; i < lines; i++) {
            /* Mostly a group first: values before any group make no key file. */
            int kind = i == 0 && g_rand_int_range(random, 0, 10) > 0
                           ? 0
                           : g_rand_int_range(random, 0, 100);
#define PICK(list) list[g_rand_int_range(random, 0, (gint32)G_N_ELEMENTS(list))]
            g_string_append(text, kind < 25   ? PICK(headers)
                                  : kind < 40 ? PICK(layout)
                                  : kind < 97 ? PICK(values_lines)
                                              : PICK(bad));
#undef PICK
            g_string_append(text, g_rand_boolean(random) ? "\n" : "\r\n");
        }
        replace_file(path, text->str);
        for (size_t g = 0; g < G_N_ELEMENTS(groups); g++) {
            gchar *group = g_strconcat("1\\", groups[g], NULL);
            for (size_t k = 0; k < G_N_ELEMENTS(keys); k++) {
                char *ours = vantorel_registry_get_value(1, groups[g], keys[k]);
                char *theirs = glib_read(text->str, group, keys[k]);
                values += theirs != NULL;
                if (!same_text(ours, theirs)) {
                    mismatches++;
                    CHECK(0, "in %s\n[%s] %s reads %s, GLib reads %s", text->str, group, keys[k],
                          shown(ours), shown(theirs));
                }
                free(ours);
                free(theirs);
            }
            g_free(group);
        }
        g_string_free(text, TRUE);
    }
    /* The files are random: most must hold values, or this compared nothing. */
    CHECK(values > 300, "only %d values read", values);
    g_rand_free(random);
    g_unlink(path);
    g_free(folder);
    g_free(path);
}

/* The store this process keeps in memory gives way to the file another process wrote, or a
   person replaced, at the next call, even when the new file is as long as the old. */
static void changes_seen(void) {
    gchar *path = store_file();
    g_unlink(path);
    CHECK(vantorel_registry_set_value(1, "Seen", "n", "value 1"), "store");
    expect(1, "Seen", "n", "value 1");
    for (int i = 2; i < 6; i++) {
        char data[16];
        snprintf(data, sizeof data, "value %d", i);
        const char *argv[] = {self, "store", "1", "Seen", "n", data, NULL};
        gchar *answer = child_store(argv, NULL);
        CHECK(same_text(answer, "1"), "another process stored: %s", shown(answer));
        g_free(answer);
        char *here = vantorel_registry_get_value(1, "Seen", "n");
        CHECK(same_text(here, data), "read %s after another process stored %s", shown(here), data);
        free(here);
    }
    replace_file(path, "[1\\Seen]\nn=value 9\n");
    char *here = vantorel_registry_get_value(1, "Seen", "n");
    CHECK(same_text(here, "value 9"), "read %s after the file was replaced", shown(here));
    free(here);
    /* A store keeps what another process stored a moment before. */
    const char *other[] = {self, "store", "1", "Seen", "other", "theirs", NULL};
    g_free(child_store(other, NULL));
    CHECK(vantorel_registry_set_value(1, "Seen", "mine", "ours"), "store");
    expect(1, "Seen", "other", "theirs");
    expect(1, "Seen", "mine", "ours");
    g_unlink(path);
    here = vantorel_registry_get_value(1, "Seen", "n");
    CHECK(here == NULL, "read %s after the file was removed", shown(here));
    free(here);
    g_free(path);
}

/* Copies this program to folder/name, executable. */
static gchar *copy_self(const char *folder, const char *name) {
    gchar *copy = g_build_filename(folder, name, NULL);
    gchar *bytes = NULL;
    gsize length = 0;
    CHECK(g_file_get_contents("/proc/self/exe", &bytes, &length, NULL) &&
              g_file_set_contents(copy, bytes, (gssize)length, NULL) && g_chmod(copy, 0755) == 0,
          "could not copy the program to %s", copy);
    g_free(bytes);
    return copy;
}

/* The store is named when the library loads: the executable removed later (an upgrade that
   replaces it) leaves the name as it was, and a VM's program is the bytecode file the VM runs
   (Neko: its first argument after the VM's own options, whatever it begins with; HashLink: its
   first argument that is no option, or with none the boot file's folder). */
static void program_names(void) {
    gchar *folder = config_folder();
    gchar *bin = g_dir_make_tmp("settings-bin-XXXXXX", NULL);
    gchar *upgraded = copy_self(bin, "upgraded");
    const char *argv[] = {upgraded, "unlink-self-and-store", NULL};
    gchar *answer = child_store(argv, NULL);
    CHECK(same_text(answer, "1"), "the upgraded program stored: %s", shown(answer));
    g_free(answer);
    gchar *right = g_build_filename(folder, "upgraded.ini", NULL);
    gchar *wrong = g_build_filename(folder, "upgraded (deleted).ini", NULL);
    gchar *contents = contents_of(right);
    CHECK(contents != NULL && strstr(contents, "n=v") != NULL, "%s holds %s", right,
          shown(contents));
    CHECK(!g_file_test(wrong, G_FILE_TEST_EXISTS), "the store went to %s", wrong);
    g_free(contents);
    g_unlink(right);
    g_unlink(wrong);
    g_free(right);
    g_free(wrong);
    g_free(upgraded);

    /* This program under a VM's name (Neko's, HashLink's), given the arguments the VM would be
       given, in a working folder of the bin folder (hl given no bytecode file runs the
       hlboot.dat of its working folder). */
    gchar *vms[] = {copy_self(bin, "neko"), copy_self(bin, "hl")};
    gchar *boot_folder = g_build_filename(bin, "My Notes", NULL);
    g_mkdir(boot_folder, 0700);
    const struct {
        int hashlink;
        const char *arguments[4], *store;
    } runs[] = {
        {0, {"-dash.n"}, "-dash.ini"},
        {0, {"-interp", "-stats", "-x"}, "-x.ini"},
        {0, {"-stats", "dir/plain.n", "-arg"}, "plain.ini"},
        {0, {"--"}, "--.ini"},
        {1, {"game.hl"}, "game.ini"},
        {1, {"--debug", "6112", "dir/game.hl", "-x"}, "game.ini"},
        {1, {"--debug-wait", "--hot-reload", "tool.hl"}, "tool.ini"},
        {1, {"-D", "value", "plain"}, "plain.ini"},
        {1, {NULL}, "My Notes.ini"},
        {1, {"-mode", "fast"}, "My Notes.ini"},
    };
    for (size_t i = 0; i < G_N_ELEMENTS(runs); i++) {
        const char *vm_argv[9] = {"env", "-C", boot_folder, vms[runs[i].hashlink]};
        for (int a = 0; a < 4 && runs[i].arguments[a] != NULL; a++)
            vm_argv[a + 4] = runs[i].arguments[a];
        gchar *output = NULL;
        int status = run(vm_argv, &output, NULL);
        gchar *file = g_build_filename(folder, runs[i].store, NULL);
        contents = contents_of(file);
        CHECK(status == 0 && contents != NULL && strstr(contents, "n=v") != NULL,
              "run %zu: exit %d, %s holds %s", i, status, file, shown(contents));
        g_free(contents);
        g_unlink(file);
        g_free(file);
        g_free(output);
    }
    for (size_t v = 0; v < G_N_ELEMENTS(vms); v++) {
        gchar *vm_name = g_path_get_basename(vms[v]);
        gchar *vm_file = g_strconcat(vm_name, ".ini", NULL);
        gchar *vm_store = g_build_filename(folder, vm_file, NULL);
        CHECK(!g_file_test(vm_store, G_FILE_TEST_EXISTS), "a store went to the VM's %s", vm_store);
        g_unlink(vm_store);
        g_free(vm_store);
        g_free(vm_file);
        g_free(vm_name);
        g_unlink(vms[v]);
        g_free(vms[v]);
    }
    g_rmdir(boot_folder);
    g_free(boot_folder);
    g_rmdir(bin);
    g_free(bin);
    g_free(folder);
}

/* A process that holds the writers' lock for good (a stopped instance, in the middle of its
   store, or a program that holds the lock by hand) makes a store fail after a while, not wait
   as long as it is held; a read does not wait at all. Each holder tells when it holds: the
   first by a line, the second by stopping itself. */
static void lock_held(void) {
    static const char *const holders[] = {"hold-lock", "stop-holding"};
    for (size_t h = 0; h < G_N_ELEMENTS(holders); h++) {
        CHECK(vantorel_registry_set_value(1, "Lock", "n", "before"), "store");
        const char *holder[] = {self, holders[h], NULL};
        GPid pid;
        gint in, out;
        CHECK(g_spawn_async_with_pipes(NULL, (gchar **)holder, NULL, G_SPAWN_DO_NOT_REAP_CHILD,
                                       NULL, NULL, &pid, &in, &out, NULL, NULL),
              "no holder");
        char said[8] = "";
        CHECK(read(out, said, 5) == 5 && strncmp(said, "held\n", 5) == 0, "the holder said %s",
              said);
        int status = 0;
        if (strcmp(holders[h], "stop-holding") == 0)
            CHECK(waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status),
                  "the holder did not stop");
        /* The KILL timeout only ends a store that would wait for good. */
        const char *argv[] = {"timeout", "-s",   "KILL", "60",     self, "store",
                              "1",       "Lock", "n",    "during", NULL};
        gchar *answer = child_store(argv, NULL);
        CHECK(same_text(answer, "0"), "%s: a store while the lock was held answered %s", holders[h],
              shown(answer));
        g_free(answer);
        /* A deletion of what is there cannot be made either; of what is not, it is done
           already. */
        const char *present[] = {"timeout", "-s", "KILL", "60", self, "delete", "1", "Lock", NULL};
        answer = child_store(present, NULL);
        CHECK(same_text(answer, "0"), "%s: a deletion while the lock was held answered %s",
              holders[h], shown(answer));
        g_free(answer);
        const char *absent[] = {"timeout", "-s", "KILL",       "60", self,
                                "delete",  "1",  "Lock\\None", NULL};
        answer = child_store(absent, NULL);
        CHECK(same_text(answer, "1"), "%s: deleting what is not there answered %s", holders[h],
              shown(answer));
        g_free(answer);
        expect(1, "Lock", "n", "before");
        close(in);          /* the first holder lets go */
        kill(pid, SIGCONT); /* the second */
        waitpid(pid, NULL, 0);
        close(out);
        CHECK(vantorel_registry_set_value(1, "Lock", "n", "after"), "store after the lock");
        expect(1, "Lock", "n", "after");
    }
}

/* Plain contention is no failure: many processes storing at once, each many values, wait their
   turn however long the queue, and every store succeeds and is there. They start together,
   when each is handed a byte. */
static void busy_writers(void) {
    enum { WRITERS = 30, VALUES = 200 };
    GPid pids[WRITERS];
    gint ins[WRITERS], outs[WRITERS];
    for (int w = 0; w < WRITERS; w++) {
        char writer[16], count[16];
        snprintf(writer, sizeof writer, "%d", w);
        snprintf(count, sizeof count, "%d", VALUES);
        const char *argv[] = {self, "busy", writer, count, NULL};
        CHECK(g_spawn_async_with_pipes(NULL, (gchar **)argv, NULL, G_SPAWN_DO_NOT_REAP_CHILD, NULL,
                                       NULL, &pids[w], &ins[w], &outs[w], NULL, NULL),
              "no writer %d", w);
    }
    for (int w = 0; w < WRITERS; w++) {
        CHECK(write(ins[w], "go", 1) == 1, "writer %d not started", w);
        close(ins[w]);
    }
    for (int w = 0; w < WRITERS; w++) {
        char said[64] = "";
        size_t length = 0;
        ssize_t got;
        while (length + 1 < sizeof said &&
               (got = read(outs[w], said + length, sizeof said - 1 - length)) > 0)
            length += (size_t)got;
        said[length] = '\0';
        close(outs[w]);
        int status = 0;
        waitpid(pids[w], &status, 0);
        CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0 && strcmp(said, "0") == 0,
              "writer %d: %s of %d stores not stored", w, said, VALUES);
    }
    int missing = 0;
    for (int w = 0; w < WRITERS; w++)
        for (int i = 0; i < VALUES; i++) {
            char sub_key[32], name[16], data[32];
            snprintf(sub_key, sizeof sub_key, "Busy\\%d", w);
            snprintf(name, sizeof name, "v%d", i);
            snprintf(data, sizeof data, "value %d", i);
            char *value = vantorel_registry_get_value(1, sub_key, name);
            missing += !same_text(value, data);
            free(value);
        }
    CHECK(missing == 0, "%d of %d values missing", missing, WRITERS * VALUES);
    CHECK(vantorel_registry_delete_key(1, "Busy"), "delete");
}

/* A symbolic link planted where a temporary file might go is not followed; a store that is a
   symbolic link (a set of dotfiles) stays one, its target rewritten. */
static void symlinks(void) {
    gchar *path = store_file();
    gchar *folder = config_folder();
    g_mkdir_with_parents(folder, 0700);
    gchar *elsewhere = g_dir_make_tmp("settings-links-XXXXXX", NULL);
    gchar *victim = g_build_filename(elsewhere, "victim", NULL);
    replace_file(victim, "precious\n");
    gchar *planted = g_strconcat(path, ".tmp", NULL);
    CHECK(symlink(victim, planted) == 0, "could not plant %s", planted);
    CHECK(vantorel_registry_set_value(1, "Links", "n", "stored"), "store beside a planted link");
    gchar *contents = contents_of(victim);
    CHECK(same_text(contents, "precious\n"), "the planted link's target holds %s", shown(contents));
    g_free(contents);
    g_unlink(planted);
    g_free(planted);

    /* The store as a relative link to a file in another folder. */
    gchar *dotfiles = g_build_filename(g_get_user_config_dir(), "dotfiles", NULL);
    g_mkdir_with_parents(dotfiles, 0700);
    gchar *dotfile = g_build_filename(dotfiles, "settings.ini", NULL);
    CHECK(rename(path, dotfile) == 0, "could not move the store");
    CHECK(symlink("../dotfiles/settings.ini", path) == 0, "could not link the store");
    expect(1, "Links", "n", "stored");
    CHECK(vantorel_registry_set_value(1, "Links", "m", "through the link"), "store through link");
    struct stat st;
    CHECK(lstat(path, &st) == 0 && S_ISLNK(st.st_mode), "the store is no link any more");
    contents = contents_of(dotfile);
    CHECK(contents != NULL && strstr(contents, "m=through the link") != NULL,
          "the link's target holds %s", shown(contents));
    g_free(contents);
    expect(1, "Links", "m", "through the link");
    CHECK(vantorel_registry_delete_key(1, "Links"), "delete through the link");
    CHECK(lstat(path, &st) == 0 && S_ISLNK(st.st_mode), "the store is no link after a delete");
    expect(1, "Links", "n", NULL);
    g_unlink(path);
    g_unlink(dotfile);
    g_unlink(victim);
    g_rmdir(elsewhere);
    g_rmdir(dotfiles);
    g_free(dotfiles);
    g_free(dotfile);
    g_free(victim);
    g_free(elsewhere);
    g_free(folder);
    g_free(path);
}

/* A relative $XDG_CONFIG_HOME is ignored: the store goes to ~/.config. */
static void relative_config_home(void) {
    gchar *work = g_dir_make_tmp("settings-cwd-XXXXXX", NULL);
    const char *argv[] = {"env", "-C", work, "XDG_CONFIG_HOME=relative", self, "store", "1", "Rel",
                          "n",   "v",  NULL};
    gchar *answer = child_store(argv, NULL);
    CHECK(same_text(answer, "1"), "stored: %s", shown(answer));
    g_free(answer);
    gchar *wrong = g_build_filename(work, "relative", "vantorel", "settings_test.ini", NULL);
    gchar *right =
        g_build_filename(g_get_home_dir(), ".config", "vantorel", "settings_test.ini", NULL);
    CHECK(!g_file_test(wrong, G_FILE_TEST_EXISTS), "stored under the working folder: %s", wrong);
    gchar *contents = contents_of(right);
    CHECK(contents != NULL && strstr(contents, "[1\\Rel]\nn=v") != NULL, "%s holds %s", right,
          shown(contents));
    g_free(contents);
    g_unlink(wrong);
    gchar *folder = g_path_get_dirname(wrong);
    g_rmdir(folder);
    g_free(folder);
    folder = g_build_filename(work, "relative", NULL);
    g_rmdir(folder);
    g_free(folder);
    g_rmdir(work);
    g_unlink(right);
    g_free(right);
    g_free(wrong);
    g_free(work);
}

/* A store, or its lock, that is no regular file (a FIFO, a link to one, a folder) gives null or
   "not stored" at once: nothing waits on it. Each call is made in another process, which a KILL
   timeout ends should it wait on the file for good. */
static void not_regular(void) {
    gchar *path = store_file();
    gchar *lock = g_strconcat(path, ".lock", NULL);
    gchar *fifo = g_strconcat(path, ".fifo", NULL);
    enum { STORE_FIFO, STORE_LINK_TO_FIFO, STORE_FOLDER, LOCK_FIFO, LOCK_FOLDER };
    static const struct {
        int made;
        const char *read; /* what a read gives: the lock does not hold readers back */
    } cases[] = {
        {STORE_FIFO, "(null)"}, {STORE_LINK_TO_FIFO, "(null)"}, {STORE_FOLDER, "(null)"},
        {LOCK_FIFO, "kept"},    {LOCK_FOLDER, "kept"},
    };
    for (size_t i = 0; i < G_N_ELEMENTS(cases); i++) {
        g_unlink(path);
        g_unlink(lock);
        CHECK(vantorel_registry_set_value(1, "Odd", "n", "kept"), "case %zu: store", i);
        switch (cases[i].made) {
        case STORE_FIFO:
            CHECK(g_unlink(path) == 0 && mkfifo(path, 0600) == 0, "case %zu: no FIFO", i);
            break;
        case STORE_LINK_TO_FIFO:
            CHECK(g_unlink(path) == 0 && mkfifo(fifo, 0600) == 0 && symlink(fifo, path) == 0,
                  "case %zu: no link to a FIFO", i);
            break;
        case STORE_FOLDER:
            CHECK(g_unlink(path) == 0 && g_mkdir(path, 0700) == 0, "case %zu: no folder", i);
            break;
        case LOCK_FIFO:
            CHECK(g_unlink(lock) == 0 && mkfifo(lock, 0600) == 0, "case %zu: no FIFO", i);
            break;
        case LOCK_FOLDER:
            CHECK(g_unlink(lock) == 0 && g_mkdir(lock, 0700) == 0, "case %zu: no folder", i);
            break;
        }
        const char *read[] = {"timeout", "-s", "KILL", "60", self, "read", "1", "Odd", "n", NULL};
        const char *store[] = {"timeout", "-s",  "KILL", "60",  self, "store",
                               "1",       "Odd", "n",    "new", NULL};
        const char *remove[] = {"timeout", "-s", "KILL", "60", self, "delete", "1", "Odd", NULL};
        const char *const *calls[] = {read, store, remove};
        const char *answers[] = {cases[i].read, "0", "0"};
        for (size_t c = 0; c < G_N_ELEMENTS(calls); c++) {
            gchar *answer = child_store(calls[c], NULL);
            CHECK(same_text(answer, answers[c]), "case %zu: %s answered %s, not %s", i, calls[c][5],
                  shown(answer), answers[c]);
            g_free(answer);
        }
        g_rmdir(path);
        g_unlink(path);
        g_rmdir(lock);
        g_unlink(lock);
        g_unlink(fifo);
    }
    g_free(fifo);
    g_free(lock);
    g_free(path);
}

/* A relative or empty $HOME is ignored too, alone or with a relative $XDG_CONFIG_HOME: the store
   goes to the user database's home, never under the working folder. That home is the machine's
   own: the child runs in a mount namespace of its own (root) with an empty folder over its
   .config, which the same namespace then reads. */
static void relative_home(void) {
    const char *probe[] = {"unshare", "-m", "true", NULL};
    struct passwd *user = getpwuid(getuid());
    gchar *user_config = user != NULL ? g_build_filename(user->pw_dir, ".config", NULL) : NULL;
    if (run(probe, NULL, NULL) != 0 || user_config == NULL ||
        !g_file_test(user_config, G_FILE_TEST_IS_DIR)) {
        printf("relative HOME: skipped, no mount namespace or no ~/.config to cover\n");
        g_free(user_config);
        return;
    }
    static const char *const environments[][2] = {
        {"HOME=relative", ""},
        {"HOME=", ""},
        {"HOME=relative", "XDG_CONFIG_HOME=relative"},
    };
    for (size_t i = 0; i < G_N_ELEMENTS(environments); i++) {
        gchar *work = g_dir_make_tmp("settings-home-XXXXXX", NULL);
        const char *argv[] = {"unshare",
                              "-m",
                              "sh",
                              "-c",
                              "mount -t tmpfs none \"$1\" && cd \"$2\" && env -u XDG_CONFIG_HOME "
                              "\"$3\" ${4:+\"$4\"} \"$0\" store 1 Home n v "
                              "&& echo && cat \"$1/vantorel/settings_test.ini\"",
                              self,
                              user_config,
                              work,
                              environments[i][0],
                              environments[i][1],
                              NULL};
        gchar *output = child_store(argv, NULL);
        CHECK(same_text(output, "1\n[1\\Home]\nn=v\n"), "%s %s: the user's store holds %s",
              environments[i][0], environments[i][1], shown(output));
        g_free(output);
        const char *list[] = {"find", work, "-mindepth", "1", NULL};
        gchar *found = NULL;
        CHECK(run(list, &found, NULL) == 0 && same_text(found, ""),
              "%s %s: made under the working folder: %s", environments[i][0], environments[i][1],
              shown(found));
        g_free(found);
        const char *clean[] = {"rm", "-rf", work, NULL};
        run(clean, NULL, NULL);
        g_free(work);
    }
    g_free(user_config);
}

/* Keeps the child's files below a few kilobytes; SIGXFSZ keeps its default action, which ends
   a process that writes past the limit. */
static void small_files(gpointer unused) {
    (void)unused;
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
}

/* Under a file-size limit a store that would pass it is not stored, and the process goes on; a
   deletion whose rewrite cannot be written did not happen, and says so. */
static void size_limit(void) {
    gchar *path = store_file();
    g_unlink(path);
    gchar *big = g_strnfill(5000, 'x');
    CHECK(vantorel_registry_set_value(1, "Disk", "big", big), "store big");
    CHECK(vantorel_registry_set_value(1, "App\\Secrets", "password", "hunter2"), "store secret");
    gchar *before = contents_of(path);
    const char *argv[] = {self, "store", "1", "Disk", "more", "y", NULL};
    gchar *answer = child_store(argv, small_files);
    CHECK(same_text(answer, "0"), "a store past the limit answered %s", shown(answer));
    g_free(answer);
    const char *deleting[] = {self, "delete", "1", "App\\Secrets", NULL};
    answer = child_store(deleting, small_files);
    CHECK(same_text(answer, "0"), "a deletion past the limit answered %s", shown(answer));
    g_free(answer);
    gchar *after = contents_of(path);
    CHECK(same_text(before, after), "the file changed");
    expect(1, "App\\Secrets", "password", "hunter2");
    expect(1, "Disk", "more", NULL);
    /* Without the limit it is deleted, and says so. */
    answer = child_store(deleting, NULL);
    CHECK(same_text(answer, "1"), "a deletion answered %s", shown(answer));
    g_free(answer);
    expect(1, "App\\Secrets", "password", NULL);
    g_free(before);
    g_free(after);
    g_free(big);
    g_unlink(path);
    g_free(path);
}

/* Without /proc (a sandbox), where an unnamed file cannot be named, the store writes a new file
   of an unpredictable name instead, and leaves none behind; the program, unnamed, stores under
   "program". Needs a mount namespace of its own (root). */
static void without_proc(void) {
#ifdef __SANITIZE_ADDRESS__
    /* AddressSanitizer's own runtime cannot start without /proc. */
    printf("without /proc: skipped under AddressSanitizer\n");
    return;
#endif
    const char *probe[] = {"unshare", "-m", "true", NULL};
    if (run(probe, NULL, NULL) != 0) {
        printf("without /proc: skipped, no mount namespace to be had\n");
        return;
    }
    gchar *folder = config_folder();
    gchar *store = g_build_filename(folder, "program.ini", NULL);
    g_unlink(store);
    const char *argv[] = {
        "unshare", "-m", "sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" store 1 NoProc n v",
        self,      NULL};
    gchar *answer = child_store(argv, NULL);
    CHECK(same_text(answer, "1"), "a store without /proc answered %s", shown(answer));
    g_free(answer);
    gchar *contents = contents_of(store);
    CHECK(contents != NULL && strstr(contents, "[1\\NoProc]\nn=v") != NULL, "%s holds %s", store,
          shown(contents));
    g_free(contents);
    GDir *dir = g_dir_open(folder, 0, NULL);
    for (const char *name; dir != NULL && (name = g_dir_read_name(dir)) != NULL;)
        CHECK(!g_str_has_prefix(name, "program.ini.") || strcmp(name, "program.ini.lock") == 0,
              "left behind: %s", name);
    if (dir != NULL)
        g_dir_close(dir);
    g_unlink(store);
    g_free(store);
    g_free(folder);
}

/* The child programs of the tests above. */
static int child(int argc, char **argv) {
    gchar *name = g_path_get_basename(argv[0]);
    int vm = strcmp(name, "neko") == 0 || strcmp(name, "hl") == 0;
    g_free(name);
    if (vm) {
        /* Run as the VM: stores one value in the store of the program it would run. */
        printf("%d", vantorel_registry_set_value(1, "K", "n", "v"));
        return 0;
    }
    if (argc < 2)
        return -1;
    const char *mode = argv[1];
    int answered = settings_child(argc, argv);
    if (answered != -1)
        return answered;
    if (strcmp(mode, "delete") == 0 && argc == 4) {
        printf("%d", vantorel_registry_delete_key(atoi(argv[2]), argv[3]) != 0);
        return 0;
    }
    if (strcmp(mode, "hold-lock") == 0) {
        gchar *path = store_file();
        gchar *lock_path = g_strconcat(path, ".lock", NULL);
        int fd = open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            return 1;
        printf("held\n");
        fflush(stdout);
        char byte;
        while (read(0, &byte, 1) > 0) {
        }
        return 0;
    }
    if (strcmp(mode, "stop-holding") == 0) {
        /* Takes the lock as a store does, and stops there until it is let go on. */
        gchar *path = store_file();
        int fd = vantorel_lock_file(path, 2000);
        if (fd < 0)
            return 1;
        printf("held\n");
        fflush(stdout);
        raise(SIGSTOP);
        close(fd);
        return 0;
    }
    if (strcmp(mode, "busy") == 0 && argc == 4) {
        /* Stores its values once it is handed a byte; prints how many were not stored. */
        char byte;
        if (read(0, &byte, 1) != 1)
            return 1;
        int count = atoi(argv[3]), failed = 0;
        char sub_key[32];
        snprintf(sub_key, sizeof sub_key, "Busy\\%s", argv[2]);
        for (int i = 0; i < count; i++) {
            char name[16], data[32];
            snprintf(name, sizeof name, "v%d", i);
            snprintf(data, sizeof data, "value %d", i);
            failed += !vantorel_registry_set_value(1, sub_key, name, data);
        }
        printf("%d", failed);
        return 0;
    }
    if (strcmp(mode, "unlink-self-and-store") == 0) {
        gchar *executable = g_file_read_link("/proc/self/exe", NULL);
        if (executable == NULL || g_unlink(executable) != 0)
            return 1;
        g_free(executable);
        printf("%d", vantorel_registry_set_value(1, "K", "n", "v"));
        return 0;
    }
    return -1;
}

int main(int argc, char **argv) {
    self = argv[0];
    int status = child(argc, argv);
    if (status >= 0)
        return status;
    if (argc != 1) {
        fprintf(stderr, "usage: settings_test\n");
        return 2;
    }
    gchar *absolute = g_canonicalize_filename(argv[0], NULL);
    self = absolute;
    names_and_values();
    by_hand();
    same_as_glib();
    changes_seen();
    program_names();
    lock_held();
    busy_writers();
    symlinks();
    not_regular();
    relative_config_home();
    relative_home();
    size_limit();
    without_proc();
    g_free(absolute);
    return report("settings");
}
