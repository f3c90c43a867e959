#include "hl_standin.h"

#include "../common/host_os.h"
#include "../common/host_rules.h"
#include "../common/utf.h"

#include <atomic>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace hl_standin {

namespace {

ClassInfo string_info = {2, 0, 0, u"String"};
ClassInfo array_info = {2, 0, 0, u"hl.types.ArrayObj"};
ClassInfo point_info = {2, 0, 0, u"Point"};

} // namespace

// A type is recognised by its address in many places below, such as the test for &string_class, so
// a copy of one of these would not count as the same type.
Type string_class = {kind_object, {&string_info}, nullptr, nullptr};
Type array_class = {kind_object, {&array_info}, nullptr, nullptr};
Type point_class = {kind_object, {&point_info}, nullptr, nullptr};
Type enum_type = {kind_enum, {nullptr}, nullptr, nullptr};
Type virtual_type = {kind_virtual, {nullptr}, nullptr, nullptr};
Type f64_type = {kind_f64, {nullptr}, nullptr, nullptr};
Type function_type = {kind_function, {nullptr}, nullptr, nullptr};

} // namespace hl_standin

using namespace hl_standin;

// libhl's basic types, data symbols of the runtime.
extern "C" {
// Values made in this file point at these same objects, so the exported symbol and the type of a
// box compare equal by address.
HL_STANDIN_EXPORT Type hlt_i32 = {kind_i32, {nullptr}, nullptr, nullptr};
HL_STANDIN_EXPORT Type hlt_bool = {kind_bool, {nullptr}, nullptr, nullptr};
HL_STANDIN_EXPORT Type hlt_dyn = {kind_dynamic, {nullptr}, nullptr, nullptr};
HL_STANDIN_EXPORT Type hlt_array = {kind_array, {nullptr}, nullptr, nullptr};
HL_STANDIN_EXPORT Type hlt_bytes = {kind_bytes, {nullptr}, nullptr, nullptr};
HL_STANDIN_EXPORT Type hlt_dynobj = {kind_dynamic_object, {nullptr}, nullptr, nullptr};
}

namespace hl_standin {

namespace {

// Every block made since collect(), and its size; and those the collector freed.
struct Block {
    void *address;
    size_t size;
    bool object; // an Object, destroyed as one
};
std::vector<Block> blocks;
std::set<const void *> freed;
std::atomic<bool> any_freed{false}; // spares check_alive the lock while nothing is freed
std::map<int, std::string> names;   // field names by id
std::recursive_mutex state_mutex;
// The library's misuse, its platform calls and the values it may no longer use.
host_rules::Rules rules("blocking section");
// The platform call a test holds.
host_rules::Hold held_call(rules);

// Unset, empty and "0" mean off; another value, such as "1", means on. The variable is read once
// at start-up, and set_collecting() can change the mode later.
std::atomic<bool> collecting{[] {
    const char *mode = getenv("STANDIN_COLLECTING");
    return mode && *mode && strcmp(mode, "0") != 0;
}()};

// A depth and not a flag, since sections nest: two entries need two exits.
thread_local int blocking = 0;
thread_local jmp_buf *trap = nullptr;
// Carries the value across the longjmp, which itself can pass no more than an int.
thread_local Value *thrown = nullptr;

void misuse(const std::string &what) {
    rules.misuse(what);
}

void *remember(void *address, size_t size, bool object) {
    {
        std::lock_guard<std::recursive_mutex> lock(state_mutex);
        blocks.push_back({address, size, object});
    }
    host_rules::made(address);
    return address;
}

// The memory is zeroed, which the callers rely on for null pointers and terminators. A size of 0
// still allocates one byte, to get an address of its own, while the recorded size stays 0 so that
// poisoning writes nothing.
void *raw(size_t size) {
    return remember(calloc(1, size ? size : 1), size, false);
}

Value *box(Type *type) {
    Value *v = static_cast<Value *>(raw(sizeof(Value)));
    v->type = type;
    return v;
}

// Made with new because an Object holds a vector. The true passed to remember() makes collect()
// use delete for it, as free() would leak the vector's memory.
Object *new_object(Type *type) {
    Object *o = new Object();
    o->type = type;
    remember(o, sizeof(Object), true);
    return o;
}

// Called first by every runtime function but hl_blocking: inside a blocking section hl's
// collector may be running on another thread, so nothing may be touched.
void touch(const char *function) {
    if (blocking)
        misuse(std::string(function) + " inside a blocking section");
}

// A value handed to the runtime that the collector freed, or may have: one the native made before
// its blocking section.
void check_alive(const void *v, const char *function) {
    bool was_freed = false;
    if (v && any_freed.load(std::memory_order_acquire)) {
        std::lock_guard<std::recursive_mutex> lock(state_mutex);
        was_freed = freed.count(v) != 0;
    }
    if (was_freed)
        misuse(std::string(function) + " of a value the collector freed");
    rules.check_alive(v, function);
}

// longjmp runs no destructors on the way out. No lock on state_mutex may be held by a caller here,
// or the mutex would stay locked.
[[noreturn]] void throw_value(Value *v) {
    if (!trap) {
        fprintf(stderr, "hl stand-in: a throw outside any trap\n");
        abort();
    }
    thrown = v;
    longjmp(*trap, 1);
}

Value *bytes_text(const char *ascii) {
    size_t n = strlen(ascii);
    // One unit more than the text needs: four letters take 10 bytes. The zeroed last unit is the
    // terminator that thrown_text() reads up to.
    char16_t *units = static_cast<char16_t *>(raw((n + 1) * 2));
    for (size_t i = 0; i < n; i++)
        units[i] = static_cast<unsigned char>(ascii[i]);
    Value *v = box(&hlt_bytes);
    v->v.p = units;
    return v;
}

// hl_error: throws the message as hl.Bytes.
[[noreturn]] void error(const char *message) {
    throw_value(bytes_text(message));
}

// For "ab" h is 97 and then 223 * 97 + 98 = 21729. The product is taken unsigned because signed
// overflow is undefined in C++. Turned back into an int it may be negative, and % keeps the sign,
// so an id can be negative too.
int hash_of(const char16_t *name) {
    // hl's hash, whose products wrap around.
    int h = 0;
    for (; *name; name++)
        h = static_cast<int>(223u * static_cast<unsigned>(h) + static_cast<unsigned>(*name));
    return h % 0x1FFFFF7B;
}

std::string ascii(const char16_t *name) {
    std::string out;
    for (; *name; name++)
        out += static_cast<char>(*name);
    return out;
}

// Turns each char into one unit, so the id equals that of hl_hash_gen for ASCII names. The name is
// stored for field_names(); if two names had the same hash, the later one would replace the
// earlier.
int intern(const std::string &name) {
    std::u16string units(name.begin(), name.end());
    int id = hash_of(units.c_str());
    std::lock_guard<std::recursive_mutex> lock(state_mutex);
    names[id] = name;
    return id;
}

// Depends on the order of the kinds: those from kind_bytes up are held as pointers. Array element
// sizes and marking both rest on this, so a kind added on the wrong side would be sized and
// followed wrongly.
bool is_pointer_kind(int kind) {
    return kind >= kind_bytes;
}

// True means that the value may be cast to Object. A String is of kind_object as well but is laid
// out as a String, so it is left out by address.
bool has_fields(Value *d) {
    return d->type->kind == kind_dynamic_object || d->type->kind == kind_virtual ||
           (d->type->kind == kind_object && d->type != &string_class);
}

// The pointer leads into the vector of fields and is good only until the next push_back. With
// duplicate ids the first one wins.
Field *find_field(Object *o, int id) {
    for (auto &f : o->fields)
        if (f.id == id)
            return &f;
    return nullptr;
}

// An Int is stored unboxed in the field, so each read as a Dynamic makes a new box. Two reads of
// the same field give different addresses.
Value *boxed_field(const Field &f) {
    if (f.type->kind == kind_i32) {
        Value *v = box(&hlt_i32);
        v->v.i = f.i;
        return v;
    }
    return static_cast<Value *>(f.p);
}

} // namespace

} // namespace hl_standin

// The runtime's functions, with libhl's names and signatures.
extern "C" {

HL_STANDIN_EXPORT Value *hl_alloc_dynamic(Type *t) {
    touch("hl_alloc_dynamic");
    return box(t);
}

HL_STANDIN_EXPORT Value *hl_alloc_dynbool(bool b) {
    touch("hl_alloc_dynbool");
    Value *v = box(&hlt_bool);
    v->v.b = b;
    return v;
}

// A String is one flat zeroed block with null units and length 0, which the caller fills in. Other
// classes become an Object.
HL_STANDIN_EXPORT Value *hl_alloc_obj(Type *t) {
    touch("hl_alloc_obj");
    if (!t || t->kind != kind_object) {
        misuse("hl_alloc_obj of a type that is no class");
        return nullptr;
    }
    if (t == &string_class) {
        Value *s = static_cast<Value *>(raw(sizeof(String)));
        s->type = t;
        return s;
    }
    return reinterpret_cast<Value *>(new_object(t));
}

HL_STANDIN_EXPORT NativeArray *hl_alloc_array(Type *t, int size) {
    touch("hl_alloc_array");
    // Without the reset to 0 a negative size would wrap to a huge number in the multiplication
    // below.
    if (size < 0) {
        misuse("hl_alloc_array of a negative size");
        size = 0;
    }
    // With 8-byte pointers, three Dynamics take 24 bytes after the header, three doubles 24, and
    // three Ints 12. The elements start right behind the header, which is why they are reached as
    // a + 1 throughout.
    size_t element = is_pointer_kind(t->kind) ? sizeof(void *) : t->kind == kind_f64 ? 8 : 4;
    NativeArray *a = static_cast<NativeArray *>(raw(sizeof(NativeArray) + element * size));
    a->type = &hlt_array;
    a->element_type = t;
    a->size = size;
    return a;
}

HL_STANDIN_EXPORT Value *hl_alloc_dynobj() {
    touch("hl_alloc_dynobj");
    return reinterpret_cast<Value *>(new_object(&hlt_dynobj));
}

HL_STANDIN_EXPORT unsigned char *hl_alloc_bytes(int size) {
    touch("hl_alloc_bytes");
    return static_cast<unsigned char *>(raw(static_cast<size_t>(size)));
}

// The id is the same with or without cache; the flag only decides whether the name is remembered
// for field_names().
HL_STANDIN_EXPORT int hl_hash_gen(const char16_t *name, bool cache) {
    touch("hl_hash_gen");
    int id = hash_of(name);
    if (cache) {
        std::lock_guard<std::recursive_mutex> lock(state_mutex);
        names[id] = ascii(name);
    }
    return id;
}

// A field as type t: the same type as it is, a Dynamic boxed, anything else hl would convert
// and the library never needs.
HL_STANDIN_EXPORT void *hl_dyn_getp(Value *d, int id, Type *t) {
    touch("hl_dyn_getp");
    check_alive(d, "hl_dyn_getp");
    // error() does not return, so the misuse has to be recorded before it, and the code below can
    // count on a value with fields.
    if (!d || !has_fields(d)) {
        misuse("hl_dyn_getp of a value without fields");
        error("Invalid field access");
    }
    Object *o = reinterpret_cast<Object *>(d);
    // The array and length of an ArrayObj are members of Object and not entries in its fields, so
    // they are answered before find_field(), which would not find them.
    if (d->type == &array_class && id == intern("array")) {
        if (t->kind != kind_array)
            misuse("hl_dyn_getp of ArrayObj.array as another type");
        return o->array;
    }
    if (d->type == &array_class && id == intern("length")) {
        misuse("hl_dyn_getp of ArrayObj.length, an Int");
        return nullptr;
    }
    Field *f = find_field(o, id);
    // A missing field reads as null without a misuse, just like a field that holds null.
    if (!f)
        return nullptr;
    if (t->kind == kind_dynamic)
        return boxed_field(*f);
    if (t->kind != f->type->kind) {
        misuse("hl_dyn_getp of a field as another type");
        return nullptr;
    }
    return f->p;
}

HL_STANDIN_EXPORT int hl_dyn_geti(Value *d, int id, Type *t) {
    touch("hl_dyn_geti");
    check_alive(d, "hl_dyn_geti");
    if (!d || !has_fields(d) || t->kind != kind_i32) {
        misuse("hl_dyn_geti of a value without fields, or not as an Int");
        return 0;
    }
    Object *o = reinterpret_cast<Object *>(d);
    if (d->type == &array_class && id == intern("length"))
        return o->length;
    // A missing field reads as 0 without a misuse, so the caller cannot tell it from a stored 0.
    Field *f = find_field(o, id);
    if (!f)
        return 0;
    if (f->type->kind == kind_i32)
        return f->i;
    misuse("hl_dyn_geti of a field that is no Int");
    return 0;
}

HL_STANDIN_EXPORT void hl_dyn_setp(Value *d, int id, Type *t, void *p) {
    touch("hl_dyn_setp");
    check_alive(d, "hl_dyn_setp");
    if (t && is_pointer_kind(t->kind))
        check_alive(p, "hl_dyn_setp");
    if (!d || !has_fields(d)) {
        misuse("hl_dyn_setp on a value without fields");
        return;
    }
    Object *o = reinterpret_cast<Object *>(d);
    if (d->type == &array_class) {
        if (id == intern("array") && t->kind == kind_array)
            o->array = static_cast<NativeArray *>(p);
        else
            misuse("hl_dyn_setp of an ArrayObj field other than array, or as another type");
        return;
    }
    if (Field *f = find_field(o, id))
        *f = {id, t, 0, p};
    else
        o->fields.push_back({id, t, 0, p});
}

HL_STANDIN_EXPORT void hl_dyn_seti(Value *d, int id, Type *t, int i) {
    touch("hl_dyn_seti");
    check_alive(d, "hl_dyn_seti");
    if (!d || !has_fields(d) || t->kind != kind_i32) {
        misuse("hl_dyn_seti on a value without fields, or not as an Int");
        return;
    }
    Object *o = reinterpret_cast<Object *>(d);
    if (d->type == &array_class) {
        if (id == intern("length"))
            o->length = i;
        else
            misuse("hl_dyn_seti of an ArrayObj field other than length");
        return;
    }
    if (Field *f = find_field(o, id))
        *f = {id, t, i, nullptr};
    else
        o->fields.push_back({id, t, i, nullptr});
}

HL_STANDIN_EXPORT void hl_throw(Value *v) {
    touch("hl_throw");
    throw_value(v);
}

// As hl's: sections nest; leaving one never entered is hl's error "Unblocked thread". Inside
// one, the collector may run on another thread and free what the native made before it.
HL_STANDIN_EXPORT void hl_blocking(bool b) {
    if (b) {
        if (blocking++ == 0)
            rules.collection_point();
    } else if (blocking == 0) {
        misuse("hl_blocking(false) outside a blocking section");
        error("Unblocked thread");
    } else {
        blocking--;
    }
}

} // extern "C"

namespace hl_standin {

Value *null() {
    return nullptr;
}
Value *integer(int i) {
    Value *v = box(&hlt_i32);
    v->v.i = i;
    return v;
}
Value *boolean(bool b) {
    Value *v = box(&hlt_bool);
    v->v.b = b;
    return v;
}
Value *number(double d) {
    Value *v = box(&f64_type);
    v->v.d = d;
    return v;
}

Value *string(const std::u16string &units) {
    String *s = static_cast<String *>(raw(sizeof(String)));
    s->type = &string_class;
    s->length = static_cast<int>(units.size());
    // Exactly length units, without a terminator: hl's Strings need not have one.
    s->units = static_cast<char16_t *>(raw(units.size() * 2));
    // An empty vector may have a null data(), which memcpy must not be given even for 0 bytes. The
    // empty String still has non-null units, from the one byte raw() allocates.
    if (!units.empty())
        memcpy(s->units, units.data(), units.size() * 2);
    return reinterpret_cast<Value *>(s);
}

Value *text(const std::string &utf8) {
    return string(utf::utf16_of(utf8));
}

// Goes through the exported allocator, so building one inside a blocking section counts as a
// misuse.
Value *native_array(const std::vector<Value *> &elements) {
    NativeArray *a = hl_alloc_array(&hlt_dyn, static_cast<int>(elements.size()));
    for (size_t i = 0; i < elements.size(); i++)
        reinterpret_cast<Value **>(a + 1)[i] = elements[i];
    return reinterpret_cast<Value *>(a);
}

// The Ints lie side by side as 4-byte cells with no boxes, so reading them as pointers would join
// neighbours into a false address.
Value *int_array(const std::vector<int> &elements) {
    NativeArray *a = hl_alloc_array(&hlt_i32, static_cast<int>(elements.size()));
    for (size_t i = 0; i < elements.size(); i++)
        reinterpret_cast<int *>(a + 1)[i] = elements[i];
    return reinterpret_cast<Value *>(a);
}

Value *array(const std::vector<Value *> &elements) {
    Object *o = new_object(&array_class);
    o->length = static_cast<int>(elements.size());
    o->array = reinterpret_cast<NativeArray *>(native_array(elements));
    return reinterpret_cast<Value *>(o);
}

Value *object(const std::vector<std::pair<std::string, Value *>> &fields) {
    Object *o = new_object(&hlt_dynobj);
    for (auto &f : fields) {
        // A boxed Int is unpacked into the field, where hl_dyn_geti expects it. Anything else,
        // null included, is kept as a Dynamic, so a null field exists and differs from one that
        // was left out.
        if (f.second && f.second->type == &hlt_i32)
            o->fields.push_back({intern(f.first), &hlt_i32, f.second->v.i, nullptr});
        else
            o->fields.push_back({intern(f.first), &hlt_dyn, 0, f.second});
    }
    return reinterpret_cast<Value *>(o);
}

// Has the same storage as object(); the type pointer alone is changed, which suffices because
// has_fields() accepts both kinds.
Value *structure(const std::vector<std::pair<std::string, Value *>> &fields) {
    Value *v = object(fields);
    v->type = &virtual_type;
    return v;
}

Value *instance() {
    return reinterpret_cast<Value *>(new_object(&point_class));
}
// Built as an Object, yet has_fields() rejects its kind, so an attempt to read a field of it is
// recorded as a misuse.
Value *enum_value() {
    return reinterpret_cast<Value *>(new_object(&enum_type));
}
Value *function() {
    return box(&function_type);
}

std::u16string units_of(Value *v) {
    if (!v || v->type != &string_class)
        return u"";
    String *s = reinterpret_cast<String *>(v);
    // Copies by length, since the units may have no terminator.
    return std::u16string(s->units, static_cast<size_t>(s->length));
}

std::string utf8_of(Value *v) {
    if (!v)
        return "<null>";
    if (v->type != &string_class)
        return "<not a string>";
    return utf::utf8_of(units_of(v));
}

// Null is returned for a field that is absent and for one that holds null; field_names() tells
// these apart.
Value *field(Value *v, const std::string &name) {
    if (!v || !has_fields(v))
        return nullptr;
    Field *f = find_field(reinterpret_cast<Object *>(v), intern(name));
    return f ? boxed_field(*f) : nullptr;
}

std::vector<std::string> field_names(Value *v) {
    std::vector<std::string> out;
    if (v && has_fields(v)) {
        std::lock_guard<std::recursive_mutex> lock(state_mutex);
        for (auto &f : reinterpret_cast<Object *>(v)->fields)
            out.push_back(names.count(f.id) ? names[f.id] : "<unnamed>");
    }
    return out;
}

// A NativeArray gives -1 too, as do null and other values that are no ArrayObj.
int array_length(Value *v) {
    return v && v->type == &array_class ? reinterpret_cast<Object *>(v)->length : -1;
}

Value *array_element(Value *v, int index) {
    Object *o = reinterpret_cast<Object *>(v);
    // For a value that is no ArrayObj the length is -1, so an index from 0 up returns here before
    // o is read. Both limits are checked because length and the size of the storage are set
    // separately and may differ.
    if (array_length(v) <= index || !o->array || o->array->size <= index)
        return nullptr;
    return reinterpret_cast<Value **>(o->array + 1)[index];
}

void collect() {
    std::lock_guard<std::recursive_mutex> lock(state_mutex);
    for (auto &b : blocks) {
        if (b.object)
            delete static_cast<Object *>(b.address);
        else
            free(b.address);
    }
    blocks.clear();
    freed.clear();
    any_freed.store(false, std::memory_order_release);
    rules.clear();
}

int misuse_count() {
    return rules.misuse_count();
}
std::string misuse_log() {
    return rules.misuse_log();
}
bool last_call_in_region(const std::string &function) {
    return rules.last_call_in_region(function);
}
bool in_blocking_section() {
    return blocking != 0;
}
void set_collecting(bool on) {
    collecting = on;
}

// Two arguments give "PDD_D", and none gives "P_D".
std::string dynamic_signature(int arity) {
    return "P" + std::string(static_cast<size_t>(arity), 'D') + "_D";
}

// An Int and a Null<String> with a Bool result give "PiOBi__b", where the first of the two
// underscores ends the String. An empty result means that a type has no spelling here, or that
// Void was used as a parameter.
std::string declared_signature(const std::vector<std::string> &parameters,
                               const std::string &result) {
    auto spelt = [](const std::string &type) -> std::string {
        if (type == "Int")
            return "i";
        if (type == "Bool")
            return "b";
        if (type == "Void")
            return "v";
        if (type == "Dynamic")
            return "D";
        if (type == "String" || type == "Null<String>")
            return "OBi_";
        return "";
    };
    std::string signature = "P";
    for (auto &p : parameters) {
        if (spelt(p).empty() || p == "Void")
            return "";
        signature += spelt(p);
    }
    if (spelt(result).empty())
        return "";
    return signature + "_" + spelt(result);
}

namespace {

// Everything a result reaches, as the collector marks it.
void mark(const void *v, std::set<const void *> &reached) {
    if (!v || !reached.insert(v).second)
        return;
    const Value *d = static_cast<const Value *>(v);
    if (d->type == &string_class) {
        // The units are a bare block without a type in front, so they are inserted and not marked;
        // mark() would take the text for a type pointer.
        reached.insert(reinterpret_cast<const String *>(v)->units);
    } else if (d->type == &hlt_bytes) {
        reached.insert(d->v.p);
    } else if (d->type == &hlt_array) {
        const NativeArray *a = static_cast<const NativeArray *>(v);
        if (is_pointer_kind(a->element_type->kind))
            for (int i = 0; i < a->size; i++)
                mark(reinterpret_cast<void *const *>(a + 1)[i], reached);
    } else if (has_fields(const_cast<Value *>(d))) {
        const Object *o = static_cast<const Object *>(v);
        mark(o->array, reached);
        for (auto &f : o->fields)
            if (is_pointer_kind(f.type->kind))
                mark(f.p, reached);
    }
}

// Poisons what the call made that its result does not reach, as freed; collect() gives the
// memory back.
void collect_after(const std::vector<const void *> &made, const void *result) {
    std::set<const void *> reached;
    mark(result, reached);
    std::lock_guard<std::recursive_mutex> lock(state_mutex);
    for (auto &b : blocks) {
        if (reached.count(b.address) || freed.count(b.address))
            continue;
        bool in_call = false;
        for (const void *m : made)
            in_call = in_call || m == b.address;
        if (!in_call)
            continue;
        if (b.object) {
            Object *o = static_cast<Object *>(b.address);
            o->fields.clear();
            o->type = nullptr;
        } else {
            memset(b.address, 0xa5, b.size);
        }
        freed.insert(b.address);
    }
    any_freed.store(!freed.empty(), std::memory_order_release);
}

typedef Value *(*N0)();
typedef Value *(*N1)(Value *);
typedef Value *(*N2)(Value *, Value *);
typedef Value *(*N3)(Value *, Value *, Value *);
typedef Value *(*N4)(Value *, Value *, Value *, Value *);

} // namespace

// hl opens a library with a bare dlopen (LoadLibrary) of its name and looks up each native in it.
Library::Library(const std::string &path) : loaded_(path, false, "Failed to load library ") {}

void *Library::entry(const std::string &name, std::string *signature) const {
    auto getter = reinterpret_cast<void *(*)(const char **)>(loaded_.symbol("hlp_" + name));
    signature->clear();
    if (!getter)
        return nullptr;
    const char *written = nullptr;
    void *address = getter(&written);
    *signature = written ? written : "<none>";
    return address;
}

void *Library::native(const std::string &name, int arity) const {
    return native(name, dynamic_signature(arity));
}

void *Library::native(const std::string &name, const std::string &required) const {
    std::string signature;
    void *address = entry(name, &signature);
    if (!address && signature.empty())
        throw std::runtime_error("Failed to load function vantorel@" + name);
    // The signatures are compared as exact text, so a native with the right number of arguments
    // but one declared type, such as "PiD_D" for "PDD_D", is refused before it can be called
    // wrongly.
    if (signature != required)
        throw std::runtime_error("Invalid signature for function vantorel@" + name + " : " +
                                 required + " required but " + signature + " found in hdll");
    return address;
}

namespace {

// The number of values picks the function type, so it has to match the native's real arity;
// native() has compared the signature by then. A fifth argument would need a new typedef and a new
// case, as it now aborts.
Value *invoke(void *f, const std::vector<Value *> &a) {
    switch (a.size()) {
    case 0:
        return reinterpret_cast<N0>(f)();
    case 1:
        return reinterpret_cast<N1>(f)(a[0]);
    case 2:
        return reinterpret_cast<N2>(f)(a[0], a[1]);
    case 3:
        return reinterpret_cast<N3>(f)(a[0], a[1], a[2]);
    case 4:
        return reinterpret_cast<N4>(f)(a[0], a[1], a[2], a[3]);
    }
    abort();
}

// The trap: true when the native threw. Nothing here changes after setjmp, so nothing is lost
// to the longjmp.
bool trapped(void *f, const std::vector<Value *> &a, Value *(*typed)(void *), Value **result) {
    // The buffer lives in this frame, so a throw can land here only until the function returns.
    // called() then puts the outer trap back, and no pointer to a dead frame is left behind.
    jmp_buf here;
    trap = &here;
    // setjmp returns 0 the first time and 1 after a longjmp. In the second case *result was not
    // written and keeps the null it was given.
    if (setjmp(here))
        return true;
    *result = typed ? typed(f) : invoke(f, a);
    return false;
}

// The "<bytes> " prefix tells an error raised by the runtime from a String thrown by the library.
// A test that expects the plain message thus fails on the wrong kind of throw.
std::string thrown_text(Value *v) {
    if (v && v->type == &hlt_bytes)
        return "<bytes> " + utf8_of(string(std::u16string(static_cast<char16_t *>(v->v.p))));
    if (v && v->type == &string_class)
        return utf8_of(v);
    return "<not a string>";
}

} // namespace

// Declared here because the methods below use it before its definition. The default argument
// stands in this declaration and may not be repeated there.
Value *called(const std::string &name, void *f, const std::vector<Value *> &a,
              Value *(*typed)(void *) = nullptr);

// A native called as hl calls one: inside a trap that catches what hl_throw throws; the native
// may not come back inside a blocking section; the collector runs after it in the collecting
// mode.
Value *Library::call(const std::string &name, const std::vector<Value *> &a) const {
    return called(name, native(name, static_cast<int>(a.size())), a);
}

// The given function casts the native to its real type and passes the arguments itself, so the
// argument list stays empty. It runs under the same trap.
Value *Library::call_typed(const std::string &name, const std::string &signature,
                           Value *(*invoke)(void *native)) const {
    return called(name, native(name, signature), {}, invoke);
}

// Lets a test run its own function under the trap and the other checks of a native call, so that
// it may use the runtime's functions directly.
Value *Library::run(Value *(*native)()) {
    return called("of the test", reinterpret_cast<void *>(native), {});
}

Value *called(const std::string &name, void *f, const std::vector<Value *> &a,
              Value *(*typed)(void *)) {
    host_rules::Call call;
    jmp_buf *outer = trap;
    Value *result = nullptr;
    bool threw = trapped(f, a, typed, &result);
    trap = outer;
    if (blocking) {
        misuse("native " + name + " came back inside a blocking section");
        blocking = 0;
    }
    if (threw)
        throw Thrown{thrown_text(thrown)};
    std::set<const void *> reached;
    mark(result, reached);
    rules.check_result(reached, "native " + name);
    if (collecting)
        collect_after(call.made, result);
    return result;
}

} // namespace hl_standin

void hl_standin::platform_call(const char *function, const char *problem) {
    hl_standin::rules.platform_call(function, problem, hl_standin::blocking != 0);
    hl_standin::held_call.hold_if_named(function);
}

void hl_standin::hold(const std::string &function, int timeout_seconds) {
    held_call.hold(function, timeout_seconds);
}

bool hl_standin::wait_until_held() {
    return held_call.wait_until_held();
}

void hl_standin::release() {
    held_call.release();
}
