#include "standin.h"

#include "../common/host_rules.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace standin {

namespace {

std::vector<std::unique_ptr<HxValue>> pool;
std::map<std::string, int> field_ids;
std::vector<std::string> field_id_names;
std::set<std::string> withheld;
std::vector<std::pair<value, int>> reads;
// Guards the host's own state above, as a real host's allocator and tables are safe to use from
// several threads at once.
std::mutex state_mutex;
// The library's misuse, its platform calls and the values it may no longer use.
host_rules::Rules rules("blocking region");

// The platform call a test holds.
host_rules::Hold held_call(rules);

value make(Type type) {
    value v;
    {
        std::lock_guard<std::mutex> lock(state_mutex);
        pool.push_back(std::make_unique<HxValue>());
        v = pool.back().get();
    }
    v->type = type;
    host_rules::made(v);
    return v;
}

void misuse(const std::string &what) {
    rules.misuse(what);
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

// The same for a function given host values: each must not be one the collector may have freed.
void touch(const char *function, value v, value other = nullptr) {
    touch(function);
    if (rules.any_gone()) {
        rules.check_alive(v, function);
        rules.check_alive(other, function);
    }
}

// A host allocation: where hxcpp may collect the texts it handed out.
void allocation(const char *function) {
    touch(function);
    handed_out().collect();
}

// Where hxcpp may collect anything the running primitive made: inside its blocking region, which
// a platform call stands for in any case (host_rules.h).
void collection_point() {
    handed_out().collect();
    rules.collection_point();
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
    touch("val_type", v);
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
    rules.check_alive(v, "val_string");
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
    touch("val_strlen", v);
    if (!v || v->type != type_string) {
        misuse("val_strlen of a non-string");
        return 0;
    }
    return static_cast<int>(utf::haxe_length(v->bytes));
}

void api_gc_enter_blocking() {
    if (blocking)
        misuse("gc_enter_blocking inside a blocking region");
    blocking = true;
    collection_point();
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
    touch("val_int", v);
    if (!v)
        return 0;
    if (v->type == type_int)
        return v->int_value;
    misuse("val_int of a non-int");
    return 0;
}

bool api_val_bool(value v) {
    touch("val_bool", v);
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
    touch("val_field", object);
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
    touch("val_array_size", array);
    if (!array || array->type != type_array) {
        misuse("val_array_size of a non-array");
        return 0;
    }
    return static_cast<int>(array->elements.size());
}

value api_val_array_i(value array, int index) {
    touch("val_array_i", array);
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
    touch("val_array_set_i", array, element);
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
    touch("alloc_field", object, element);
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
    return host_rules::platform_function(primitive);
}

bool last_call_in_region(const std::string &function) {
    return rules.last_call_in_region(function);
}

void hold(const std::string &function, int timeout_seconds) {
    held_call.hold(function, timeout_seconds);
}

bool wait_until_held() {
    return held_call.wait_until_held();
}

void release() {
    held_call.release();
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
    rules.clear();
    std::lock_guard<std::mutex> lock(state_mutex);
    pool.clear();
    reads.clear();
}

void withhold(const std::string &name) {
    std::lock_guard<std::mutex> lock(state_mutex);
    withheld.insert(name);
}

int misuse_count() {
    return rules.misuse_count();
}
std::string misuse_log() {
    return rules.misuse_log();
}
std::vector<std::pair<value, int>> array_reads() {
    std::lock_guard<std::mutex> lock(state_mutex);
    return reads;
}

Library::Library(const std::string &path) : loaded_(path, true, "Could not load module ") {
    // hxcpp calls the entry point, then the function it returned when that is not null.
    if (auto entry = reinterpret_cast<void *(*)()>(symbol("__neko_entry_point")))
        if (auto main = reinterpret_cast<void (*)()>(entry()))
            main();
}

void *Library::symbol(const std::string &name) const {
    return loaded_.symbol(name);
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

// Everything v reaches, v included.
void reach(value v, std::set<const void *> &reached) {
    if (!v || !reached.insert(v).second)
        return;
    for (value element : v->elements)
        reach(element, reached);
    for (auto &f : v->fields)
        reach(f.second, reached);
}

// Calls a primitive as the host does, recording what it makes: a primitive that comes back, by
// its result or by a failure, still inside a blocking region has misused the host, and the thread
// leaves it; so has one whose result reaches a value the collector may have freed.
value called(const std::string &name, const std::function<value()> &primitive) {
    struct Check {
        ~Check() {
            if (blocking) {
                misuse("a primitive returned inside a blocking region");
                blocking = false;
            }
        }
    } check;
    host_rules::Call record;
    value result = primitive();
    std::set<const void *> reached;
    reach(result, reached);
    rules.check_result(reached, name);
    return result;
}

} // namespace

value Library::run(const std::function<value()> &primitive) {
    return called("the test's primitive", primitive);
}

value Library::call(const std::string &name) const {
    auto f = reinterpret_cast<value (*)()>(required(name, 0));
    return called(name, [&] { return f(); });
}
value Library::call(const std::string &name, value a) const {
    auto f = reinterpret_cast<value (*)(value)>(required(name, 1));
    return called(name, [&] { return f(a); });
}
value Library::call(const std::string &name, value a, value b) const {
    auto f = reinterpret_cast<value (*)(value, value)>(required(name, 2));
    return called(name, [&] { return f(a, b); });
}
value Library::call(const std::string &name, value a, value b, value c) const {
    auto f = reinterpret_cast<value (*)(value, value, value)>(required(name, 3));
    return called(name, [&] { return f(a, b, c); });
}
value Library::call(const std::string &name, value a, value b, value c, value d) const {
    auto f = reinterpret_cast<value (*)(value, value, value, value)>(required(name, 4));
    return called(name, [&] { return f(a, b, c, d); });
}
value Library::call(const std::string &name, value a, value b, value c, value d, value e) const {
    auto f = reinterpret_cast<value (*)(value, value, value, value, value)>(required(name, 5));
    return called(name, [&] { return f(a, b, c, d, e); });
}

} // namespace standin

// What a platform under test reports of each of its calls (the scripted platform finds it in the
// executable), checked by the host's rules (host_rules.h): the call is also where hxcpp may
// collect. A call hold() named is held here, inside the platform call.
extern "C" STANDIN_EXPORT void standin_platform_call(const char *function, const char *problem) {
    standin::handed_out().collect();
    standin::rules.platform_call(function, problem, standin::blocking);
    standin::held_call.hold_if_named(function);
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
