// What the argument tests of the table (tests/common/table_test.cpp) leave to this host: filter
// arrays of hl's other shapes.
#include "fixture.h"

using namespace hl_standin;

namespace {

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
