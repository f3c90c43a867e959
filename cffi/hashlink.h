// What our host binding needs of HashLink: the layout of the values a HashLink program hands a
// native function and takes back from it, and the functions of HashLink's runtime library
// (libhl) that make and read them. Written from what the runtime does, not taken from its
// headers; only the fields read or written here are named, in their places.
#ifndef VANTOREL_CFFI_HASHLINK_H
#define VANTOREL_CFFI_HASHLINK_H

#include "cffi.h"

#include <stddef.h>
#include <stdint.h>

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

// The typed natives. A program's typed code hands a native declared with Int and Bool arguments
// their values unboxed, and takes an Int, a Bool or nothing back unboxed: no box is allocated for
// either, which on HashLink costs more than the platform call of a key state. A typed native
// boxes each Int and Bool argument in its own frame for the primitive, which keeps no value
// beyond its call, and unboxes the primitive's answer. Strings come as the program's String
// objects and everything else as Dynamic, both passed as they are.

// A String or a Dynamic, as the primitive takes it.
inline value pass(String *s) {
    return reinterpret_cast<value>(s);
}
inline value pass(Dynamic *d) {
    return reinterpret_cast<value>(d);
}

// A boxed Int or Bool in room, the frame's own memory, typed as hl types its boxes.
VANTOREL_HIDDEN value box_int(Dynamic &room, int i);
VANTOREL_HIDDEN value box_bool(Dynamic &room, bool b);

// The primitive's answer as the typed native gives it, by the table's result column: a Bool or an
// Int read from the primitive's own box, a String or a Dynamic as it is.
inline void answer_none(value) {}
inline bool answer_bool(value v) {
    return reinterpret_cast<Dynamic *>(v)->value.b;
}
inline int answer_int(value v) {
    return reinterpret_cast<Dynamic *>(v)->value.i;
}
inline String *answer_string(value v) {
    return reinterpret_cast<String *>(v);
}
inline Dynamic *answer_value(value v) {
    return reinterpret_cast<Dynamic *>(v);
}

} // namespace hashlink

// The two natives of primitive name, as HashLink's own libraries define theirs, from its row of
// VANTOREL_HASHLINK_NATIVES (primitives.h): name with its signature, and name_typed with
// typed_signature, which returns type, takes parameters and calls the primitive with arguments,
// made of them and of its frame's rooms for boxes.
#define VANTOREL_HASHLINK_NATIVES_OF(name, signature, typed_signature, type, result, parameters,   \
                                     arguments)                                                    \
    VANTOREL_HASHLINK_ENTRY(name, signature, name)                                                 \
    static type name##_typed parameters {                                                          \
        [[maybe_unused]] hashlink::Dynamic rooms[4];                                               \
        return hashlink::answer_##result(name arguments);                                          \
    }                                                                                              \
    VANTOREL_HASHLINK_ENTRY(name##_typed, typed_signature, name##_typed)

#endif
