// What our host binding needs of HashLink: the layout of the values a HashLink program hands a
// native function and takes back from it, and the functions of HashLink's runtime library
// (libhl) that make and read them. Written from what the runtime does, not taken from its
// headers; only the fields read or written here are named, in their places.
#ifndef VANTOREL_CFFI_HASHLINK_H
#define VANTOREL_CFFI_HASHLINK_H

#include "cffi.h"

#include <stddef.h>
#include <stdint.h>

#include <utility>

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
// either, which on HashLink costs more than the platform call of a key state. A typed entry boxes
// each Int and Bool argument in its own frame for the primitive, which keeps no value beyond its
// call, and unboxes the primitive's answer. Strings come as the program's String objects and
// everything else as Dynamic, both passed as they are.
enum class Shape { text, integer, boolean, dynamic }; // an argument
enum class Answer { none, boolean, integer, text, dynamic };

struct Shapes {
    Shape at[4];
};

// A boxed Int or Bool in room, the frame's own memory, typed as hl types its boxes.
VANTOREL_HIDDEN value box_int(Dynamic &room, int i);
VANTOREL_HIDDEN value box_bool(Dynamic &room, bool b);

template <Shape> struct Parameter;
template <> struct Parameter<Shape::text> {
    using type = String *;
    static constexpr const char *sign = "OBi_"; // an object of the fields bytes and length
    static value pass(type v, Dynamic &) { return reinterpret_cast<value>(v); }
};
template <> struct Parameter<Shape::integer> {
    using type = int;
    static constexpr const char *sign = "i";
    static value pass(type v, Dynamic &room) { return box_int(room, v); }
};
template <> struct Parameter<Shape::boolean> {
    using type = bool;
    static constexpr const char *sign = "b";
    static value pass(type v, Dynamic &room) { return box_bool(room, v); }
};
template <> struct Parameter<Shape::dynamic> {
    using type = Dynamic *;
    static constexpr const char *sign = "D";
    static value pass(type v, Dynamic &) { return reinterpret_cast<value>(v); }
};

template <Answer> struct Result;
template <> struct Result<Answer::none> {
    using type = void;
    static constexpr const char *sign = "v";
    static void take(value) {}
};
template <> struct Result<Answer::boolean> {
    using type = bool;
    static constexpr const char *sign = "b";
    // The primitive's answer is its own box: read as it is.
    static bool take(value v) { return reinterpret_cast<Dynamic *>(v)->value.b; }
};
template <> struct Result<Answer::integer> {
    using type = int;
    static constexpr const char *sign = "i";
    static int take(value v) { return reinterpret_cast<Dynamic *>(v)->value.i; }
};
template <> struct Result<Answer::text> {
    using type = String *;
    static constexpr const char *sign = "OBi_";
    static String *take(value v) { return reinterpret_cast<String *>(v); }
};
template <> struct Result<Answer::dynamic> {
    using type = Dynamic *;
    static constexpr const char *sign = "D";
    static Dynamic *take(value v) { return reinterpret_cast<Dynamic *>(v); }
};

struct SignatureText {
    char text[64];
};

template <Answer answer, const Shapes &shapes, typename Indexes> struct Typed;

// The typed native of a primitive of sizeof...(I) arguments, and its type as hl spells it.
template <Answer answer, const Shapes &shapes, size_t... I>
struct Typed<answer, shapes, std::index_sequence<I...>> {
    template <auto primitive>
    static typename Result<answer>::type
    native(typename Parameter<shapes.at[I]>::type... arguments) {
        [[maybe_unused]] Dynamic rooms[sizeof...(I) + 1];
        return Result<answer>::take(
            primitive(Parameter<shapes.at[I]>::pass(arguments, rooms[I])...));
    }

    static constexpr SignatureText signature() {
        SignatureText s{};
        size_t n = 0;
        auto put = [&](const char *part) {
            while (*part)
                s.text[n++] = *part++;
        };
        put("P");
        (put(Parameter<shapes.at[I]>::sign), ...);
        put("_");
        put(Result<answer>::sign);
        return s;
    }
    static constexpr SignatureText sign = signature();
};

} // namespace hashlink

// The typed native of primitive name: found by hl as <name>_typed through hlp_<name>_typed.
#define VANTOREL_HASHLINK_TYPED_ENTRY(name, arity, answer, shapes)                                 \
    extern "C" VANTOREL_HASHLINK_EXPORT void *hlp_##name##_typed(const char **signature) {         \
        using entry = hashlink::Typed<answer, shapes, std::make_index_sequence<arity>>;            \
        *signature = entry::sign.text;                                                             \
        return reinterpret_cast<void *>(&entry::template native<name>);                            \
    }

#endif
