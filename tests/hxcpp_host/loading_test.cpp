// Loading as hxcpp loads: the entry point, the getters and what the library keeps hidden.
#include "fixture.h"
#include "primitives.h"

using namespace standin;

namespace {

struct Getter {
    const char *name;
    int arity;
};

#define GETTER(name, arity, lock, region, thread_line, result) {#name, arity},
const Getter getters[] = {VANTOREL_PRIMITIVES(GETTER)};
#undef GETTER

// Each primitive is found under its own arity only, and its getter always gives one address.
TEST_F(ScriptedTest, EachPrimitiveHasOneGetterUnderItsArity) {
    std::vector<void *> seen;
    for (auto &g : getters) {
        SCOPED_TRACE(g.name);
        void *address = library().primitive(g.name, g.arity);
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(library().primitive(g.name, g.arity), address);
        for (void *other : seen)
            EXPECT_NE(other, address);
        seen.push_back(address);
        for (int arity = 0; arity <= 6; arity++) {
            if (arity != g.arity) {
                EXPECT_EQ(library().primitive(g.name, arity), nullptr) << "arity " << arity;
            }
        }
    }
}

// Nothing but the eighteen entry points can be looked up.
TEST_F(ScriptedTest, InternalNamesAreHidden) {
    for (const char *name :
         {"vantorel_main", "vantorel_register_prims", "vantorel_dialogs_open_file",
          "vantorel_misc_initialize", "vantorel_clipboard_get_text", "dialogs_open_file", "val_int",
          "hx_fail", "alloc_string", "neko_init", "read_filters"})
        EXPECT_EQ(library().symbol(name), nullptr) << name;
    EXPECT_NE(library().symbol("__neko_entry_point"), nullptr);
    EXPECT_NE(library().primitive("neko_init", 5), nullptr);
}

// Entering the library again, as hxcpp does when it loads the same file under a second name,
// changes nothing; so does opening it by another path.
TEST_F(ScriptedTest, EnteringTwiceIsHarmless) {
    auto entry = reinterpret_cast<void *(*)()>(library().symbol("__neko_entry_point"));
    auto main = reinterpret_cast<void (*)()>(entry());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(reinterpret_cast<void *>(main), entry());
    main();
    main();
    Library again(VANTOREL_NDLL_COPY);
    answer({"fileutils_get_temp_folder \"/t/\""});
    EXPECT_EQ(text_of(library().call("fileutils_get_temp_folder")), "/t/");
    EXPECT_EQ(text_of(again.call("fileutils_get_temp_folder")), "/t/");
}

// vantorel_init is an ordinary primitive: calling it never, once or often changes nothing else.
TEST_F(ScriptedTest, InitChangesNoOtherPrimitive) {
    answer({"misc_get_key_state 9"});
    value before = library().call("misc_get_key_state", integer(1));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(library().call("vantorel_init"), nullptr);
    value after = library().call("misc_get_key_state", integer(1));
    ASSERT_TRUE(before && after);
    EXPECT_EQ(before->int_value, after->int_value);
}

// Under hxcpp the Neko set-up primitive does nothing and answers null.
TEST_F(ScriptedTest, NekoInitIsHarmlessUnderHxcpp) {
    EXPECT_EQ(
        library().call("neko_init", function(), function(), null(), boolean(true), boolean(false)),
        nullptr);
    answer({"clipboard_get_text \"x\""});
    EXPECT_EQ(text_of(library().call("clipboard_get_text")), "x");
}

} // namespace
