/* The settings store: one file per program, $XDG_CONFIG_HOME/vantorel/<program>.ini (by default
   ~/.config/vantorel/<program>.ini), in GLib's key-file format. A key is a group, named by the
   root key's number and the sub-key's path, "[1\Software\My App]"; a value is a line in it,
   "name=data". The program is the executable's name, or for the Neko VM the name of the bytecode
   file it runs (without ".n"), so that two Neko programs keep two stores.

   A store rewrites the file whole: into <program>.ini.tmp, flushed to the disk, then renamed over
   the file, so that a crash or a full disk at any moment leaves either the old file or the new
   one. Writers of the same program take the lock <program>.ini.lock for the whole read, change
   and write, so that two processes storing at once both keep their values. */
#include "registry.h"
#include "common.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

/* The name of the running program, as its store is named. */
static gchar *program_name(void) {
    gchar *executable = g_file_read_link("/proc/self/exe", NULL);
    gchar *name = executable != NULL ? g_path_get_basename(executable) : NULL;
    g_free(executable);
    if (name != NULL && (strcmp(name, "neko") == 0 || strcmp(name, "nekovm") == 0)) {
        /* The VM's first argument that is not an option is the program it runs. */
        gchar *arguments;
        gsize length;
        if (g_file_get_contents("/proc/self/cmdline", &arguments, &length, NULL)) {
            const char *end = arguments + length;
            const char *argument = arguments + strnlen(arguments, length) + 1;
            for (; argument < end; argument += strnlen(argument, end - argument) + 1) {
                if (argument[0] != '-' && argument[0] != '\0') {
                    g_free(name);
                    name = g_path_get_basename(argument);
                    if (g_str_has_suffix(name, ".n") && strlen(name) > 2)
                        name[strlen(name) - 2] = '\0';
                    break;
                }
            }
            g_free(arguments);
        }
    }
    if (name == NULL || name[0] == '\0' || strcmp(name, ".") == 0 || strcmp(name, "/") == 0) {
        g_free(name);
        name = g_strdup("program");
    }
    return name;
}

static gchar *store_path(void) {
    gchar *name = program_name();
    gchar *file = g_strconcat(name, ".ini", NULL);
    gchar *path = g_build_filename(g_get_user_config_dir(), "vantorel", file, NULL);
    g_free(file);
    g_free(name);
    return path;
}

/* Appends name as the key file can hold it: '%', '[', ']', '=', control characters, a leading
   '#', '@' or blank and a trailing blank are written as %XX, so that any name reads back as
   itself and none turns into a comment, a group or another key. */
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

/* The key of a value; the unnamed value ("") is written "@", as registry files do. */
static gchar *key_name(const char *value_name) {
    if (value_name[0] == '\0')
        return g_strdup("@");
    GString *key = g_string_new(NULL);
    append_escaped(key, value_name, strlen(value_name));
    return g_string_free(key, FALSE);
}

/* Reads the store; a missing file is an empty store. Null when the file cannot be read or is
   not a key file (edited by hand, say): it is then left exactly as it is. */
static GKeyFile *load(const char *path) {
    GKeyFile *store = g_key_file_new();
    GError *error = NULL;
    if (!g_key_file_load_from_file(store, path, G_KEY_FILE_KEEP_COMMENTS, &error) &&
        !g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
        g_key_file_free(store);
        store = NULL;
    }
    g_clear_error(&error);
    return store;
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

/* Replaces the file at path with the store, atomically and durably; 1 when done. On failure the
   old file is untouched and the temporary one removed. */
static int save(GKeyFile *store, const char *path) {
    gsize length;
    gchar *text = g_key_file_to_data(store, &length, NULL);
    gchar *temporary = g_strconcat(path, ".tmp", NULL);
    int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int saved = fd >= 0 && write_all(fd, text, length) && fsync(fd) == 0;
    if (fd >= 0 && close(fd) != 0)
        saved = 0;
    if (saved)
        saved = rename(temporary, path) == 0;
    if (!saved) {
        unlink(temporary);
    } else {
        /* The rename itself reaches the disk with the folder. */
        gchar *folder = g_path_get_dirname(path);
        int folder_fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder_fd >= 0) {
            fsync(folder_fd);
            close(folder_fd);
        }
        g_free(folder);
    }
    g_free(temporary);
    g_free(text);
    return saved;
}

/* Creates the store's folder and takes the writers' lock: its descriptor, or -1. */
static int lock_store(const char *path) {
    gchar *folder = g_path_get_dirname(path);
    int made = g_mkdir_with_parents(folder, 0700) == 0;
    g_free(folder);
    if (!made)
        return -1;
    gchar *lock_path = g_strconcat(path, ".lock", NULL);
    int fd = open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    g_free(lock_path);
    if (fd >= 0 && flock(fd, LOCK_EX) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

/* Stores data under value_name in the key; 1 when the file on disk holds it. */
int vantorel_registry_set_value(int root_key, const char *sub_key, const char *value_name,
                                const char *data) {
    gchar *path = store_path();
    int stored = 0;
    int lock = lock_store(path);
    GKeyFile *store = lock >= 0 ? load(path) : NULL;
    if (store != NULL) {
        gchar *group = group_name(root_key, sub_key);
        gchar *key = key_name(value_name);
        g_key_file_set_string(store, group, key, data);
        stored = save(store, path);
        g_free(key);
        g_free(group);
        g_key_file_free(store);
    }
    if (lock >= 0)
        close(lock);
    g_free(path);
    return stored;
}

/* The value stored under value_name in the key, or null. A value edited by hand into bytes that
   are not UTF-8 reads with each stray byte as its Latin-1 character; a backslash that starts no
   escape of the format stays a backslash. */
char *vantorel_registry_get_value(int root_key, const char *sub_key, const char *value_name) {
    gchar *path = store_path();
    GKeyFile *store = load(path);
    char *text = NULL;
    if (store != NULL) {
        gchar *group = group_name(root_key, sub_key);
        gchar *key = key_name(value_name);
        gchar *raw = g_key_file_get_value(store, group, key, NULL);
        if (raw != NULL) {
            /* The format's escapes are undone by GLib itself, on a copy made valid first. */
            char *valid = vantorel_heap_utf8(raw);
            GKeyFile *single = g_key_file_new();
            if (valid != NULL) {
                g_key_file_set_value(single, "v", "v", valid);
                GError *error = NULL;
                gchar *value = g_key_file_get_string(single, "v", "v", &error);
                g_clear_error(&error);
                text = vantorel_heap_copy(value);
                g_free(value);
            }
            g_key_file_free(single);
            free(valid);
            g_free(raw);
        }
        g_free(key);
        g_free(group);
        g_key_file_free(store);
    }
    g_free(path);
    return text;
}

/* Deletes the key: its values and every key below it. */
void vantorel_registry_delete_key(int root_key, const char *sub_key) {
    gchar *path = store_path();
    int lock = lock_store(path);
    GKeyFile *store = lock >= 0 ? load(path) : NULL;
    if (store != NULL) {
        gchar *group = group_name(root_key, sub_key);
        gchar *below = g_strconcat(group, "\\", NULL);
        gchar **groups = g_key_file_get_groups(store, NULL);
        int changed = 0;
        for (gchar **each = groups; *each != NULL; each++) {
            if (strcmp(*each, group) == 0 || g_str_has_prefix(*each, below)) {
                g_key_file_remove_group(store, *each, NULL);
                changed = 1;
            }
        }
        if (changed)
            save(store, path);
        g_strfreev(groups);
        g_free(below);
        g_free(group);
        g_key_file_free(store);
    }
    if (lock >= 0)
        close(lock);
    g_free(path);
}
