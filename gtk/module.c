/* The GLib module's entry point, and the heap copies of texts that the sources of both modules
   share. */
#include "module.h"
#include "browser.h"
#include "common.h"
#include "fileutils.h"
#include "registry.h"

#include "../src/texts.h"

#include <stdlib.h>
#include <string.h>

__attribute__((visibility("default"))) const struct vantorel_glib_module *
vantorel_glib_module(void) {
    static const struct vantorel_glib_module table = {
        vantorel_browser_launch,      vantorel_fileutils_get_temp_folder,
        vantorel_registry_set_value,  vantorel_registry_get_value,
        vantorel_registry_delete_key,
    };
    return &table;
}

char *vantorel_heap_copy(const char *text) {
    if (text == NULL)
        return NULL;
    size_t size = strlen(text) + 1;
    char *copy = malloc(size);
    if (copy != NULL)
        memcpy(copy, text, size);
    return copy;
}

char *vantorel_heap_utf8(const char *text) {
    if (text == NULL)
        return NULL;
    size_t size = strlen(text);
    char *copy = malloc(vantorel_text_repaired_length(text, size) + 1);
    if (copy != NULL)
        vantorel_text_repair(text, size, copy);
    return copy;
}
