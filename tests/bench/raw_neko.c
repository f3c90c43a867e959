/* The benchmark's yardstick: primitives written directly on Neko's own API as a user writes them
   (field ids looked up once, when the library is entered), each doing the work of one of the
   library's primitives (the same argument test, the same text rule, the same platform call,
   under its group's lock where it has one, the same kind of result), without the CFFI layer in
   between. Linked with the same platform as the library's. A string is handed back as Neko's
   own, which the Haxe caller makes a String of, as a Haxe program does with a raw primitive's. */
#include "clipboard.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "texts.h"
#include "threading.h"

#include <neko.h>
#include <stdlib.h>

/* A Haxe String reaches a primitive as an object whose field __s holds the raw string. */
static field id_s, id_w, id_h;

static void raw_main(void) {
    id_s = val_id("__s");
    id_w = val_id("w");
    id_h = val_id("h");
}
DEFINE_ENTRY_POINT(raw_main);

/* Does nothing: the cost of a call from Neko itself. */
static value raw_nothing(void) {
    return val_null;
}
DEFINE_PRIM(raw_nothing, 0);

static value raw_initialize(void) {
    vantorel_misc_initialize();
    return val_null;
}
DEFINE_PRIM(raw_initialize, 0);

static value raw_get_key_state(value key_code) {
    if (!val_is_any_int(key_code))
        neko_error();
    int code = val_any_int(key_code);
    int state = vantorel_misc_get_key_state(code);
    return alloc_best_int(state); /* a macro that reads its argument twice */
}
DEFINE_PRIM(raw_get_key_state, 1);

/* Text with a NUL or bytes that are not UTF-8 leaves the clipboard alone, with the status -1. */
static value raw_set_text(value text) {
    if (val_is_object(text))
        text = val_field(text, id_s);
    if (!val_is_string(text))
        neko_error();
    struct text_scan scan;
    vantorel_text_scan(val_string(text), (size_t)val_strlen(text), &scan);
    int status = -1;
    if (!scan.cut && scan.valid) {
        vantorel_lock(vantorel_clipboard_lock);
        status = vantorel_clipboard_set_text(val_string(text));
        vantorel_unlock(vantorel_clipboard_lock);
    }
    return alloc_best_int(status);
}
DEFINE_PRIM(raw_set_text, 1);

static value raw_get_temp_folder(void) {
    char *folder = vantorel_fileutils_get_temp_folder();
    if (!folder)
        return val_null;
    value result = alloc_string(folder);
    free(folder);
    return result;
}
DEFINE_PRIM(raw_get_temp_folder, 0);

static value raw_get_screen_size(void) {
    struct screen_size size;
    vantorel_display_get_screen_size(&size);
    value result = alloc_object(NULL);
    alloc_field(result, id_w, alloc_best_int(size.width));
    alloc_field(result, id_h, alloc_best_int(size.height));
    return result;
}
DEFINE_PRIM(raw_get_screen_size, 0);
