// A stand-in for an hxcpp executable, for tests: its own tagged values, the hx_cffi resolver that
// answers the API names a real hxcpp host answers (and nothing else), and a loader that opens an
// ndll the way hxcpp's cpp.Lib.load does.
#ifndef VANTOREL_STANDIN_H
#define VANTOREL_STANDIN_H

#include "../common/host_os.h"
#include "../common/utf.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace standin {

typedef struct HxValue *value; // null is a null pointer, as in hxcpp

// hxcpp's val_type codes.
enum Type {
    type_null = 0,
    type_float = 1,
    type_bool = 2,
    type_string = 3,
    type_object = 4,
    type_array = 5,
    type_function = 6,
    type_enum = 7,
    type_class = 8,
    type_int = 0xff,
};

struct HxValue {
    Type type;
    int int_value = 0;
    double float_value = 0;
    bool bool_value = false;
    std::string bytes;                         // string
    std::vector<value> elements;               // array
    std::vector<std::pair<int, value>> fields; // object, class instance, enum value
};

// What the host's hx_fail throws: the failure report, caught around the primitive call.
struct Failure {
    std::string message;
    std::string source;
    int line;
};

// Makers for test values. Every value lives until collect().
value null();
value boolean(bool b);
value integer(int i);
value number(double f); // integral floats in -1..255 become ints, as hxcpp stores them
value string(const std::string &bytes);
value array(const std::vector<value> &elements);
value object(const std::vector<std::pair<std::string, value>> &fields = {});
value instance(); // a class instance without fields
value enum_value();
value function();

// Readers for results.
value field(value object, const std::string &name);
std::vector<std::string> field_names(value object); // in the order they were added

// Frees every value made so far. Everything else here may be used from several threads at once.
void collect();

// Names a test can withhold from the resolver, to play a host that lacks them.
void withhold(const std::string &name);

// Counts calls the library made against the host's rules (an index out of range, a negative
// array length, a field written on a non-object, a string read from a non-string, any host value
// touched inside a blocking region, entering one twice or leaving one never entered, a primitive
// returning inside one, a platform call that may wait made outside one, a value the primitive
// made before its blocking region or platform call used or returned after it, ...).
int misuse_count();
std::string misuse_log();

// The collecting mode (also switched on by the environment variable STANDIN_COLLECTING=1): each
// text val_string hands out is a fresh heap copy, poisoned and freed at the calling thread's next
// host allocation (any alloc_*, another val_string) and when it enters a blocking region, as
// hxcpp may collect it then. A text the library kept past that is a use-after-free.
void set_collecting(bool on);
bool collecting();

// Whether the calling thread is inside a blocking region (gc_enter_blocking .. gc_exit_blocking).
bool in_blocking_region();

// A collection as hxcpp makes one, which stops the world: it waits until every thread that runs
// Haxe code (from enter_haxe_code() to leave_haxe_code()) is inside a blocking region or out of
// Haxe code, and from stop_world() to restart_world() a thread leaving its blocking region waits.
// wait_world_still() is false when the threads were not still within timeout_seconds.
void enter_haxe_code();
void leave_haxe_code();
void stop_world();
bool wait_world_still(int timeout_seconds);
void restart_world();

// The platform function a primitive of the table calls, as the scripted platform names it (the
// primitive's own name, but misc_initialize for vantorel_init).
std::string platform_function(const std::string &primitive);

// Whether the last call of a platform function came inside a blocking region; false when it has
// not been called since the last collect().
bool last_call_in_region(const std::string &function);

// Holds the next call of a platform function inside the platform until release(), as a platform
// call that waits on another program does. wait_until_held() returns once a call is held, or
// false after timeout_seconds; a held call goes on by itself after the same bound, counted as
// misuse, so that a test that never releases it cannot hang.
void hold(const std::string &function, int timeout_seconds);
bool wait_until_held();
void release();

using utf::latin1_repaired;
using utf::logged;

// Every val_array_i the library made since collect(): which array, which index.
std::vector<std::pair<value, int>> array_reads();

// A loaded ndll, opened and entered as hxcpp opens and enters one.
class Library {
  public:
    explicit Library(const std::string &path);

    // The primitive's address from its getter name__arity, or null when there is none.
    void *primitive(const std::string &name, int arity) const;
    void *symbol(const std::string &name) const;

    value call(const std::string &name) const;
    value call(const std::string &name, value a) const;
    value call(const std::string &name, value a, value b) const;
    value call(const std::string &name, value a, value b, value c) const;
    value call(const std::string &name, value a, value b, value c, value d) const;
    value call(const std::string &name, value a, value b, value c, value d, value e) const;

    // Runs a primitive of the test's own as call runs one.
    static value run(const std::function<value()> &primitive);

  private:
    void *required(const std::string &name, int arity) const;
    host_os::LoadedLibrary loaded_;
};

} // namespace standin

// The resolver an hxcpp executable exports for its ndlls.
extern "C" STANDIN_EXPORT void *hx_cffi(const char *name);

// What a platform under test reports of each of its calls; the scripted platform finds it in the
// executable. A call outside a blocking region, or with a problem the platform saw (problem not
// null), counts as misuse.
extern "C" STANDIN_EXPORT void standin_platform_call(const char *function, const char *problem);

#endif
