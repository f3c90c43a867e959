// How the two file dialogs read their filter argument into the record the platform sees.
#include "fixture.h"

using namespace standin;

namespace {

value texts(const std::vector<std::string> &items) {
    std::vector<value> elements;
    for (auto &t : items)
        elements.push_back(string(t));
    return array(elements);
}

value filter_object(value count, value descriptions, value extensions) {
    return object({{"count", count}, {"descriptions", descriptions}, {"extensions", extensions}});
}

class Filters : public ScriptedTest {
  protected:
    // The filter record that reached each dialog, as the scripted platform logs it.
    std::vector<std::string> records(value filters) {
        library().call("dialogs_save_file", string("t"), string("m"), string("/f"), filters);
        library().call("dialogs_open_file", string("t"), string("m"), filters);
        std::vector<std::string> result;
        auto calls = platform_calls();
        const std::string save = "dialogs_save_file \"t\" \"m\" \"/f\" ";
        const std::string open = "dialogs_open_file \"t\" \"m\" ";
        EXPECT_EQ(calls.size(), 2u);
        if (calls.size() == 2) {
            EXPECT_EQ(calls[0].rfind(save, 0), 0u) << calls[0];
            EXPECT_EQ(calls[1].rfind(open, 0), 0u) << calls[1];
            result.push_back(calls[0].substr(save.size()));
            result.push_back(calls[1].substr(open.size()));
        }
        return result;
    }

    // The failure each dialog raises for the filter argument: save-file's then open-file's line.
    std::vector<std::pair<std::string, int>> failures(value filters) {
        std::vector<std::pair<std::string, int>> result;
        Failure save = failure_of([&] {
            library().call("dialogs_save_file", string("t"), string("m"), string("/f"), filters);
        });
        Failure open = failure_of(
            [&] { library().call("dialogs_open_file", string("t"), string("m"), filters); });
        result.emplace_back(save.message, save.line);
        result.emplace_back(open.message, open.line);
        EXPECT_EQ(platform_calls(), std::vector<std::string>());
        return result;
    }
};

using Records = std::vector<std::string>;
using Failures = std::vector<std::pair<std::string, int>>;

// Anything that is not an object means no filters, and is no error.
TEST_F(Filters, NonObjectsMeanNoFilters) {
    std::vector<std::pair<std::string, value>> values = {
        {"null", null()},          {"a string", string("*.txt")}, {"an int", integer(2)},
        {"a float", number(7.5)},  {"a bool", boolean(true)},     {"an array", texts({"*.txt"})},
        {"a function", function()}};
    for (auto &v : values) {
        SCOPED_TRACE(v.first);
        EXPECT_EQ(records(v.second), Records({"null", "null"}));
        clear_platform_calls();
    }
}

// The record holds the first count pairs, in order; later elements are ignored.
TEST_F(Filters, CountPicksTheFirstPairs) {
    value f = filter_object(integer(2), texts({"Text", "Images", "All"}),
                            texts({"*.txt", "*.png", "*.*"}));
    EXPECT_EQ(records(f), Records(2, "{2 \"Text\":\"*.txt\" \"Images\":\"*.png\"}"));
}

TEST_F(Filters, CountZeroPassesNoRecord) {
    EXPECT_EQ(records(filter_object(integer(0), texts({}), texts({}))), Records(2, "null"));
    EXPECT_TRUE(array_reads().empty()) << "no element is read for a count of 0";
}

// Field tests: a missing field reads as null and fails; the array tests run for any count.
TEST_F(Filters, FieldTestsRunForAnyCount) {
    EXPECT_EQ(failures(object({{"descriptions", texts({"a"})}, {"extensions", texts({"*.a"})}})),
              Failures({{"type not int", 90}, {"type not int", 138}}));
    EXPECT_EQ(failures(object({{"count", integer(0)}, {"extensions", texts({})}})),
              Failures({{"type not array", 91}, {"type not array", 139}}));
    EXPECT_EQ(failures(filter_object(integer(0), texts({}), string("*.txt"))),
              Failures({{"type not array", 92}, {"type not array", 140}}));
    // A class instance and an enum value are objects too; they have none of the fields.
    EXPECT_EQ(failures(instance()), Failures({{"type not int", 90}, {"type not int", 138}}));
    EXPECT_EQ(failures(enum_value()), Failures({{"type not int", 90}, {"type not int", 138}}));
}

// Entries are read from the last index down, both arrays at the same index in each step, and
// never outside either array.
TEST_F(Filters, EntriesAreReadLastFirstInStep) {
    value descriptions = texts({"A", "B", "C"});
    value extensions = texts({"*.a", "*.b", "*.c"});
    library().call("dialogs_open_file", string("t"), string("m"),
                   filter_object(integer(3), descriptions, extensions));
    std::vector<std::pair<value, int>> in_step;
    for (int i = 2; i >= 0; i--) {
        in_step.emplace_back(descriptions, i);
        in_step.emplace_back(extensions, i);
    }
    auto reads = array_reads();
    ASSERT_GE(reads.size(), in_step.size());
    // The last pass over the arrays is the one that fills the record.
    std::vector<std::pair<value, int>> filled(reads.end() - in_step.size(), reads.end());
    EXPECT_EQ(filled, in_step);
    EXPECT_EQ(platform_calls(),
              std::vector<std::string>({"dialogs_open_file \"t\" \"m\" {3 \"A\":\"*.a\" "
                                        "\"B\":\"*.b\" \"C\":\"*.c\"}"}));
}

// Counts the arrays cannot back: a negative count means no filters; a count beyond the shorter
// array is cut to its length. Nothing outside an array is read (the host counts misuse).
TEST_F(Filters, CountsBeyondTheArraysAreHeldToThem) {
    struct Case {
        int count;
        std::vector<std::string> descriptions, extensions;
        std::string record;
    } cases[] = {
        {-1, {"A"}, {"*.a"}, "null"},
        {-2147483647 - 1, {"A"}, {"*.a"}, "null"},
        {5, {"A", "B"}, {"*.a", "*.b", "*.c"}, "{2 \"A\":\"*.a\" \"B\":\"*.b\"}"},
        {3, {"A", "B", "C"}, {"*.a"}, "{1 \"A\":\"*.a\"}"},
        {2147483647, {"A"}, {"*.a"}, "{1 \"A\":\"*.a\"}"},
        {4, {}, {"*.a"}, "null"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(
            records(filter_object(integer(c.count), texts(c.descriptions), texts(c.extensions))),
            Records(2, c.record));
        EXPECT_EQ(misuse_count(), 0) << misuse_log();
        clear_platform_calls();
    }
}

// An element in use that is not a string fails as its array's test, before the platform is
// called; elements past the count are never looked at.
TEST_F(Filters, ElementsInUseMustBeStrings) {
    EXPECT_EQ(
        failures(filter_object(integer(2), array({string("A"), null()}), texts({"*.a", "*.b"}))),
        Failures({{"type not string", 91}, {"type not string", 139}}));
    EXPECT_EQ(failures(filter_object(integer(1), texts({"A"}), array({integer(3)}))),
              Failures({{"type not string", 92}, {"type not string", 140}}));
    EXPECT_EQ(records(filter_object(integer(1), array({string("A"), integer(1)}),
                                    array({string("*.a"), null()}))),
              Records(2, "{1 \"A\":\"*.a\"}"));
}

// Texts go down byte for byte, including UTF-8 and an empty pattern.
TEST_F(Filters, TextsGoDownUnchanged) {
    value f = filter_object(integer(2), texts({"Bilder \xc3\xa4", ""}), texts({"*.j\xc3\xa4", ""}));
    EXPECT_EQ(records(f), Records(2, "{2 \"Bilder \\xc3\\xa4\":\"*.j\\xc3\\xa4\" \"\":\"\"}"));
}

} // namespace
