// Every argument test of every primitive, fed the HashLink values a program can hand a Dynamic
// argument: the failure is thrown as the String "api(<line>) : <message>", before anything
// reaches the platform, and only the first wrong argument is reported.
#include "../common/argument_rows.h"
#include "fixture.h"

#include <map>

using namespace hl_standin;

namespace {

// hl_standin has a Kind of its own, hl's kinds of types.
using argument_rows::Check;
using argument_rows::Kind;

// Maps a primitive's name to the kinds of its arguments in order. Both parameterised tests look it
// up with at(), so a check row whose primitive is not in the map stops with std::out_of_range
// instead of running with no arguments.
const std::map<std::string, std::vector<Kind>> arguments_of = argument_rows::table_kinds();

// The filter object as Dialogs.filterObject makes it: a structure of an Int and two
// Array<String>s.
Value *good_filters() {
    return structure({{"count", integer(1)},
                      {"descriptions", array({text("Text")})},
                      {"extensions", array({text("*.txt")})}});
}

// Makes a new value at each call. Values must not be kept between tests, because collect() in
// SetUp and TearDown frees the blocks behind them.
Value *good(Kind kind) {
    switch (kind) {
    case Kind::string:
        return text("fine");
    case Kind::integer:
        return integer(3);
    case Kind::boolean:
        return boolean(true);
    case Kind::filters:
        return good_filters();
    }
    return nullptr;
}

// The label beside each value becomes the SCOPED_TRACE text, so a failure tells which value was
// let through. Filters have no list here, since a row that names a field takes its values from
// wrong_field.
std::vector<std::pair<std::string, Value *>> wrong(Kind kind) {
    switch (kind) {
    case Kind::string:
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
    case Kind::integer:
        // 2.0 is a whole number and still counts as wrong: the kind of the box decides, not
        // whether the value would fit an Int.
        return {{"null", null()},          {"a Float", number(2.0)}, {"a String", text("1")},
                {"a Bool", boolean(true)}, {"an object", object()},  {"an Array", array({})}};
    case Kind::boolean:
        return {{"null", null()},
                {"a String", text("true")},
                {"an Int", integer(1)},
                {"a Float", number(0.5)}};
    case Kind::filters:
        break;
    }
    return {};
}

const std::vector<Check> checks = argument_rows::table_checks();

// The filter object with one field wrong, or left out; as a structure or a dynamic object.
Value *filters_with(const std::string &name, Value *wrong_value, bool drop, bool dynamic) {
    std::vector<std::pair<std::string, Value *>> fields = {{"count", integer(1)},
                                                           {"descriptions", array({text("T")})},
                                                           {"extensions", array({text("*")})}};
    std::vector<std::pair<std::string, Value *>> kept;
    for (auto &f : fields) {
        if (f.first != name)
            kept.push_back(f);
        else if (!drop)
            kept.emplace_back(f.first, wrong_value);
    }
    return dynamic ? object(kept) : structure(kept);
}

// The label "missing" is compared by the test to decide whether to drop the field, so the two
// spellings must stay equal.
std::vector<std::pair<std::string, Value *>> wrong_field(const std::string &name) {
    std::vector<std::pair<std::string, Value *>> values = {{"missing", nullptr}};
    // The count has its own list because integer(1), which is wrong for the two arrays, is right
    // for it. The comma expression pushes three more values and then returns the vector, four
    // entries in all.
    if (name == "count")
        return values.push_back({"a String", text("1")}), values.push_back({"null", null()}),
               values.push_back({"a Float", number(1.0)}), values;
    values.push_back({"null", null()});
    values.push_back({"a String", text("*.txt")});
    values.push_back({"an Int", integer(1)});
    values.push_back({"an object", object()});
    return values;
}

class ArgumentChecks : public ScriptedTest, public ::testing::WithParamInterface<Check> {};

TEST_P(ArgumentChecks, ThrowTheirMessageAndLine) {
    const Check &c = GetParam();
    const std::vector<Kind> &kinds = arguments_of.at(c.primitive);
    std::string expected = "api(" + std::to_string(c.line) + ") : " + c.message;
    // A row about a filter field runs twice, first with a structure and then with a dynamic
    // object. For a plain argument the second pass would repeat the first, so the loop breaks
    // after one.
    for (bool dynamic : {false, true}) {
        auto cases = c.field ? wrong_field(c.field) : wrong(kinds[c.position]);
        for (auto &w : cases) {
            SCOPED_TRACE(w.first + (dynamic ? " in a dynamic object" : ""));
            // The other arguments are good in each case, so the message can come from the one
            // under test alone.
            std::vector<Value *> arguments;
            for (Kind k : kinds)
                arguments.push_back(good(k));
            if (c.field)
                arguments[c.position] =
                    filters_with(c.field, w.second, w.first == "missing", dynamic);
            else
                arguments[c.position] = w.second;
            EXPECT_EQ(thrown(c.primitive, arguments), expected);
            EXPECT_EQ(platform_calls(), std::vector<std::string>());
            EXPECT_FALSE(in_blocking_section());
        }
        if (!c.field)
            break;
    }
}

// Arguments before the row's position are good, and those from it onwards are wrong. With kinds
// string, string, filters and position 1, the native gets "fine", the Int 9 and an object without
// fields, and must complain of the 9.
TEST_P(ArgumentChecks, ReportOnlyTheFirstWrongArgument) {
    const Check &c = GetParam();
    const std::vector<Kind> &kinds = arguments_of.at(c.primitive);
    std::vector<Value *> arguments;
    for (size_t i = 0; i < kinds.size(); i++) {
        if (static_cast<int>(i) < c.position)
            arguments.push_back(good(kinds[i]));
        else if (kinds[i] == Kind::filters)
            arguments.push_back(object());
        else
            arguments.push_back(kinds[i] == Kind::string ? integer(9) : text("wrong"));
    }
    // Does the same inside the filter object. Once reached turns true it stays so: for
    // descriptions the fields are count 1, then "wrong" for descriptions and for extensions. The
    // structure replaces the empty object put at that position above.
    if (c.field) {
        std::vector<std::pair<std::string, Value *>> fields;
        bool reached = false;
        for (std::string name : {"count", "descriptions", "extensions"}) {
            reached = reached || name == c.field;
            if (!reached)
                fields.emplace_back(name, name == "count" ? integer(1) : array({text("x")}));
            else
                fields.emplace_back(name, text("wrong"));
        }
        arguments[c.position] = structure(fields);
    }
    EXPECT_EQ(thrown(c.primitive, arguments), "api(" + std::to_string(c.line) + ") : " + c.message);
    EXPECT_EQ(platform_calls(), std::vector<std::string>());
}

// googletest wants unique names made of letters, digits and underscores. The line tells apart the
// rows of one primitive, as in dialogs_open_file_139.
std::string row_name(const ::testing::TestParamInfo<Check> &info) {
    return std::string(info.param.primitive) + "_" + std::to_string(info.param.line);
}

INSTANTIATE_TEST_SUITE_P(EveryRow, ArgumentChecks, ::testing::ValuesIn(checks), row_name);

// Filter arrays of other shapes: a NativeArray of Strings is an array; one of Ints laid flat is
// an array whose elements are no Strings.
TEST_F(ScriptedTest, FilterArraysOfOtherShapes) {
    answer({"dialogs_folder null"});
    call("dialogs_open_file", {text("t"), text("m"),
                               object({{"count", integer(1)},
                                       {"descriptions", native_array({text("Text")})},
                                       {"extensions", native_array({text("*.txt")})}})});
    // Comparing the whole log also proves that the platform was called once.
    EXPECT_EQ(platform_calls(),
              std::vector<std::string>({"dialogs_open_file \"t\" \"m\" {1 \"Text\":\"*.txt\"}"}));
    // The extensions are the same good array as before, so the message has to come from the Ints
    // in descriptions.
    EXPECT_EQ(
        thrown("dialogs_open_file", {text("t"), text("m"),
                                     object({{"count", integer(1)},
                                             {"descriptions", int_array({1})},
                                             {"extensions", native_array({text("*.txt")})}})}),
        "api(139) : type not string");
}

} // namespace
