/* The HashLink benchmark's yardstick: natives written directly on HashLink's runtime, typed as a
   hand-written hdll types them, each doing the work of one of the library's typed natives (the
   same text rule, the same platform call, in hl's blocking section and under its group's lock
   where it has them, the same kind of result), without the library's layers in between. Linked
   with the same scripted platform; libhl's functions come from the process, as for any hdll. */
#include "clipboard.h"
#include "display.h"
#include "misc.h"
#include "threading.h"

#include <stdbool.h>
#include <stdint.h>

/* What of HashLink's values and runtime these natives use. */
typedef struct hl_type hl_type;
typedef struct {
    hl_type *type;
    uint16_t *units;
    int length;
} hl_string;
extern hl_type hlt_i32;
extern void hl_blocking(bool);
extern void *hl_alloc_bytes(int size);
extern void *hl_alloc_dynobj(void);
extern int hl_hash_gen(const uint16_t *name, bool cache_name);
extern void hl_dyn_seti(void *object, int field, hl_type *type, int value);

#define EXPORT __attribute__((visibility("default")))
#define ENTRY(name, signature)                                                                     \
    EXPORT void *hlp_##name(const char **sign) {                                                   \
        *sign = signature;                                                                         \
        return (void *)name;                                                                       \
    }

/* Does nothing: the cost of a call from hl itself. */
static void raw_nothing(void) {}
ENTRY(raw_nothing, "P_v")

static int raw_key_state(int key_code) {
    return vantorel_misc_get_key_state(key_code);
}
ENTRY(raw_key_state, "Pi_i")

/* The text as UTF-8 in collected memory, as hl's own hl_to_utf8 makes it; null when it holds a NUL
   or half of a surrogate pair, which leaves the clipboard alone with the status -1. */
static char *exact_utf8(const hl_string *s) {
    char *out = hl_alloc_bytes(s->length * 3 + 1), *at = out;
    for (int i = 0; i < s->length; i++) {
        uint32_t c = s->units[i];
        if (c == 0)
            return 0;
        if (c >= 0xd800 && c < 0xe000) {
            if (c >= 0xdc00 || i + 1 == s->length || s->units[i + 1] < 0xdc00 ||
                s->units[i + 1] >= 0xe000)
                return 0;
            c = 0x10000 + ((c - 0xd800) << 10) + (s->units[++i] - 0xdc00);
        }
        if (c < 0x80) {
            *at++ = (char)c;
        } else if (c < 0x800) {
            *at++ = (char)(0xc0 | c >> 6);
            *at++ = (char)(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            *at++ = (char)(0xe0 | c >> 12);
            *at++ = (char)(0x80 | (c >> 6 & 0x3f));
            *at++ = (char)(0x80 | (c & 0x3f));
        } else {
            *at++ = (char)(0xf0 | c >> 18);
            *at++ = (char)(0x80 | (c >> 12 & 0x3f));
            *at++ = (char)(0x80 | (c >> 6 & 0x3f));
            *at++ = (char)(0x80 | (c & 0x3f));
        }
    }
    *at = 0;
    return out;
}

static int raw_set_text(const hl_string *text) {
    if (!text)
        return -1;
    const char *bytes = exact_utf8(text);
    if (!bytes)
        return -1;
    hl_blocking(true);
    vantorel_lock(vantorel_clipboard_lock);
    int status = vantorel_clipboard_set_text(bytes);
    vantorel_unlock(vantorel_clipboard_lock);
    hl_blocking(false);
    return status;
}
ENTRY(raw_set_text, "POBi__i")

static void *raw_screen_size(void) {
    static const uint16_t w[] = {'w', 0}, h[] = {'h', 0};
    static int id_w, id_h; /* the fields' ids, once */
    if (!id_w) {
        id_w = hl_hash_gen(w, true);
        id_h = hl_hash_gen(h, true);
    }
    struct screen_size size;
    vantorel_display_get_screen_size(&size);
    void *result = hl_alloc_dynobj();
    hl_dyn_seti(result, id_w, &hlt_i32, size.width);
    hl_dyn_seti(result, id_h, &hlt_i32, size.height);
    return result;
}
ENTRY(raw_screen_size, "P_D")
