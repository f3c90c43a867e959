#include "standin.h"

#include <dlfcn.h>

#include <cmath>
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
// Guards the host's own state above, as a real host's allocator and tables are safe to use from
// several threads at once.
std::mutex state_mutex;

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
    return v ? v->type : type_null;
}

void api_hx_fail(const char *message, const char *source, int line) {
    throw Failure{message, source, line};
}

const char *api_val_string(value v) {
    if (!v)
        return ""; // hxcpp answers "" for null
    if (v->type != type_string) {
        misuse("val_string of a non-string");
        return "";
    }
    return v->bytes.c_str();
}

int api_val_int(value v) {
    if (!v)
        return 0;
    if (v->type == type_int)
        return v->int_value;
    misuse("val_int of a non-int");
    return 0;
}

bool api_val_bool(value v) {
    if (v && v->type == type_bool)
        return v->bool_value;
    misuse("val_bool of a non-bool");
    return false;
}

int api_val_id(const char *name) {
    return intern(name);
}

value api_val_field(value object, int id) {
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
    if (!array || array->type != type_array) {
        misuse("val_array_size of a non-array");
        return 0;
    }
    return static_cast<int>(array->elements.size());
}

value api_val_array_i(value array, int index) {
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
    return nullptr;
}
value api_alloc_bool(bool b) {
    return boolean(b);
}
value api_alloc_int(int i) {
    return integer(i);
}

value api_alloc_string_len(const char *bytes, int length) {
    if (!bytes || length < 0) {
        misuse("alloc_string_len of a null pointer or a negative length");
        return nullptr;
    }
    return string(std::string(bytes, static_cast<size_t>(length)));
}

value api_alloc_array(int length) {
    if (length < 0) {
        misuse("alloc_array of a negative length");
        length = 0;
    }
    value a = make(type_array);
    a->elements.assign(static_cast<size_t>(length), nullptr);
    return a;
}

void api_val_array_set_i(value array, int index, value element) {
    if (!array || array->type != type_array || index < 0 ||
        index >= static_cast<int>(array->elements.size())) {
        misuse("val_array_set_i out of range or on a non-array");
        return;
    }
    array->elements[index] = element;
}

value api_alloc_empty_object() {
    return make(type_object);
}

void api_alloc_field(value object, int id, value element) {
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
    };
    return table;
}

} // namespace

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
    std::lock_guard<std::mutex> lock(state_mutex);
    pool.clear();
    misuses = 0;
    misuse_text.str("");
    reads.clear();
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
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle_)
        throw std::runtime_error(std::string("Could not load module ") + dlerror());
    // hxcpp calls the entry point, then the function it returned when that is not null.
    if (auto entry = reinterpret_cast<void *(*)()>(dlsym(handle_, "__neko_entry_point")))
        if (auto main = reinterpret_cast<void (*)()>(entry()))
            main();
}

Library::~Library() {
    dlclose(handle_);
}

void *Library::symbol(const std::string &name) const {
    return dlsym(handle_, name.c_str());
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

value Library::call(const std::string &name) const {
    return reinterpret_cast<value (*)()>(required(name, 0))();
}
value Library::call(const std::string &name, value a) const {
    return reinterpret_cast<value (*)(value)>(required(name, 1))(a);
}
value Library::call(const std::string &name, value a, value b) const {
    return reinterpret_cast<value (*)(value, value)>(required(name, 2))(a, b);
}
value Library::call(const std::string &name, value a, value b, value c) const {
    return reinterpret_cast<value (*)(value, value, value)>(required(name, 3))(a, b, c);
}
value Library::call(const std::string &name, value a, value b, value c, value d) const {
    return reinterpret_cast<value (*)(value, value, value, value)>(required(name, 4))(a, b, c, d);
}
value Library::call(const std::string &name, value a, value b, value c, value d, value e) const {
    return reinterpret_cast<value (*)(value, value, value, value, value)>(required(name, 5))(
        a, b, c, d, e);
}

} // namespace standin

// The resolver an hxcpp executable exports for its ndlls.
extern "C" __attribute__((visibility("default"))) void *hx_cffi(const char *name) {
    {
        std::lock_guard<std::mutex> lock(standin::state_mutex);
        if (standin::withheld.count(name))
            return nullptr;
    }
    auto &table = standin::api();
    auto found = table.find(name);
    return found == table.end() ? nullptr : found->second;
}
