/* The settings store: one file per program, $XDG_CONFIG_HOME/vantorel/<program>.ini (by default
   ~/.config/vantorel/<program>.ini), in the syntax of GLib's key files. A key is a group, named
   by the root key's number and the sub-key's path, "[1\Software\My App]"; a value is a line in
   it, "name=data". The program is the executable's name, or for the Neko VM the name of the
   bytecode file it runs (without ".n"), so that two Neko programs keep two stores.

   The file is read by the library itself, not by GLib's key-file parser, which gives some names
   and values a meaning of their own (an "Encoding" key in the first group changes how the whole
   file is read; leading form feeds are dropped). The store last read is kept in memory with the
   identity of its file (device, inode, size, change times): a read costs one stat when no one
   changed the file since. The file read is kept open, so its inode number cannot be taken by
   another file while it is kept.

   A store rewrites the file whole: into a new unnamed file in the same folder, flushed to the
   disk, named and then renamed over the file, so that a crash or a full disk at any moment
   leaves either the old file or the new one; a file that is a symbolic link has its target
   replaced. Writers of the same program take the lock <program>.ini.lock for the whole read,
   change and write, so that two processes storing at once both keep their values; readers take
   no lock, as the file is only ever replaced whole. */
#define _GNU_SOURCE /* O_TMPFILE */
#include "registry.h"
#include "common.h"

#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

/* How long a store waits for another process's store to finish: a writer holds the lock for one
   rewrite of the file; a suspended one holds it for good. */
#define LOCK_WAIT_MS 2000

/* A line of the file, as written (its line end left out). A line that sets a value has its key
   at text + key_start and its value from text + value_start to the end. */
typedef struct {
    const char *text;
    size_t length, key_start, key_length, value_start;
    int is_value, owned;
} line;

/* A group: its header line, the lines under it, and its keys (a set of its value lines, found
   by their key text). The lines before the first group form a group with no name. */
typedef struct {
    char *name;
    line *header;
    GPtrArray *lines;
    GHashTable *keys;
} group;

/* A store as read from its file: the text the lines point into, and the groups in file order. */
typedef struct {
    char *text;
    GPtrArray *groups;
    GHashTable *by_name;
} store;

/* What the process keeps: the store's path, the store last read or written, the file it came
   from (kept open) and that file's identity. Guarded by its mutex. */
static struct {
    GMutex mutex;
    gchar *path;
    store *held;
    int fd;
    struct stat seen;
} cache = {.fd = -1};

/* The program's name, fixed when the library loads: the running executable may be replaced
   later (by an upgrade), and its link then names the file "(deleted)". */
static gchar *program;

/* The bytecode file a VM runs, found as the VM reads its command line, without its extension
   (.n, .hl); null when it runs none. Neko: the first argument after its own options (-interp,
   -stats). HashLink: the first argument that is no option (--debug and --profile take a value;
   any other -x or +x takes the next argument along unless that is an option too). */
static gchar *vm_program(int hashlink) {
    gchar *arguments;
    gsize length;
    if (!g_file_get_contents("/proc/self/cmdline", &arguments, &length, NULL))
        return NULL;
    const char *end = arguments + length;
    const char *argument = arguments + strnlen(arguments, length) + 1;
#define NEXT(a) ((a) + strnlen((a), (size_t)(end - (a))) + 1)
    while (argument < end) {
        if (!hashlink) {
            if (strcmp(argument, "-interp") != 0 && strcmp(argument, "-stats") != 0)
                break;
        } else if (strcmp(argument, "--debug") == 0 || strcmp(argument, "--profile") == 0) {
            argument = NEXT(argument);
        } else if (argument[0] == '-' || argument[0] == '+') {
            const char *next = NEXT(argument);
            if (strcmp(argument, "--debug-wait") != 0 && strcmp(argument, "--hot-reload") != 0 &&
                next < end && next[0] != '-' && next[0] != '+')
                argument = next;
        } else {
            break;
        }
        if (argument < end)
            argument = NEXT(argument);
    }
#undef NEXT
    gchar *name = NULL;
    if (argument < end && memchr(argument, '\0', (size_t)(end - argument)) != NULL) {
        name = g_path_get_basename(argument);
        const char *suffix = hashlink ? ".hl" : ".n";
        size_t name_length = strlen(name), suffix_length = strlen(suffix);
        if (name_length > suffix_length && g_str_has_suffix(name, suffix))
            name[name_length - suffix_length] = '\0';
    }
    g_free(arguments);
    return name;
}

__attribute__((constructor)) static void name_program(void) {
    gchar *executable = g_file_read_link("/proc/self/exe", NULL);
    if (executable != NULL && g_str_has_suffix(executable, " (deleted)"))
        executable[strlen(executable) - strlen(" (deleted)")] = '\0';
    gchar *name = executable != NULL ? g_path_get_basename(executable) : NULL;
    g_free(executable);
    int neko = name != NULL && (strcmp(name, "neko") == 0 || strcmp(name, "nekovm") == 0);
    if (neko || (name != NULL && strcmp(name, "hl") == 0)) {
        gchar *bytecode = vm_program(!neko);
        if (bytecode != NULL) {
            g_free(name);
            name = bytecode;
        }
    }
    if (name == NULL || name[0] == '\0' || strcmp(name, ".") == 0 || strcmp(name, "/") == 0 ||
        strcmp(name, "..") == 0) {
        g_free(name);
        name = g_strdup("program");
    }
    program = name;
}

/* The store's path: under $XDG_CONFIG_HOME when it is an absolute path (a relative one is
   ignored, as the XDG rules say), else under ~/.config. */
static const char *store_path(void) {
    if (cache.path == NULL) {
        const char *config = g_getenv("XDG_CONFIG_HOME");
        gchar *file = g_strconcat(program, ".ini", NULL);
        cache.path = config != NULL && g_path_is_absolute(config)
                         ? g_build_filename(config, "vantorel", file, NULL)
                         : g_build_filename(g_get_home_dir(), ".config", "vantorel", file, NULL);
        g_free(file);
    }
    return cache.path;
}

/* Appends name as the file holds it: '%', '[', ']', '=', control characters, a leading '#',
   '@' or blank and a trailing blank are written as %XX, so that any name reads back as itself
   and none turns into a comment, a group or another key. */
static void append_escaped(GString *out, const char *name, size_t length) {
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)name[i];
        int first = i == 0, last = i + 1 == length;
        if (c == '%' || c == '[' || c == ']' || c == '=' || c < 0x20 || c == 0x7f ||
            (first && (c == '#' || c == '@')) || ((first || last) && c == ' '))
            g_string_append_printf(out, "%%%02X", c);
        else
            g_string_append_c(out, (char)c);
    }
}

/* The group of a key: the root's number, then each non-empty part of sub_key's '\'-separated
   path, so that "Software\App", "\Software\App\" and "Software\\App" are one key. */
static gchar *group_name(int root_key, const char *sub_key) {
    GString *group = g_string_new(NULL);
    g_string_append_printf(group, "%d", root_key);
    const char *part = sub_key;
    while (*part != '\0') {
        const char *end = strchr(part, '\\');
        size_t length = end != NULL ? (size_t)(end - part) : strlen(part);
        if (length > 0) {
            g_string_append_c(group, '\\');
            append_escaped(group, part, length);
        }
        part += length;
        if (*part == '\\')
            part++;
    }
    return g_string_free(group, FALSE);
}

/* The key of a value; the unnamed value ("", the key's default value) is written "@", as
   registry files do. */
static gchar *key_name(const char *value_name) {
    if (value_name[0] == '\0')
        return g_strdup("@");
    GString *key = g_string_new(NULL);
    append_escaped(key, value_name, strlen(value_name));
    return g_string_free(key, FALSE);
}

/* The line "key=value" with value escaped as the format reads it back: backslash, line ends and
   a leading blank or tab escaped (\\ \n \r \s \t). */
static line *value_line(const char *key, const char *value) {
    GString *text = g_string_new(key);
    g_string_append_c(text, '=');
    size_t value_start = text->len;
    for (const char *c = value; *c != '\0'; c++) {
        if (*c == '\\')
            g_string_append(text, "\\\\");
        else if (*c == '\n')
            g_string_append(text, "\\n");
        else if (*c == '\r')
            g_string_append(text, "\\r");
        else if (c == value && *c == ' ')
            g_string_append(text, "\\s");
        else if (c == value && *c == '\t')
            g_string_append(text, "\\t");
        else
            g_string_append_c(text, *c);
    }
    line *made = g_new0(line, 1);
    made->length = text->len;
    made->text = g_string_free(text, FALSE);
    made->key_length = strlen(key);
    made->value_start = value_start;
    made->is_value = made->owned = 1;
    return made;
}

static guint key_hash(gconstpointer item) {
    const line *l = item;
    guint hash = 5381;
    for (size_t i = 0; i < l->key_length; i++)
        hash = hash * 33 + (unsigned char)l->text[l->key_start + i];
    return hash;
}

static gboolean key_equal(gconstpointer a, gconstpointer b) {
    const line *x = a, *y = b;
    return x->key_length == y->key_length &&
           memcmp(x->text + x->key_start, y->text + y->key_start, x->key_length) == 0;
}

static void free_line(gpointer item) {
    line *l = item;
    if (l != NULL && l->owned)
        g_free((char *)l->text);
    g_free(l);
}

static group *new_group(store *s, char *name, line *header) {
    group *g = g_new0(group, 1);
    g->name = name;
    g->header = header;
    g->lines = g_ptr_array_new_with_free_func(free_line);
    g->keys = g_hash_table_new(key_hash, key_equal);
    g_ptr_array_add(s->groups, g);
    if (name != NULL)
        g_hash_table_insert(s->by_name, name, g);
    return g;
}

static void free_group(gpointer item) {
    group *g = item;
    g_hash_table_destroy(g->keys);
    g_ptr_array_free(g->lines, TRUE);
    free_line(g->header);
    g_free(g->name);
    g_free(g);
}

static void free_store(store *s) {
    if (s == NULL)
        return;
    g_hash_table_destroy(s->by_name);
    g_ptr_array_free(s->groups, TRUE);
    g_free(s->text);
    g_free(s);
}

static store *new_store(char *text) {
    store *s = g_new0(store, 1);
    s->text = text;
    s->groups = g_ptr_array_new_with_free_func(free_group);
    s->by_name = g_hash_table_new(g_str_hash, g_str_equal);
    new_group(s, NULL, NULL);
    return s;
}

/* Layout around a line's parts, as the key-file format has it. */
static int blank(char c) {
    return g_ascii_isspace(c);
}

/* True when the key text (of a line that sets a value) is one the key-file format allows: not
   empty, no blank at either end, no brackets but one trailing "[locale]". */
static int valid_key(const char *key, size_t length) {
    size_t end = 0;
    while (end < length && key[end] != '[' && key[end] != ']')
        end++;
    if (end == 0 || key[0] == ' ' || key[end - 1] == ' ')
        return 0;
    if (end == length)
        return 1;
    if (key[end] != '[' || key[length - 1] != ']')
        return 0;
    for (size_t i = end + 1; i + 1 < length; i++) {
        unsigned char c = (unsigned char)key[i];
        if (!g_ascii_isalnum(c) && c != '-' && c != '_' && c != '.' && c != '@' && c < 0x80)
            return 0;
    }
    return 1;
}

/* Reads one line into the store; 0 when it is no comment, group or value line. */
static int parse_line(store *s, group **current, const char *text, size_t length) {
    size_t start = 0;
    while (start < length && blank(text[start]))
        start++;
    line *l = g_new0(line, 1);
    l->text = text;
    l->length = length;
    if (start == length || text[start] == '#') {
        g_ptr_array_add((*current)->lines, l);
        return 1;
    }
    if (text[start] == '[') {
        const char *close = memchr(text + start, ']', length - start);
        size_t after = close != NULL ? (size_t)(close - text) + 1 : length;
        while (after < length && (text[after] == ' ' || text[after] == '\t'))
            after++;
        size_t name_length = close != NULL ? (size_t)(close - text) - start - 1 : 0;
        int valid = close != NULL && after == length && name_length > 0;
        for (size_t i = start + 1; valid && i < start + 1 + name_length; i++)
            valid = text[i] != '[' && !g_ascii_iscntrl(text[i]);
        if (!valid) {
            g_free(l);
            return 0;
        }
        /* A group named twice is one group, its lines read in order. */
        char *name = g_strndup(text + start + 1, name_length);
        group *found = g_hash_table_lookup(s->by_name, name);
        if (found != NULL) {
            g_free(name);
            g_ptr_array_add(found->lines, l);
            *current = found;
        } else {
            *current = new_group(s, name, l);
        }
        return 1;
    }
    const char *equals = memchr(text + start, '=', length - start);
    if (equals == NULL || equals == text + start || (*current)->name == NULL) {
        g_free(l);
        return 0;
    }
    size_t key_end = (size_t)(equals - text);
    while (key_end > start && blank(text[key_end - 1]))
        key_end--;
    if (!valid_key(text + start, key_end - start)) {
        g_free(l);
        return 0;
    }
    /* Blanks, tabs and carriage returns before the value are layout, which the format's
       escapes keep apart from the value; a leading form feed or vertical tab, for which it has
       no escape, is the value's own. */
    size_t value_start = (size_t)(equals - text) + 1;
    while (value_start < length &&
           (text[value_start] == ' ' || text[value_start] == '\t' || text[value_start] == '\r'))
        value_start++;
    l->key_start = start;
    l->key_length = key_end - start;
    l->value_start = value_start;
    l->is_value = 1;
    g_ptr_array_add((*current)->lines, l);
    /* Of a key set twice the last line counts. */
    g_hash_table_add((*current)->keys, l);
    return 1;
}

/* The store the text holds (the store takes the text), or null when it is no key file: a line
   that is no comment, group or value, a value before the first group, or a NUL. */
static store *parse(char *text, size_t length) {
    store *s = new_store(text);
    group *current = g_ptr_array_index(s->groups, 0);
    if (memchr(text, '\0', length) != NULL) {
        free_store(s);
        return NULL;
    }
    for (size_t at = 0; at < length;) {
        const char *end = memchr(text + at, '\n', length - at);
        size_t line_length = end != NULL ? (size_t)(end - (text + at)) : length - at;
        size_t next = at + line_length + (end != NULL);
        if (line_length > 0 && text[at + line_length - 1] == '\r')
            line_length--;
        if (!parse_line(s, &current, text + at, line_length)) {
            free_store(s);
            return NULL;
        }
        at = next;
    }
    return s;
}

/* Adds the line and its line end to the text being made. Lines that follow each other in the
   text read, line ends included, are copied as one run. */
typedef struct {
    GString *out;
    const char *run;
    size_t run_length;
} writer;

static void flush(writer *w) {
    g_string_append_len(w->out, w->run, (gssize)w->run_length);
    w->run_length = 0;
}

static void emit(writer *w, const line *l) {
    int whole = !l->owned && l->text[l->length] == '\n';
    if (whole && w->run_length > 0 && l->text == w->run + w->run_length) {
        w->run_length += l->length + 1;
        return;
    }
    flush(w);
    if (whole) {
        w->run = l->text;
        w->run_length = l->length + 1;
    } else {
        g_string_append_len(w->out, l->text, (gssize)l->length);
        g_string_append_c(w->out, '\n');
    }
}

/* The file's text, for a rewrite: groups in order, each after a blank line. */
static GString *unparse(store *s, size_t size_hint) {
    writer w = {.out = g_string_sized_new(size_hint + size_hint / 8 + 4096)};
    for (guint i = 0; i < s->groups->len; i++) {
        group *g = g_ptr_array_index(s->groups, i);
        if (g->header != NULL) {
            flush(&w);
            if (w.out->len >= 2 && w.out->str[w.out->len - 2] != '\n')
                g_string_append_c(w.out, '\n');
            emit(&w, g->header);
        }
        for (guint j = 0; j < g->lines->len; j++)
            emit(&w, g_ptr_array_index(g->lines, j));
    }
    flush(&w);
    return w.out;
}

static line *find(store *s, const char *group_text, const char *key) {
    group *g = g_hash_table_lookup(s->by_name, group_text);
    line probe = {.text = key, .key_length = strlen(key)};
    return g != NULL ? g_hash_table_lookup(g->keys, &probe) : NULL;
}

/* Sets key to value in the group, making the group when it is new: an existing line is
   replaced where it is, a new one goes after the group's last value. */
static void put(store *s, const char *group_text, const char *key, const char *value) {
    group *g = g_hash_table_lookup(s->by_name, group_text);
    if (g == NULL) {
        gchar *header = g_strdup_printf("[%s]", group_text);
        line *l = g_new0(line, 1);
        l->text = header;
        l->length = strlen(header);
        l->owned = 1;
        g = new_group(s, g_strdup(group_text), l);
    }
    line *made = value_line(key, value);
    line *old = g_hash_table_lookup(g->keys, made);
    guint at = g->lines->len;
    if (old != NULL) {
        g_ptr_array_find(g->lines, old, &at);
    } else {
        while (at > 0 && !((line *)g_ptr_array_index(g->lines, at - 1))->is_value)
            at--;
        g_ptr_array_insert(g->lines, (gint)at, NULL);
    }
    g_hash_table_add(g->keys, made);
    g->lines->pdata[at] = made;
    free_line(old);
}

/* The value of a line with the format's escapes undone (\s \n \t \r \\); a backslash that starts
   none of them stays a backslash. Bytes that are not UTF-8 read as their Latin-1 characters. */
static char *value_text(const line *l) {
    gchar *raw = g_strndup(l->text + l->value_start, l->length - l->value_start);
    char *valid = vantorel_heap_utf8(raw);
    g_free(raw);
    if (valid == NULL)
        return NULL;
    char *out = valid;
    for (const char *in = valid; *in != '\0'; in++) {
        const char *found = NULL;
        if (*in == '\\' && in[1] != '\0')
            found = strchr("sntr\\", in[1]);
        if (found == NULL) {
            *out++ = *in;
            continue;
        }
        *out++ = " \n\t\r\\"[found - "sntr\\"];
        in++;
    }
    *out = '\0';
    return valid;
}

/* True when st is the file the cache was read from, unchanged. The cached file is held open, so
   its device and inode name no other file. */
static int unchanged(const struct stat *st) {
    const struct stat *seen = &cache.seen;
    return cache.held != NULL && cache.fd >= 0 && st->st_dev == seen->st_dev &&
           st->st_ino == seen->st_ino && st->st_size == seen->st_size &&
           st->st_mtim.tv_sec == seen->st_mtim.tv_sec &&
           st->st_mtim.tv_nsec == seen->st_mtim.tv_nsec &&
           st->st_ctim.tv_sec == seen->st_ctim.tv_sec &&
           st->st_ctim.tv_nsec == seen->st_ctim.tv_nsec;
}

static void forget(void) {
    free_store(cache.held);
    cache.held = NULL;
    if (cache.fd >= 0)
        close(cache.fd);
    cache.fd = -1;
}

/* Keeps s as the store of the open file fd. */
static void keep(store *s, int fd) {
    forget();
    if (fstat(fd, &cache.seen) != 0) {
        free_store(s);
        close(fd);
        return;
    }
    cache.held = s;
    cache.fd = fd;
}

/* The store as the file now holds it: the one kept when the file did not change, an empty one
   when there is no file (*missing set), or null when it cannot be read or is no key file (it is
   then left exactly as it is). The store stays the cache's. */
static store *current(int *missing) {
    const char *path = store_path();
    struct stat st;
    *missing = 0;
    if (stat(path, &st) != 0) {
        int missing_file = errno == ENOENT;
        forget();
        if (!missing_file)
            return NULL;
        *missing = 1;
        cache.held = new_store(NULL);
        return cache.held;
    }
    if (unchanged(&st))
        return cache.held;
    forget();
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat opened;
    if (fd < 0 || fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        if (fd >= 0)
            close(fd);
        return NULL;
    }
    size_t size = (size_t)opened.st_size, have = 0;
    char *text = g_try_malloc(size + 1);
    if (text != NULL)
        text[size] = '\0'; /* ends the last line for unparse, when no line end does */
    while (text != NULL && have < size) {
        ssize_t got = read(fd, text + have, size - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        have += (size_t)got;
    }
    store *s = NULL;
    if (text != NULL && have == size)
        s = parse(text, size); /* which takes the text, even when it is no key file */
    else
        g_free(text);
    if (s == NULL) {
        close(fd);
        return NULL;
    }
    keep(s, fd);
    return cache.held;
}

/* Waits until the lock at fd is free, for LOCK_WAIT_MS at most; 1 when it is taken. A holder
   lets the lock go by closing the file, which inotify tells. */
static int take_lock(int fd, const char *lock_path) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return 1;
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch >= 0 && inotify_add_watch(watch, lock_path, IN_CLOSE) < 0) {
        close(watch);
        watch = -1;
    }
    gint64 deadline = g_get_monotonic_time() + LOCK_WAIT_MS * (gint64)1000;
    int taken = 0;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            taken = 1;
            break;
        }
        gint64 left = (deadline - g_get_monotonic_time()) / 1000;
        if ((errno != EWOULDBLOCK && errno != EINTR) || left <= 0)
            break;
        if (watch >= 0) {
            struct pollfd ready = {.fd = watch, .events = POLLIN};
            if (poll(&ready, 1, (int)left) > 0) {
                char events[4096];
                while (read(watch, events, sizeof events) > 0) {
                }
            }
        } else {
            g_usleep(10000); /* without inotify: look again now and then */
        }
    }
    if (watch >= 0)
        close(watch);
    return taken;
}

/* Creates the store's folder and takes the writers' lock: its descriptor, or -1. */
static int lock_store(const char *path) {
    gchar *folder = g_path_get_dirname(path);
    int made = g_mkdir_with_parents(folder, 0700) == 0;
    g_free(folder);
    if (!made)
        return -1;
    gchar *lock_path = g_strconcat(path, ".lock", NULL);
    int fd = open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 && !take_lock(fd, lock_path)) {
        close(fd);
        fd = -1;
    }
    g_free(lock_path);
    return fd;
}

/* The file a store at path writes: path itself, or the file its symbolic links lead to. Null
   for a loop of links. */
static gchar *target_of(const char *path) {
    gchar *at = g_strdup(path);
    for (int hops = 0; hops < 40; hops++) {
        gchar *link = g_file_read_link(at, NULL);
        if (link == NULL)
            return at;
        gchar *folder = g_path_get_dirname(at);
        g_free(at);
        at = g_path_is_absolute(link) ? g_strdup(link) : g_build_filename(folder, link, NULL);
        g_free(folder);
        g_free(link);
    }
    g_free(at);
    return NULL;
}

static int write_all(int fd, const char *bytes, size_t length) {
    while (length > 0) {
        ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return 0;
        bytes += written;
        length -= (size_t)written;
    }
    return 1;
}

/* A new file in folder, for the text that replaces target: unnamed (nothing planted under any
   name is followed, and a writer killed midway leaves nothing) where the file system allows,
   else under a new unpredictable name made exclusively. *named is set to its name, if any. */
static int new_file(const char *folder, const char *target, gchar **named) {
    *named = NULL;
    /* The unnamed file is named through /proc, which a sandbox may lack. */
    int fd = access("/proc/self/fd", F_OK) == 0
                 ? open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
                 : -1;
    if (fd >= 0)
        return fd;
    *named = g_strconcat(target, ".XXXXXX", NULL);
    fd = g_mkstemp_full(*named, O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        g_free(*named);
        *named = NULL;
    }
    return fd;
}

/* Gives the unnamed file fd a new unpredictable name beside target: its name, or null. */
static gchar *name_file(int fd, const char *target) {
    gchar *proc = g_strdup_printf("/proc/self/fd/%d", fd);
    gchar *name = NULL;
    for (int attempt = 0; attempt < 16 && name == NULL; attempt++) {
        name = g_strdup_printf("%s.%08x%08x", target, g_random_int(), g_random_int());
        if (linkat(AT_FDCWD, proc, AT_FDCWD, name, AT_SYMLINK_FOLLOW) != 0) {
            int again = errno == EEXIST;
            g_free(name);
            name = NULL;
            if (!again)
                break;
        }
    }
    g_free(proc);
    return name;
}

/* Replaces the store's file (or the target of its links) with s, atomically and durably; 1 when
   done, and s is then kept as the file's store. On failure the old file is untouched. */
static int save(store *s) {
    gchar *target = target_of(store_path());
    if (target == NULL)
        return 0;
    gchar *folder = g_path_get_dirname(target);
    GString *text = unparse(s, (size_t)cache.seen.st_size);
    /* Past the process's file-size limit a write ends the process (SIGXFSZ). */
    struct rlimit limit;
    int fits = getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
               (rlim_t)text->len <= limit.rlim_cur;
    gchar *name = NULL;
    int fd = fits ? new_file(folder, target, &name) : -1;
    struct stat old;
    if (fd >= 0 && stat(target, &old) == 0)
        fchmod(fd, old.st_mode & 0777);
    int saved = fd >= 0 && write_all(fd, text->str, text->len) && fsync(fd) == 0;
    if (saved && name == NULL)
        saved = (name = name_file(fd, target)) != NULL;
    if (saved && rename(name, target) != 0)
        saved = 0;
    if (!saved && name != NULL)
        unlink(name);
    if (saved) {
        /* The rename itself reaches the disk with the folder. */
        int folder_fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder_fd >= 0) {
            fsync(folder_fd);
            close(folder_fd);
        }
    }
    if (saved) {
        /* The store now stands for the new file, which fd holds. */
        cache.held = NULL;
        keep(s, fd);
        fd = -1;
    } else {
        forget();
    }
    if (fd >= 0)
        close(fd);
    g_free(name);
    g_string_free(text, TRUE);
    g_free(folder);
    g_free(target);
    return saved;
}

/* Stores data under value_name in the key; 1 when the file on disk holds it. */
int vantorel_registry_set_value(int root_key, const char *sub_key, const char *value_name,
                                const char *data) {
    g_mutex_lock(&cache.mutex);
    int stored = 0, missing;
    int lock = lock_store(store_path());
    store *s = lock >= 0 ? current(&missing) : NULL;
    if (s != NULL) {
        gchar *named = group_name(root_key, sub_key);
        gchar *key = key_name(value_name);
        put(s, named, key, data);
        stored = save(s);
        g_free(key);
        g_free(named);
    }
    if (lock >= 0)
        close(lock);
    g_mutex_unlock(&cache.mutex);
    return stored;
}

/* The value stored under value_name in the key, or null. */
char *vantorel_registry_get_value(int root_key, const char *sub_key, const char *value_name) {
    g_mutex_lock(&cache.mutex);
    int missing;
    store *s = current(&missing);
    char *text = NULL;
    if (s != NULL) {
        gchar *named = group_name(root_key, sub_key);
        gchar *key = key_name(value_name);
        line *found = find(s, named, key);
        if (found != NULL)
            text = value_text(found);
        g_free(key);
        g_free(named);
    }
    g_mutex_unlock(&cache.mutex);
    return text;
}

/* True when the store holds the key named, or one below it. */
static int holds_key(store *s, const char *named, const char *below) {
    for (guint i = 1; i < s->groups->len; i++) {
        group *g = g_ptr_array_index(s->groups, i);
        if (strcmp(g->name, named) == 0 || g_str_has_prefix(g->name, below))
            return 1;
    }
    return 0;
}

/* Deletes the key: its values and every key below it. 1 when none of them is left in the file
   (there was none to delete, or the file without them is on disk), 0 when the deletion did not
   happen. */
int vantorel_registry_delete_key(int root_key, const char *sub_key) {
    g_mutex_lock(&cache.mutex);
    gchar *named = group_name(root_key, sub_key);
    gchar *below = g_strconcat(named, "\\", NULL);
    int missing;
    /* What is not there needs no lock, no folder and no write: it is deleted already. */
    store *s = current(&missing);
    int deleted = s != NULL && !holds_key(s, named, below);
    int lock = s != NULL && !deleted ? lock_store(store_path()) : -1;
    s = lock >= 0 ? current(&missing) : NULL;
    if (s != NULL) {
        int changed = 0;
        for (guint i = s->groups->len; i-- > 1;) {
            group *g = g_ptr_array_index(s->groups, i);
            if (strcmp(g->name, named) == 0 || g_str_has_prefix(g->name, below)) {
                g_hash_table_remove(s->by_name, g->name);
                g_ptr_array_remove_index(s->groups, i);
                changed = 1;
            }
        }
        deleted = changed ? save(s) : 1;
    }
    if (lock >= 0)
        close(lock);
    g_free(below);
    g_free(named);
    g_mutex_unlock(&cache.mutex);
    return deleted;
}
