/* The floor of the first settings call in a fresh process: a C program that loads GLib with
   dlopen, loads a key file into a GKeyFile and reads one value from it, as a settings store
   built on GLib would at its first call. Prints "load floor <seconds> <RSS added kB>".

   Usage: gtk_first_floor <key file> <group> <key> */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

/* The process's resident memory in kB, from /proc/self/status. */
static long rss_kb(void) {
    FILE *status = fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    while (status != NULL && fgets(line, sizeof line, status) != NULL)
        if (strncmp(line, "VmRSS:", 6) == 0)
            kb = atol(line + 6);
    if (status != NULL)
        fclose(status);
    return kb;
}

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: gtk_first_floor <key file> <group> <key>\n");
        return 2;
    }
    long before = rss_kb();
    double start = now();
    void *glib = dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    void *(*key_file_new)(void) =
        glib != NULL ? (void *(*)(void))dlsym(glib, "g_key_file_new") : NULL;
    int (*load)(void *, const char *, int, void **) =
        glib != NULL
            ? (int (*)(void *, const char *, int, void **))dlsym(glib, "g_key_file_load_from_file")
            : NULL;
    char *(*get_string)(void *, const char *, const char *, void **) =
        glib != NULL ? (char *(*)(void *, const char *, const char *, void **))dlsym(
                           glib, "g_key_file_get_string")
                     : NULL;
    void (*release)(void *) = glib != NULL ? (void (*)(void *))dlsym(glib, "g_free") : NULL;
    if (key_file_new == NULL || load == NULL || get_string == NULL || release == NULL) {
        fprintf(stderr, "gtk_first_floor: no GLib: %s\n", dlerror());
        return 1;
    }
    void *file = key_file_new();
    char *value = load(file, argv[1], 0, NULL) ? get_string(file, argv[2], argv[3], NULL) : NULL;
    double seconds = now() - start;
    if (value == NULL) {
        fprintf(stderr, "gtk_first_floor: %s holds no %s in [%s]\n", argv[1], argv[3], argv[2]);
        return 1;
    }
    release(value);
    printf("load floor %.6f %ld\n", seconds, rss_kb() - before);
    return 0;
}
