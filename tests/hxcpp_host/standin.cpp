#include "standin.h"

#include "primitives.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace standin {

namespace {

std::vector<std::unique_ptr<HxValue>> pool;
std::map<std::string, int> field_ids;
std::vector<std::string> field_id_names;
std::set<std::string> withheld;
int misuses = 0;
std::vector<std::pair<value, int>> reads;
std::ostringstream misuse_text;
std::map<std::string, bool> last_region; // of each platform function's last call
// Guards the host's own state above, as a real host's allocator and tables are safe to use from
// several threads at once.
std::mutex state_mutex;

// The platform function held by hold(), and whether a call of it is held now.
std::mutex hold_mutex;
std::condition_variable hold_changed;
std::string held_function;
int hold_seconds = 0;
bool held = false;
bool released = false;

value make(Type type) {
    std::lock_guard<std::mutex> lock(state_mutex);
    pool.push_back(std::make_unique<HxValue>());
    pool.back()->type = type;
    return pool.back().get();
}

void misuse(const std::string &what) {
    std::lock_guard<std::mutex> lock(state_mutex);
    misuses++;
    misuse_text << what << "\n";
}

bool is_objectlike(value v) {
    return v && (v->type == type_object || v->type == type_class || v->type == type_enum);
}

// The collecting mode: every text val_string hands out is a fresh heap copy, poisoned and freed
// at the calling thread's next host allocation or val_string and when it enters a blocking
// region, as hxcpp may collect a text it handed out at any of these. Under AddressSanitizer a
// text the library kept is then a use-after-free.
std::atomic<bool> collecting_texts{[] {
    const char *mode = getenv("STANDIN_COLLECTING");
    return mode && *mode && strcmp(mode, "0") != 0;
}()};

// The texts handed out to one thread since its last collection.
struct HandedOut {
    std::vector<std::pair<char *, size_t>> texts;

    void collect() {
        for (auto &t : texts) {
            memset(t.first, 0xa5, t.second);
            free(t.first);
        }
        texts.clear();
    }
    ~HandedOut() { collect(); }
};
// The calling thread's texts. mingw-w64 runs a thread_local object's destructor after the
// thread's storage for it is gone, so on Windows each thread's list is made on the heap and
// never destroyed (what a thread still holds when it ends stays allocated).
HandedOut &handed_out() {
#if defined(_WIN32)
    thread_local HandedOut *mine = new HandedOut;
    return *mine;
#else
    thread_local HandedOut mine;
    return mine;
#endif
}

// Whether this thread is inside a blocking region, where hxcpp's rule is that it touches no host
// value.
thread_local bool blocking = false;

// A stop of the world for a collection, as hxcpp makes one: the threads that run Haxe code
// outside a blocking region, which a collection waits for; whether the world is stopped, which a
// thread leaving its blocking region waits out (at most world_stop_seconds, a safety limit); and
// whether this thread runs Haxe code.
std::mutex world_mutex;
std::condition_variable world_changed;
int threads_running_haxe = 0;
bool world_stopped = false;
constexpr int world_stop_seconds = 60;
thread_local bool runs_haxe_code = false;

// Called first by every API function but gc_exit_blocking: a call inside a blocking region is
// misuse.
void touch(const char *function) {
    if (blocking)
        misuse(std::string(function) + " inside a blocking region");
}

// A host allocation: where hxcpp may collect.
void allocation(const char *function) {
    touch(function);
    handed_out().collect();
}

int intern(const char *name) {
    std::lock_guard<std::mutex> lock(state_mutex);
    auto found = field_ids.find(name);
    if (found != field_ids.end())
        return found->second;
    int id = static_cast<int>(field_id_names.size()); // 0 is a valid id, as in hxcpp
    field_ids[name] = id;
    field_id_names.push_back(name);
    return id;
}

// The API as the resolver hands it out: plain functions with hxcpp's signatures.

int api_val_type(value v) {
    touch("val_type");
    return v ? v->type : type_null;
}

// hxcpp throws its failure as a C++ exception through the library's frames, with the unwinder of
// the executable's own C++ runtime. A mingw-built executable links that runtime in statically
// (as this one is linked on Windows), and on 32-bit Windows its unwinder then knows only the
// executable's own unwind tables, not the library's: the library has to raise its failures in a
// way that unwinder can follow.
void api_hx_fail(const char *message, const char *source, int line) {
    touch("hx_fail");
    throw Failure{message, source, line};
}

const char *api_val_string(value v) {
    allocation("val_string");
    if (!v)
        return ""; // hxcpp answers "" for null
    if (v->type != type_string) {
        misuse("val_string of a non-string");
        return "";
    }
    if (!collecting_texts)
        return v->bytes.c_str();
    // hxcpp's own copy stops at an embedded NUL like any C string.
    size_t size = strlen(v->bytes.c_str()) + 1;
    char *copy = static_cast<char *>(malloc(size));
    memcpy(copy, v->bytes.c_str(), size);
    handed_out().texts.emplace_back(copy, size);
    return copy;
}

// The Haxe length of a string: its bytes when they are all ASCII, else its UTF-16 code units.
int api_val_strlen(value v) {
    touch("val_strlen");
    if (!v || v->type != type_string) {
        misuse("val_strlen of a non-string");
        return 0;
    }
    return static_cast<int>(haxe_length(v->bytes));
}

void api_gc_enter_blocking() {
    if (blocking)
        misuse("gc_enter_blocking inside a blocking region");
    blocking = true;
    handed_out().collect();
    if (runs_haxe_code) {
        std::lock_guard<std::mutex> lock(world_mutex);
        threads_running_haxe--;
        world_changed.notify_all();
    }
}

void api_gc_exit_blocking() {
    if (!blocking)
        misuse("gc_exit_blocking outside a blocking region");
    if (runs_haxe_code) {
        std::unique_lock<std::mutex> lock(world_mutex);
        if (!world_changed.wait_for(lock, std::chrono::seconds(world_stop_seconds),
                                    [] { return !world_stopped; }))
            misuse("gc_exit_blocking waited for a collection that never ended");
        threads_running_haxe++;
    }
    blocking = false;
}

void api_gc_safe_point() {
    allocation("gc_safe_point");
}

int api_val_int(value v) {
    touch("val_int");
    if (!v)
        return 0;
    if (v->type == type_int)
        return v->int_value;
    misuse("val_int of a non-int");
    return 0;
}

bool api_val_bool(value v) {
    touch("val_bool");
    if (v && v->type == type_bool)
        return v->bool_value;
    misuse("val_bool of a non-bool");
    return false;
}

int api_val_id(const char *name) {
    touch("val_id");
    return intern(name);
}

value api_val_field(value object, int id) {
    touch("val_field");
    if (!is_objectlike(object)) {
        misuse("val_field of a non-object");
        return nullptr;
    }
    for (auto &f : object->fields)
        if (f.first == id)
            return f.second;
    return nullptr;
}

int api_val_array_size(value array) {
    touch("val_array_size");
    if (!array || array->type != type_array) {
        misuse("val_array_size of a non-array");
        return 0;
    }
    return static_cast<int>(array->elements.size());
}

value api_val_array_i(value array, int index) {
    touch("val_array_i");
    {
        std::lock_guard<std::mutex> lock(state_mutex);
        reads.emplace_back(array, index);
    }
    if (!array || array->type != type_array) {
        misuse("val_array_i of a non-array");
        return nullptr;
    }
    if (index < 0 || index >= static_cast<int>(array->elements.size())) {
        misuse("val_array_i out of range: " + std::to_string(index));
        return nullptr;
    }
    return array->elements[index];
}

value api_alloc_null() {
    allocation("alloc_null");
    return nullptr;
}
value api_alloc_bool(bool b) {
    allocation("alloc_bool");
    return boolean(b);
}
value api_alloc_int(int i) {
    allocation("alloc_int");
    return integer(i);
}

value api_alloc_string_len(const char *bytes, int length) {
    allocation("alloc_string_len");
    if (!bytes || length < 0) {
        misuse("alloc_string_len of a null pointer or a negative length");
        return nullptr;
    }
    return string(std::string(bytes, static_cast<size_t>(length)));
}

value api_alloc_array(int length) {
    allocation("alloc_array");
    if (length < 0) {
        misuse("alloc_array of a negative length");
        length = 0;
    }
    value a = make(type_array);
    a->elements.assign(static_cast<size_t>(length), nullptr);
    return a;
}

void api_val_array_set_i(value array, int index, value element) {
    touch("val_array_set_i");
    if (!array || array->type != type_array || index < 0 ||
        index >= static_cast<int>(array->elements.size())) {
        misuse("val_array_set_i out of range or on a non-array");
        return;
    }
    array->elements[index] = element;
}

value api_alloc_empty_object() {
    allocation("alloc_empty_object");
    return make(type_object);
}

void api_alloc_field(value object, int id, value element) {
    touch("alloc_field");
    if (!is_objectlike(object)) {
        misuse("alloc_field on a non-object");
        return;
    }
    for (auto &f : object->fields)
        if (f.first == id) {
            f.second = element;
            return;
        }
    object->fields.emplace_back(id, element);
}

const std::map<std::string, void *> &api() {
    static const std::map<std::string, void *> table = {
        {"val_type", reinterpret_cast<void *>(api_val_type)},
        {"hx_fail", reinterpret_cast<void *>(api_hx_fail)},
        {"val_string", reinterpret_cast<void *>(api_val_string)},
        {"val_strlen", reinterpret_cast<void *>(api_val_strlen)},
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
        {"gc_safe_point", reinterpret_cast<void *>(api_gc_safe_point)},
    };
    return table;
}

} // namespace

size_t utf8_sequence(const std::string &bytes, size_t at) {
    unsigned char lead = static_cast<unsigned char>(bytes[at]);
    size_t length;
    uint32_t code;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xe0) == 0xc0) {
        length = 2;
        code = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        code = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (size_t k = 1; k < length; k++) {
        unsigned char c = static_cast<unsigned char>(bytes[at + k]);
        if ((c & 0xc0) != 0x80)
            return 0;
        code = code << 6 | (c & 0x3f);
    }
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000}; // below: an overlong form
    if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

bool valid_utf8(const std::string &bytes) {
    for (size_t i = 0; i < bytes.size();) {
        size_t length = utf8_sequence(bytes, i);
        if (!length)
            return false;
        i += length;
    }
    return true;
}

size_t haxe_length(const std::string &bytes) {
    size_t units = 0;
    for (size_t i = 0; i < bytes.size(); units++) {
        size_t length = utf8_sequence(bytes, i);
        if (length == 4)
            units++; // a surrogate pair
        i += length ? length : 1;
    }
    return units;
}

std::string latin1_repaired(const std::string &bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        size_t length = utf8_sequence(bytes, i);
        if (length) {
            out.append(bytes, i, length);
            i += length;
        } else {
            unsigned char c = static_cast<unsigned char>(bytes[i++]);
            out += static_cast<char>(0xc0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

std::string logged(const std::string &bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + "\"";
}

void set_collecting(bool on) {
    collecting_texts = on;
}

bool collecting() {
    return collecting_texts;
}

bool in_blocking_region() {
    return blocking;
}

void enter_haxe_code() {
    std::lock_guard<std::mutex> lock(world_mutex);
    runs_haxe_code = true;
    threads_running_haxe++;
}

void leave_haxe_code() {
    std::lock_guard<std::mutex> lock(world_mutex);
    runs_haxe_code = false;
    threads_running_haxe--;
    world_changed.notify_all();
}

void stop_world() {
    std::lock_guard<std::mutex> lock(world_mutex);
    world_stopped = true;
}

bool wait_world_still(int timeout_seconds) {
    std::unique_lock<std::mutex> lock(world_mutex);
    return world_changed.wait_for(lock, std::chrono::seconds(timeout_seconds),
                                  [] { return threads_running_haxe == 0; });
}

void restart_world() {
    std::lock_guard<std::mutex> lock(world_mutex);
    world_stopped = false;
    world_changed.notify_all();
}

std::string platform_function(const std::string &primitive) {
    return primitive == "vantorel_init" ? "misc_initialize" : primitive;
}

bool last_call_in_region(const std::string &function) {
    std::lock_guard<std::mutex> lock(state_mutex);
    auto found = last_region.find(function);
    return found != last_region.end() && found->second;
}

void hold(const std::string &function, int timeout_seconds) {
    std::lock_guard<std::mutex> lock(hold_mutex);
    held_function = function;
    hold_seconds = timeout_seconds;
    held = released = false;
}

bool wait_until_held() {
    std::unique_lock<std::mutex> lock(hold_mutex);
    return hold_changed.wait_for(lock, std::chrono::seconds(hold_seconds), [] { return held; });
}

void release() {
    std::lock_guard<std::mutex> lock(hold_mutex);
    released = true;
    held_function.clear();
    hold_changed.notify_all();
}

// Holds this call when it is the one hold() named, until release() or the bound.
void hold_if_named(const char *function) {
    std::unique_lock<std::mutex> lock(hold_mutex);
    if (held || held_function != function)
        return;
    held = true;
    hold_changed.notify_all();
    if (!hold_changed.wait_for(lock, std::chrono::seconds(hold_seconds), [] { return released; }))
        misuse(std::string("platform call ") + function + " held past its bound: never released");
    held = false;
}

// Whether the table says the platform function may wait: such a call belongs in a blocking region.
bool may_wait(const char *function) {
#define PRIMITIVE(name, arity, lock, region, thread_line, result)                                  \
    if (platform_function(#name) == function)                                                      \
        return std::string(#region) == "blocking";
    VANTOREL_PRIMITIVES(PRIMITIVE)
#undef PRIMITIVE
    return true;
}

value null() {
    return nullptr;
}

value boolean(bool b) {
    value v = make(type_bool);
    v->bool_value = b;
    return v;
}

value integer(int i) {
    value v = make(type_int);
    v->int_value = i;
    return v;
}

value number(double f) {
    if (f == std::floor(f) && f >= -1 && f <= 255)
        return integer(static_cast<int>(f));
    value v = make(type_float);
    v->float_value = f;
    return v;
}

value string(const std::string &bytes) {
    value v = make(type_string);
    v->bytes = bytes;
    return v;
}

value array(const std::vector<value> &elements) {
    value v = make(type_array);
    v->elements = elements;
    return v;
}

value object(const std::vector<std::pair<std::string, value>> &fields) {
    value v = make(type_object);
    for (auto &f : fields)
        v->fields.emplace_back(intern(f.first.c_str()), f.second);
    return v;
}

value instance() {
    return make(type_class);
}
value enum_value() {
    return make(type_enum);
}
value function() {
    return make(type_function);
}

value field(value object, const std::string &name) {
    if (!is_objectlike(object))
        return nullptr;
    int id = intern(name.c_str());
    for (auto &f : object->fields)
        if (f.first == id)
            return f.second;
    return nullptr;
}

std::vector<std::string> field_names(value object) {
    std::vector<std::string> names;
    std::lock_guard<std::mutex> lock(state_mutex);
    if (is_objectlike(object))
        for (auto &f : object->fields)
            names.push_back(field_id_names[f.first]);
    return names;
}

void collect() {
    handed_out().collect();
    std::lock_guard<std::mutex> lock(state_mutex);
    pool.clear();
    misuses = 0;
    misuse_text.str("");
    reads.clear();
    last_region.clear();
}

void withhold(const std::string &name) {
    std::lock_guard<std::mutex> lock(state_mutex);
    withheld.insert(name);
}

int misuse_count() {
    std::lock_guard<std::mutex> lock(state_mutex);
    return misuses;
}
std::string misuse_log() {
    std::lock_guard<std::mutex> lock(state_mutex);
    return misuse_text.str();
}
std::vector<std::pair<value, int>> array_reads() {
    std::lock_guard<std::mutex> lock(state_mutex);
    return reads;
}

Library::Library(const std::string &path) {
    std::string error;
    handle_ = host_os::open_library(path, true, &error);
    if (!handle_)
        throw std::runtime_error("Could not load module " + error);
    // hxcpp calls the entry point, then the function it returned when that is not null.
    if (auto entry = reinterpret_cast<void *(*)()>(symbol("__neko_entry_point")))
        if (auto main = reinterpret_cast<void (*)()>(entry()))
            main();
}

Library::~Library() {
    host_os::close_library(handle_);
}

void *Library::symbol(const std::string &name) const {
    return host_os::library_symbol(handle_, name);
}

void *Library::primitive(const std::string &name, int arity) const {
    std::string suffix = arity <= 5 ? std::to_string(arity) : "MULT";
    auto getter = reinterpret_cast<void *(*)()>(symbol(name + "__" + suffix));
    return getter ? getter() : nullptr;
}

void *Library::required(const std::string &name, int arity) const {
    void *address = primitive(name, arity);
    if (!address)
        throw std::runtime_error("Could not find primitive " + name + "__" + std::to_string(arity));
    return address;
}

namespace {

// Calls a primitive as the host does: a primitive that comes back, by its result or by a
// failure, still inside a blocking region has misused the host, and the thread leaves it.
template <typename Call> value leaving_no_region(Call call) {
    struct Check {
        ~Check() {
            if (blocking) {
                misuse("a primitive returned inside a blocking region");
                blocking = false;
            }
        }
    } check;
    return call();
}

} // namespace

value Library::call(const std::string &name) const {
    auto f = reinterpret_cast<value (*)()>(required(name, 0));
    return leaving_no_region([&] { return f(); });
}
value Library::call(const std::string &name, value a) const {
    auto f = reinterpret_cast<value (*)(value)>(required(name, 1));
    return leaving_no_region([&] { return f(a); });
}
value Library::call(const std::string &name, value a, value b) const {
    auto f = reinterpret_cast<value (*)(value, value)>(required(name, 2));
    return leaving_no_region([&] { return f(a, b); });
}
value Library::call(const std::string &name, value a, value b, value c) const {
    auto f = reinterpret_cast<value (*)(value, value, value)>(required(name, 3));
    return leaving_no_region([&] { return f(a, b, c); });
}
value Library::call(const std::string &name, value a, value b, value c, value d) const {
    auto f = reinterpret_cast<value (*)(value, value, value, value)>(required(name, 4));
    return leaving_no_region([&] { return f(a, b, c, d); });
}
value Library::call(const std::string &name, value a, value b, value c, value d, value e) const {
    auto f = reinterpret_cast<value (*)(value, value, value, value, value)>(required(name, 5));
    return leaving_no_region([&] { return f(a, b, c, d, e); });
}

} // namespace standin

// What a platform under test reports of each of its calls (the scripted platform finds it in the
// executable): a platform call that may wait made outside a blocking region is misuse, and so is
// any problem the platform saw itself (two calls at once that must not overlap, a dialog off the
// main thread). A call hold() named is held here, inside the platform call.
extern "C" STANDIN_EXPORT void standin_platform_call(const char *function, const char *problem) {
    {
        std::lock_guard<std::mutex> lock(standin::state_mutex);
        standin::last_region[function] = standin::blocking;
    }
    if (!standin::blocking && standin::may_wait(function))
        standin::misuse(std::string("platform call ") + function + " outside a blocking region");
    if (problem)
        standin::misuse(std::string("platform call ") + function + ": " + problem);
    standin::hold_if_named(function);
}

// The resolver an hxcpp executable exports for its ndlls.
extern "C" STANDIN_EXPORT void *hx_cffi(const char *name) {
    {
        std::lock_guard<std::mutex> lock(standin::state_mutex);
        if (standin::withheld.count(name))
            return nullptr;
    }
    auto &table = standin::api();
    auto found = table.find(name);
    return found == table.end() ? nullptr : found->second;
}
