// Every row of the table of primitives, in each stand-in host (its host.h): every argument test
// fed the wrong host types that matter, failing with its own message and line before anything
// reaches the platform, only the first wrong argument reported; every platform call in the
// host's blocking region when it may wait, and outside it when it returns at once; and every
// host value a primitive gives back made after its platform call.
#include "argument_rows.h"
#include "host_rules.h"
#include "scripted_test.h"

#include "host.h"

#include <map>

using argument_rows::Check;
using argument_rows::Kind;

namespace {

const std::map<std::string, std::vector<Kind>> kinds_of = argument_rows::table_kinds();

host::value text_array(const std::vector<std::string> &items) {
    std::vector<host::value> elements;
    for (auto &item : items)
        elements.push_back(host::text(item));
    return host::array(elements);
}

host::value good_filters() {
    return host::filter_object({{"count", host::integer(1)},
                                {"descriptions", text_array({"Text"})},
                                {"extensions", text_array({"*.txt"})}},
                               0);
}

// A value that passes the test of an argument of this kind.
host::value good(Kind kind) {
    switch (kind) {
    case Kind::string:
        return host::text("fine");
    case Kind::integer:
        return host::integer(3);
    case Kind::boolean:
        return host::boolean(true);
    case Kind::filters:
        return good_filters();
    }
    return nullptr;
}

// Arguments that pass every test of the primitive, and reach the platform: a URL of a scheme the
// library hands on.
std::vector<host::value> good_arguments(const std::string &primitive) {
    if (primitive == "browser_launch")
        return {host::text("https://example.org/")};
    std::vector<host::value> arguments;
    auto found = kinds_of.find(primitive);
    if (found != kinds_of.end())
        for (Kind k : found->second)
            arguments.push_back(good(k));
    return arguments;
}

// The filter object in the given form with one field replaced by a wrong value, or left out.
host::value filters_with(const std::string &field, host::value wrong_value, bool drop, int form) {
    host::Named fields = {{"count", host::integer(1)},
                          {"descriptions", text_array({"Text"})},
                          {"extensions", text_array({"*.txt"})}};
    host::Named kept;
    for (auto &f : fields) {
        if (f.first != field)
            kept.push_back(f);
        else if (!drop)
            kept.emplace_back(f.first, wrong_value);
    }
    return host::filter_object(kept, form);
}

// The wrong values for a filter field, the missing field first.
host::Named wrong_field(const std::string &field) {
    host::Named values = {{"missing", nullptr}};
    host::Named wrong = field == "count" ? host::wrong_counts()
                                         : host::Named{{"null", nullptr},
                                                       {"a string", host::text("*.txt")},
                                                       {"an int", host::integer(1)},
                                                       {"an object", host::object()}};
    values.insert(values.end(), wrong.begin(), wrong.end());
    return values;
}

class ArgumentChecks : public ScriptedTest, public ::testing::WithParamInterface<Check> {};

// Each wrong value fails with the row's message and line, and the platform hears nothing; a
// filter field is tried in every form a filter object takes in the host.
TEST_P(ArgumentChecks, FailWithTheirMessageAndLine) {
    const Check &c = GetParam();
    const std::vector<Kind> &kinds = kinds_of.at(c.primitive);
    for (int form = 0; form < (c.field ? host::filter_forms : 1); form++) {
        host::Named cases = c.field ? wrong_field(c.field) : host::wrong_values(kinds[c.position]);
        for (auto &wrong_case : cases) {
            SCOPED_TRACE(wrong_case.first + host::filter_form_name(form));
            std::vector<host::value> arguments = good_arguments(c.primitive);
            if (c.field)
                arguments[c.position] =
                    filters_with(c.field, wrong_case.second, wrong_case.first == "missing", form);
            else
                arguments[c.position] = wrong_case.second;
            EXPECT_EQ(host::raised(c.primitive, arguments), host::failure(c.message, c.line));
            EXPECT_EQ(platform_calls(), std::vector<std::string>());
        }
    }
}

// With every later argument wrong as well, only this first wrong one is reported; a filter
// field is reported only once all plain arguments have passed.
TEST_P(ArgumentChecks, ReportOnlyTheFirstWrongArgument) {
    const Check &c = GetParam();
    const std::vector<Kind> &kinds = kinds_of.at(c.primitive);
    std::vector<host::value> arguments;
    for (size_t i = 0; i < kinds.size(); i++) {
        Kind k = kinds[i];
        if (static_cast<int>(i) < c.position)
            arguments.push_back(good(k));
        else if (k == Kind::filters)
            arguments.push_back(host::object()); // fails its first field test: no count
        else
            arguments.push_back(k == Kind::string ? host::integer(9) : host::text("wrong"));
    }
    if (c.field) {
        // Fields before the tested one are right, the tested one and all after it are wrong.
        host::Named fields;
        bool reached = false;
        for (std::string name : {"count", "descriptions", "extensions"}) {
            reached = reached || name == c.field;
            if (!reached)
                fields.emplace_back(name, name == "count" ? host::integer(1) : text_array({"x"}));
            else
                fields.emplace_back(name, host::text("wrong"));
        }
        arguments[c.position] = host::filter_object(fields, 0);
    }
    EXPECT_EQ(host::raised(c.primitive, arguments), host::failure(c.message, c.line));
    EXPECT_EQ(platform_calls(), std::vector<std::string>());
}

std::string row_name(const ::testing::TestParamInfo<Check> &info) {
    return std::string(info.param.primitive) + "_" + std::to_string(info.param.line);
}

INSTANTIATE_TEST_SUITE_P(EveryRow, ArgumentChecks,
                         ::testing::ValuesIn(argument_rows::table_checks()), row_name);

// The table's primitives: name, arity, whether the table says its platform call may wait, and
// what it answers.
struct Row {
    const char *name;
    int arity;
    bool waits;
    std::string result;
};
#define ROW(name, arity, lock, region, thread_line, result)                                        \
    {#name, arity, std::string(#region) == "blocking", #result},
const Row rows[] = {VANTOREL_PRIMITIVES(ROW)};
#undef ROW

// A platform call that may wait runs inside the host's blocking region; one that returns at once
// (the table's at_once) spares the region's cost and runs outside it.
TEST_F(ScriptedTest, OnlyCallsThatMayWaitEnterTheBlockingRegion) {
    int at_once = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<host::value> arguments = good_arguments(row.name);
        ASSERT_EQ(arguments.size(), static_cast<size_t>(row.arity));
        host::call(row.name, arguments);
        EXPECT_EQ(host::last_call_in_region(host_rules::platform_function(row.name)), row.waits);
        at_once += !row.waits;
    }
    // Key state, the screen, the temp folder and the set-up hook return at once.
    EXPECT_EQ(at_once, 4);
}

// Each primitive makes every host value it gives back after its platform call: the host may
// collect while the call runs in its blocking region (on some backend every call of the table
// may), and the stand-in host takes every value the primitive made before the call as freed, so
// that using or returning one is misuse. Each is called on the path to its fullest answer.
TEST_F(ScriptedTest, EveryPrimitiveMakesItsResultAfterItsPlatformCall) {
    // The answers for the platform calls whose empty answer makes no result, or raises.
    answer({
        "dialogs_dialog_box 1",
        "dialogs_save_file \"/saved\"",
        "dialogs_open_file 2 \"/a\" \"/b\"",
        "dialogs_folder \"/chosen\"",
        "clipboard_set_text 3",
        "clipboard_get_text \"clip\"",
        "misc_get_key_state 5",
        "browser_launch 1",
        "fileutils_get_temp_folder \"/tmp/\"",
        "display_get_screen_size 1280 1024",
        "registry_set_value 1",
        "registry_get_value \"blue\"",
        "registry_delete_key 1",
    });
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        clear_platform_calls();
        host::value result = host::call(row.name, good_arguments(row.name));
        std::string function = host_rules::platform_function(row.name);
        std::vector<std::string> calls = platform_calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].substr(0, calls[0].find(' ')), function);
        EXPECT_EQ(result != nullptr, row.result != "none") << "give it an answer above";
        EXPECT_EQ(host::misuse_count(), 0) << host::misuse_log();
        host::collect();
    }
}

} // namespace
