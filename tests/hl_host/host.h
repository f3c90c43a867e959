// The stand-in HashLink host under the names the suites of every stand-in host (tests/common/)
// use: its library and collector, the values a program can hand a Dynamic argument and the calls
// made with them, and the failures as the library throws them on hl.
#ifndef VANTOREL_HL_HOST_H
#define VANTOREL_HL_HOST_H

#include "fixture.h"

#include "../common/argument_rows.h"

#include <string>
#include <utility>
#include <vector>

namespace host {

// Its values, makers, readers and collector (hl_standin.h) under their own names.
using namespace hl_standin;
using value = Value *;
using Named = std::vector<std::pair<std::string, value>>;

inline void load_library() {
    library();
}

// A filter object as Dialogs.filterObject makes it, a structure of an Int and two
// Array<String>s, or as a dynamic object.
const int filter_forms = 2;
inline value filter_object(const Named &fields, int form) {
    return form == 0 ? structure(fields) : object(fields);
}
inline std::string filter_form_name(int form) {
    return form == 0 ? "" : " in a dynamic object";
}

// The wrong values worth trying for an argument of each kind, and for a filter object's count.
inline Named wrong_values(argument_rows::Kind kind) {
    switch (kind) {
    case argument_rows::Kind::string:
        return {{"null", null()},
                {"an Int", integer(5)},
                {"a Float", number(2.5)},
                {"a Bool", boolean(false)},
                {"an Array", array({})},
                {"a NativeArray", native_array({})},
                {"an object", object()},
                {"a class instance", instance()},
                {"an enum value", enum_value()},
                {"a function", function()}};
    case argument_rows::Kind::integer:
        return {{"null", null()},          {"a Float", number(2.0)}, {"a String", text("1")},
                {"a Bool", boolean(true)}, {"an object", object()},  {"an Array", array({})}};
    case argument_rows::Kind::boolean:
        return {{"null", null()},
                {"a String", text("true")},
                {"an Int", integer(1)},
                {"a Float", number(0.5)}};
    case argument_rows::Kind::filters:
        break;
    }
    return {};
}
inline Named wrong_counts() {
    return {{"a String", text("1")}, {"null", null()}, {"a Float", number(1.0)}};
}

inline value call(const std::string &name, const std::vector<value> &arguments) {
    return ::call(name, arguments);
}

// A failure as the library throws it on hl: a String, "<source's file name>(<line>) : <message>".
inline std::string failure(const std::string &message, int line) {
    return "api(" + std::to_string(line) + ") : " + message;
}

// What the native threw, left outside any blocking section; "nothing" when it threw nothing.
inline std::string raised(const std::string &name, const std::vector<value> &arguments) {
    std::string what = "nothing";
    try {
        library().call(name, arguments);
    } catch (const Thrown &t) {
        what = t.text;
    }
    EXPECT_FALSE(in_blocking_section());
    return what;
}

} // namespace host

#endif
