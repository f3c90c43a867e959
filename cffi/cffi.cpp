// Our CFFI layer: binds the host-value operations of cffi.h to whichever Haxe host loaded the
// library, at the first use of any of them, and contributes the neko_init primitive.
//
// An hxcpp executable exports a resolver, hx_cffi, that answers API names with addresses; the
// operations it has no function for (the val_is_* tests, alloc_string) are built on the ones it
// has. The Neko VM has no resolver: the operations are written here on libneko's exports and on
// Neko's value layout, where a Haxe String or Array is an object wrapping a raw string or array.
#include "cffi.h"
#include "hashlink.h"
#include "os.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// ---------------------------------------------------------------------------------------------
// hxcpp

// Type codes of hxcpp's val_type.
enum HxType { hx_null = 0, hx_string = 3, hx_object = 4, hx_array = 5, hx_enum = 7, hx_class = 8 };
const int hx_int = 0xff;
const int hx_bool = 2;

int (*hx_val_type)(value);
int (*hx_val_strlen)(value);
const char *(*hx_val_string)(value);
value (*hx_alloc_string_len)(const char *, int);
value (*hx_alloc_int)(int);
void (*hx_alloc_field)(value, field, value);
field hx_ids[cffi_field_count];

bool hx_val_is_null(value v) {
    return hx_val_type(v) == hx_null;
}
bool hx_val_is_string(value v) {
    return hx_val_type(v) == hx_string;
}
bool hx_val_is_int(value v) {
    return hx_val_type(v) == hx_int;
}
bool hx_val_is_bool(value v) {
    return hx_val_type(v) == hx_bool;
}
bool hx_val_is_array(value v) {
    return hx_val_type(v) == hx_array;
}
bool hx_val_is_object(value v) {
    int type = hx_val_type(v);
    return type == hx_object || type == hx_enum || type == hx_class;
}
value hx_alloc_string(const char *text) {
    return hx_alloc_string_len(text, (int)strlen(text));
}
field hx_field_id(cffi_field name) {
    return hx_ids[name];
}
void hx_alloc_field_int(value object, field id, int i) {
    hx_alloc_field(object, id, hx_alloc_int(i));
}

// val_string gives UTF-8 that stops at an embedded NUL; for a string holding non-ASCII text it is
// a fresh copy in collected memory that hxcpp may free at its next allocation. val_strlen is the
// Haxe length: bytes for ASCII text, else UTF-16 code units.
void hx_val_bytes(value v, host_bytes *out) {
    int units = hx_val_strlen(v);
    const char *bytes = hx_val_string(v);
    out->bytes = bytes ? bytes : "";
    out->length = strlen(out->bytes);
    out->counted_in_units = true;
    out->units = units;
    out->transient = true;
}

// Looks name up with the host's resolver; a host that lacks one is unusable, as for hxcpp's own
// loader, so the process ends with a message rather than a later call through a null pointer.
void *hx_require(void *(*resolve)(const char *), const char *name) {
    void *address = resolve(name);
    if (!address) {
        fprintf(stderr, "vantorel: the hxcpp host's hx_cffi has no function %s\n", name);
        exit(1);
    }
    return address;
}

template <typename F> void hx_bind(void *(*resolve)(const char *), F &slot, const char *name) {
    slot = reinterpret_cast<F>(hx_require(resolve, name));
}

cffi_operations hxcpp_operations;

const cffi_operations *bind_hxcpp(void *(*resolve)(const char *)) {
    hx_bind(resolve, hx_val_type, "val_type");
    hx_bind(resolve, hx_alloc_string_len, "alloc_string_len");
    hx_bind(resolve, hx_val_strlen, "val_strlen");
    hx_bind(resolve, hx_val_string, "val_string");
    hx_bind(resolve, hx_alloc_int, "alloc_int");
    hx_bind(resolve, hx_alloc_field, "alloc_field");
    field (*val_id)(const char *);
    hx_bind(resolve, val_id, "val_id");
#define HX_FIELD(name) hx_ids[field_##name] = val_id(#name);
    VANTOREL_CFFI_FIELDS(HX_FIELD)
#undef HX_FIELD
    cffi_operations &ops = hxcpp_operations;
#define HX_resolved(name) hx_bind(resolve, ops.name, #name)
#define HX_built(name) ops.name = hx_##name
#define HX_OPERATION(result, name, params, args, hxcpp, neko) HX_##hxcpp(name);
    VANTOREL_CFFI_OPERATIONS(HX_OPERATION)
#undef HX_OPERATION
#undef HX_built
#undef HX_resolved
    // The host's hx_fail, as the library's frames can raise it (see os.cpp).
    ops.hx_fail = cffi_os::hxcpp_fail(ops.hx_fail);
    return &ops;
}

// ---------------------------------------------------------------------------------------------
// Neko

// Neko 2.x values: an int is (i << 1) | 1; anything else points at a tag word whose low four
// bits are the type and whose upper bits hold a string's length or an array's size.
enum NekoTag {
    nk_null = 0,
    nk_string = 3,
    nk_object = 4,
    nk_array = 5,
    nk_function = 6,
    nk_int32 = 8
};
const unsigned nk_tag_bits = 4;

struct NekoString {
    unsigned tag;
    char bytes[1];
};
struct NekoArray {
    unsigned tag;
    value slots[1];
};
struct NekoInt32 {
    unsigned tag;
    int number;
};
struct NekoObject {
    unsigned tag;
    struct {
        int count;
        void *cells;
    } fields;
    NekoObject *proto;
};

// libneko's exports.
value *nk_null_value, *nk_true_value, *nk_false_value; // data symbols
value (*neko_alloc_string)(const char *);
value (*neko_alloc_array)(unsigned);
value (*neko_alloc_object)(value);
void (*neko_alloc_field)(value, field, value);
value (*neko_val_field)(value, field);
field (*neko_val_id)(const char *);
value (*neko_val_call1)(value, value);
value *(*neko_alloc_root)(unsigned);
value (*neko_alloc_int32)(int);
void (*neko_failure)(value, const char *, int); // longjmps back into the VM

field nk_id_s, nk_id_a, nk_id_length; // fields of Haxe's String and Array
field nk_ids[cffi_field_count];       // the primitive layer's fields
value *nk_constructors;               // rooted newString and newArray, once neko_init has run
// The prototype that Haxe's Strings share, once neko_init has seen it: an object with it is a
// String without a search of its fields for __s, and one the library makes is made as the
// program's constructor makes it, without a call back into the VM.
NekoObject *nk_string_proto;

bool nk_is_tagged_int(value v) {
    return (reinterpret_cast<intptr_t>(v) & 1) != 0;
}
unsigned nk_tag(value v) {
    return *reinterpret_cast<unsigned *>(v);
}
unsigned nk_type(value v) {
    return nk_is_tagged_int(v) ? 0xff : nk_tag(v) & ((1u << nk_tag_bits) - 1);
}
unsigned nk_size(value v) {
    return nk_tag(v) >> nk_tag_bits;
}
bool nk_is_raw(value v, unsigned type) {
    return v && !nk_is_tagged_int(v) && nk_type(v) == type;
}
bool nk_is_plain_object(value v) {
    return v && !nk_is_tagged_int(v) && nk_tag(v) == nk_object;
}

// The raw string of a Neko string or of a Haxe String, else null.
value nk_raw_string(value v) {
    if (nk_is_raw(v, nk_string))
        return v;
    if (nk_is_plain_object(v)) {
        value raw = neko_val_field(v, nk_id_s);
        if (nk_is_raw(raw, nk_string))
            return raw;
    }
    return nullptr;
}

// The raw array of a Neko array or of a Haxe Array, else null.
value nk_raw_array(value v) {
    if (nk_is_raw(v, nk_array))
        return v;
    if (nk_is_plain_object(v)) {
        value raw = neko_val_field(v, nk_id_a);
        if (nk_is_raw(raw, nk_array))
            return raw;
    }
    return nullptr;
}

bool nk_val_is_null(value v) {
    return v == *nk_null_value;
}
bool nk_val_is_string(value v) {
    NekoObject *string_proto = __atomic_load_n(&nk_string_proto, __ATOMIC_ACQUIRE);
    if (string_proto && nk_is_plain_object(v) &&
        reinterpret_cast<NekoObject *>(v)->proto == string_proto)
        return true;
    return nk_raw_string(v) != nullptr;
}
bool nk_val_is_int(value v) {
    return nk_is_tagged_int(v) || nk_is_raw(v, nk_int32);
}
bool nk_val_is_bool(value v) {
    return v == *nk_true_value || v == *nk_false_value;
}
bool nk_val_is_array(value v) {
    return nk_raw_array(v) != nullptr;
}
bool nk_val_is_object(value v) {
    return nk_is_plain_object(v) && !nk_val_is_string(v) && !nk_val_is_array(v);
}

// A raw string knows its length: the bytes are the whole string, NULs and all.
void nk_val_bytes(value v, host_bytes *out) {
    value raw = nk_raw_string(v);
    out->bytes = raw ? reinterpret_cast<NekoString *>(raw)->bytes : "";
    out->length = raw ? nk_size(raw) : 0;
    out->counted_in_units = false;
    out->units = 0;
    out->transient = false;
}

int nk_val_int(value v) {
    if (!v)
        return 0; // the loader's binding call passes a zero pointer
    if (nk_is_tagged_int(v))
        return static_cast<int>(reinterpret_cast<intptr_t>(v) >> 1);
    if (nk_is_raw(v, nk_int32))
        return reinterpret_cast<NekoInt32 *>(v)->number;
    return 0;
}

bool nk_val_bool(value v) {
    return v == *nk_true_value;
}

value nk_val_field(value object, field id) {
    // libneko's val_field crashes on anything but an object.
    return nk_is_plain_object(object) ? neko_val_field(object, id) : *nk_null_value;
}

// The number of elements a caller may read: a Haxe Array's length, never past its raw array.
int nk_val_array_size(value v) {
    value raw = nk_raw_array(v);
    if (!raw)
        return 0;
    int slots = static_cast<int>(nk_size(raw));
    if (raw == v)
        return slots;
    int length = nk_val_int(neko_val_field(v, nk_id_length));
    return length < 0 ? 0 : length < slots ? length : slots;
}

value nk_val_array_i(value array, int index) {
    if (index < 0 || index >= nk_val_array_size(array))
        return *nk_null_value;
    return reinterpret_cast<NekoArray *>(nk_raw_array(array))->slots[index];
}

void nk_val_array_set_i(value array, int index, value element) {
    value raw = nk_raw_array(array);
    if (raw && index >= 0 && static_cast<unsigned>(index) < nk_size(raw))
        reinterpret_cast<NekoArray *>(raw)->slots[index] = element;
}

value nk_alloc_null() {
    return *nk_null_value;
}
value nk_alloc_bool(bool b) {
    return b ? *nk_true_value : *nk_false_value;
}

// Neko's tagged ints hold 31 bits; wider values are boxed.
bool nk_fits_tagged(int i) {
    return !((static_cast<unsigned>(i) + 0x40000000u) & 0x80000000u);
}
value nk_alloc_int(int i) {
    if (!nk_fits_tagged(i))
        return neko_alloc_int32(i);
    return reinterpret_cast<value>((static_cast<intptr_t>(i) << 1) | 1);
}

value nk_alloc_string(const char *text) {
    value raw = neko_alloc_string(text);
    if (NekoObject *proto = __atomic_load_n(&nk_string_proto, __ATOMIC_ACQUIRE)) {
        // What the constructor does: the prototype, the raw string and its length in bytes.
        value string = neko_alloc_object(nullptr);
        reinterpret_cast<NekoObject *>(string)->proto = proto;
        neko_alloc_field(string, nk_id_s, raw);
        neko_alloc_field(string, nk_id_length, nk_alloc_int(static_cast<int>(nk_size(raw))));
        return string;
    }
    return nk_constructors ? neko_val_call1(nk_constructors[0], raw) : raw;
}

value nk_alloc_array(int length) {
    if (length < 0)
        length = 0;
    if (nk_constructors)
        return neko_val_call1(nk_constructors[1], nk_alloc_int(length));
    return neko_alloc_array(static_cast<unsigned>(length));
}

value nk_alloc_empty_object() {
    return neko_alloc_object(nullptr);
}

// Apart, so that the common case, a tagged int, takes no frame of its own.
__attribute__((noinline)) void nk_alloc_boxed_field(value object, field id, int i) {
    neko_alloc_field(object, id, neko_alloc_int32(i));
}

void nk_alloc_field_int(value object, field id, int i) {
    if (!nk_is_plain_object(object))
        return;
    if (nk_fits_tagged(i))
        neko_alloc_field(object, id, nk_alloc_int(i));
    else
        nk_alloc_boxed_field(object, id, i);
}

void nk_hx_fail(const char *message, const char *source, int line) {
    neko_failure(neko_alloc_string(message), source, line);
}

field nk_field_id(cffi_field name) {
    return nk_ids[name];
}

// Neko's collector waits for no thread.
void nk_gc_enter_blocking() {}
void nk_gc_exit_blocking() {}

template <typename F> void nk_bind(void *library, F &slot, const char *name) {
    void *address = cffi_os::neko_symbol(library, name);
    if (!address) {
        fprintf(stderr, "vantorel: the Neko VM's %s has no symbol %s\n",
                cffi_os::neko_library_name(), name);
        exit(1);
    }
    slot = reinterpret_cast<F>(address);
}

cffi_operations neko_operations;

const cffi_operations *bind_neko(void *library) {
    nk_bind(library, nk_null_value, "val_null");
    nk_bind(library, nk_true_value, "val_true");
    nk_bind(library, nk_false_value, "val_false");
    nk_bind(library, neko_alloc_string, "neko_alloc_string");
    nk_bind(library, neko_alloc_array, "neko_alloc_array");
    nk_bind(library, neko_alloc_object, "neko_alloc_object");
    nk_bind(library, neko_alloc_field, "neko_alloc_field");
    nk_bind(library, neko_val_field, "neko_val_field");
    nk_bind(library, neko_val_id, "neko_val_id");
    nk_bind(library, neko_val_call1, "neko_val_call1");
    nk_bind(library, neko_alloc_root, "neko_alloc_root");
    nk_bind(library, neko_alloc_int32, "neko_alloc_int32");
    nk_bind(library, neko_failure, "_neko_failure");
    nk_id_s = neko_val_id("__s");
    nk_id_a = neko_val_id("__a");
    nk_id_length = neko_val_id("length");
#define NK_FIELD(name) nk_ids[field_##name] = neko_val_id(#name);
    VANTOREL_CFFI_FIELDS(NK_FIELD)
#undef NK_FIELD
#define NK_OPERATION(result, name, params, args, hxcpp, neko) neko_operations.name = nk_##name;
    VANTOREL_CFFI_OPERATIONS(NK_OPERATION)
#undef NK_OPERATION
    return &neko_operations;
}

// ---------------------------------------------------------------------------------------------
// Binding

enum class Host { none, hxcpp, neko, hashlink };
Host bound_host = Host::none;

void bind_host() {
    const cffi_operations *operations;
    if (void *resolver = cffi_os::hxcpp_resolver()) {
        operations = bind_hxcpp(reinterpret_cast<void *(*)(const char *)>(resolver));
        bound_host = Host::hxcpp;
    } else if (void *library = cffi_os::neko_library()) {
        operations = bind_neko(library);
        bound_host = Host::neko;
    } else if ((operations = hashlink::bind())) {
        bound_host = Host::hashlink;
    } else {
        fprintf(stderr,
                "vantorel: no Haxe host to bind to: the process exports no hx_cffi "
                "(hxcpp), has no %s loaded (Neko) and no libhl (HashLink)\n",
                cffi_os::neko_library_name());
        exit(1);
    }
    __atomic_store_n(&cffi_bound, operations, __ATOMIC_RELEASE);
}

void bind() {
    cffi_os::run_once(bind_host);
}

// Whether v is what Haxe's String constructor makes of the raw string "ab": an object with its
// two fields alone, __s that string and length its size.
bool nk_is_haxe_string(value v) {
    return nk_is_plain_object(v) && reinterpret_cast<NekoObject *>(v)->fields.count == 2 &&
           nk_raw_string(v) && nk_size(nk_raw_string(v)) == 2 &&
           neko_val_field(v, nk_id_length) == nk_alloc_int(2);
}

// Takes the prototype of two Strings that newString makes, when it is theirs alike and they are
// what Haxe's constructor makes.
void learn_string_proto() {
    __atomic_store_n(&nk_string_proto, nullptr, __ATOMIC_RELEASE); // from the new constructor
    value a = nk_alloc_string("ab"), b = nk_alloc_string("cd");
    if (!nk_is_haxe_string(a) || !nk_is_haxe_string(b))
        return;
    NekoObject *proto = reinterpret_cast<NekoObject *>(a)->proto;
    if (proto && proto == reinterpret_cast<NekoObject *>(b)->proto)
        __atomic_store_n(&nk_string_proto, proto, __ATOMIC_RELEASE);
}

// Gives the library Haxe's String and Array constructors, so that strings and arrays it makes on
// Neko are ones Haxe code can use. A Haxe program calls it once, before other primitives.
value neko_init(value new_string, value new_array, value, value, value) {
    if (bound_host == Host::none)
        bind();
    if (bound_host != Host::neko)
        return alloc_null();
    if (nk_is_raw(new_string, nk_function) && nk_is_raw(new_array, nk_function)) {
        if (!nk_constructors)
            nk_constructors = neko_alloc_root(2); // kept alive for the life of the process
        nk_constructors[0] = new_string;
        nk_constructors[1] = new_array;
        learn_string_proto();
    }
    return alloc_null();
}

} // namespace

// The first table: each operation binds the host, then forwards to the bound table.
namespace {
#define STUB(result, name, params, args, hxcpp, neko)                                              \
    result stub_##name params {                                                                    \
        bind();                                                                                    \
        return name args;                                                                          \
    }
VANTOREL_CFFI_OPERATIONS(STUB)
#undef STUB

#define STUB_SLOT(result, name, params, args, hxcpp, neko) stub_##name,
const cffi_operations stubs = {VANTOREL_CFFI_OPERATIONS(STUB_SLOT)};
#undef STUB_SLOT
} // namespace

const cffi_operations *cffi_bound = &stubs;

extern "C" __attribute__((visibility("default"))) void *neko_init__5() {
    return reinterpret_cast<void *>(neko_init);
}
