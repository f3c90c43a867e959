// What each string argument does with an embedded NUL or bytes that are not UTF-8: a shown text
// (a title, a message, a filter's description) is cut at the NUL and shows each stray byte as its
// Latin-1 character; an initial folder becomes no folder; a filter pattern leaves its filter out;
// every other text does nothing at all. A text that is all the caller gave, as UTF-8, goes down
// byte for byte. These tests run in the stand-in host's collecting mode, so a text the library
// kept from the host instead of copying it arrives poisoned (or, under ASan, fails at once).
#include "fixture.h"

#include <functional>
#include <regex>

using namespace standin;
using namespace std::string_literals;

namespace {

using Calls = std::vector<std::string>;

// The mode found at setup is put back at teardown, not simply switched off, because
// STANDIN_COLLECTING=1 may have turned it on for the whole run and tests outside this class must
// still see it that way.
class Texts : public ScriptedTest {
  protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        was_collecting_ = collecting();
        set_collecting(true);
    }
    void TearDown() override {
        set_collecting(was_collecting_);
        ScriptedTest::TearDown();
    }
    bool was_collecting_ = false;
};

// The result of a call described, or the failure it raised as "fail <message> <line>".
std::string outcome(const std::function<value()> &call) {
    // A Failure thrown out of the primitive ends here as text, so one EXPECT_EQ covers both a
    // normal result and a raised failure. Exceptions of other types pass through.
    try {
        value v = call();
        // A host null is a null pointer, so this test has to come before v->type is read.
        if (!v)
            return "null";
        if (v->type == type_bool)
            return v->bool_value ? "true" : "false";
        // Booleans and integers are described differently, so an expected "false" does not match
        // an integer 0, which reads "0". The rows in slots() thereby check the result's type as
        // well as its value.
        if (v->type == type_int)
            return std::to_string(v->int_value);
        // Strings come back in quotes, so a string holding the word null reads "null" with its
        // quotes and cannot pass for the null value.
        if (v->type == type_string)
            return logged(v->bytes);
        // Floats, arrays and objects all end here. The open-file rows expect this text, so they
        // show that some such value came back but not what it holds.
        return "<another value>";
    } catch (const Failure &f) {
        // The message and line are part of the expected text but the source is not. If the line
        // reported with "setting not stored" changes, the expectations in slots() and in
        // AStoreThePlatformDidNotMakeRaises must change with it.
        return "fail " + f.message + " " + std::to_string(f.line);
    }
}

// Texts that are all the caller gave, in valid UTF-8.
const std::vector<std::pair<const char *, std::string>> whole_texts = {
    {"ASCII", "colour"},
    {"empty", ""},
    {"two-byte UTF-8", "caf\xc3\xa9"},
    {"outside the BMP (two UTF-16 units)", "\xf0\x9f\x98\x80 smile"},
    {"U+FFFF and U+10FFFF", "\xef\xbf\xbf\xf4\x8f\xbf\xbf"},
    {"long, spilling the inline buffer", std::string(5000, 'x') + "\xc3\xa9"},
};

// Texts that are not, with what a shown text makes of each.
struct Broken {
    const char *label;
    // A std::string, because a plain character pointer would end at the first NUL.
    std::string bytes;
    // The text is cut at its first NUL, then each stray byte becomes the two UTF-8 bytes of its
    // Latin-1 character: 0x80 to 0xbf get 0xc2 in front, and 0xc0 to 0xff become 0xc3 and the byte
    // less 0x40. So e2 82 turns into c3 a2 c2 82.
    std::string shown;
};
// Entries holding a NUL need the s suffix, or the rest of the text would be lost when the string
// is built. When adding one, keep digits 0 to 7 from following \0 and hex digits from following
// \xHH, since the escape would swallow them.
const std::vector<Broken> broken_texts = {
    {"a NUL in a key", "colour\0-backup"s, "colour"},
    {"a NUL in clipboard text", "abc\0def"s, "abc"},
    {"a NUL, then a byte that is not UTF-8", "a\0\xff"s, "a"},
    {"a NUL in a URL", "mailto:a@b\0\xff"s, "mailto:a@b"},
    {"a NUL after non-ASCII text", "caf\xc3\xa9\0!"s, "caf\xc3\xa9"},
    {"a NUL first", "\0abc"s, ""},
    {"a lone byte", "\xff", "\xc3\xbf"},
    {"Latin-1 text", "caf\xe9", "caf\xc3\xa9"},
    {"a cut sequence", "\xe2\x82", "\xc3\xa2\xc2\x82"},
    {"an overlong NUL", "\xc0\x80", "\xc3\x80\xc2\x80"},
    {"a surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
    {"past U+10FFFF", "\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
    {"stray bytes, then a NUL", "\xe9t\xe9\0\xe9"s, "\xc3\xa9t\xc3\xa9"},
};

// What a primitive does with the text at one of its string arguments.
enum class Rule { shown, folder, pattern, refused };

struct Slot {
    const char *name;
    Rule rule;
    std::function<value(value)> call;                    // the primitive, the text in its place
    std::function<std::string(const std::string &)> log; // the platform's log line for a text
    std::string result;                                  // the outcome when the platform is called
    std::string broken_log;      // pattern: the line when the filter is left out
    std::string refused_outcome; // refused: the outcome without the platform
    std::string prefix;          // what goes before each text: a URL's scheme and host

    Slot(const char *name, Rule rule, std::function<value(value)> call,
         std::function<std::string(const std::string &)> log, std::string result,
         std::string broken_log = "", std::string refused_outcome = "", std::string prefix = "")
        : name(name), rule(rule), call(call), log(log), result(result), broken_log(broken_log),
          refused_outcome(refused_outcome), prefix(prefix) {}
};

// The text under test sits in the first filter and the second is well formed. When the first is
// left out, the second must move up and the count drop from 2 to 1, which a single filter could
// not show.
value text_filters(value description, value pattern) {
    return object({{"count", integer(2)},
                   {"descriptions", array({description, string("Other")})},
                   {"extensions", array({pattern, string("*.o")})}});
}

// Takes a C string and so ends at a NUL. It serves for the fixed arguments; texts under test go
// through string() with a std::string.
value s(const char *text) {
    return string(text);
}
std::string q(const std::string &bytes) {
    return logged(bytes);
}

std::vector<Slot> slots() {
    std::vector<Slot> all = {
        {"message box title", Rule::shown,
         [](value t) { return library().call("dialogs_message_box", t, s("m"), boolean(true)); },
         [](const std::string &t) { return "dialogs_message_box " + q(t) + " \"m\" 1"; }, "null"},
        {"message box message", Rule::shown,
         [](value t) { return library().call("dialogs_message_box", s("t"), t, boolean(false)); },
         [](const std::string &t) { return "dialogs_message_box \"t\" " + q(t) + " 0"; }, "null"},
        {"dialog box title", Rule::shown,
         [](value t) { return library().call("dialogs_dialog_box", t, s("m"), boolean(true)); },
         [](const std::string &t) { return "dialogs_dialog_box " + q(t) + " \"m\" 1"; }, "true"},
        {"dialog box message", Rule::shown,
         [](value t) { return library().call("dialogs_dialog_box", s("t"), t, boolean(true)); },
         [](const std::string &t) { return "dialogs_dialog_box \"t\" " + q(t) + " 1"; }, "true"},
        {"save-file title", Rule::shown,
         [](value t) { return library().call("dialogs_save_file", t, s("m"), s("/f"), null()); },
         [](const std::string &t) { return "dialogs_save_file " + q(t) + " \"m\" \"/f\" null"; },
         "\"/saved\""},
        {"save-file message", Rule::shown,
         [](value t) { return library().call("dialogs_save_file", s("t"), t, s("/f"), null()); },
         [](const std::string &t) { return "dialogs_save_file \"t\" " + q(t) + " \"/f\" null"; },
         "\"/saved\""},
        {"save-file initial folder", Rule::folder,
         [](value t) { return library().call("dialogs_save_file", s("t"), s("m"), t, null()); },
         [](const std::string &t) { return "dialogs_save_file \"t\" \"m\" " + q(t) + " null"; },
         "\"/saved\""},
        {"save-file filter description", Rule::shown,
         [](value t) {
             return library().call("dialogs_save_file", s("t"), s("m"), s("/f"),
                                   text_filters(t, s("*.p")));
         },
         [](const std::string &t) {
             return "dialogs_save_file \"t\" \"m\" \"/f\" {2 " + q(t) +
                    ":\"*.p\" \"Other\":\"*.o\"}";
         },
         "\"/saved\""},
        {"save-file filter pattern", Rule::pattern,
         [](value t) {
             return library().call("dialogs_save_file", s("t"), s("m"), s("/f"),
                                   text_filters(s("P"), t));
         },
         [](const std::string &t) {
             return "dialogs_save_file \"t\" \"m\" \"/f\" {2 \"P\":" + q(t) + " \"Other\":\"*.o\"}";
         },
         "\"/saved\"", "dialogs_save_file \"t\" \"m\" \"/f\" {1 \"Other\":\"*.o\"}"},
        {"open-file title", Rule::shown,
         [](value t) { return library().call("dialogs_open_file", t, s("m"), null()); },
         [](const std::string &t) { return "dialogs_open_file " + q(t) + " \"m\" null"; },
         "<another value>"},
        {"open-file message", Rule::shown,
         [](value t) { return library().call("dialogs_open_file", s("t"), t, null()); },
         [](const std::string &t) { return "dialogs_open_file \"t\" " + q(t) + " null"; },
         "<another value>"},
        {"open-file filter description", Rule::shown,
         [](value t) {
             return library().call("dialogs_open_file", s("t"), s("m"), text_filters(t, s("*.p")));
         },
         [](const std::string &t) {
             return "dialogs_open_file \"t\" \"m\" {2 " + q(t) + ":\"*.p\" \"Other\":\"*.o\"}";
         },
         "<another value>"},
        {"open-file filter pattern", Rule::pattern,
         [](value t) {
             return library().call("dialogs_open_file", s("t"), s("m"), text_filters(s("P"), t));
         },
         [](const std::string &t) {
             return "dialogs_open_file \"t\" \"m\" {2 \"P\":" + q(t) + " \"Other\":\"*.o\"}";
         },
         "<another value>", "dialogs_open_file \"t\" \"m\" {1 \"Other\":\"*.o\"}"},
        {"folder title", Rule::shown,
         [](value t) { return library().call("dialogs_folder", t, s("m")); },
         [](const std::string &t) { return "dialogs_folder " + q(t) + " \"m\""; }, "\"/chosen\""},
        {"folder message", Rule::shown,
         [](value t) { return library().call("dialogs_folder", s("t"), t); },
         [](const std::string &t) { return "dialogs_folder \"t\" " + q(t); }, "\"/chosen\""},
        {"clipboard text", Rule::refused,
         [](value t) { return library().call("clipboard_set_text", t); },
         [](const std::string &t) { return "clipboard_set_text " + q(t); }, "0", "", "-1"},
        {"URL", Rule::refused, [](value t) { return library().call("browser_launch", t); },
         // A space, the one byte of these texts that cannot stand in a URL, goes down encoded.
         [](const std::string &t) {
             return "browser_launch " + q(std::regex_replace(t, std::regex(" "), "%20"));
         },
         "true", "", "false", "https://example.org/"},
        {"setting's sub-key", Rule::refused,
         [](value t) {
             return library().call("registry_set_value", integer(0), t, s("n"), s("d"));
         },
         [](const std::string &t) { return "registry_set_value 0 " + q(t) + " \"n\" \"d\""; },
         "null", "", "fail setting not stored 293"},
        {"setting's value name", Rule::refused,
         [](value t) { return library().call("registry_set_value", integer(0), s(""), t, s("d")); },
         [](const std::string &t) { return "registry_set_value 0 \"\" " + q(t) + " \"d\""; },
         "null", "", "fail setting not stored 293"},
        {"setting's data", Rule::refused,
         [](value t) { return library().call("registry_set_value", integer(0), s(""), s("n"), t); },
         [](const std::string &t) { return "registry_set_value 0 \"\" \"n\" " + q(t); }, "null", "",
         "fail setting not stored 293"},
        {"read setting's sub-key", Rule::refused,
         [](value t) { return library().call("registry_get_value", integer(0), t, s("n")); },
         [](const std::string &t) { return "registry_get_value 0 " + q(t) + " \"n\""; }, "\"blue\"",
         "", "null"},
        {"read setting's value name", Rule::refused,
         [](value t) { return library().call("registry_get_value", integer(0), s(""), t); },
         [](const std::string &t) { return "registry_get_value 0 \"\" " + q(t); }, "\"blue\"", "",
         "null"},
        {"deleted key", Rule::refused,
         [](value t) { return library().call("registry_delete_key", integer(0), t); },
         [](const std::string &t) { return "registry_delete_key 0 " + q(t); }, "null", "", "null"},
    };
    return all;
}

// Functions without a line here, such as dialogs_message_box, registry_set_value and
// registry_delete_key, are left unscripted, and their rows expect "null".
const std::vector<std::string> answers = {
    "dialogs_dialog_box 1",
    "dialogs_save_file \"/saved\"",
    "dialogs_open_file 1 \"/opened\"",
    "dialogs_folder \"/chosen\"",
    "clipboard_set_text 0",
    "browser_launch 1",
    "registry_get_value \"blue\"",
};

TEST_F(Texts, WholeTextsGoDownByteForByte) {
    answer(answers);
    for (auto &slot : slots())
        for (auto &text : whole_texts) {
            SCOPED_TRACE(std::string(slot.name) + ", " + text.first);
            clear_platform_calls();
            std::string whole = slot.prefix + text.second;
            EXPECT_EQ(outcome([&] { return slot.call(string(whole)); }), slot.result);
            EXPECT_EQ(platform_calls(), Calls({slot.log(whole)}));
        }
}

TEST_F(Texts, EachArgumentTakesABrokenTextByItsRule) {
    answer(answers);
    for (auto &slot : slots())
        for (auto &text : broken_texts) {
            SCOPED_TRACE(std::string(slot.name) + ", " + text.label);
            clear_platform_calls();
            std::string got = outcome([&] { return slot.call(string(slot.prefix + text.bytes)); });
            switch (slot.rule) {
            case Rule::shown:
                EXPECT_EQ(got, slot.result);
                EXPECT_EQ(platform_calls(), Calls({slot.log(text.shown)}));
                break;
            case Rule::folder:
                EXPECT_EQ(got, slot.result);
                EXPECT_EQ(platform_calls(), Calls({slot.log("")}));
                break;
            case Rule::pattern:
                EXPECT_EQ(got, slot.result);
                EXPECT_EQ(platform_calls(), Calls({slot.broken_log}));
                break;
            case Rule::refused:
                EXPECT_EQ(got, slot.refused_outcome);
                EXPECT_EQ(platform_calls(), Calls());
                break;
            }
        }
}

// A filter whose pattern is refused is left out and the others keep their order; with none left
// no record goes down.
TEST_F(Texts, FiltersWithRefusedPatternsAreLeftOut) {
    auto texts = [](std::vector<std::string> items) {
        std::vector<value> elements;
        for (auto &t : items)
            elements.push_back(string(t));
        return array(elements);
    };
    // Of four filters two remain. A is whole, and B stays because a stray byte in a description is
    // repaired, not refused. C has a NUL in its pattern and D a stray byte, so both go.
    value some = object({{"count", integer(4)},
                         {"descriptions", texts({"A", "B\xff", "C", "D"})},
                         {"extensions", texts({"*.a", "*.b", "*.c\0x"s, "\xff"})}});
    // Both patterns are refused, one being a lone NUL. The platform must then see null in place of
    // a record with count 0.
    value none = object({{"count", integer(2)},
                         {"descriptions", texts({"A", "B"})},
                         {"extensions", texts({"\0"s, "*.\xe9"})}});
    // The log is not cleared between these two calls, so the expected list holds both lines in
    // call order.
    library().call("dialogs_open_file", string("t"), string("m"), some);
    library().call("dialogs_save_file", string("t"), string("m"), string("/f"), none);
    EXPECT_EQ(platform_calls(), Calls({"dialogs_open_file \"t\" \"m\" {2 \"A\":\"*.a\" "
                                       "\"B\\xc3\\xbf\":\"*.b\"}",
                                       "dialogs_save_file \"t\" \"m\" \"/f\" null"}));
}

// Thousands of non-ASCII filters, over and over: each reaches the platform as itself, with
// those holding a NUL or a stray byte in their pattern left out.
TEST_F(Texts, ManyNonAsciiFiltersArriveIntact) {
    const int count = 2000;
    std::vector<value> descriptions, patterns;
    std::string record;
    int kept = 0;
    for (int i = 0; i < count; i++) {
        std::string n = std::to_string(i);
        // The index stands in both the description and the pattern, so a description paired with a
        // neighbour's pattern shows up in the comparison.
        std::string description = "Bild \xc3\xa9 <" + n + ">";
        std::string pattern = "*.\xc3\xa9<" + n + ">";
        // The NUL case is tested first, so an index meeting both conditions, such as 38, gets the
        // NUL and no stray byte. Of the 2000 filters 1558 are kept.
        if (i % 7 == 3)
            pattern += "\0hidden"s;
        else if (i % 11 == 5)
            pattern += "\xe9";
        else {
            record += " " + logged(description) + ":" + logged(pattern);
            kept++;
        }
        // Refused filters are added as well, which keeps both arrays at count elements and matched
        // by index. Only the expected record skips them.
        descriptions.push_back(string(description));
        patterns.push_back(string(pattern));
    }
    std::string expected = "dialogs_open_file \"Open \\xc3\\xa9\" \"Choose \\xc3\\xa9\" {" +
                           std::to_string(kept) + record + "}";
    // The same description and pattern values serve all five rounds. In collecting mode each text
    // read from the host is poisoned at the next val_string, so a description must have been
    // copied before its pattern is read.
    for (int round = 0; round < 5; round++) {
        SCOPED_TRACE(round);
        clear_platform_calls();
        library().call("dialogs_open_file", string("Open \xc3\xa9"), string("Choose \xc3\xa9"),
                       object({{"count", integer(count)},
                               {"descriptions", array(descriptions)},
                               {"extensions", array(patterns)}}));
        Calls calls = platform_calls();
        // An assertion that stops the test, because calls[0] would be out of range on an empty
        // log.
        ASSERT_EQ(calls.size(), 1u);
        ASSERT_EQ(calls[0], expected);
    }
}

// A deletion the platform did not make raises "setting not stored" as a store does, at its own
// line; any other answer is a deletion made.
TEST_F(Texts, ADeletionThePlatformDidNotMakeRaises) {
    for (const char *deleted : {"0", "1", "-1"}) {
        SCOPED_TRACE(deleted);
        answer({std::string("registry_delete_key ") + deleted});
        clear_platform_calls();
        std::string got = outcome([] {
            return library().call("registry_delete_key", integer(1), string("Software\\V"));
        });
        EXPECT_EQ(got, std::string(deleted) == "0" ? "fail setting not stored 317" : "null");
        EXPECT_EQ(platform_calls(), Calls({"registry_delete_key 1 \"Software\\\\V\""}));
    }
    answer({});
}

// A store the platform did not make raises "setting not stored" after the platform was asked; any
// other answer is a store made.
TEST_F(Texts, AStoreThePlatformDidNotMakeRaises) {
    // Zero alone means the store was not made; -1 and 7 check that other values are not taken for
    // failures.
    for (const char *stored : {"0", "1", "-1", "7"}) {
        SCOPED_TRACE(stored);
        answer({std::string("registry_set_value ") + stored});
        clear_platform_calls();
        std::string got = outcome([] {
            return library().call("registry_set_value", integer(1), string("Software\\V"),
                                  string("k\xc3\xa9y"), string("d\xc3\xa4t\xc3\xa4"));
        });
        // The std::string makes this a comparison of text; two character pointers would be
        // compared by address.
        EXPECT_EQ(got, std::string(stored) == "0" ? "fail setting not stored 293" : "null");
        // The platform call is expected for "0" too. That sets this failure apart from a refused
        // text, which raises the same message with an empty log. The backslash in the key appears
        // doubled because the log escapes it.
        EXPECT_EQ(platform_calls(),
                  Calls({"registry_set_value 1 \"Software\\\\V\" \"k\\xc3\\xa9y\" "
                         "\"d\\xc3\\xa4t\\xc3\\xa4\""}));
    }
    // The next call works.
    answer({});
    // With no answer scripted the store counts as made, which the setting rows in slots() also
    // rely on.
    EXPECT_EQ(outcome([] {
                  return library().call("registry_set_value", integer(1), string("s"), string("n"),
                                        string("d"));
              }),
              "null");
}

} // namespace
