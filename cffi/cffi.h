// The host-value operations the primitive layer uses, with the names and meanings of the hxcpp
// CFFI interface. They are one table of function pointers, bound to the host found in the process
// (an hxcpp executable's resolver, else the Neko VM's libneko) at the first call of any
// operation, which decides the host for good.
#ifndef VANTOREL_CFFI_H
#define VANTOREL_CFFI_H

#include "seam.h" // VANTOREL_HIDDEN

#include <stddef.h>
#include <stdint.h>

typedef struct _value *value; // opaque host value
typedef int field;            // a field's id on the host

// The fields the primitive layer reads and makes, by name. The binding looks their ids up once,
// as it binds the host: a name's id stays the same for the life of the process (hxcpp interns
// it, Neko and HashLink hash it), and the host's lookup costs a lock or a hash every time.
#define VANTOREL_CFFI_FIELDS(X) X(w) X(h) X(count) X(descriptions) X(extensions)
enum cffi_field {
#define VANTOREL_CFFI_FIELD(name) field_##name,
    VANTOREL_CFFI_FIELDS(VANTOREL_CFFI_FIELD)
#undef VANTOREL_CFFI_FIELD
        cffi_field_count
};

// The bytes of a host string, as val_bytes gives them.
struct host_bytes {
    // NUL-terminated. On hxcpp the UTF-8 up to the string's first NUL, which hxcpp may free or
    // reuse at its next allocation (transient); on Neko the string's own bytes, which Neko neither
    // moves nor frees while the caller holds the string.
    const char *bytes;
    size_t length; // bytes before the terminator at bytes[length]
    // Whether the bytes may stop short of the string (hxcpp, at a NUL): then units is the whole
    // string's length in UTF-16 code units (negative: unknown). Otherwise (Neko) the bytes are
    // the whole string.
    bool counted_in_units;
    long units;
    bool transient; // copy the bytes before anything else can allocate
};

// The operations, each once: X(result, name, params, args, hxcpp, neko). hxcpp says how an
// hxcpp host gives it: "resolved" by its resolver under the same name, or "built" here on the
// operations it has (cffi.cpp). On Neko every one is built on libneko's exports. neko is
// "tagged" for the two that read an int, which read one of Neko's tagged ints here, inline, on
// every host (a call through the table costs more than the test), and "table" for the others.
//
// Type tests (val_is_*): true exactly for values of that host type; host null passes none of
// them. An object is an anonymous object, a class instance or an enum value. hx_fail raises a
// failure in the calling Haxe code and never returns. val_bytes reads a string (one that passed
// val_is_string). field_id is the id of one of the fields above. val_field gives host null for
// a missing field. alloc_string copies the bytes up to the terminator. alloc_field_int sets an
// object's field to an int (a host that boxes ints keeps none for it). gc_enter_blocking and
// gc_exit_blocking bound the host's blocking region: between the two the calling thread counts
// as stopped, so the host collects without waiting for it, and it must not touch any host value
// (Neko has no such region: there they do nothing).
// clang-format off
#define VANTOREL_CFFI_OPERATIONS(X)                                                                \
    X(bool, val_is_null, (value v), (v), built, table)                                             \
    X(bool, val_is_string, (value v), (v), built, table)                                           \
    X(bool, val_is_int, (value v), (v), built, tagged)                                             \
    X(bool, val_is_bool, (value v), (v), built, table)                                             \
    X(bool, val_is_array, (value v), (v), built, table)                                            \
    X(bool, val_is_object, (value v), (v), built, table)                                           \
    X(void, hx_fail, (const char *message, const char *source, int line), (message, source, line), \
      resolved, table)                                                                             \
    X(void, val_bytes, (value v, host_bytes *bytes), (v, bytes), built, table)                     \
    X(int, val_int, (value v), (v), resolved, tagged)                                              \
    X(bool, val_bool, (value v), (v), resolved, table)                                             \
    X(field, field_id, (cffi_field name), (name), built, table)                                    \
    X(value, val_field, (value object, field id), (object, id), resolved, table)                   \
    X(int, val_array_size, (value array), (array), resolved, table)                                \
    X(value, val_array_i, (value array, int index), (array, index), resolved, table)               \
    X(value, alloc_null, (), (), resolved, table)                                                  \
    X(value, alloc_bool, (bool b), (b), resolved, table)                                           \
    X(value, alloc_int, (int i), (i), resolved, table)                                             \
    X(value, alloc_string, (const char *text), (text), built, table)                               \
    X(value, alloc_array, (int length), (length), resolved, table)                                 \
    X(void, val_array_set_i, (value array, int index, value element), (array, index, element),     \
      resolved, table)                                                                             \
    X(value, alloc_empty_object, (), (), resolved, table)                                          \
    X(void, alloc_field_int, (value object, field id, int i), (object, id, i), built, table)       \
    X(void, gc_enter_blocking, (), (), resolved, table)                                            \
    X(void, gc_exit_blocking, (), (), resolved, table)
// clang-format on

// The table, one pointer per operation.
struct cffi_operations {
#define VANTOREL_CFFI_SLOT(result, name, params, args, hxcpp, neko) result(*name) params;
    VANTOREL_CFFI_OPERATIONS(VANTOREL_CFFI_SLOT)
#undef VANTOREL_CFFI_SLOT
};

// The table in use: first one whose every operation binds the host and then forwards, then the
// bound host's. Read with acquire ordering, so a thread that makes its first call while another
// thread binds finds either table whole.
extern VANTOREL_HIDDEN const cffi_operations *cffi_bound;

// An odd value is one of Neko's ints, (i << 1) | 1: every other value of every host is an
// aligned pointer. The operations marked "tagged" answer for one here, whatever the host.
namespace cffi_tagged {
inline bool is_tagged_int(value v) {
    return (reinterpret_cast<intptr_t>(v) & 1) != 0;
}
inline bool val_is_int(value) {
    return true;
}
inline int val_int(value v) {
    return static_cast<int>(reinterpret_cast<intptr_t>(v) >> 1);
}
} // namespace cffi_tagged

#if defined(VANTOREL_HDLL)
// The hdll is loaded by HashLink alone, and binds to it as it is loaded (hashlink.cpp): each
// operation is a plain call of HashLink's, which the compiler may inline.
namespace hashlink {
#define VANTOREL_CFFI_DIRECT(result, name, params, args, hxcpp, neko)                              \
    VANTOREL_HIDDEN result direct_##name params;
VANTOREL_CFFI_OPERATIONS(VANTOREL_CFFI_DIRECT)
#undef VANTOREL_CFFI_DIRECT
} // namespace hashlink
#define VANTOREL_CFFI_CALL(result, name, params, args, hxcpp, neko)                                \
    inline result name params {                                                                    \
        return hashlink::direct_##name args;                                                       \
    }
#else
#define VANTOREL_CFFI_NEKO_tagged(name, args)                                                      \
    if (cffi_tagged::is_tagged_int args)                                                           \
    return cffi_tagged::name args
#define VANTOREL_CFFI_NEKO_table(name, args)
#define VANTOREL_CFFI_CALL(result, name, params, args, hxcpp, neko)                                \
    inline result name params {                                                                    \
        VANTOREL_CFFI_NEKO_##neko(name, args);                                                     \
        return __atomic_load_n(&cffi_bound, __ATOMIC_ACQUIRE)->name args;                          \
    }
#endif
VANTOREL_CFFI_OPERATIONS(VANTOREL_CFFI_CALL)
#undef VANTOREL_CFFI_CALL

// HashLink finds a native named name through hlp_<name>, which gives its address and writes its
// type as hl spells it. Exported from the hdll only: the ndll exports its own entry points and
// nothing else.
#if !defined(_WIN32)
#define VANTOREL_HASHLINK_EXPORT __attribute__((visibility("default")))
#elif defined(VANTOREL_HDLL)
#define VANTOREL_HASHLINK_EXPORT __declspec(dllexport)
#else
#define VANTOREL_HASHLINK_EXPORT
#endif
// spelt is that type, a literal: "P", each argument's type, "_", the result's ("PDD_D": two
// Dynamics, a Dynamic).
#define VANTOREL_HASHLINK_ENTRY(name, spelt, address)                                              \
    extern "C" VANTOREL_HASHLINK_EXPORT void *hlp_##name(const char **signature) {                 \
        *signature = spelt;                                                                        \
        return reinterpret_cast<void *>(address);                                                  \
    }

#endif
