/* The platform functions as the library itself has them on the gtk/ backend: each hands its call
   to the module that does the work (module.h), loaded from the library's own folder at the first
   call that needs it. A module that cannot be loaded (no GTK 3 on the machine, or a module file
   missing) leaves its calls their empty answers. */
#define _GNU_SOURCE /* dladdr */
#include "module.h"

#include "browser.h"
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "registry.h"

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

/* Nothing is loaded in advance: a program pays for GLib and GTK at the first call that needs
   them, and one that never shows a window never loads GTK. */
void vantorel_misc_initialize(void) {}

int vantorel_browser_launch(const char *url) {
    return glib() != NULL ? glib()->browser_launch(url) : 0;
}

char *vantorel_fileutils_get_temp_folder(void) {
    return glib() != NULL ? glib()->fileutils_get_temp_folder() : NULL;
}

int vantorel_registry_set_value(int root_key, const char *sub_key, const char *value_name,
                                const char *data) {
    return glib() != NULL ? glib()->registry_set_value(root_key, sub_key, value_name, data) : 0;
}

char *vantorel_registry_get_value(int root_key, const char *sub_key, const char *value_name) {
    return glib() != NULL ? glib()->registry_get_value(root_key, sub_key, value_name) : NULL;
}

/* Without GLib there is no store: nothing could be stored, and a deletion is not made. */
int vantorel_registry_delete_key(int root_key, const char *sub_key) {
    return glib() != NULL ? glib()->registry_delete_key(root_key, sub_key) : 0;
}

int vantorel_clipboard_set_text(const char *text) {
    return gtk() != NULL ? gtk()->clipboard_set_text(text) : -1;
}

char *vantorel_clipboard_get_text(void) {
    return gtk() != NULL ? gtk()->clipboard_get_text() : NULL;
}

void vantorel_clipboard_clear(void) {
    if (gtk() != NULL)
        gtk()->clipboard_clear();
}

void vantorel_dialogs_message_box(const char *title, const char *message, int flag) {
    if (gtk() != NULL)
        gtk()->dialogs_message_box(title, message, flag);
}

int vantorel_dialogs_dialog_box(const char *title, const char *message, int flag) {
    return gtk() != NULL ? gtk()->dialogs_dialog_box(title, message, flag) : 0;
}

char *vantorel_dialogs_save_file(const char *title, const char *message, const char *initial_folder,
                                 const struct dialog_filters *filters) {
    return gtk() != NULL ? gtk()->dialogs_save_file(title, message, initial_folder, filters) : NULL;
}

void vantorel_dialogs_open_file(const char *title, const char *message,
                                const struct dialog_filters *filters, struct dialog_paths *chosen) {
    chosen->count = 0;
    if (gtk() != NULL)
        gtk()->dialogs_open_file(title, message, filters, chosen);
}

char *vantorel_dialogs_folder(const char *title, const char *message) {
    return gtk() != NULL ? gtk()->dialogs_folder(title, message) : NULL;
}

void vantorel_display_get_screen_size(struct screen_size *size) {
    size->width = 0;
    size->height = 0;
    if (gtk() != NULL)
        gtk()->display_get_screen_size(size);
}

int vantorel_misc_get_key_state(int key_code) {
    return gtk() != NULL ? gtk()->misc_get_key_state(key_code) : 0;
}
