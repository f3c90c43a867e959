// What the argument tests of the table (tests/common/table_test.cpp) leave to this host: the lines
// they report stay as released, a failed test reads no argument, and hxcpp's integral floats.
#include "fixture.h"
#include "primitives.h"

using namespace standin;

namespace {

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
    EXPECT_EQ(lines, std::vector<int>({57,  58,  59,  68,  69,  70,  81,  82,  83,  90,
                                       91,  92,  130, 131, 138, 139, 140, 179, 180, 197,
                                       227, 238, 289, 290, 291, 292, 301, 302, 303, 315,
                                       316, 56,  67,  80,  129, 178, 293, 317, 330, 340}));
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
