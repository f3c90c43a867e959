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
    ASSERT_TRUE(enter && leave && val_type && alloc_int);
    struct Case {
        const char *label;
        std::function<void()> steps;
        int misuses;
    } cases[] = {
        {"entered and left", [&] { enter(), leave(); }, 0},
        {"a platform call inside", [&] { enter(), standin_platform_call("f", nullptr), leave(); },
         0},
        {"a platform call outside", [&] { standin_platform_call("f", nullptr); }, 1},
        {"a call that returns at once outside",
         [&] { standin_platform_call("misc_get_key_state", nullptr); }, 0},
        {"a problem the platform saw", [&] { enter(), standin_platform_call("f", "p"), leave(); },
         1},
        {"entered twice", [&] { enter(), enter(), leave(); }, 1},
        {"left without entering", [&] { leave(); }, 1},
        {"a value read inside", [&] { enter(), val_type(nullptr), leave(); }, 1},
        {"a value made inside", [&] { enter(), alloc_int(1), leave(); }, 1},
        {"values used outside", [&] { val_type(alloc_int(1)), enter(), leave(); }, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.label);
        collect();
        c.steps();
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
