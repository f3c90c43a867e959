// Every argument test of every primitive, fed the wrong host types that matter: the failure
// carries the test's own message, source and line, comes before anything reaches the platform,
// and only the first wrong argument is reported.
#include "../common/argument_rows.h"
#include "fixture.h"

using namespace argument_rows;
using namespace standin;

namespace {

const std::map<std::string, std::vector<Kind>> arguments_of = table_kinds();

// A filter object whose fields are all right.
value good_filters() {
    return object({{"count", integer(1)},
                   {"descriptions", array({string("Text")})},
                   {"extensions", array({string("*.txt")})}});
}

value good(Kind kind) {
    switch (kind) {
    case Kind::string:
        return string("fine");
    case Kind::integer:
        return integer(3);
    case Kind::boolean:
        return boolean(true);
    case Kind::filters:
        return good_filters();
    }
    return nullptr;
}

// The wrong values worth trying for each expected type.
std::vector<std::pair<std::string, value>> wrong(Kind kind) {
    switch (kind) {
    case Kind::string:
        return {{"null", null()},          {"an int", integer(5)},  {"a float", number(2.5)},
                {"a bool", boolean(0)},    {"an array", array({})}, {"an object", object()},
                {"a function", function()}};
    case Kind::integer:
        return {{"null", null()},
                {"a float", number(2.5)},
                {"a large float", number(1e3 + 0.5)},
                {"a string", string("1")},
                {"a bool", boolean(true)},
                {"an object", object()}};
    case Kind::boolean:
        return {{"null", null()},
                {"a string", string("true")},
                {"an int", integer(1)},
                {"a float", number(0.5)}};
    case Kind::filters:
        break;
    }
    return {};
}

value call(const std::string &name, const std::vector<value> &a) {
    const Library &l = library();
    switch (a.size()) {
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

const std::vector<Check> checks = table_checks();

// The filter object with one field replaced by a wrong value, or left out when wrong is null.
value filters_with(const std::string &field, value wrong_value, bool drop) {
    std::vector<std::pair<std::string, value>> fields = {{"count", integer(1)},
                                                         {"descriptions", array({string("Text")})},
                                                         {"extensions", array({string("*.txt")})}};
    std::vector<std::pair<std::string, value>> kept;
    for (auto &f : fields) {
        if (f.first != field)
            kept.push_back(f);
        else if (!drop)
            kept.emplace_back(f.first, wrong_value);
    }
    return object(kept);
}

// The wrong values for a filter field, the missing field first.
std::vector<std::pair<std::string, value>> wrong_field(const std::string &field) {
    std::vector<std::pair<std::string, value>> values = {{"missing", nullptr}};
    if (field == "count") {
        for (auto &w : wrong(Kind::integer))
            values.push_back(w);
    } else {
        values.push_back({"null", null()});
        values.push_back({"a string", string("*.txt")});
        values.push_back({"an int", integer(1)});
        values.push_back({"an object", object()});
    }
    return values;
}

class ArgumentChecks : public ScriptedTest, public ::testing::WithParamInterface<Check> {};

// Each wrong value fails with the row's message and line, and the platform hears nothing.
TEST_P(ArgumentChecks, FailWithTheirMessageAndLine) {
    const Check &c = GetParam();
    const std::vector<Kind> &kinds = arguments_of.at(c.primitive);
    std::vector<std::pair<std::string, value>> cases =
        c.field ? wrong_field(c.field) : wrong(kinds[c.position]);
    for (auto &wrong_case : cases) {
        SCOPED_TRACE(wrong_case.first);
        std::vector<value> arguments;
        for (Kind k : kinds)
            arguments.push_back(good(k));
        if (c.field)
            arguments[c.position] =
                filters_with(c.field, wrong_case.second, wrong_case.first == "missing");
        else
            arguments[c.position] = wrong_case.second;
        Failure f = failure_of([&] { call(c.primitive, arguments); });
        EXPECT_EQ(f.message, c.message);
        EXPECT_EQ(f.source, "./src/api");
        EXPECT_EQ(f.line, c.line);
        EXPECT_EQ(platform_calls(), std::vector<std::string>());
    }
}

// With every later argument wrong as well, only this first wrong one is reported; a filter
// field is reported only once all plain arguments have passed.
TEST_P(ArgumentChecks, ReportOnlyTheFirstWrongArgument) {
    const Check &c = GetParam();
    const std::vector<Kind> &kinds = arguments_of.at(c.primitive);
    std::vector<value> arguments;
    for (size_t i = 0; i < kinds.size(); i++) {
        Kind k = kinds[i];
        if (static_cast<int>(i) < c.position)
            arguments.push_back(good(k));
        else if (k == Kind::filters)
            arguments.push_back(object()); // fails its first field test: count is missing
        else
            arguments.push_back(k == Kind::string ? integer(9) : string("wrong"));
    }
    if (c.field) {
        // Fields before the tested one are right, the tested one and all after it are wrong.
        const char *names[] = {"count", "descriptions", "extensions"};
        std::vector<std::pair<std::string, value>> fields;
        bool reached = false;
        for (const char *name : names) {
            reached = reached || std::string(name) == c.field;
            if (!reached)
                fields.emplace_back(name, std::string(name) == "count" ? integer(1)
                                                                       : array({string("x")}));
            else
                fields.emplace_back(name, string("wrong"));
        }
        arguments[c.position] = object(fields);
    }
    Failure f = failure_of([&] { call(c.primitive, arguments); });
    EXPECT_EQ(f.message, c.message);
    EXPECT_EQ(f.line, c.line);
    EXPECT_EQ(platform_calls(), std::vector<std::string>());
}

std::string row_name(const ::testing::TestParamInfo<Check> &info) {
    std::string name = std::string(info.param.primitive) + "_" + std::to_string(info.param.line);
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryRow, ArgumentChecks, ::testing::ValuesIn(checks), row_name);

// The table's lines are what hosts show and tools match on: those of every earlier release, in
// the table's order (the arguments', the dialogs' main-thread test's, the other failures').
TEST(FailureLines, StayAsReleased) {
    std::vector<int> lines;
#define ARGUMENT(primitive, position, name, kind, line) lines.push_back(line);
#define FILTERS(primitive, position, name, count_line, descriptions_line, extensions_line)         \
    lines.insert(lines.end(), {count_line, descriptions_line, extensions_line});
#define PRIMITIVE(name, arity, lock, region, thread_line, result)                                  \
    if (thread_line)                                                                               \
        lines.push_back(thread_line);
#define FAILURE(name, message, line) lines.push_back(line);
    VANTOREL_ARGUMENTS(ARGUMENT, FILTERS)
    VANTOREL_PRIMITIVES(PRIMITIVE)
    VANTOREL_FAILURES(FAILURE)
#undef ARGUMENT
#undef FILTERS
#undef PRIMITIVE
#undef FAILURE
    EXPECT_EQ(lines,
              std::vector<int>({57,  58,  59,  68,  69,  70,  81,  82,  83,  90,  91,  92,  130,
                                131, 138, 139, 140, 179, 180, 197, 227, 238, 289, 290, 291, 292,
                                301, 302, 303, 315, 316, 56,  67,  80,  129, 178, 293, 317, 330}));
}

// Failing tests run before any conversion: the host saw no read of any argument.
TEST_F(ScriptedTest, AFailedCheckReadsNoArgument) {
    value before = array({string("a")});
    Failure f = failure_of([&] {
        library().call(
            "dialogs_open_file", string("t"), integer(1),
            object({{"count", integer(1)}, {"descriptions", before}, {"extensions", before}}));
    });
    EXPECT_EQ(f.line, 131);
    EXPECT_TRUE(array_reads().empty());
}

// A float that hxcpp stores as an int passes the int test, as it does in a real hxcpp host.
TEST_F(ScriptedTest, AnIntegralSmallFloatIsAnInt) {
    answer({"misc_get_key_state 4"});
    value result = library().call("misc_get_key_state", number(3.0));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->int_value, 4);
    EXPECT_EQ(platform_calls(), std::vector<std::string>({"misc_get_key_state 3"}));
}

} // namespace
