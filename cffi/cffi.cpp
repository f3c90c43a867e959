// Our CFFI layer: binds the host-value operations of cffi.h to whichever Haxe host loaded the
// library, at the first use of any of them, and contributes the neko_init primitive.
//
// An hxcpp executable exports a resolver, hx_cffi, that answers API names with addresses; the
// operations it has no function for (the val_is_* tests, alloc_string) are built on the ones it
// has. The Neko VM has no resolver: the operations are written here on libneko's exports and on
// Neko's value layout, where a Haxe String or Array is an object wrapping a raw string or array.
#include "cffi.h"
#include "hl.h"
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

bool hx_is_null(value v) {
    return hx_val_type(v) == hx_null;
}
bool hx_is_string(value v) {
    return hx_val_type(v) == hx_string;
}
bool hx_is_int(value v) {
    return hx_val_type(v) == hx_int;
}
bool hx_is_bool(value v) {
    return hx_val_type(v) == hx_bool;
}
bool hx_is_array(value v) {
    return hx_val_type(v) == hx_array;
}
bool hx_is_object(value v) {
    int type = hx_val_type(v);
    return type == hx_object || type == hx_enum || type == hx_class;
}
value hx_alloc_string(const char *text) {
    return hx_alloc_string_len(text, (int)strlen(text));
}

// val_string gives UTF-8 that stops at an embedded NUL; for a string holding non-ASCII text it is
// a fresh copy in collected memory that hxcpp may free at its next allocation, so it is copied at
// once. val_strlen is the Haxe length: bytes for ASCII text, else UTF-16 code units, so the
// string is whole when the copy, counted in the same units, is as long.
bool hx_val_text(value v, text_store *store, host_text *text) {
    int units = hx_val_strlen(v);
    const char *bytes = hx_val_string(v);
    if (!bytes)
        bytes = "";
    size_t length = strlen(bytes);
    char *copy = vantorel_text_store_alloc(store, length + 1);
    if (!copy)
        return false;
    memcpy(copy, bytes, length + 1);
    text_scan scan;
    vantorel_text_scan(copy, length, &scan);
    text->bytes = copy;
    text->length = length;
    text->whole = units >= 0 && scan.utf16_length == static_cast<size_t>(units);
    text->valid = scan.valid;
    return true;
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

// Publishes a bound operation; see cffi.h for why the store is atomic.
template <typename F> void publish(F &slot, F function) {
    __atomic_store_n(&slot, function, __ATOMIC_RELEASE);
}

template <typename F> void hx_bind(void *(*resolve)(const char *), F &slot, const char *name) {
    publish(slot, reinterpret_cast<F>(hx_require(resolve, name)));
}

void bind_hxcpp(void *(*resolve)(const char *)) {
    hx_bind(resolve, hx_val_type, "val_type");
    hx_bind(resolve, hx_alloc_string_len, "alloc_string_len");
    hx_bind(resolve, hx_fail_bound, "hx_fail");
    hx_bind(resolve, hx_val_strlen, "val_strlen");
    hx_bind(resolve, hx_val_string, "val_string");
    hx_bind(resolve, val_int_bound, "val_int");
    hx_bind(resolve, val_bool_bound, "val_bool");
    hx_bind(resolve, val_id_bound, "val_id");
    hx_bind(resolve, val_field_bound, "val_field");
    hx_bind(resolve, val_array_size_bound, "val_array_size");
    hx_bind(resolve, val_array_i_bound, "val_array_i");
    hx_bind(resolve, alloc_null_bound, "alloc_null");
    hx_bind(resolve, alloc_bool_bound, "alloc_bool");
    hx_bind(resolve, alloc_int_bound, "alloc_int");
    hx_bind(resolve, alloc_array_bound, "alloc_array");
    hx_bind(resolve, val_array_set_i_bound, "val_array_set_i");
    hx_bind(resolve, alloc_empty_object_bound, "alloc_empty_object");
    hx_bind(resolve, alloc_field_bound, "alloc_field");
    hx_bind(resolve, gc_enter_blocking_bound, "gc_enter_blocking");
    hx_bind(resolve, gc_exit_blocking_bound, "gc_exit_blocking");
    publish(val_is_null_bound, hx_is_null);
    publish(val_is_string_bound, hx_is_string);
    publish(val_is_int_bound, hx_is_int);
    publish(val_is_bool_bound, hx_is_bool);
    publish(val_is_array_bound, hx_is_array);
    publish(val_is_object_bound, hx_is_object);
    publish(alloc_string_bound, hx_alloc_string);
    publish(val_text_bound, hx_val_text);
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
value *nk_constructors;               // rooted newString and newArray, once neko_init has run
// The prototype that Haxe's Strings share, once neko_init has seen it: an object with it is a
// String without a search of its fields for __s.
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

bool nk_is_null(value v) {
    return v == *nk_null_value;
}
bool nk_is_string(value v) {
    NekoObject *string_proto = __atomic_load_n(&nk_string_proto, __ATOMIC_ACQUIRE);
    if (string_proto && nk_is_plain_object(v) &&
        reinterpret_cast<NekoObject *>(v)->proto == string_proto)
        return true;
    return nk_raw_string(v) != nullptr;
}
bool nk_is_int(value v) {
    return nk_is_tagged_int(v) || nk_is_raw(v, nk_int32);
}
bool nk_is_bool(value v) {
    return v == *nk_true_value || v == *nk_false_value;
}
bool nk_is_array(value v) {
    return nk_raw_array(v) != nullptr;
}
bool nk_is_object(value v) {
    return nk_is_plain_object(v) && !nk_is_string(v) && !nk_is_array(v);
}

// A raw string knows its length, so one scan tells whether a NUL comes before its end.
bool nk_val_text(value v, text_store *, host_text *text) {
    value raw = nk_raw_string(v);
    const char *bytes = raw ? reinterpret_cast<NekoString *>(raw)->bytes : "";
    text_scan scan;
    vantorel_text_scan(bytes, raw ? nk_size(raw) : 0, &scan);
    text->bytes = bytes;
    text->length = scan.length;
    text->whole = !scan.cut;
    text->valid = scan.valid;
    return true;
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

value nk_field(value object, field id) {
    // libneko's val_field crashes on anything but an object.
    return nk_is_plain_object(object) ? neko_val_field(object, id) : *nk_null_value;
}

// The number of elements a caller may read: a Haxe Array's length, never past its raw array.
int nk_array_size(value v) {
    value raw = nk_raw_array(v);
    if (!raw)
        return 0;
    int slots = static_cast<int>(nk_size(raw));
    if (raw == v)
        return slots;
    int length = nk_val_int(neko_val_field(v, nk_id_length));
    return length < 0 ? 0 : length < slots ? length : slots;
}

value nk_array_i(value array, int index) {
    if (index < 0 || index >= nk_array_size(array))
        return *nk_null_value;
    return reinterpret_cast<NekoArray *>(nk_raw_array(array))->slots[index];
}

void nk_array_set_i(value array, int index, value element) {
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

value nk_alloc_int(int i) {
    // Neko's tagged ints hold 31 bits; wider values are boxed.
    if ((static_cast<unsigned>(i) + 0x40000000u) & 0x80000000u)
        return neko_alloc_int32(i);
    return reinterpret_cast<value>((static_cast<intptr_t>(i) << 1) | 1);
}

value nk_alloc_string(const char *text) {
    value raw = neko_alloc_string(text);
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

void nk_alloc_field_checked(value object, field id, value element) {
    if (nk_is_plain_object(object))
        neko_alloc_field(object, id, element);
}

void nk_fail(const char *message, const char *source, int line) {
    neko_failure(neko_alloc_string(message), source, line);
}

template <typename F> void nk_bind(void *library, F &slot, const char *name) {
    void *address = cffi_os::neko_symbol(library, name);
    if (!address) {
        fprintf(stderr, "vantorel: the Neko VM's %s has no symbol %s\n",
                cffi_os::neko_library_name(), name);
        exit(1);
    }
    slot = reinterpret_cast<F>(address);
}

void bind_neko(void *library) {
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

    publish(val_is_null_bound, nk_is_null);
    publish(val_is_string_bound, nk_is_string);
    publish(val_is_int_bound, nk_is_int);
    publish(val_is_bool_bound, nk_is_bool);
    publish(val_is_array_bound, nk_is_array);
    publish(val_is_object_bound, nk_is_object);
    publish(hx_fail_bound, nk_fail);
    publish(val_text_bound, nk_val_text);
    publish(val_int_bound, nk_val_int);
    publish(val_bool_bound, nk_val_bool);
    publish(val_id_bound, neko_val_id);
    publish(val_field_bound, nk_field);
    publish(val_array_size_bound, nk_array_size);
    publish(val_array_i_bound, nk_array_i);
    publish(alloc_null_bound, nk_alloc_null);
    publish(alloc_bool_bound, nk_alloc_bool);
    publish(alloc_int_bound, nk_alloc_int);
    publish(alloc_string_bound, nk_alloc_string);
    publish(alloc_array_bound, nk_alloc_array);
    publish(val_array_set_i_bound, nk_array_set_i);
    publish(alloc_empty_object_bound, nk_alloc_empty_object);
    publish(alloc_field_bound, nk_alloc_field_checked);
    // Neko's collector waits for no thread.
    publish(gc_enter_blocking_bound, static_cast<void (*)()>(nullptr));
    publish(gc_exit_blocking_bound, static_cast<void (*)()>(nullptr));
}

// ---------------------------------------------------------------------------------------------
// Binding

enum class Host { none, hxcpp, neko, hashlink };
Host bound_host = Host::none;

void bind_host() {
    if (void *resolver = cffi_os::hxcpp_resolver()) {
        bind_hxcpp(reinterpret_cast<void *(*)(const char *)>(resolver));
        bound_host = Host::hxcpp;
    } else if (void *library = cffi_os::neko_library()) {
        bind_neko(library);
        bound_host = Host::neko;
    } else if (hashlink::bind()) {
        bound_host = Host::hashlink;
    } else {
        fprintf(stderr,
                "vantorel: no Haxe host to bind to: the process exports no hx_cffi "
                "(hxcpp), has no %s loaded (Neko) and no libhl (HashLink)\n",
                cffi_os::neko_library_name());
        exit(1);
    }
}

void bind() {
    cffi_os::run_once(bind_host);
}

// Takes the prototype of two Strings that newString makes, when it is theirs alike.
void learn_string_proto() {
    value a = nk_alloc_string("a"), b = nk_alloc_string("b");
    if (!nk_is_plain_object(a) || !nk_is_plain_object(b) || !nk_raw_string(a) || !nk_raw_string(b))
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

// Every operation's pointer starts at a stub that binds all of them, then forwards to the bound
// one.
#define STUB(result, name, params, args)                                                           \
    static result stub_##name params {                                                             \
        bind();                                                                                    \
        return name args;                                                                          \
    }                                                                                              \
    result(*name##_bound) params = stub_##name;

STUB(bool, val_is_null, (value v), (v))
STUB(bool, val_is_string, (value v), (v))
STUB(bool, val_is_int, (value v), (v))
STUB(bool, val_is_bool, (value v), (v))
STUB(bool, val_is_array, (value v), (v))
STUB(bool, val_is_object, (value v), (v))
STUB(void, hx_fail, (const char *m, const char *s, int l), (m, s, l))
STUB(bool, val_text, (value v, text_store *store, host_text *text), (v, store, text))
STUB(int, val_int, (value v), (v))
STUB(bool, val_bool, (value v), (v))
STUB(field, val_id, (const char *name), (name))
STUB(value, val_field, (value o, field id), (o, id))
STUB(int, val_array_size, (value a), (a))
STUB(value, val_array_i, (value a, int i), (a, i))
STUB(value, alloc_null, (), ())
STUB(value, alloc_bool, (bool b), (b))
STUB(value, alloc_int, (int i), (i))
STUB(value, alloc_string, (const char *text), (text))
STUB(value, alloc_array, (int length), (length))
STUB(void, val_array_set_i, (value a, int i, value e), (a, i, e))
STUB(value, alloc_empty_object, (), ())
STUB(void, alloc_field, (value o, field id, value e), (o, id, e))
STUB(void, gc_enter_blocking, (), ())
STUB(void, gc_exit_blocking, (), ())

#undef STUB

extern "C" __attribute__((visibility("default"))) void *neko_init__5() {
    return reinterpret_cast<void *>(neko_init);
}
