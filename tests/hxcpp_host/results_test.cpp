// What each primitive hands the platform and what it makes of the answer: host types, values,
// null versus empty, and the order of the chosen paths.
#include "../common/url_cases.h"
#include "fixture.h"

#include <climits>
#include <cstdio>
#include <functional>

using namespace standin;

namespace {

using Calls = std::vector<std::string>;

class Results : public ScriptedTest {};

// Primitives whose answer is a heap string: null stays null, an empty text stays an empty string,
// and every byte of the text comes through.
TEST_F(Results, HeapStringsBecomeHostStringsOrNull) {
    struct Primitive {
        const char *name;
        std::function<value()> call;
    } primitives[] = {
        {"clipboard_get_text", [] { return library().call("clipboard_get_text"); }},
        {"fileutils_get_temp_folder", [] { return library().call("fileutils_get_temp_folder"); }},
        {"registry_get_value",
         [] { return library().call("registry_get_value", integer(1), string("k"), string("v")); }},
        {"dialogs_folder",
         [] { return library().call("dialogs_folder", string("t"), string("m")); }},
        {"dialogs_save_file",
         [] {
             return library().call("dialogs_save_file", string("t"), string("m"), string("/"),
                                   null());
         }},
    };
    struct Answer {
        const char *script;
        const char *expected;
    } answers[] = {
        {"null", "<null>"},
        {"\"\"", ""},
        {"\"/var/tmp/\"", "/var/tmp/"},
        {"\"caf\\xc3\\xa9 \\xe2\\x82\\xac \\\"q\\\"\"", "caf\xc3\xa9 \xe2\x82\xac \"q\""},
    };
    for (auto &p : primitives)
        for (auto &a : answers) {
            SCOPED_TRACE(std::string(p.name) + " answering " + a.script);
            answer({std::string(p.name) + " " + a.script});
            EXPECT_EQ(text_of(p.call()), a.expected);
        }
}

// Int answers come back as host ints unchanged; truth values as host bools, true for any
// non-zero answer.
TEST_F(Results, IntsStayIntsAndTruthValuesBecomeBools) {
    for (int n : {0, 1, 7, -1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(n);
        answer({"clipboard_set_text " + std::to_string(n),
                "misc_get_key_state " + std::to_string(n), "browser_launch " + std::to_string(n),
                "dialogs_dialog_box " + std::to_string(n)});
        value set = library().call("clipboard_set_text", string("x"));
        value key = library().call("misc_get_key_state", integer(n));
        value launched = library().call("browser_launch", string("http://x"));
        value confirmed =
            library().call("dialogs_dialog_box", string("t"), string("m"), boolean(false));
        for (value v : {set, key}) {
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->type, type_int);
            EXPECT_EQ(v->int_value, n);
        }
        for (value v : {launched, confirmed}) {
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->type, type_bool);
            EXPECT_EQ(v->bool_value, n != 0);
        }
    }
}

// Primitives with nothing to return give host null, and hand the platform exactly what they
// were given.
TEST_F(Results, NothingToReturnGivesNullAndArgumentsGoDownUnchanged) {
    EXPECT_EQ(library().call("vantorel_init"), nullptr);
    EXPECT_EQ(
        library().call("dialogs_message_box", string("Title \xc3\xa9"), string(""), boolean(true)),
        nullptr);
    EXPECT_EQ(library().call("dialogs_message_box", string("T"), string("M"), boolean(false)),
              nullptr);
    EXPECT_EQ(library().call("clipboard_clear"), nullptr);
    EXPECT_EQ(library().call("registry_set_value", integer(-2147483647 - 1), string("Software\\A"),
                             string("name"), string("")),
              nullptr);
    EXPECT_EQ(library().call("registry_delete_key", integer(7), string("S")), nullptr);
    library().call("dialogs_dialog_box", string("Q"), string("?"), boolean(true));
    library().call("misc_get_key_state", integer(-5));
    library().call("browser_launch", string("https://example.org/a url at all"));
    library().call("registry_get_value", integer(0), string(""), string("v"));
    EXPECT_EQ(
        platform_calls(),
        Calls({"misc_initialize", "dialogs_message_box \"Title \\xc3\\xa9\" \"\" 1",
               "dialogs_message_box \"T\" \"M\" 0", "clipboard_clear",
               "registry_set_value -2147483648 \"Software\\\\A\" \"name\" \"\"",
               "registry_delete_key 7 \"S\"", "dialogs_dialog_box \"Q\" \"?\" 1",
               "misc_get_key_state -5", "browser_launch \"https://example.org/a%20url%20at%20all\"",
               "registry_get_value 0 \"\" \"v\""}));
}

// A URL reaches the platform only when its scheme is one the library hands on, in any case: a
// page, mail, a file or folder. Any other, or text that is no URL, gives false at once.
TEST_F(Results, OnlyUrlsOfTheSchemesHandedOnReachThePlatform) {
    answer({"browser_launch 1"});
    for (const url_scheme_case &c : url_scheme_cases) {
        SCOPED_TRACE(c.url);
        clear_platform_calls();
        value launched = library().call("browser_launch", string(c.url));
        ASSERT_NE(launched, nullptr);
        EXPECT_EQ(launched->type, type_bool);
        EXPECT_EQ(launched->bool_value, c.handed_on != 0);
        EXPECT_EQ(platform_calls(),
                  c.handed_on ? Calls({"browser_launch " + logged(c.url)}) : Calls());
    }
}

// The screen object has the int fields w then h, whatever the platform measured.
TEST_F(Results, ScreenSizeIsAnObjectWithWThenH) {
    for (const char *size : {"1280 1024", "0 0", "-3 2147483647"}) {
        SCOPED_TRACE(size);
        answer({std::string("display_get_screen_size ") + size});
        int w = 0, h = 0;
        sscanf(size, "%d %d", &w, &h);
        value screen = library().call("display_get_screen_size");
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->type, type_object);
        EXPECT_EQ(field_names(screen), std::vector<std::string>({"w", "h"}));
        ASSERT_NE(field(screen, "w"), nullptr);
        ASSERT_NE(field(screen, "h"), nullptr);
        EXPECT_EQ(field(screen, "w")->type, type_int);
        EXPECT_EQ(field(screen, "w")->int_value, w);
        EXPECT_EQ(field(screen, "h")->int_value, h);
    }
}

// Chosen paths: element i is the platform's entry i, a null entry stays null, nothing chosen is
// host null and never an empty array.
TEST_F(Results, OpenFileGivesThePathsInTheirOrder) {
    answer({"dialogs_open_file 4 \"/a\" null \"/c d\" \"\""});
    value chosen = library().call("dialogs_open_file", string("t"), string("m"), null());
    ASSERT_NE(chosen, nullptr);
    ASSERT_EQ(chosen->type, type_array);
    ASSERT_EQ(chosen->elements.size(), 4u);
    EXPECT_EQ(text_of(chosen->elements[0]), "/a");
    EXPECT_EQ(chosen->elements[1], nullptr);
    EXPECT_EQ(text_of(chosen->elements[2]), "/c d");
    EXPECT_EQ(text_of(chosen->elements[3]), "");

    answer({"dialogs_open_file 0"});
    EXPECT_EQ(library().call("dialogs_open_file", string("t"), string("m"), null()), nullptr);
    answer({});
    EXPECT_EQ(library().call("dialogs_open_file", string("t"), string("m"), null()), nullptr);

    answer({"dialogs_open_file 1000"});
    chosen = library().call("dialogs_open_file", string("t"), string("m"), null());
    ASSERT_NE(chosen, nullptr);
    ASSERT_EQ(chosen->elements.size(), 1000u);
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(text_of(chosen->elements[i]), "/scripted/" + std::to_string(i));
}

} // namespace
