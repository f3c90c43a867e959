// A stand-in for the HashLink VM, for tests: values laid out as hl lays them out, the runtime
// functions of libhl that a native library may call (from a library named libhl, as hl's own:
// libhl.so, whose exports are in the process's global scope, or libhl.dll), its collector's and
// blocking section's rules, and a loader that finds a library's natives the way hl's module
// loader does, signature check included.
#ifndef VANTOREL_HL_STANDIN_H
#define VANTOREL_HL_STANDIN_H

#include "../common/host_os.h"

#include <string>
#include <utility>
#include <vector>

// On Windows the stand-in's DLL marks nothing, so that the linker exports all of it.
#if defined(_WIN32)
#define HL_STANDIN_EXPORT
#else
#define HL_STANDIN_EXPORT __attribute__((visibility("default")))
#endif

namespace hl_standin {

// hl's type kinds.
enum Kind {
    kind_void = 0,
    kind_i32 = 3,
    kind_f64 = 6,
    kind_bool = 7,
    kind_bytes = 8,
    kind_dynamic = 9,
    kind_function = 10,
    kind_object = 11,
    kind_array = 12,
    kind_virtual = 15,
    kind_dynamic_object = 16,
    kind_enum = 18,
};

struct ClassInfo {
    int field_count;
    int proto_count;
    int binding_count;
    const char16_t *name;
};

struct Type {
    int kind;
    union {
        ClassInfo *class_info;
        void *details;
    };
    void **virtual_proto;
    unsigned *mark_bits;
};

// Any value seen as Dynamic: its type first. Ints, Floats and Bools are boxed in one of these.
struct Value {
    Type *type;
    union {
        bool b;
        int i;
        double d;
        void *p;
    } v;
};

// hl's String: UTF-16 units, not terminated here, so that reading past length is seen.
struct String {
    Type *type;
    char16_t *units;
    int length;
};

// hl.NativeArray: the header, then the elements.
struct NativeArray {
    Type *type;
    Type *element_type;
    int size;
    int padding;
};

// A field of an object the stand-in reads and writes through the hl_dyn_ functions only.
struct Field {
    int id;
    Type *type;
    int i;
    void *p;
};

// A class instance (hl.types.ArrayObj keeps its length and array in the first two members), a
// dynamic object, a structure seen through a virtual, or an enum value.
struct Object {
    Type *type;
    int length;
    NativeArray *array;
    std::vector<Field> fields;
};

// The program's classes and hl's basic types the stand-in's values use.
extern Type string_class, array_class, point_class, enum_type, virtual_type, f64_type,
    function_type;

// What hl_throw threw, caught around the call as hl's trap catches it, as text: a String's
// UTF-8, or "<bytes> ..." for hl.Bytes, or "<not a string>".
struct Thrown {
    std::string text;
};

// Makers for test values; everything lives until collect().
Value *null();
Value *integer(int i);
Value *boolean(bool b);
Value *number(double d);
Value *string(const std::u16string &units);
Value *text(const std::string &utf8);                      // a String of these UTF-8 bytes
Value *array(const std::vector<Value *> &elements);        // an Array<String>: hl.types.ArrayObj
Value *native_array(const std::vector<Value *> &elements); // an hl.NativeArray<Dynamic>
Value *int_array(const std::vector<int> &elements);        // an hl.NativeArray<Int>, laid flat
// An anonymous object as a dynamic object (Ints stored as Ints), or as the virtual of a
// structure type whose fields are typed (Ints as Ints, the rest as Dynamic).
Value *object(const std::vector<std::pair<std::string, Value *>> &fields = {});
Value *structure(const std::vector<std::pair<std::string, Value *>> &fields);
Value *instance();
Value *enum_value();
Value *function();

// Readers for results: a String's UTF-8 ("<null>", "<not a string>" otherwise), a field as a
// Dynamic (Ints boxed), the field names in order.
std::string utf8_of(Value *v);
std::u16string units_of(Value *v);
Value *field(Value *object, const std::string &name);
std::vector<std::string> field_names(Value *object);
int array_length(Value *array);
Value *array_element(Value *array, int index);

// Frees every value; misuse counts restart.
void collect();

// Counts calls against hl's rules: any runtime function but hl_blocking inside a blocking
// section, leaving one not entered, returning inside one, a platform call outside one, a field
// read as a type it does not have, a value the collector freed handed back to the runtime, a
// value the native made before its blocking section or platform call used or returned after it
// (host_rules.h), ...
int misuse_count();
std::string misuse_log();
bool in_blocking_section();

// Whether the last call of a platform function came inside a blocking section; false when it has
// not been called since the last collect().
bool last_call_in_region(const std::string &function);

// Holds the next call of a platform function inside the platform until release(), as a dialog
// its user has not answered yet; host_rules::Hold says the bounds.
void hold(const std::string &function, int timeout_seconds);
bool wait_until_held();
void release();

// The collecting mode (also STANDIN_COLLECTING=1): when a native returns, every value it made
// that its result does not reach is poisoned and freed, as hl's collector may free it at the
// program's next allocation. A library that keeps such a value for a later call then reads
// freed memory.
void set_collecting(bool on);

// A loaded hdll, opened and its natives resolved as hl's module loader resolves them.
class Library {
  public:
    explicit Library(const std::string &path);

    // hlp_<name>'s address and the signature it wrote, or null when there is no such entry.
    void *entry(const std::string &name, std::string *signature) const;

    // The native as a program declaring it with arity Dynamic arguments and a Dynamic result
    // gets it; a missing entry or another signature stops the load as hl does (thrown here as
    // std::runtime_error with hl's text).
    void *native(const std::string &name, int arity) const;
    // The native as a program declaring it with the types hl spells as required gets it.
    void *native(const std::string &name, const std::string &required) const;

    // Calls a native inside a trap: a throw comes back as Thrown.
    Value *call(const std::string &name, const std::vector<Value *> &arguments) const;

    // Calls a native of another signature inside the same trap: invoke calls the native at the
    // address it is given with its own types, and gives what it answered as a Value (null for
    // nothing).
    Value *call_typed(const std::string &name, const std::string &signature,
                      Value *(*invoke)(void *native)) const;

    // Runs a native of the test's own as call runs one.
    static Value *run(Value *(*native)());

  private:
    host_os::LoadedLibrary loaded_;
};

// The signature hl requires of a native taking arity Dynamics and giving a Dynamic.
std::string dynamic_signature(int arity);

// The signature hl requires of a native declared in Haxe with these parameter types and this
// result type, as hl spells each type ("Int" i, "Bool" b, "Void" v, "Dynamic" D, "String" the
// object of its two fields, OBi_); empty for a type it has no spelling for here.
std::string declared_signature(const std::vector<std::string> &parameters,
                               const std::string &result);

} // namespace hl_standin

// libhl's basic types.
extern "C" HL_STANDIN_EXPORT hl_standin::Type hlt_i32, hlt_bool, hlt_dyn, hlt_array, hlt_bytes,
    hlt_dynobj;

namespace hl_standin {
// What the scripted platform reports of each of its calls, through the executable's
// standin_platform_call (fixture.cpp), where the platform looks for it.
void platform_call(const char *function, const char *problem);
} // namespace hl_standin

#endif
