/* The modules' entry points, each handing out its table filled by name from its list (module.h).
   The GLib module is built with VANTOREL_GLIB_MODULE_ONLY: it has none of the GTK module's
   functions. */
#include "module.h"
#include "browser.h"
#if !defined(VANTOREL_GLIB_MODULE_ONLY)
#include "clipboard.h"
#include "misc.h"
#endif

#define ANSWER_ENTRY(result, name, params, args, empty) .name = vantorel_##name,
#define ACT_ENTRY(name, params, args, empty) .name = vantorel_##name,

__attribute__((visibility("default"))) const struct vantorel_glib_module *
vantorel_glib_module(void) {
    static const struct vantorel_glib_module table = {VANTOREL_GLIB_CALLS(ANSWER_ENTRY, ACT_ENTRY)};
    return &table;
}

#if !defined(VANTOREL_GLIB_MODULE_ONLY)
__attribute__((visibility("default"))) const struct vantorel_gtk_module *vantorel_gtk_module(void) {
    static const struct vantorel_gtk_module table = {
        VANTOREL_GTK_CALLS(ANSWER_ENTRY, ACT_ENTRY, ANSWER_ENTRY)};
    return &table;
}
#endif
