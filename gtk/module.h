/* The two modules of the gtk/ backend, which the library loads from its own folder at the first
   call that needs each, so that loading the library costs a program no more than the library
   itself: the GLib module (settings, the temp folder, opening a URL), linked against GLib and
   GIO only, and the GTK module (dialogs, clipboard, screen, key state), linked against GTK. A
   machine without GTK 3 runs the first; the calls of the second then give their empty answers.
   Each module hands the library a table of its platform functions through one entry point. */
#ifndef VANTOREL_GTK_MODULE_H
#define VANTOREL_GTK_MODULE_H

#include "dialogs.h"
#include "display.h"

#define VANTOREL_GLIB_MODULE "vantorel-glib.so"
#define VANTOREL_GTK_MODULE "vantorel-gtk.so"
#define VANTOREL_GLIB_ENTRY "vantorel_glib_module"
#define VANTOREL_GTK_ENTRY "vantorel_gtk_module"

struct vantorel_glib_module {
    int (*browser_launch)(const char *url);
    char *(*fileutils_get_temp_folder)(void);
    int (*registry_set_value)(int root_key, const char *sub_key, const char *value_name,
                              const char *data);
    char *(*registry_get_value)(int root_key, const char *sub_key, const char *value_name);
    int (*registry_delete_key)(int root_key, const char *sub_key);
};

struct vantorel_gtk_module {
    int (*clipboard_set_text)(const char *text);
    char *(*clipboard_get_text)(void);
    void (*clipboard_clear)(void);
    void (*dialogs_message_box)(const char *title, const char *message, int flag);
    int (*dialogs_dialog_box)(const char *title, const char *message, int flag);
    char *(*dialogs_save_file)(const char *title, const char *message, const char *initial_folder,
                               const struct dialog_filters *filters);
    void (*dialogs_open_file)(const char *title, const char *message,
                              const struct dialog_filters *filters, struct dialog_paths *chosen);
    char *(*dialogs_folder)(const char *title, const char *message);
    void (*display_get_screen_size)(struct screen_size *size);
    int (*misc_get_key_state)(int key_code);
};

#endif
