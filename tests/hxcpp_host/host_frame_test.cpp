// A failure lands in the host's catch with the host's frame as the host left it: the values it
// keeps in registers across the call of a primitive are still there afterwards. This file is
// built optimised, so that those values live in the registers a call must preserve, which the
// unwinder restores on the way to the catch, rather than in memory.
#include "fixture.h"

using namespace standin;

namespace {

volatile unsigned seeds[3] = {0x12345678, 0x9abcdef0, 0x0f1e2d3c};
volatile unsigned mask = 0x5a5a5a5a;

typedef value (*Primitive)(value);

// Three values read before the call and used only after it, with one read after it, so that
// all three stay live across the call; nothing else in the function needs a register.
__attribute__((noinline)) unsigned mixed_after(Primitive primitive, value argument, bool *caught) {
    unsigned a = seeds[0], b = seeds[1], c = seeds[2];
    *caught = false;
    try {
        primitive(argument);
    } catch (const Failure &) {
        *caught = true;
    }
    unsigned m = mask;
    return (a ^ m) + (b ^ m) * 3 + (c ^ m) * 5;
}

TEST_F(ScriptedTest, TheHostsRegistersAreKeptAcrossAFailure) {
    unsigned m = mask;
    unsigned expected = (seeds[0] ^ m) + (seeds[1] ^ m) * 3 + (seeds[2] ^ m) * 5;
    struct Case {
        const char *primitive;
        value argument;
    } cases[] = {
        {"clipboard_set_text", integer(1)},
        {"misc_get_key_state", string("A")},
        {"browser_launch", null()},
    };
    for (auto &c : cases) {
        auto primitive = reinterpret_cast<Primitive>(library().primitive(c.primitive, 1));
        ASSERT_TRUE(primitive) << c.primitive;
        bool caught;
        EXPECT_EQ(mixed_after(primitive, c.argument, &caught), expected) << c.primitive;
        EXPECT_TRUE(caught) << c.primitive;
    }
}

} // namespace
