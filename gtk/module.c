/* The modules' entry points. The GLib module is built with VANTOREL_GLIB_MODULE_ONLY: it has
   none of the GTK module's functions. */
#include "module.h"
#include "browser.h"
#include "common.h"
#include "fileutils.h"
#include "registry.h"
#if !defined(VANTOREL_GLIB_MODULE_ONLY)
#include "clipboard.h"
#include "misc.h"
#endif

/* Hands the loader, which finds each entry point by name with dlsym, a constant table of function
   pointers through which it then makes its platform calls. */
__attribute__((visibility("default"))) const struct vantorel_glib_module *
vantorel_glib_module(void) {
    /* Filled by position: the order must follow the struct's fields in module.h. */
    static const struct vantorel_glib_module table = {
        vantorel_browser_launch,      vantorel_fileutils_get_temp_folder,
        vantorel_registry_set_value,  vantorel_registry_get_value,
        vantorel_registry_delete_key,
    };
    return &table;
}

#if !defined(VANTOREL_GLIB_MODULE_ONLY)
/* The name must stay equal to the string VANTOREL_GTK_ENTRY, or dlsym finds nothing and the calls
   give their empty answers. */
__attribute__((visibility("default"))) const struct vantorel_gtk_module *vantorel_gtk_module(void) {
    static const struct vantorel_gtk_module table = {
        vantorel_clipboard_set_text,  vantorel_clipboard_get_text, vantorel_clipboard_clear,
        vantorel_dialogs_message_box, vantorel_dialogs_dialog_box, vantorel_dialogs_save_file,
        vantorel_dialogs_open_file,   vantorel_dialogs_folder,     vantorel_display_get_screen_size,
        vantorel_misc_get_key_state,
    };
    /* Static storage keeps the table valid after the return; the loader stores this pointer once
       and reuses it. */
    return &table;
}
#endif
