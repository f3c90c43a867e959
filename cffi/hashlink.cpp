// Our host binding for HashLink: the operations of cffi.h written on HashLink's values and
// runtime (hashlink.h) and the hashlink_init primitive. The entry points through which hl finds
// each primitive in vantorel.hdll stand beside its getter in the primitive layer.
//
// Each primitive is found by HashLink in two forms (api.cpp): <name>, of Dynamic arguments and
// answer, which receives HashLink's values as they are, tests their types as on the other hosts
// and hands back a value the program's typed code converts; and <name>_typed, which takes Ints
// and Bools unboxed, boxes them in its frame for the same primitive, and hands back an Int, a
// Bool or nothing unboxed. A String is UTF-16, handed up as UTF-8 that the primitive layer copies
// at once; Strings and Arrays the library makes are of the program's own classes, which
// hashlink_init shows it. Failures are thrown as Strings with hl's throw, a longjmp.
#include "hashlink.h"
#include "cffi.h"
#include "os.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace hashlink {

namespace {

Runtime hl;

// The program's String and Array<String> classes, once hashlink_init or a String argument has
// shown them.
Type *string_type;
Type *array_type;

// Field ids of hl.types.ArrayObj.
int id_length, id_array;

bool same_name(const unit *name, const char *ascii) {
    if (!name)
        return false;
    for (; *ascii; name++, ascii++)
        if (*name != static_cast<unsigned char>(*ascii))
            return false;
    return *name == 0;
}

// Whether t is the class of that name; the first match is kept in known.
bool is_class(Type *t, Type *&known, const char *name) {
    Type *seen = __atomic_load_n(&known, __ATOMIC_ACQUIRE);
    if (t == seen)
        return true;
    if (seen || t->kind != kind_object || !same_name(t->class_info->name, name))
        return false;
    __atomic_store_n(&known, t, __ATOMIC_RELEASE);
    return true;
}

bool op_val_is_string(value v) {
    Dynamic *d = reinterpret_cast<Dynamic *>(v);
    return d && is_class(d->type, string_type, "String");
}

bool is_array_object(Dynamic *d) {
    return is_class(d->type, array_type, "hl.types.ArrayObj");
}

bool op_val_is_null(value v) {
    return v == nullptr;
}
bool op_val_is_int(value v) {
    return v && reinterpret_cast<Dynamic *>(v)->type->kind == kind_i32;
}
bool op_val_is_bool(value v) {
    return v && reinterpret_cast<Dynamic *>(v)->type->kind == kind_bool;
}
bool op_val_is_array(value v) {
    Dynamic *d = reinterpret_cast<Dynamic *>(v);
    return d && (d->type->kind == kind_array || is_array_object(d));
}
// A dynamic object, a structure seen through a virtual, a class instance or an enum value.
bool op_val_is_object(value v) {
    Dynamic *d = reinterpret_cast<Dynamic *>(v);
    if (!d)
        return false;
    switch (d->type->kind) {
    case kind_dynamic_object:
    case kind_virtual:
    case kind_enum:
        return true;
    case kind_object:
        return !op_val_is_string(v) && !is_array_object(d);
    default:
        return false;
    }
}

int utf8_length(uint32_t code) {
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

char *put_utf8(char *out, uint32_t code) {
    switch (utf8_length(code)) {
    case 1:
        *out++ = static_cast<char>(code);
        break;
    case 2:
        *out++ = static_cast<char>(0xc0 | code >> 6);
        *out++ = static_cast<char>(0x80 | (code & 0x3f));
        break;
    case 3:
        *out++ = static_cast<char>(0xe0 | code >> 12);
        *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3f));
        *out++ = static_cast<char>(0x80 | (code & 0x3f));
        break;
    default:
        *out++ = static_cast<char>(0xf0 | code >> 18);
        *out++ = static_cast<char>(0x80 | (code >> 12 & 0x3f));
        *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3f));
        *out++ = static_cast<char>(0x80 | (code & 0x3f));
    }
    return out;
}

// The code point at units[*at], stepping past it; a surrogate without its partner is its unit.
uint32_t next_code(const unit *units, int length, int *at) {
    uint32_t code = units[(*at)++];
    if (code >= 0xd800 && code < 0xdc00 && *at < length && units[*at] >= 0xdc00 &&
        units[*at] <= 0xdfff)
        return 0x10000 + ((code - 0xd800) << 10) + (units[(*at)++] - 0xdc00);
    return code;
}

// A String's units as UTF-8 up to the first NUL unit, in collected memory the primitive layer
// copies at once; the String's length in units tells it whether that is the whole string. Half
// of a surrogate pair is written as the three bytes that would encode its unit, which are not
// valid UTF-8: an exact text refuses it, a shown one shows those bytes mended.
void op_val_bytes(value v, host_bytes *bytes) {
    String *s = reinterpret_cast<String *>(v);
    int length = s->units && s->length > 0 ? s->length : 0;
    if (length > (INT_MAX - 1) / 3) {
        // More than one block of HashLink's can hold as UTF-8: no text, and not the whole string.
        *bytes = {"", 0, true, -1, false};
        return;
    }
    // At most three bytes for each unit: four for a pair of two.
    char *out = reinterpret_cast<char *>(hl.alloc_bytes(length * 3 + 1));
    char *end = out;
    for (int at = 0; at < length && s->units[at] != 0;)
        end = put_utf8(end, next_code(s->units, length, &at));
    *end = 0;
    bytes->bytes = out;
    bytes->length = static_cast<size_t>(end - out);
    bytes->counted_in_units = true;
    bytes->units = length;
    bytes->transient = true;
}

// UTF-8 from the platform as UTF-16 units in collected memory, terminated; *count gets the
// units before the terminator. A byte that starts no valid sequence becomes U+FFFD. Null for a
// text too long for one block of HashLink's.
unit *utf16(const char *text, int *count) {
    size_t bytes = strlen(text);
    if (bytes >= INT_MAX / 2)
        return nullptr; // more than HashLink can hold in one block
    unit *units = reinterpret_cast<unit *>(hl.alloc_bytes(static_cast<int>((bytes + 1) * 2)));
    unit *out = units;
    const unsigned char *in = reinterpret_cast<const unsigned char *>(text);
    while (*in) {
        uint32_t code = *in;
        int extra = code < 0x80             ? 0
                    : (code & 0xe0) == 0xc0 ? 1
                    : (code & 0xf0) == 0xe0 ? 2
                    : (code & 0xf8) == 0xf0 ? 3
                                            : -1;
        int taken = 1;
        if (extra < 0) {
            code = 0xfffd;
        } else if (extra > 0) {
            code &= 0x3f >> extra;
            for (; taken <= extra && (in[taken] & 0xc0) == 0x80; taken++)
                code = code << 6 | (in[taken] & 0x3f);
            if (taken <= extra || utf8_length(code) != extra + 1 || code > 0x10ffff ||
                (code >= 0xd800 && code <= 0xdfff)) {
                code = 0xfffd;
                taken = 1;
            }
        }
        in += taken;
        if (code >= 0x10000) {
            *out++ = static_cast<unit>(0xd800 + ((code - 0x10000) >> 10));
            *out++ = static_cast<unit>(0xdc00 + ((code - 0x10000) & 0x3ff));
        } else {
            *out++ = static_cast<unit>(code);
        }
    }
    *out = 0;
    *count = static_cast<int>(out - units);
    return units;
}

// A String of the program's class; before hashlink_init has shown it, the units as hl.Bytes.
// Host null for a text too long to hold.
value op_alloc_string(const char *text) {
    int count;
    unit *units = utf16(text, &count);
    if (!units)
        return nullptr;
    if (Type *t = __atomic_load_n(&string_type, __ATOMIC_ACQUIRE)) {
        String *s = reinterpret_cast<String *>(hl.alloc_obj(t));
        s->units = units;
        s->length = count;
        return reinterpret_cast<value>(s);
    }
    Dynamic *d = hl.alloc_dynamic(hl.bytes);
    d->value.p = units;
    return reinterpret_cast<value>(d);
}

int op_val_int(value v) {
    return op_val_is_int(v) ? reinterpret_cast<Dynamic *>(v)->value.i : 0;
}

bool op_val_bool(value v) {
    return op_val_is_bool(v) && reinterpret_cast<Dynamic *>(v)->value.b;
}

// A field's id; registered with its name, so that the runtime can name the field (Reflect,
// printing).
field hash(const char *name) {
    unit units[64];
    size_t n = strlen(name);
    if (n >= sizeof units / sizeof *units)
        n = sizeof units / sizeof *units - 1;
    for (size_t i = 0; i < n; i++)
        units[i] = static_cast<unsigned char>(name[i]);
    units[n] = 0;
    return hl.hash_gen(units, true);
}

// The primitive layer's fields, looked up as the runtime is bound.
field ids[cffi_field_count];

field op_field_id(cffi_field name) {
    return ids[name];
}

value op_val_field(value object, field id) {
    if (!op_val_is_object(object) || reinterpret_cast<Dynamic *>(object)->type->kind == kind_enum)
        return nullptr;
    return static_cast<value>(hl.dyn_getp(reinterpret_cast<Dynamic *>(object), id, hl.dynamic));
}

// The NativeArray behind an array value, and how many of its elements the caller may read.
Array *elements(value v, int *count) {
    Dynamic *d = reinterpret_cast<Dynamic *>(v);
    *count = 0;
    if (!op_val_is_array(v))
        return nullptr;
    Array *raw = d->type->kind == kind_array
                     ? reinterpret_cast<Array *>(d)
                     : static_cast<Array *>(hl.dyn_getp(d, id_array, hl.array));
    if (!raw)
        return nullptr;
    int length =
        raw == reinterpret_cast<Array *>(d) ? raw->size : hl.dyn_geti(d, id_length, hl.i32);
    *count = length < 0 ? 0 : length < raw->size ? length : raw->size;
    return raw;
}

int op_val_array_size(value array) {
    int count;
    elements(array, &count);
    return count;
}

// Element i when the array holds values (not Ints or Floats laid out flat), else null.
value op_val_array_i(value array, int index) {
    int count;
    Array *raw = elements(array, &count);
    if (!raw || index < 0 || index >= count || raw->element_type->kind < kind_bytes)
        return nullptr;
    return static_cast<value>(array_slots(raw)[index]);
}

void op_val_array_set_i(value array, int index, value element) {
    int count;
    Array *raw = elements(array, &count);
    if (raw && index >= 0 && index < count && raw->element_type->kind >= kind_bytes)
        array_slots(raw)[index] = element;
}

// An Array<String> of the program's class, of length elements; a NativeArray before
// hashlink_init.
value op_alloc_array(int length) {
    if (length < 0)
        length = 0;
    Array *raw = hl.alloc_array(hl.dynamic, length);
    Type *t = __atomic_load_n(&array_type, __ATOMIC_ACQUIRE);
    if (!t)
        return reinterpret_cast<value>(raw);
    Dynamic *a = hl.alloc_obj(t);
    hl.dyn_setp(a, id_array, hl.array, raw);
    hl.dyn_seti(a, id_length, hl.i32, length);
    return reinterpret_cast<value>(a);
}

value op_alloc_null() {
    return nullptr;
}
value op_alloc_bool(bool b) {
    return reinterpret_cast<value>(hl.alloc_dynbool(b));
}
// Boxes of the Ints most answers are (a key state, a status, a short text's length), made once:
// a box is never written after it is made, and the collector passes over memory it did not
// allocate, as it does over hl's own two boxes of Bool.
constexpr int first_small_int = -128, small_int_count = 1152;
Dynamic small_ints[small_int_count];

value op_alloc_int(int i) {
    if (i >= first_small_int && i < first_small_int + small_int_count)
        return reinterpret_cast<value>(&small_ints[i - first_small_int]);
    Dynamic *d = hl.alloc_dynamic(hl.i32);
    d->value.i = i;
    return reinterpret_cast<value>(d);
}
value op_alloc_empty_object() {
    return reinterpret_cast<value>(hl.alloc_dynobj());
}

// Stored as an Int, so that a structure type reads it without a conversion, and no box is made.
void op_alloc_field_int(value object, field id, int i) {
    Dynamic *o = reinterpret_cast<Dynamic *>(object);
    if (o && o->type->kind == kind_dynamic_object)
        hl.dyn_seti(o, id, hl.i32, i);
}

// Throws "<source's file name>(<line>) : <message>", the form hl and Neko give a native failure,
// whole however long the message (one that names a file names its folder). The text is made in
// a block of its own, freed once the String holds it: the throw leaves this frame by longjmp.
void op_hx_fail(const char *message, const char *source, int line) {
    const char *name = strrchr(source, '/');
    name = name ? name + 1 : source;
    static const char form[] = "%s(%d) : %s";
    int length = snprintf(nullptr, 0, form, name, line, message);
    char *text =
        length >= 0 ? static_cast<char *>(malloc(static_cast<size_t>(length) + 1)) : nullptr;
    value thrown = nullptr;
    if (text) {
        snprintf(text, static_cast<size_t>(length) + 1, form, name, line, message);
        thrown = op_alloc_string(text);
        free(text);
    }
    hl.throw_value(reinterpret_cast<Dynamic *>(thrown ? thrown : op_alloc_string(message)));
}

void op_gc_enter_blocking() {
    hl.blocking(true);
}
void op_gc_exit_blocking() {
    hl.blocking(false);
}

template <typename F> bool take(F &slot, const char *name) {
    slot = reinterpret_cast<F>(cffi_os::hashlink_symbol(name));
    return slot != nullptr;
}

// The operations of cffi.h on HashLink, op_<operation> each.
#define VANTOREL_HL_SLOT(result, name, params, args, hxcpp, neko) op_##name,
const cffi_operations operations = {VANTOREL_CFFI_OPERATIONS(VANTOREL_HL_SLOT)};
#undef VANTOREL_HL_SLOT

} // namespace

#if defined(VANTOREL_HDLL)
// The operations as cffi.h calls them in the hdll.
#define VANTOREL_HL_DIRECT(result, name, params, args, hxcpp, neko)                                \
    result direct_##name params {                                                                  \
        return op_##name args;                                                                     \
    }
VANTOREL_CFFI_OPERATIONS(VANTOREL_HL_DIRECT)
#undef VANTOREL_HL_DIRECT
#endif

const cffi_operations *bind() {
    if (!take(hl.i32, "hlt_i32"))
        return nullptr; // no HashLink in this process
    bool found = take(hl.boolean, "hlt_bool") && take(hl.dynamic, "hlt_dyn") &&
                 take(hl.array, "hlt_array") && take(hl.bytes, "hlt_bytes") &&
                 take(hl.alloc_dynamic, "hl_alloc_dynamic") &&
                 take(hl.alloc_dynbool, "hl_alloc_dynbool") && take(hl.alloc_obj, "hl_alloc_obj") &&
                 take(hl.alloc_array, "hl_alloc_array") &&
                 take(hl.alloc_dynobj, "hl_alloc_dynobj") &&
                 take(hl.alloc_bytes, "hl_alloc_bytes") && take(hl.hash_gen, "hl_hash_gen") &&
                 take(hl.dyn_getp, "hl_dyn_getp") && take(hl.dyn_geti, "hl_dyn_geti") &&
                 take(hl.dyn_setp, "hl_dyn_setp") && take(hl.dyn_seti, "hl_dyn_seti") &&
                 take(hl.throw_value, "hl_throw") && take(hl.blocking, "hl_blocking");
    if (!found) {
        fprintf(stderr, "vantorel: the HashLink runtime in this process lacks a function the "
                        "library needs\n");
        exit(1);
    }
    id_length = hash("length");
    id_array = hash("array");
#define VANTOREL_HL_FIELD(name) ids[field_##name] = hash(#name);
    VANTOREL_CFFI_FIELDS(VANTOREL_HL_FIELD)
#undef VANTOREL_HL_FIELD
    for (int i = 0; i < small_int_count; i++)
        small_ints[i] = {hl.i32, {.i = first_small_int + i}};
    return &operations;
}

#if defined(VANTOREL_HDLL)
// hl has its runtime loaded before it opens an hdll: the hdll binds to it as it is loaded, before
// any native can be called.
__attribute__((constructor)) static void bind_as_loaded() {
    const cffi_operations *bound = bind();
    if (!bound) {
        fprintf(stderr, "vantorel: vantorel.hdll is loaded in a process without HashLink's "
                        "runtime (libhl)\n");
        exit(1);
    }
    __atomic_store_n(&cffi_bound, bound, __ATOMIC_RELEASE);
}
#endif

// The hdll is bound before any native runs: hl's types are known.
value box_int(Dynamic &room, int i) {
    room.type = hl.i32;
    room.value.i = i;
    return reinterpret_cast<value>(&room);
}

value box_bool(Dynamic &room, bool b) {
    room.type = hl.boolean;
    room.value.b = b;
    return reinterpret_cast<value>(&room);
}

} // namespace hashlink

// Shows the library the program's String and Array<String> classes through a String and an
// Array<String> of the program's, so that the Strings and Arrays it makes are of those classes:
// the type tests keep the first class of each they see. The Haxe side calls it once, before
// other primitives.
static value hashlink_init(value string, value array) {
    val_is_string(string);
    val_is_array(array);
    return alloc_null();
}

VANTOREL_HASHLINK_ENTRY(hashlink_init, "PDD_D", hashlink_init)
