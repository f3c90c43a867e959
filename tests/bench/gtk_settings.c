/* What the gtk/ settings store costs at 10, 1,000 and 100,000 keys and with 100 values of
   256 KB: a read of a file that did not change since the process last read it, the first read
   after it changed, a store, against the floor of a durable store (writing the same bytes to a
   new file, flushing it, renaming it over a file as long and flushing the folder); and a lookup
   in the key file in memory against GKeyFile's (g_key_file_get_string on a loaded GKeyFile).

   Usage: gtk_settings <rounds>   (with XDG_CONFIG_HOME set to a folder of its own)
   Prints one line per size: "settings <keys> <value bytes> <file bytes> <read µs> <first read
   ms> <store ms> <store p90 ms> <floor ms> <lookup ns> <GKeyFile lookup ns> <store / floor>":
   medians of the rounds (reads: of ten or a hundred times as many; store / floor: of each
   round's), the lookups the fastest of the rounds. */
#define _GNU_SOURCE
#include "keyfile/keyfile.h"
#include "registry.h"

#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int by_value(const void *a, const void *b) {
    double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

/* The value at fraction q of the n sorted times. */
static double quantile(double *times, int n, double q) {
    qsort(times, (size_t)n, sizeof *times, by_value);
    return times[(int)(q * (n - 1))];
}

/* The durable rewrite of text at path, as a store at its best does it. */
static void floor_store(const char *path, const char *text, size_t length) {
    gchar *temporary = g_strconcat(path, ".floor", NULL);
    int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, text, length) != (ssize_t)length || fsync(fd) != 0 || close(fd) != 0 ||
        rename(temporary, path) != 0) {
        perror("floor");
        exit(1);
    }
    gchar *folder = g_path_get_dirname(path);
    int folder_fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fsync(folder_fd);
    close(folder_fd);
    g_free(folder);
    g_free(temporary);
}

/* A value of length bytes as a person's text might be: words, and a line end now and then (which
   the file holds escaped), different for each seed. */
static char *long_value(size_t length, unsigned seed) {
    char *value = malloc(length + 1);
    for (size_t i = 0; i < length; i++) {
        seed = seed * 1103515245u + 12345u;
        unsigned pick = (seed >> 16) % 64;
        value[i] = pick < 52   ? "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"[pick]
                   : pick < 62 ? ' '
                   : pick < 63 ? '\n'
                               : ',';
    }
    value[length] = '\0';
    return value;
}

/* The value's text as the file holds it (\n and \\ escaped), appended to text. */
static void append_escaped(GString *text, const char *value) {
    for (const char *c = value; *c != '\0'; c++) {
        if (*c == '\n')
            g_string_append(text, "\\n");
        else if (*c == '\\')
            g_string_append(text, "\\\\");
        else
            g_string_append_c(text, *c);
    }
}

static void name_of(int i, char *name, size_t name_room, char *sub_key, size_t sub_key_room) {
    snprintf(name, name_room, "setting-%06d", i);
    snprintf(sub_key, sub_key_room, "Software\\Bench\\Group %d", i / 100);
}

/* The ns each lookup of count names costs in our key file and in GKeyFile, both holding the
   text: the fastest of rounds runs over the names, each run of ours beside one of GKeyFile's, so
   that a busy machine slows both alike. */
static void lookups(const GString *text, int keys, int count, int rounds, double *ours,
                    double *theirs) {
    char *copy = malloc(text->len + 1);
    memcpy(copy, text->str, text->len + 1);
    struct keyfile *file = vantorel_keyfile_read(copy, text->len);
    GKeyFile *glib = g_key_file_new();
    if (file == NULL || !g_key_file_load_from_data(glib, text->str, text->len, 0, NULL)) {
        fprintf(stderr, "the text is no key file\n");
        exit(1);
    }
    char(*names)[32] = malloc(sizeof *names * (size_t)count);
    char(*sub_keys)[48] = malloc(sizeof *sub_keys * (size_t)count);
    char(*groups)[64] = malloc(sizeof *groups * (size_t)count);
    for (int r = 0; r < count; r++) {
        int i = (int)(((unsigned)r * 2654435761u) % (unsigned)keys);
        name_of(i, names[r], sizeof names[r], sub_keys[r], sizeof sub_keys[r]);
        snprintf(groups[r], sizeof groups[r], "1\\%s", sub_keys[r]);
    }
    double *our_times = malloc(sizeof(double) * (size_t)rounds);
    double *their_times = malloc(sizeof(double) * (size_t)rounds);
    for (int round = 0; round < rounds; round++) {
        double start = now_ms();
        for (int r = 0; r < count; r++) {
            char *value = vantorel_keyfile_get(file, 1, sub_keys[r], names[r]);
            if (value == NULL) {
                fprintf(stderr, "no value for %s\n", names[r]);
                exit(1);
            }
            free(value);
        }
        our_times[round] = (now_ms() - start) * 1e6 / count;
        start = now_ms();
        for (int r = 0; r < count; r++) {
            gchar *value = g_key_file_get_string(glib, groups[r], names[r], NULL);
            if (value == NULL) {
                fprintf(stderr, "GKeyFile has no value for %s\n", names[r]);
                exit(1);
            }
            g_free(value);
        }
        their_times[round] = (now_ms() - start) * 1e6 / count;
    }
    *ours = quantile(our_times, rounds, 0.0);
    *theirs = quantile(their_times, rounds, 0.0);
    free(our_times);
    free(their_times);
    free(names);
    free(sub_keys);
    free(groups);
    g_key_file_free(glib);
    vantorel_keyfile_free(file);
}

static void measure(int keys, size_t value_length, int rounds, const char *path) {
    /* A store of keys values in groups of 100, as the library writes it. */
    GString *text = g_string_new(NULL);
    for (int i = 0; i < keys; i++) {
        if (i % 100 == 0)
            g_string_append_printf(text, "%s[1\\Software\\Bench\\Group %d]\n", i ? "\n" : "",
                                   i / 100);
        g_string_append_printf(text, "setting-%06d=", i);
        if (value_length > 0) {
            char *value = long_value(value_length, (unsigned)i);
            append_escaped(text, value);
            free(value);
        } else {
            g_string_append_printf(text, "value %d", i);
        }
        g_string_append_c(text, '\n');
    }
    floor_store(path, text->str, text->len);

    char name[32], sub_key[48];
    double start = now_ms();
    char *value = vantorel_registry_get_value(1, "Software\\Bench\\Group 0", "setting-000000");
    double first = now_ms() - start;
    if (value == NULL) {
        fprintf(stderr, "the store read nothing\n");
        exit(1);
    }
    free(value);

    int reads = value_length > 0 ? rounds * 10 : rounds * 100;
    double *read_times = malloc(sizeof(double) * (size_t)reads);
    for (int r = 0; r < reads; r++) {
        int i = (int)(((unsigned)r * 2654435761u) % (unsigned)keys);
        name_of(i, name, sizeof name, sub_key, sizeof sub_key);
        start = now_ms();
        value = vantorel_registry_get_value(1, sub_key, name);
        read_times[r] = (now_ms() - start) * 1e3;
        if (value == NULL) {
            fprintf(stderr, "no value for %s\n", name);
            exit(1);
        }
        free(value);
    }

    double ours, theirs;
    lookups(text, keys, value_length > 0 ? 100 : 10000, rounds, &ours, &theirs);

    /* Each round stores, then writes the floor: the same bytes, over a file as long. A round's
       ratio of the two sees the disk as busy for both, which the disk of a shared machine is
       not from one round to the next. */
    double *store_times = malloc(sizeof(double) * (size_t)rounds);
    double *floor_times = malloc(sizeof(double) * (size_t)rounds);
    double *ratios = malloc(sizeof(double) * (size_t)rounds);
    for (int r = 0; r < rounds; r++) {
        char *data;
        if (value_length > 0) {
            data = long_value(value_length, (unsigned)(1000 + r));
        } else {
            data = malloc(32);
            snprintf(data, 32, "changed %d", r);
        }
        start = now_ms();
        if (!vantorel_registry_set_value(1, "Software\\Bench\\Group 0", "setting-000001", data)) {
            fprintf(stderr, "not stored\n");
            exit(1);
        }
        store_times[r] = now_ms() - start;
        free(data);
        gchar *written = NULL;
        gsize length = 0;
        g_file_get_contents(path, &written, &length, NULL);
        gchar *copy = g_strconcat(path, ".copy", NULL);
        floor_store(copy, written, length);
        start = now_ms();
        floor_store(copy, written, length);
        floor_times[r] = now_ms() - start;
        ratios[r] = store_times[r] / floor_times[r];
        unlink(copy);
        g_free(copy);
        g_free(written);
    }
    double store_median = quantile(store_times, rounds, 0.5);
    double store_p90 = quantile(store_times, rounds, 0.9);
    printf("settings %d %zu %zu %.2f %.2f %.2f %.2f %.2f %.1f %.1f %.3f\n", keys, value_length,
           text->len, quantile(read_times, reads, 0.5), first, store_median, store_p90,
           quantile(floor_times, rounds, 0.5), ours, theirs, quantile(ratios, rounds, 0.5));
    fflush(stdout);
    free(ratios);
    free(read_times);
    free(store_times);
    free(floor_times);
    g_string_free(text, TRUE);
}

int main(int argc, char **argv) {
    int rounds = argc > 1 ? atoi(argv[1]) : 21;
    const char *config = getenv("XDG_CONFIG_HOME");
    if (config == NULL || rounds < 1) {
        fprintf(stderr, "usage: XDG_CONFIG_HOME=<folder> gtk_settings <rounds>\n");
        return 2;
    }
    gchar *folder = g_build_filename(config, "vantorel", NULL);
    g_mkdir_with_parents(folder, 0700);
    gchar *path = g_build_filename(folder, "gtk_settings.ini", NULL);
    static const struct {
        int keys;
        size_t value_length;
    } sizes[] = {{10, 0}, {1000, 0}, {100000, 0}, {100, 256 * 1024}};
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; i++)
        measure(sizes[i].keys, sizes[i].value_length, rounds, path);
    unlink(path);
    g_free(path);
    g_free(folder);
    return 0;
}
