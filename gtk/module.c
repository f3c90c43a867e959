/* The GLib module's entry point. */
#include "module.h"
#include "browser.h"
#include "common.h"
#include "fileutils.h"
#include "registry.h"

__attribute__((visibility("default"))) const struct vantorel_glib_module *
vantorel_glib_module(void) {
    static const struct vantorel_glib_module table = {
        vantorel_browser_launch,      vantorel_fileutils_get_temp_folder,
        vantorel_registry_set_value,  vantorel_registry_get_value,
        vantorel_registry_delete_key,
    };
    return &table;
}
