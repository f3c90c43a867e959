// The typed natives, <name>_typed: Int and Bool arguments as hl passes them to a native declared
// with those types (unboxed), Strings as the program's String objects, and an answer of nothing,
// a Bool, an Int or a String as hl takes it back from one. Each is called here through a pointer
// of the C type that hl's signature stands for.
#include "fixture.h"

#include <vector>

using namespace hl_standin;

namespace {

// What the calls of the cases below take; set before each call (a native's invoker is a plain
// function, as hl's call of a native is).
int code;
Value *title, *message, *sub_key;
bool flag;

typedef int (*IntOfInt)(int);

TEST_F(ScriptedTest, IntsGoAndComeUnboxedWhateverTheirSize) {
    answer({"misc_get_key_state echo"});
    for (int c : {-129, -128, -1, 0, 65, 1023, 1024, 70000, 1 << 30}) {
        SCOPED_TRACE(c);
        code = c;
        Value *answer = library().call_typed("misc_get_key_state_typed", "Pi_i", [](void *f) {
            return integer(reinterpret_cast<IntOfInt>(f)(code));
        });
        EXPECT_EQ(answer->v.i, c);
        // The Dynamic form gives the same Int boxed, whichever box it is.
        Value *boxed = call("misc_get_key_state", {integer(c)});
        ASSERT_NE(boxed, nullptr);
        EXPECT_EQ(boxed->type, &hlt_i32);
        EXPECT_EQ(boxed->v.i, c);
    }
    EXPECT_EQ(platform_calls().back(), "misc_get_key_state 1073741824");
}

// Every shape of the table once: a Bool argument, a Bool, an Int, a String and a Dynamic answer,
// no answer, and an Int with Strings.
TEST_F(ScriptedTest, TypedNativesAnswerAsTheirDynamicForms) {
    answer({"dialogs_dialog_box 1", "clipboard_set_text echo", "registry_get_value echo",
            "fileutils_get_temp_folder \"/var/tmp/\""});
    title = text("t"), message = text("m"), sub_key = text("k");
    flag = true;
    typedef bool (*Question)(Value *, Value *, bool);
    Value *confirmed =
        library().call_typed("dialogs_dialog_box_typed", "POBi_OBi_b_b", [](void *f) {
            return boolean(reinterpret_cast<Question>(f)(title, message, flag));
        });
    EXPECT_TRUE(confirmed->v.b);

    flag = false;
    typedef void (*Message)(Value *, Value *, bool);
    EXPECT_EQ(library().call_typed("dialogs_message_box_typed", "POBi_OBi_b_v",
                                   [](void *f) {
                                       reinterpret_cast<Message>(f)(title, message, flag);
                                       return static_cast<Value *>(nullptr);
                                   }),
              nullptr);

    typedef int (*SetText)(Value *);
    Value *status = library().call_typed("clipboard_set_text_typed", "POBi__i", [](void *f) {
        return integer(reinterpret_cast<SetText>(f)(message));
    });
    EXPECT_EQ(status->v.i, 1); // the scripted platform answers the text's length

    typedef Value *(*Text)();
    Value *folder = library().call_typed("fileutils_get_temp_folder_typed", "P_OBi_",
                                         [](void *f) { return reinterpret_cast<Text>(f)(); });
    EXPECT_EQ(folder->type, &string_class);
    EXPECT_EQ(utf8_of(folder), "/var/tmp/");

    typedef Value *(*GetValue)(int, Value *, Value *);
    Value *stored =
        library().call_typed("registry_get_value_typed", "PiOBi_OBi__OBi_", [](void *f) {
            return reinterpret_cast<GetValue>(f)(7, sub_key, message);
        });
    EXPECT_EQ(utf8_of(stored), "7:k:m");

    Value *size = library().call_typed("display_get_screen_size_typed", "P_D",
                                       [](void *f) { return reinterpret_cast<Text>(f)(); });
    EXPECT_EQ(field_names(size), std::vector<std::string>({"w", "h"}));

    EXPECT_EQ(platform_calls(), std::vector<std::string>({
                                    "dialogs_dialog_box \"t\" \"m\" 1",
                                    "dialogs_message_box \"t\" \"m\" 0",
                                    "clipboard_set_text \"m\"",
                                    "fileutils_get_temp_folder",
                                    "registry_get_value 7 \"k\" \"m\"",
                                    "display_get_screen_size",
                                }));
}

// A null String is tested as in the Dynamic form: the same failure, thrown the same way.
TEST_F(ScriptedTest, ANullStringFailsAsInTheDynamicForm) {
    typedef int (*SetText)(Value *);
    try {
        library().call_typed("clipboard_set_text_typed", "POBi__i", [](void *f) {
            return integer(reinterpret_cast<SetText>(f)(nullptr));
        });
        ADD_FAILURE() << "threw nothing";
    } catch (const Thrown &t) {
        EXPECT_EQ(t.text, thrown("clipboard_set_text", {null()}));
        EXPECT_EQ(t.text, "api(197) : type not string");
    }
}

// A fresh instance of the library whose first call is a typed native with an Int: the box it
// makes needs hl's types, which binding the library to hl finds.
TEST_F(ScriptedTest, ATypedNativeMayBeTheFirstCall) {
    Library copy(VANTOREL_HDLL_COPY);
    answer({"misc_get_key_state echo"});
    code = 66;
    Value *answer = copy.call_typed("misc_get_key_state_typed", "Pi_i", [](void *f) {
        return integer(reinterpret_cast<IntOfInt>(f)(code));
    });
    EXPECT_EQ(answer->v.i, 66);
}

} // namespace
