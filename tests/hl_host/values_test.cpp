// HashLink's values both ways: UTF-16 Strings read into the texts the platform gets (a NUL or a
// surrogate without its partner refuses an exact text, a shown one is cut or mended), and the
// results made as the program's own String, Array<String>, Int, Bool and an object with Int
// fields.
#include "fixture.h"

using namespace hl_standin;

namespace {

TEST_F(ScriptedTest, TextsReachThePlatformAsUtf8) {
    struct Case {
        const char *label;
        std::u16string units;
        const char *logged;
    } cases[] = {
        {"ASCII", u"plain", "\"plain\""},
        {"empty", u"", "\"\""},
        {"Latin", u"gr\u00fc\u00df", "\"gr\\xc3\\xbc\\xc3\\x9f\""},
        {"a pair of surrogates", u"\U0001F600", "\"\\xf0\\x9f\\x98\\x80\""},
        {"three-byte", u"\u20ac", "\"\\xe2\\x82\\xac\""},
    };
    answer({"clipboard_set_text 0"});
    for (auto &c : cases) {
        SCOPED_TRACE(c.label);
        Value *status = call("clipboard_set_text", {string(c.units)});
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->v.i, 0);
        EXPECT_EQ(platform_calls().back(), std::string("clipboard_set_text ") + c.logged);
    }
}

// An exact text with a NUL or a lone surrogate reaches no platform; a shown one is cut at the NUL
// and shows the three bytes that would encode the lone surrogate mended, each as the Latin-1
// character of that byte.
TEST_F(ScriptedTest, TextsThatAreNotWholeOrValid) {
    answer({"clipboard_set_text 0", "browser_launch 1"});
    std::u16string nul(u"a\0b", 3), lone_high(u"a\xd800z"), lone_low(u"\xdc00"),
        reversed(u"\xdc00\xd800");
    for (auto &units : {nul, lone_high, lone_low, reversed}) {
        Value *status = call("clipboard_set_text", {string(units)});
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->v.i, -1);
        Value *launched = call("browser_launch", {string(units)});
        ASSERT_NE(launched, nullptr);
        EXPECT_FALSE(launched->v.b);
    }
    EXPECT_EQ(platform_calls(), std::vector<std::string>());
    call("dialogs_message_box", {string(nul), string(lone_high), boolean(false)});
    EXPECT_EQ(platform_calls(),
              std::vector<std::string>(
                  {"dialogs_message_box \"a\" \"a\\xc3\\xad\\xc2\\xa0\\xc2\\x80z\" 0"}));
}

// A filter whose pattern is not exact is left out; a description is shown mended.
TEST_F(ScriptedTest, FilterTexts) {
    answer({"dialogs_save_file null"});
    call("dialogs_save_file",
         {text("t"), text("m"), string(u"/h\xd800"),
          structure({{"count", integer(2)},
                     {"descriptions", array({string(u"A\xdc00"), text("B")})},
                     {"extensions", array({text("*.a"), string(u"*.b\xd800")})}})});
    EXPECT_EQ(platform_calls(),
              std::vector<std::string>({"dialogs_save_file \"t\" \"m\" \"\" {1 "
                                        "\"A\\xc3\\xad\\xc2\\xb0\\xc2\\x80\":\"*.a\"}"}));
}

TEST_F(ScriptedTest, TextResultsAreStringsOfTheProgram) {
    struct Case {
        const char *script;
        const char *name;
        std::u16string units;
    } cases[] = {
        {"clipboard_get_text \"gr\\xc3\\xbc\\xc3\\x9f\"", "clipboard_get_text", u"gr\u00fc\u00df"},
        {"clipboard_get_text \"\"", "clipboard_get_text", u""},
        {"clipboard_get_text \"\\xf0\\x9f\\x98\\x80!\"", "clipboard_get_text", u"\U0001F600!"},
        {"fileutils_get_temp_folder \"/var/tmp/\"", "fileutils_get_temp_folder", u"/var/tmp/"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.script);
        answer({c.script});
        Value *result = call(c.name);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->type, &string_class);
        EXPECT_EQ(units_of(result), c.units);
    }
    answer({"registry_get_value \"blue\"", "dialogs_folder \"/home/me\""});
    EXPECT_EQ(utf8_of(call("registry_get_value", {integer(0), text("k"), text("n")})), "blue");
    EXPECT_EQ(utf8_of(call("dialogs_folder", {text("t"), text("m")})), "/home/me");
    answer({});
    EXPECT_EQ(call("clipboard_get_text"), nullptr);
    EXPECT_EQ(call("dialogs_folder", {text("t"), text("m")}), nullptr);
}

// open-file's paths: an Array<String> of the program's, in the dialog's order, with null for an
// entry without a path; null when cancelled.
TEST_F(ScriptedTest, OpenFileGivesAnArrayOfStrings) {
    answer({"dialogs_open_file 3 \"/a b/one.txt\" null \"/d/\\xc3\\xa9.txt\""});
    Value *paths = call("dialogs_open_file", {text("t"), text("m"), null()});
    ASSERT_NE(paths, nullptr);
    EXPECT_EQ(paths->type, &array_class);
    ASSERT_EQ(array_length(paths), 3);
    EXPECT_EQ(utf8_of(array_element(paths, 0)), "/a b/one.txt");
    EXPECT_EQ(array_element(paths, 1), nullptr);
    EXPECT_EQ(utf8_of(array_element(paths, 2)), "/d/\xc3\xa9.txt");
    answer({"dialogs_open_file 0"});
    EXPECT_EQ(call("dialogs_open_file", {text("t"), text("m"), null()}), nullptr);
}

TEST_F(ScriptedTest, NumbersAndTruthAreBoxed) {
    answer({"display_get_screen_size 1280 1024", "clipboard_set_text 3", "misc_get_key_state -5",
            "browser_launch 2", "dialogs_dialog_box 0"});
    Value *size = call("display_get_screen_size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->type, &hlt_dynobj);
    EXPECT_EQ(field_names(size), std::vector<std::string>({"w", "h"}));
    Value *w = field(size, "w"), *h = field(size, "h");
    ASSERT_TRUE(w && h);
    EXPECT_EQ(w->type, &hlt_i32);
    EXPECT_EQ(w->v.i, 1280);
    EXPECT_EQ(h->v.i, 1024);
    Value *status = call("clipboard_set_text", {text("x")});
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->type, &hlt_i32);
    EXPECT_EQ(status->v.i, 3);
    EXPECT_EQ(call("misc_get_key_state", {integer(65)})->v.i, -5);
    Value *launched = call("browser_launch", {text("http:u")});
    ASSERT_NE(launched, nullptr);
    EXPECT_EQ(launched->type, &hlt_bool);
    EXPECT_TRUE(launched->v.b);
    EXPECT_FALSE(call("dialogs_dialog_box", {text("t"), text("m"), boolean(true)})->v.b);
    EXPECT_EQ(call("clipboard_clear"), nullptr);
}

// The library's failures as a program catches them: Strings, with the line of the raise.
TEST_F(ScriptedTest, AStoreThePlatformRefusedThrows) {
    answer({"registry_set_value 0"});
    EXPECT_EQ(thrown("registry_set_value", {integer(0), text("k"), text("n"), text("d")}),
              "api(293) : setting not stored");
    answer({"registry_set_value 1"});
    EXPECT_EQ(call("registry_set_value", {integer(0), text("k"), text("n"), text("d")}), nullptr);
}

} // namespace
