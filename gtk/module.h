/* The two modules of the gtk/ backend, which the library loads from its own folder at the first
   call that needs each, so that loading the library costs a program no more than the library
   itself: the GLib module (opening a URL), linked against GLib and GIO, and the GTK module
   (dialogs, clipboard, screen, key state), linked against GTK. The settings store and the temp
   folder are plain C in the library itself (registry.c, fileutils.c), which loads no module for
   them. A machine without GTK 3 runs the first module; the calls of the second then give their
   empty answers. Each module hands the library a table of its platform functions through one
   entry point. */
#ifndef VANTOREL_GTK_MODULE_H
#define VANTOREL_GTK_MODULE_H

#include "dialogs.h"
#include "display.h"

#define VANTOREL_GLIB_MODULE "vantorel-glib.so"
#define VANTOREL_GTK_MODULE "vantorel-gtk.so"
#define VANTOREL_GLIB_ENTRY "vantorel_glib_module"
#define VANTOREL_GTK_ENTRY "vantorel_gtk_module"

/* The platform functions of each module, each once: its table's slots (below), the table filled
   by name (module.c) and the library's functions that hand each call to its module (loader.c)
   are made from these lists. A row names the seam's function vantorel_<name>.

   ANSWER(result, name, params, args, empty)  a function that gives its answer: empty is that
       answer when the module cannot be loaded.
   ACT(name, params, args, empty)  a function that gives no answer, or gives it in what it is
       handed: empty, a statement, writes the empty answer before the module's function runs,
       so it stands when the module cannot be loaded.
   PEEK(result, name, params, args, empty)  a question about what the module is doing: it never
       loads the module, and empty is its answer until the module is loaded, when the module
       cannot be doing anything. */
// clang-format off
#define VANTOREL_GLIB_CALLS(ANSWER, ACT)                                                           \
    ANSWER(int, browser_launch, (const char *url), (url), 0)

#define VANTOREL_GTK_CALLS(ANSWER, ACT, PEEK)                                                      \
    ANSWER(int, clipboard_set_text, (const char *text), (text), -1)                                \
    ANSWER(char *, clipboard_get_text, (void), (), NULL)                                           \
    ACT(clipboard_clear, (void), (), (void)0)                                                      \
    ACT(dialogs_message_box, (const char *title, const char *message, int flag),                   \
        (title, message, flag), (void)0)                                                           \
    ANSWER(int, dialogs_dialog_box, (const char *title, const char *message, int flag),            \
           (title, message, flag), 0)                                                              \
    ANSWER(char *, dialogs_save_file,                                                              \
           (const char *title, const char *message, const char *initial_folder,                    \
            const struct dialog_filters *filters),                                                 \
           (title, message, initial_folder, filters), NULL)                                        \
    ACT(dialogs_open_file,                                                                         \
        (const char *title, const char *message, const struct dialog_filters *filters,             \
         struct dialog_paths *chosen),                                                             \
        (title, message, filters, chosen), chosen->count = 0)                                      \
    ANSWER(char *, dialogs_folder, (const char *title, const char *message), (title, message),     \
           NULL)                                                                                   \
    PEEK(int, dialogs_loop_runs_here, (void), (), 0)                                               \
    ACT(display_get_screen_size, (struct screen_size *size), (size),                               \
        size->width = size->height = 0)                                                            \
    ANSWER(int, misc_get_key_state, (int key_code), (key_code), 0)
// clang-format on

#define VANTOREL_MODULE_ANSWER_SLOT(result, name, params, args, empty) result(*name) params;
#define VANTOREL_MODULE_ACT_SLOT(name, params, args, empty) void(*name) params;

struct vantorel_glib_module {
    VANTOREL_GLIB_CALLS(VANTOREL_MODULE_ANSWER_SLOT, VANTOREL_MODULE_ACT_SLOT)
};

struct vantorel_gtk_module {
    VANTOREL_GTK_CALLS(VANTOREL_MODULE_ANSWER_SLOT, VANTOREL_MODULE_ACT_SLOT,
                       VANTOREL_MODULE_ANSWER_SLOT)
};

#undef VANTOREL_MODULE_ANSWER_SLOT
#undef VANTOREL_MODULE_ACT_SLOT

#endif
