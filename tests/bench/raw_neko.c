/* The benchmark's yardstick: primitives written directly on Neko's own API, each doing the work of
   one of the library's primitives (the same argument test, the same text rule, the same platform
   call, under its group's lock where it has one, the same kind of result), without the CFFI layer
   in between. Linked with the same scripted platform. */
#include "clipboard.h"
#include "display.h"
#include "misc.h"
#include "texts.h"
#include "threading.h"

#include <neko.h>

/* A Haxe String reaches a primitive as an object whose field __s holds the raw string. */
static field id_s;

static void raw_main(void) {
    id_s = val_id("__s");
}
DEFINE_ENTRY_POINT(raw_main);

/* Does nothing: the cost of a call from Neko itself. */
static value raw_nothing(void) {
    return val_null;
}
DEFINE_PRIM(raw_nothing, 0);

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

static value raw_get_screen_size(void) {
    struct screen_size size;
    vantorel_display_get_screen_size(&size);
    value result = alloc_object(NULL);
    alloc_field(result, val_id("w"), alloc_best_int(size.width));
    alloc_field(result, val_id("h"), alloc_best_int(size.height));
    return result;
}
DEFINE_PRIM(raw_get_screen_size, 0);
