/* What the gtk/ settings store costs at 10 and at 100,000 keys: a read of a file that did not
   change since the process last read it, the first read after it changed, and a store, against
   the floor of a durable store: writing the same bytes to a new file, flushing it, renaming it
   over a file as long and flushing the folder.

   Usage: gtk_settings <rounds>   (with XDG_CONFIG_HOME set to a folder of its own)
   Prints one line per size: "settings <keys> <bytes> <read µs> <first read ms> <store ms>
   <store p90 ms> <floor ms>", medians of the rounds (reads: of 100 times as many). */
#define _GNU_SOURCE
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

static void measure(int keys, int rounds, const char *path) {
    /* A store of keys values in groups of 100, as the library writes it. */
    GString *text = g_string_new(NULL);
    for (int i = 0; i < keys; i++) {
        if (i % 100 == 0)
            g_string_append_printf(text, "%s[1\\Software\\Bench\\Group %d]\n", i ? "\n" : "",
                                   i / 100);
        g_string_append_printf(text, "setting-%06d=value %d\n", i, i);
    }
    floor_store(path, text->str, text->len);

    char name[32], sub_key[48];
    double start = now_ms();
    char *value = vantorel_registry_get_value(1, "Software\\Bench\\Group 0", "setting-000000");
    double first = now_ms() - start;
    if (value == NULL || strcmp(value, "value 0") != 0) {
        fprintf(stderr, "the store read %s\n", value ? value : "(null)");
        exit(1);
    }
    free(value);

    int reads = rounds * 100;
    double *read_times = malloc(sizeof(double) * (size_t)reads);
    for (int r = 0; r < reads; r++) {
        int i = (int)(((unsigned)r * 2654435761u) % (unsigned)keys);
        snprintf(name, sizeof name, "setting-%06d", i);
        snprintf(sub_key, sizeof sub_key, "Software\\Bench\\Group %d", i / 100);
        start = now_ms();
        value = vantorel_registry_get_value(1, sub_key, name);
        read_times[r] = (now_ms() - start) * 1e3;
        if (value == NULL) {
            fprintf(stderr, "no value for %s\n", name);
            exit(1);
        }
        free(value);
    }

    double *store_times = malloc(sizeof(double) * (size_t)rounds);
    double *floor_times = malloc(sizeof(double) * (size_t)rounds);
    for (int r = 0; r < rounds; r++) {
        char data[32];
        snprintf(data, sizeof data, "changed %d", r);
        start = now_ms();
        if (!vantorel_registry_set_value(1, "Software\\Bench\\Group 0", "setting-000001", data)) {
            fprintf(stderr, "not stored\n");
            exit(1);
        }
        store_times[r] = now_ms() - start;
        /* The floor writes as many bytes as the store did, over a file as long. */
        gchar *written = NULL;
        gsize length = 0;
        g_file_get_contents(path, &written, &length, NULL);
        gchar *copy = g_strconcat(path, ".copy", NULL);
        floor_store(copy, written, length);
        start = now_ms();
        floor_store(copy, written, length);
        floor_times[r] = now_ms() - start;
        unlink(copy);
        g_free(copy);
        g_free(written);
    }
    double store_median = quantile(store_times, rounds, 0.5);
    double store_p90 = quantile(store_times, rounds, 0.9);
    printf("settings %d %zu %.2f %.2f %.2f %.2f %.2f\n", keys, text->len,
           quantile(read_times, reads, 0.5), first, store_median, store_p90,
           quantile(floor_times, rounds, 0.5));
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
    measure(10, rounds, path);
    measure(100000, rounds, path);
    unlink(path);
    g_free(path);
    g_free(folder);
    return 0;
}
