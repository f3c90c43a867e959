/* What the gtk/ service tests share: running this program's children, and a setting read back
   here and in another process. The including program sets self to its own path and answers a
   child's settings modes through settings_child. */
#ifndef VANTOREL_TESTS_GTK_CHILDREN_H
#define VANTOREL_TESTS_GTK_CHILDREN_H

#include "check.h"
#include "registry.h"

#include <glib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

static const char *self;

/* Runs argv to its end, its output in *output (may be null); its exit status, or -1 when it did
   not exit (a signal ended it). */
static int run(const char *const *argv, gchar **output, GSpawnChildSetupFunc setup) {
    gint status;
    /* xclip tells on stderr that an empty clipboard has nothing to read; that is expected. */
    GSpawnFlags quiet = strcmp(argv[0], "xclip") == 0 ? G_SPAWN_STDERR_TO_DEV_NULL : 0;
    if (!g_spawn_sync(NULL, (gchar **)argv, NULL, G_SPAWN_SEARCH_PATH | quiet, setup, NULL, output,
                      NULL, &status, NULL))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/* A child's settings modes, "store <root> <sub_key> <name> <data>" (prints 1 when stored) and
   "read <root> <sub_key> <name>" (prints the value, "(null)" for none): 0 when argv was one of
   them, -1 when not. */
static int settings_child(int argc, char **argv) {
    if (argc == 6 && strcmp(argv[1], "store") == 0) {
        printf("%d", vantorel_registry_set_value(atoi(argv[2]), argv[3], argv[4], argv[5]) != 0);
        return 0;
    }
    if (argc == 5 && strcmp(argv[1], "read") == 0) {
        char *value = vantorel_registry_get_value(atoi(argv[2]), argv[3], argv[4]);
        printf("%s", shown(value));
        free(value);
        return 0;
    }
    return -1;
}

static void replace_file(const char *path, const char *contents) {
    CHECK(g_file_set_contents(path, contents, -1, NULL), "could not write %s", path);
}

static gchar *child_read(int root, const char *sub_key, const char *name) {
    char root_text[16];
    snprintf(root_text, sizeof root_text, "%d", root);
    const char *argv[] = {self, "read", root_text, sub_key, name, NULL};
    gchar *output = NULL;
    if (run(argv, &output, NULL) != 0 || strcmp(output, "(null)") == 0) {
        g_free(output);
        return NULL;
    }
    return output;
}

/* The value reads as data here and in another process. */
static void expect(int root, const char *sub_key, const char *name, const char *data) {
    char *here = vantorel_registry_get_value(root, sub_key, name);
    gchar *there = child_read(root, sub_key, name);
    CHECK(same_text(here, data) && same_text(there, data),
          "(%d, %s, %s): read %s here, %s in another process, not %s", root, sub_key, name,
          shown(here), shown(there), shown(data));
    free(here);
    g_free(there);
}

#endif
