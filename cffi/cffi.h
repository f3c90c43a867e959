// The host-value operations the primitive layer uses, with the names and meanings of the hxcpp
// CFFI interface. Each is a pointer that starts at a stub: the first call of any operation binds
// all of them to the host found in the process (an hxcpp executable's resolver, else the Neko
// VM's libneko) and then forwards, so the first use decides the host for good.
#ifndef VANTOREL_CFFI_H
#define VANTOREL_CFFI_H

#include "seam.h" // VANTOREL_HIDDEN
#include "texts.h"

#include <stddef.h>

typedef struct _value *value; // opaque host value
typedef int field;            // field id from val_id

// A string read with val_text: its bytes up to the first NUL, terminated, and what the host
// string holds beyond what they say.
struct host_text {
    // On hxcpp the library's own copy, in the primitive's text store: hxcpp may free or reuse the
    // bytes it handed out at its next allocation. On Neko the string's own bytes, which Neko
    // neither moves nor frees while the caller holds the string.
    const char *bytes;
    size_t length; // bytes before the terminator
    bool whole;    // false when the host string goes on past an embedded NUL
    bool valid;    // the bytes are valid UTF-8
};

// Declares an operation: the pointer name##_bound, written once when the layer binds, and the
// function the primitive layer calls. The pointer is read with acquire ordering, so a thread that
// makes its first call while another thread binds finds either the stub or the bound function.
#define VANTOREL_CFFI_OPERATION(result, name, params, args)                                        \
    extern VANTOREL_HIDDEN result(*name##_bound) params;                                           \
    inline result name params {                                                                    \
        return __atomic_load_n(&name##_bound, __ATOMIC_ACQUIRE) args;                              \
    }

// Type tests: true exactly for values of that host type; host null passes none of them. An
// object is an anonymous object, a class instance or an enum value.
VANTOREL_CFFI_OPERATION(bool, val_is_null, (value v), (v))
VANTOREL_CFFI_OPERATION(bool, val_is_string, (value v), (v))
VANTOREL_CFFI_OPERATION(bool, val_is_int, (value v), (v))
VANTOREL_CFFI_OPERATION(bool, val_is_bool, (value v), (v))
VANTOREL_CFFI_OPERATION(bool, val_is_array, (value v), (v))
VANTOREL_CFFI_OPERATION(bool, val_is_object, (value v), (v))

// Raises a failure in the calling Haxe code; never returns.
VANTOREL_CFFI_OPERATION(void, hx_fail, (const char *message, const char *source, int line),
                        (message, source, line))

// Readers. val_text reads a string (one that passed val_is_string) into text, copying into store
// what must be copied; false only when memory for the copy ran out. val_field gives host null for
// a missing field.
VANTOREL_CFFI_OPERATION(bool, val_text, (value v, text_store *store, host_text *text),
                        (v, store, text))
VANTOREL_CFFI_OPERATION(int, val_int, (value v), (v))
VANTOREL_CFFI_OPERATION(bool, val_bool, (value v), (v))
VANTOREL_CFFI_OPERATION(field, val_id, (const char *name), (name))
VANTOREL_CFFI_OPERATION(value, val_field, (value object, field id), (object, id))
VANTOREL_CFFI_OPERATION(int, val_array_size, (value array), (array))
VANTOREL_CFFI_OPERATION(value, val_array_i, (value array, int index), (array, index))

// Makers and writers. alloc_string copies the bytes up to the terminator.
VANTOREL_CFFI_OPERATION(value, alloc_null, (), ())
VANTOREL_CFFI_OPERATION(value, alloc_bool, (bool b), (b))
VANTOREL_CFFI_OPERATION(value, alloc_int, (int i), (i))
VANTOREL_CFFI_OPERATION(value, alloc_string, (const char *text), (text))
VANTOREL_CFFI_OPERATION(value, alloc_array, (int length), (length))
VANTOREL_CFFI_OPERATION(void, val_array_set_i, (value array, int index, value element),
                        (array, index, element))
VANTOREL_CFFI_OPERATION(value, alloc_empty_object, (), ())
VANTOREL_CFFI_OPERATION(void, alloc_field, (value object, field id, value element),
                        (object, id, element))

#undef VANTOREL_CFFI_OPERATION

// The host's blocking region: between the two the calling thread counts as stopped, so the host
// collects without waiting for it, and it must not touch any host value. Neko has no such region:
// there the pointers are bound to null and the calls cost a test.
#define VANTOREL_CFFI_OPTIONAL_OPERATION(name)                                                     \
    extern VANTOREL_HIDDEN void (*name##_bound)();                                                 \
    inline void name() {                                                                           \
        if (void (*bound)() = __atomic_load_n(&name##_bound, __ATOMIC_ACQUIRE))                    \
            bound();                                                                               \
    }
VANTOREL_CFFI_OPTIONAL_OPERATION(gc_enter_blocking)
VANTOREL_CFFI_OPTIONAL_OPERATION(gc_exit_blocking)

#undef VANTOREL_CFFI_OPTIONAL_OPERATION

#endif
