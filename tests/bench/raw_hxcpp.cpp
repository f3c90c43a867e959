// The hxcpp benchmark's yardstick: primitives written directly on hxcpp's CFFI as a user writes
// them (the interface's functions resolved once through the executable's hx_cffi, as hxcpp's own
// header does, and field ids looked up once), each doing the work of one of the library's
// primitives: the same argument test, the same text rule, the same platform call, in the host's
// blocking region where this backend's call may wait and under its group's lock where it has
// one, the same kind of result. Linked with the same platform as the library's.
#include "clipboard.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "primitives.h"
#include "texts.h"
#include "threading.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

typedef struct _value *value;

// Whether each primitive's platform call may wait on this backend (primitives.h): the raw one
// waits in the blocking region where the library's does.
enum { waits_blocking = 1, waits_at_once = 0 };
#define WAITS(name, arity, lock, region, thread_line, result) name##_waits = waits_##region,
enum { VANTOREL_PRIMITIVES(WAITS) };
#undef WAITS

int (*val_type)(value);
int (*val_int)(value);
const char *(*val_string)(value);
int (*val_strlen)(value);
value (*alloc_null)();
value (*alloc_int)(int);
value (*alloc_string_len)(const char *, int);
value (*alloc_empty_object)();
void (*alloc_field)(value, int, value);
int (*val_id)(const char *);
void (*hx_fail)(const char *, const char *, int);
void (*gc_enter_blocking)();
void (*gc_exit_blocking)();
int id_w, id_h;

template <typename F> void resolve(void *(*hx_cffi)(const char *), F &slot, const char *name) {
    slot = reinterpret_cast<F>(hx_cffi(name));
}

__attribute__((constructor)) void bind() {
    auto hx_cffi = reinterpret_cast<void *(*)(const char *)>(dlsym(RTLD_DEFAULT, "hx_cffi"));
    if (!hx_cffi)
        return; // not in an hxcpp process
    resolve(hx_cffi, val_type, "val_type");
    resolve(hx_cffi, val_int, "val_int");
    resolve(hx_cffi, val_string, "val_string");
    resolve(hx_cffi, val_strlen, "val_strlen");
    resolve(hx_cffi, alloc_null, "alloc_null");
    resolve(hx_cffi, alloc_int, "alloc_int");
    resolve(hx_cffi, alloc_string_len, "alloc_string_len");
    resolve(hx_cffi, alloc_empty_object, "alloc_empty_object");
    resolve(hx_cffi, alloc_field, "alloc_field");
    resolve(hx_cffi, val_id, "val_id");
    resolve(hx_cffi, hx_fail, "hx_fail");
    resolve(hx_cffi, gc_enter_blocking, "gc_enter_blocking");
    resolve(hx_cffi, gc_exit_blocking, "gc_exit_blocking");
    id_w = val_id("w");
    id_h = val_id("h");
}

// The blocking region around a platform call that may wait.
template <bool waits> struct Region {
    Region() {
        if (waits)
            gc_enter_blocking();
    }
    ~Region() {
        if (waits)
            gc_exit_blocking();
    }
};

value raw_nothing() {
    return alloc_null();
}

value raw_initialize() {
    {
        Region<vantorel_init_waits> region;
        vantorel_misc_initialize();
    }
    return alloc_null();
}

value raw_get_key_state(value key_code) {
    if (val_type(key_code) != 0xff)
        hx_fail("type not int", "raw", 1);
    int code = val_int(key_code), state;
    {
        Region<misc_get_key_state_waits> region;
        state = vantorel_misc_get_key_state(code);
    }
    return alloc_int(state);
}

// The text is copied before anything else, as hxcpp may free what val_string gave at its next
// allocation, and tested as the library tests it: a text with a NUL (shorter than the string) or
// bytes that are not UTF-8 leaves the clipboard alone, with the status -1.
value raw_set_text(value text) {
    if (val_type(text) != 3)
        hx_fail("type not string", "raw", 2);
    int units = val_strlen(text);
    std::string bytes = val_string(text);
    text_scan scan;
    vantorel_text_scan(bytes.c_str(), bytes.size(), &scan);
    int status = -1;
    if (scan.valid && scan.utf16_length == static_cast<size_t>(units)) {
        Region<clipboard_set_text_waits> region;
        vantorel_lock(vantorel_clipboard_lock);
        status = vantorel_clipboard_set_text(bytes.c_str());
        vantorel_unlock(vantorel_clipboard_lock);
    }
    return alloc_int(status);
}

value raw_get_temp_folder() {
    char *folder;
    {
        Region<fileutils_get_temp_folder_waits> region;
        folder = vantorel_fileutils_get_temp_folder();
    }
    if (!folder)
        return alloc_null();
    value result = alloc_string_len(folder, static_cast<int>(strlen(folder)));
    free(folder);
    return result;
}

// The object is made after the platform call, as no host value may be held across the region.
value raw_get_screen_size() {
    screen_size size;
    {
        Region<display_get_screen_size_waits> region;
        vantorel_display_get_screen_size(&size);
    }
    value result = alloc_empty_object();
    alloc_field(result, id_w, alloc_int(size.width));
    alloc_field(result, id_h, alloc_int(size.height));
    return result;
}

} // namespace

// hxcpp finds each primitive by its getter, name__arity.
#define PRIM(name, arity)                                                                          \
    extern "C" __attribute__((visibility("default"))) void *name##__##arity() {                    \
        return reinterpret_cast<void *>(name);                                                     \
    }
PRIM(raw_nothing, 0)
PRIM(raw_initialize, 0)
PRIM(raw_get_key_state, 1)
PRIM(raw_set_text, 1)
PRIM(raw_get_temp_folder, 0)
PRIM(raw_get_screen_size, 0)
