/* The HashLink benchmark's yardstick: natives written directly on HashLink's runtime, typed as a
   hand-written hdll types them, each doing the work of one of the library's typed natives (the
   same text rule, the same platform call, in hl's blocking section where this backend's call may
   wait and under its group's lock where it has one, the same kind of result), without the
   library's layers in between. Linked with the same platform as the library's; libhl's functions
   come from the process, as for any hdll. A text is handed back as UTF-16 in hl.Bytes, which the
   program makes a String of (String.fromUCS2), as hl's own natives hand texts back. */
#include "clipboard.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "primitives.h"
#include "threading.h"

#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>

/* Whether each primitive's platform call may wait on this backend (primitives.h): the raw native
   waits in hl's blocking section where the library's does. */
enum { waits_blocking = 1, waits_at_once = 0 };
#define WAITS(name, arity, lock, region, thread_line, result) name##_waits = waits_##region,
enum { VANTOREL_PRIMITIVES(WAITS) };
#undef WAITS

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

static void raw_initialize(void) {
    if (vantorel_init_waits)
        hl_blocking(true);
    vantorel_misc_initialize();
    if (vantorel_init_waits)
        hl_blocking(false);
}
ENTRY(raw_initialize, "P_v")

static int raw_key_state(int key_code) {
    if (misc_get_key_state_waits)
        hl_blocking(true);
    int state = vantorel_misc_get_key_state(key_code);
    if (misc_get_key_state_waits)
        hl_blocking(false);
    return state;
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

/* The folder as UTF-16 in collected memory, terminated; null for none. The platform's texts are
   valid UTF-8. */
static uint16_t *raw_temp_folder(void) {
    if (fileutils_get_temp_folder_waits)
        hl_blocking(true);
    char *folder = vantorel_fileutils_get_temp_folder();
    if (fileutils_get_temp_folder_waits)
        hl_blocking(false);
    if (!folder)
        return 0;
    int length = 0;
    while (folder[length])
        length++;
    uint16_t *units = hl_alloc_bytes((length + 1) * 2), *out = units;
    for (const unsigned char *in = (const unsigned char *)folder; *in;) {
        /* A lead byte, then as many continuation bytes as it says. */
        uint32_t c = *in++;
        int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
        if (more)
            c &= 0x3f >> more;
        for (; more > 0; more--)
            c = c << 6 | (*in++ & 0x3f);
        if (c >= 0x10000) {
            *out++ = (uint16_t)(0xd800 + ((c - 0x10000) >> 10));
            c = 0xdc00 + ((c - 0x10000) & 0x3ff);
        }
        *out++ = (uint16_t)c;
    }
    *out = 0;
    free(folder);
    return units;
}
ENTRY(raw_temp_folder, "P_B")

static void *raw_screen_size(void) {
    static const uint16_t w[] = {'w', 0}, h[] = {'h', 0};
    static int id_w, id_h; /* the fields' ids, once */
    if (!id_w) {
        id_w = hl_hash_gen(w, true);
        id_h = hl_hash_gen(h, true);
    }
    struct screen_size size;
    if (display_get_screen_size_waits)
        hl_blocking(true);
    vantorel_display_get_screen_size(&size);
    if (display_get_screen_size_waits)
        hl_blocking(false);
    void *result = hl_alloc_dynobj();
    hl_dyn_seti(result, id_w, &hlt_i32, size.width);
    hl_dyn_seti(result, id_h, &hlt_i32, size.height);
    return result;
}
ENTRY(raw_screen_size, "P_D")
