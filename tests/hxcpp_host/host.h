// The stand-in hxcpp host under the names the suites of every stand-in host (tests/common/) use:
// its library and collector, the values a test makes and the calls it makes with them, and the
// failures as hxcpp raises them.
#ifndef VANTOREL_HOST_H
#define VANTOREL_HOST_H

#include "fixture.h"

#include "../common/argument_rows.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace host {

// Its values, makers, readers and collector (standin.h) under their own names.
using namespace standin;
using Named = std::vector<std::pair<std::string, value>>;

inline void load_library() {
    library();
}

inline value text(const std::string &utf8) {
    return string(utf8);
}

// A filter object is an anonymous object, whatever made it.
const int filter_forms = 1;
inline value filter_object(const Named &fields, int) {
    return object(fields);
}
inline std::string filter_form_name(int) {
    return "";
}

// The wrong values worth trying for an argument of each kind, and for a filter object's count.
inline Named wrong_values(argument_rows::Kind kind) {
    switch (kind) {
    case argument_rows::Kind::string:
        return {{"null", null()},          {"an int", integer(5)},  {"a float", number(2.5)},
                {"a bool", boolean(0)},    {"an array", array({})}, {"an object", object()},
                {"a function", function()}};
    case argument_rows::Kind::integer:
        return {{"null", null()},
                {"a float", number(2.5)},
                {"a large float", number(1e3 + 0.5)},
                {"a string", text("1")},
                {"a bool", boolean(true)},
                {"an object", object()}};
    case argument_rows::Kind::boolean:
        return {{"null", null()},
                {"a string", text("true")},
                {"an int", integer(1)},
                {"a float", number(0.5)}};
    case argument_rows::Kind::filters:
        break;
    }
    return {};
}
inline Named wrong_counts() {
    return wrong_values(argument_rows::Kind::integer);
}

// The primitive called as the host calls it, with as many arguments as are given.
inline value invoke(const std::string &name, const std::vector<value> &a) {
    const standin::Library &l = library();
    switch (a.size()) {
    case 0:
        return l.call(name);
    case 1:
        return l.call(name, a[0]);
    case 2:
        return l.call(name, a[0], a[1]);
    case 3:
        return l.call(name, a[0], a[1], a[2]);
    case 4:
        return l.call(name, a[0], a[1], a[2], a[3]);
    }
    throw std::runtime_error("unexpected arity");
}

// The primitive's result; a failure fails the test.
inline value call(const std::string &name, const std::vector<value> &arguments) {
    try {
        return invoke(name, arguments);
    } catch (const standin::Failure &f) {
        ADD_FAILURE() << name << " failed: " << f.message << " @ " << f.source << ":" << f.line;
        return nullptr;
    }
}

// A failure as hxcpp reports it.
inline std::string failure(const std::string &message, const std::string &source, int line) {
    return "Failure " + message + " @ " + source + ":" + std::to_string(line);
}
inline std::string failure(const std::string &message, int line) {
    return failure(message, "./src/api", line);
}

// What the call raised, as hxcpp reports it; "nothing" when it raised nothing.
inline std::string raised(const std::string &name, const std::vector<value> &arguments) {
    try {
        invoke(name, arguments);
    } catch (const standin::Failure &f) {
        return failure(f.message, f.source, f.line);
    }
    return "nothing";
}

} // namespace host

#endif
