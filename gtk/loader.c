/* The platform functions of the modules as the library itself has them on the gtk/ backend: each
   hands its call to the module that does the work (module.h), loaded from the library's own
   folder at the first call that needs it. A module that cannot be loaded (no GTK 3 on the
   machine, or a module file missing) leaves its calls their empty answers. */
#define _GNU_SOURCE /* dladdr */
#include "module.h"

#include "browser.h"
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"
#include "misc.h"

#include <dlfcn.h>
#include <limits.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

/* The library's folder, with its final '/', found when the library is loaded: the path the host
   loaded it by may be relative to a working folder that changes later. */
static char *folder;

__attribute__((constructor)) static void find_folder(void) {
    Dl_info self;
    if (!dladdr((void *)find_folder, &self) || self.dli_fname == NULL)
        return;
    char *path = realpath(self.dli_fname, NULL);
    char *slash = path != NULL ? strrchr(path, '/') : NULL;
    if (slash != NULL) {
        slash[1] = '\0';
        folder = path;
    } else {
        free(path);
    }
}

/* Loads file from the library's folder and gives what its entry point hands out, or null. */
static const void *load(const char *file, const char *entry) {
    if (folder == NULL)
        return NULL;
    size_t length = strlen(folder);
    char *path = malloc(length + strlen(file) + 1);
    if (path == NULL)
        return NULL;
    memcpy(path, folder, length);
    strcpy(path + length, file);
    /* Never unloaded: GTK keeps threads and handlers that cannot be taken back. */
    void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    free(path);
    if (module == NULL)
        return NULL;
    const void *(*table)(void) = (const void *(*)(void))dlsym(module, entry);
    return table != NULL ? table() : NULL;
}

static pthread_once_t glib_loaded = PTHREAD_ONCE_INIT, gtk_loaded = PTHREAD_ONCE_INIT;
static const struct vantorel_glib_module *glib_table;
static const struct vantorel_gtk_module *gtk_table;

static void load_glib(void) {
    glib_table = load(VANTOREL_GLIB_MODULE, VANTOREL_GLIB_ENTRY);
}

static void load_gtk(void) {
    gtk_table = load(VANTOREL_GTK_MODULE, VANTOREL_GTK_ENTRY);
}

static const struct vantorel_glib_module *glib(void) {
    pthread_once(&glib_loaded, load_glib);
    return glib_table;
}

static const struct vantorel_gtk_module *gtk(void) {
    pthread_once(&gtk_loaded, load_gtk);
    return gtk_table;
}

/* Nothing is loaded in advance: a program pays for GIO and GTK at the first call that needs
   them, and one that never shows a window never loads GTK. */
void vantorel_misc_initialize(void) {}

/* The library's platform functions, made from the modules' lists (module.h): each hands its call
   to its module's function, or gives its empty answer when the module cannot be loaded. */
#define FORWARD_ANSWER(module, result, name, params, args, empty)                                  \
    result vantorel_##name params {                                                                \
        const struct vantorel_##module##_module *calls = module();                                 \
        return calls != NULL ? calls->name args : (empty);                                         \
    }
#define FORWARD_ACT(module, name, params, args, empty)                                             \
    void vantorel_##name params {                                                                  \
        const struct vantorel_##module##_module *calls = module();                                 \
        empty;                                                                                     \
        if (calls != NULL)                                                                         \
            calls->name args;                                                                      \
    }
#define GLIB_ANSWER(...) FORWARD_ANSWER(glib, __VA_ARGS__)
#define GLIB_ACT(...) FORWARD_ACT(glib, __VA_ARGS__)
#define GTK_ANSWER(...) FORWARD_ANSWER(gtk, __VA_ARGS__)
#define GTK_ACT(...) FORWARD_ACT(gtk, __VA_ARGS__)

VANTOREL_GLIB_CALLS(GLIB_ANSWER, GLIB_ACT)
VANTOREL_GTK_CALLS(GTK_ANSWER, GTK_ACT)
