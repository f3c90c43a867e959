// A host built the way a real hxcpp program on Windows is: with the Microsoft C++ ABI (clang for
// *-pc-windows-msvc, linked by lld-link), whose hx_fail throws a C++ exception of that ABI
// (_CxxThrowException of the system's C++ runtime) and whose caller catches it. The library is
// built by mingw-w64 with GCC's own exception scheme; the exception must pass through its frames
// on the way back, 32-bit and 64-bit, and the process go on. It exports hx_cffi with values of
// its own, answering the names a real hxcpp host answers.
//
// It has no C runtime: what it needs of Windows it imports from KERNEL32 and vcruntime140, with
// import libraries made from the lists in CMakeLists.txt, so it builds with nothing of Microsoft's.
//
// Usage: msvc_host <ndll>; prints what failed and exits with the count.

extern "C" {
__declspec(dllimport) void *__stdcall LoadLibraryA(const char *name);
__declspec(dllimport) void *__stdcall GetProcAddress(void *module, const char *name);
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);
__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *bytes, unsigned long size,
                                              unsigned long *written, void *overlapped);
__declspec(dllimport) char *__stdcall GetCommandLineA();
}

// The type descriptor of a thrown type points at type_info's vtable, which Microsoft's C++
// library would define; catching compares the descriptors' names, so any table serves.
extern "C" const void *const type_info_vtable[2] = {nullptr, nullptr};
#if defined(_M_IX86)
#pragma comment(linker, "/alternatename:??_7type_info@@6B@=_type_info_vtable")
#else
#pragma comment(linker, "/alternatename:??_7type_info@@6B@=type_info_vtable")
#endif

// The compiler may call these for copies and zero-fills.
extern "C" void *memset(void *to, int byte, decltype(sizeof 0) size) {
    for (decltype(size) i = 0; i < size; i++)
        static_cast<unsigned char *>(to)[i] = static_cast<unsigned char>(byte);
    return to;
}
extern "C" void *memcpy(void *to, const void *from, decltype(sizeof 0) size) {
    for (decltype(size) i = 0; i < size; i++)
        static_cast<unsigned char *>(to)[i] = static_cast<const unsigned char *>(from)[i];
    return to;
}

namespace {

int length_of(const char *text) {
    int n = 0;
    while (text[n])
        n++;
    return n;
}

bool same(const char *a, const char *b) {
    while (*a && *a == *b)
        a++, b++;
    return *a == *b;
}

void say(const char *text) {
    unsigned long written = 0;
    WriteFile(GetStdHandle(static_cast<unsigned long>(-11)), text,
              static_cast<unsigned long>(length_of(text)), &written, nullptr);
}

void say_number(int n) {
    char digits[16];
    int i = 15;
    digits[i] = '\0';
    bool negative = n < 0;
    unsigned u = negative ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    do {
        digits[--i] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative)
        digits[--i] = '-';
    say(digits + i);
}

int failures = 0;

void check(bool condition, const char *what) {
    if (!condition) {
        failures++;
        say("failed: ");
        say(what);
        say("\n");
    }
}

// ---------------------------------------------------------------------------------------------
// Values, as hxcpp's val_type codes them. Everything lives in one pool, refilled for each call.

enum Type {
    type_null = 0,
    type_bool = 2,
    type_string = 3,
    type_object = 4,
    type_array = 5,
    type_int = 0xff
};

struct Value {
    int type;
    int number;         // int, bool
    char bytes[256];    // string (length bytes, then a NUL)
    int length;         // string, array
    Value *elements[8]; // array
    int field_ids[4];   // object
    Value *fields[4];
    int field_count;
};
using value = Value *;

Value pool[256];
int used = 0;

value make(int type) {
    if (used == 256)
        ExitProcess(99);
    value v = &pool[used++];
    memset(v, 0, sizeof *v);
    v->type = type;
    return v;
}

value integer(int n) {
    value v = make(type_int);
    v->number = n;
    return v;
}

// A string of length bytes, which may hold a NUL.
value string(const char *bytes, int length) {
    value v = make(type_string);
    memcpy(v->bytes, bytes, static_cast<decltype(sizeof 0)>(length));
    v->length = length;
    return v;
}
value string(const char *text) {
    return string(text, length_of(text));
}

const char *const field_names[] = {"count", "descriptions", "extensions", "w", "h"};

value object(int count, const char *const *names, const value *values) {
    value v = make(type_object);
    for (int i = 0; i < count; i++) {
        for (int id = 0; id < 5; id++)
            if (same(field_names[id], names[i]))
                v->field_ids[i] = id;
        v->fields[i] = values[i];
    }
    v->field_count = count;
    return v;
}

value array(int count, const value *values) {
    value v = make(type_array);
    for (int i = 0; i < count; i++)
        v->elements[i] = values[i];
    v->length = count;
    return v;
}

// What hx_fail throws, and what the caller catches.
struct Failure {
    const char *message;
    const char *source;
    int line;
};

// The API, as hxcpp's resolver hands it out: plain functions with hxcpp's signatures.

int api_val_type(value v) {
    return v ? v->type : type_null;
}
void api_hx_fail(const char *message, const char *source, int line) {
    throw Failure{message, source, line};
}
int api_val_strlen(value v) {
    return v && v->type == type_string ? v->length : 0;
}
const char *api_val_string(value v) {
    return v && v->type == type_string ? v->bytes : "";
}
int api_val_int(value v) {
    return v && v->type == type_int ? v->number : 0;
}
bool api_val_bool(value v) {
    return v && v->type == type_bool && v->number;
}
int api_val_id(const char *name) {
    for (int id = 0; id < 5; id++)
        if (same(field_names[id], name))
            return id;
    return 99;
}
value api_val_field(value object, int id) {
    for (int i = 0; object && i < object->field_count; i++)
        if (object->field_ids[i] == id)
            return object->fields[i];
    return nullptr;
}
int api_val_array_size(value a) {
    return a && a->type == type_array ? a->length : 0;
}
value api_val_array_i(value a, int index) {
    return a && index >= 0 && index < a->length ? a->elements[index] : nullptr;
}
value api_alloc_null() {
    return nullptr;
}
value api_alloc_bool(bool b) {
    value v = make(type_bool);
    v->number = b;
    return v;
}
value api_alloc_int(int n) {
    return integer(n);
}
value api_alloc_string_len(const char *bytes, int length) {
    return string(bytes, length < 255 ? length : 255);
}
value api_alloc_array(int length) {
    value v = make(type_array);
    v->length = length < 8 ? length : 8;
    return v;
}
void api_val_array_set_i(value a, int index, value element) {
    if (a && index >= 0 && index < a->length)
        a->elements[index] = element;
}
value api_alloc_empty_object() {
    return make(type_object);
}
void api_alloc_field(value object, int id, value element) {
    if (object && object->field_count < 4) {
        object->field_ids[object->field_count] = id;
        object->fields[object->field_count++] = element;
    }
}
void api_gc_enter_blocking() {}
void api_gc_exit_blocking() {}

struct Entry {
    const char *name;
    void *address;
};
const Entry api[] = {
    {"val_type", reinterpret_cast<void *>(api_val_type)},
    {"hx_fail", reinterpret_cast<void *>(api_hx_fail)},
    {"val_strlen", reinterpret_cast<void *>(api_val_strlen)},
    {"val_string", reinterpret_cast<void *>(api_val_string)},
    {"val_int", reinterpret_cast<void *>(api_val_int)},
    {"val_bool", reinterpret_cast<void *>(api_val_bool)},
    {"val_id", reinterpret_cast<void *>(api_val_id)},
    {"val_field", reinterpret_cast<void *>(api_val_field)},
    {"val_array_size", reinterpret_cast<void *>(api_val_array_size)},
    {"val_array_i", reinterpret_cast<void *>(api_val_array_i)},
    {"alloc_null", reinterpret_cast<void *>(api_alloc_null)},
    {"alloc_bool", reinterpret_cast<void *>(api_alloc_bool)},
    {"alloc_int", reinterpret_cast<void *>(api_alloc_int)},
    {"alloc_string_len", reinterpret_cast<void *>(api_alloc_string_len)},
    {"alloc_array", reinterpret_cast<void *>(api_alloc_array)},
    {"val_array_set_i", reinterpret_cast<void *>(api_val_array_set_i)},
    {"alloc_empty_object", reinterpret_cast<void *>(api_alloc_empty_object)},
    {"alloc_field", reinterpret_cast<void *>(api_alloc_field)},
    {"gc_enter_blocking", reinterpret_cast<void *>(api_gc_enter_blocking)},
    {"gc_exit_blocking", reinterpret_cast<void *>(api_gc_exit_blocking)},
};

// ---------------------------------------------------------------------------------------------

void *library;

void *primitive(const char *getter) {
    auto get = reinterpret_cast<void *(*)()>(GetProcAddress(library, getter));
    if (!get) {
        say("no getter ");
        say(getter);
        say("\n");
        ExitProcess(1);
    }
    return get();
}

// Runs call, which must raise message at line; says what it raised instead.
template <typename Call>
void expect_failure(const char *what, Call call, const char *message, int line) {
    used = 0;
    try {
        call();
        check(false, what);
        say("  raised nothing\n");
    } catch (const Failure &failure) {
        bool right = same(failure.message, message) && same(failure.source, "./src/api") &&
                     failure.line == line;
        check(right, what);
        if (!right) {
            say("  raised \"");
            say(failure.message);
            say("\" at ");
            say(failure.source);
            say(":");
            say_number(failure.line);
            say("\n");
        }
    }
}

using prim1 = value (*)(value);
using prim3 = value (*)(value, value, value);
using prim4 = value (*)(value, value, value, value);

// The name of the ndll: the program's first argument.
const char *ndll_argument() {
    char *line = GetCommandLineA();
    bool quoted = false;
    while (*line && (quoted || (*line != ' ' && *line != '\t'))) {
        if (*line == '"')
            quoted = !quoted;
        line++;
    }
    while (*line == ' ' || *line == '\t')
        line++;
    return line;
}

int run() {
    library = LoadLibraryA(ndll_argument());
    if (!library) {
        say("could not load the ndll\n");
        return 1;
    }
    auto entry = reinterpret_cast<void *(*)()>(GetProcAddress(library, "__neko_entry_point"));
    check(entry != nullptr, "__neko_entry_point");
    reinterpret_cast<void (*)()>(entry())();

    auto key_state = reinterpret_cast<prim1>(primitive("misc_get_key_state__1"));
    auto open_file = reinterpret_cast<prim3>(primitive("dialogs_open_file__3"));
    auto set_value = reinterpret_cast<prim4>(primitive("registry_set_value__4"));
    auto get_value = reinterpret_cast<prim3>(primitive("registry_get_value__3"));

    // Raised in the primitive's own frame, before anything is read.
    expect_failure(
        "key state of a string", [&] { key_state(string("65")); }, "type not int", 227);
    // Raised a frame deeper, while the filter object is read.
    const char *const filter_names[] = {"count", "descriptions", "extensions"};
    expect_failure(
        "a filter count that is a string",
        [&] {
            value fields[] = {string("1"), array(0, nullptr), array(0, nullptr)};
            open_file(string("t"), string("m"), object(3, filter_names, fields));
        },
        "type not int", 138);
    expect_failure(
        "a filter description that is an int",
        [&] {
            value descriptions[] = {integer(3)};
            value extensions[] = {string("*.txt")};
            value fields[] = {integer(1), array(1, descriptions), array(1, extensions)};
            open_file(string("t"), string("m"), object(3, filter_names, fields));
        },
        "type not string", 139);
    // Raised after the texts were read into the library's own store.
    expect_failure(
        "a setting holding a NUL",
        [&] {
            set_value(integer(1), string("Software\\vantorel-msvc\\values"), string("name"),
                      string("a\0b", 3));
        },
        "setting not stored", 293);

    // The process goes on, the library works, and many failures in a row unwind cleanly.
    used = 0;
    value state = key_state(integer(65));
    check(state && state->type == type_int && state->number == 0, "key state after failures");
    for (int i = 0; i < 10000; i++) {
        used = 0;
        try {
            key_state(nullptr);
        } catch (const Failure &) {
        }
    }
    used = 0;
    value key = string("Software\\vantorel-msvc\\values");
    set_value(integer(1), key, string("name"), string("kept"));
    value read = get_value(integer(1), key, string("name"));
    check(read && read->type == type_string && same(read->bytes, "kept"),
          "a setting after ten thousand failures");
    reinterpret_cast<value (*)(value, value)>(primitive("registry_delete_key__2"))(
        integer(1), string("Software\\vantorel-msvc"));
    return failures;
}

} // namespace

// The resolver an hxcpp executable exports for its ndlls.
extern "C" __declspec(dllexport) void *hx_cffi(const char *name) {
    for (const Entry &entry : api)
        if (same(entry.name, name))
            return entry.address;
    return nullptr;
}

extern "C" int mainCRTStartup() {
    int result = run();
    say(result ? "msvc host: failed\n" : "msvc host: passed\n");
    ExitProcess(static_cast<unsigned>(result));
    return result;
}
