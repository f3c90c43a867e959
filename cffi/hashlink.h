// What our host binding needs of HashLink: the layout of the values a HashLink program hands a
// native function and takes back from it, and the functions of HashLink's runtime library
// (libhl) that make and read them. Written from what the runtime does, not taken from its
// headers; only the fields read or written here are named, in their places.
#ifndef VANTOREL_CFFI_HASHLINK_H
#define VANTOREL_CFFI_HASHLINK_H

#include "seam.h" // VANTOREL_HIDDEN

#include <stdint.h>

struct cffi_operations;

namespace hashlink {

// The kinds of HashLink's types, as its runtime numbers them.
enum Kind : int {
    kind_i32 = 3,
    kind_bool = 7,
    kind_bytes = 8, // the first kind whose values are pointers
    kind_dynamic = 9,
    kind_object = 11, // a class instance: String, hl.types.ArrayObj and every other class
    kind_array = 12,  // hl.NativeArray
    kind_virtual = 15,
    kind_dynamic_object = 16,
    kind_enum = 18,
};

// HashLink's characters are UTF-16 code units on every system.
typedef char16_t unit;

struct Type;

// A class: its name (UTF-16, terminated) comes first.
struct ClassInfo {
    int field_count;
    int proto_count;
    int binding_count;
    const unit *name;
};

struct Type {
    Kind kind;
    union {
        ClassInfo *class_info; // kind_object
        void *details;
    };
    void **virtual_proto;
    unsigned *mark_bits;
};

// Every value a native function sees as Dynamic starts with its type; a boxed Int or Bool keeps
// its value in the word after it.
struct Dynamic {
    Type *type;
    union {
        bool b;
        int i;
        void *p;
    } value;
};

// A Haxe String: UTF-16 units, not necessarily terminated, and their count.
struct String {
    Type *type;
    unit *units;
    int length;
};

// hl.NativeArray: a header, then size elements of the element type.
struct Array {
    Type *type;
    Type *element_type;
    int size;
    int padding;
};

inline void **array_slots(Array *array) {
    return reinterpret_cast<void **>(array + 1);
}

// The exports of libhl the binding calls, with their signatures; bound by name at run time, as
// the library is also loaded by hosts that have no libhl.
struct Runtime {
    Type *i32, *boolean, *dynamic, *array, *bytes; // libhl's data symbols hlt_i32, ...
    Dynamic *(*alloc_dynamic)(Type *);
    Dynamic *(*alloc_dynbool)(bool);
    Dynamic *(*alloc_obj)(Type *);
    Array *(*alloc_array)(Type *, int);
    Dynamic *(*alloc_dynobj)();
    unsigned char *(*alloc_bytes)(int);
    int (*hash_gen)(const unit *, bool);
    void *(*dyn_getp)(Dynamic *, int, Type *);
    int (*dyn_geti)(Dynamic *, int, Type *);
    void (*dyn_setp)(Dynamic *, int, Type *, void *);
    void (*dyn_seti)(Dynamic *, int, Type *, int);
    void (*throw_value)(Dynamic *); // longjmps back into the VM
    void (*blocking)(bool);
};

// The operations of cffi.h bound to the HashLink runtime running in this process; null when there
// is none (no libhl in the process).
VANTOREL_HIDDEN const cffi_operations *bind();

} // namespace hashlink

#endif
