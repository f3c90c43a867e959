// The stand-in host's own rules, which every other suite relies on to see the library misuse it:
// each rule broken once counts as misuse, and kept it counts as nothing.
#include "fixture.h"

#include <functional>

using namespace standin;

namespace {

template <typename F> F api(const char *name) {
    return reinterpret_cast<F>(hx_cffi(name));
}

TEST_F(ScriptedTest, TheBlockingRegionIsKeptAsHxcppKeepsIt) {
    auto enter = api<void (*)()>("gc_enter_blocking");
    auto leave = api<void (*)()>("gc_exit_blocking");
    auto val_type = api<int (*)(value)>("val_type");
    auto alloc_int = api<value (*)(int)>("alloc_int");
    auto alloc_object = api<value (*)()>("alloc_empty_object");
    auto alloc_field = api<void (*)(value, int, value)>("alloc_field");
    ASSERT_TRUE(enter && leave && val_type && alloc_int && alloc_object && alloc_field);
    // A value of the caller's, as an argument is.
    value argument = integer(7);
    struct Case {
        const char *label;
        std::function<value()> primitive;
        int misuses;
    } cases[] = {
        {"entered and left", [&] { return enter(), leave(), nullptr; }, 0},
        {"a platform call inside",
         [&] { return enter(), standin_platform_call("f", nullptr), leave(), nullptr; }, 0},
        {"a platform call outside", [&] { return standin_platform_call("f", nullptr), nullptr; },
         1},
        {"a call that returns at once outside",
         [&] { return standin_platform_call("misc_get_key_state", nullptr), nullptr; }, 0},
        {"a problem the platform saw",
         [&] { return enter(), standin_platform_call("f", "p"), leave(), nullptr; }, 1},
        {"entered twice", [&] { return enter(), enter(), leave(), nullptr; }, 1},
        {"left without entering", [&] { return leave(), nullptr; }, 1},
        {"a value read inside", [&] { return enter(), val_type(nullptr), leave(), nullptr; }, 1},
        {"a value made inside", [&] { return enter(), alloc_int(1), leave(), nullptr; }, 1},
        {"values used outside", [&] { return val_type(alloc_int(1)), enter(), leave(), nullptr; },
         0},
        {"a value made before, used after",
         [&] {
             value object = alloc_object();
             enter(), leave();
             alloc_field(object, 0, argument);
             return nullptr;
         },
         1},
        {"a value made before, returned after",
         [&] {
             value object = alloc_object();
             enter(), leave();
             return object;
         },
         1},
        {"a value made before, put in the result",
         [&] {
             value number = alloc_int(1);
             enter(), leave();
             value object = alloc_object();
             alloc_field(object, 0, number);
             return object;
         },
         2},
        {"a value made before a call that returns at once, used after",
         [&] {
             value object = alloc_object();
             standin_platform_call("misc_get_key_state", nullptr);
             alloc_field(object, 0, argument);
             return nullptr;
         },
         1},
        {"values made after",
         [&] {
             enter(), leave();
             value object = alloc_object();
             alloc_field(object, 0, alloc_int(1));
             return object;
         },
         0},
        {"an argument used after", [&] { return enter(), leave(), val_type(argument), argument; },
         0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.label);
        collect();
        argument = integer(7);
        Library::run(c.primitive);
        EXPECT_EQ(misuse_count(), c.misuses) << misuse_log();
        EXPECT_FALSE(in_blocking_region());
    }
    collect();
}

// val_strlen is the Haxe length: bytes for ASCII, else UTF-16 code units, past any NUL.
TEST_F(ScriptedTest, StringLengthsAreHaxeLengths) {
    auto val_strlen = api<int (*)(value)>("val_strlen");
    ASSERT_NE(val_strlen, nullptr);
    struct Case {
        std::string bytes;
        int length;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {std::string("a\0b", 3), 3},
        {"\xc3\xa9", 1},
        {std::string("\xc3\xa9\0\xc3\xa9", 5), 3},
        {"\xf0\x9f\x98\x80", 2},
        {"\xff", 1},
    };
    for (auto &c : cases)
        EXPECT_EQ(val_strlen(string(c.bytes)), c.length) << logged(c.bytes);
}

} // namespace
