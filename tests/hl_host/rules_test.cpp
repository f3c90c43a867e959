// HashLink's rules as the stand-in keeps them, each seen broken once, and the library keeping
// them: blocking sections around every platform call and nothing of the runtime touched inside,
// dialogs answered on any thread, and no value of one call relied on in the next.
#include "fixture.h"
#include "primitives.h"

#include <functional>
#include <map>
#include <thread>

using namespace hl_standin;

extern "C" void hl_blocking(bool);
extern "C" Value *hl_alloc_dynamic(Type *);
extern "C" Value *hl_alloc_dynobj();
extern "C" void hl_dyn_seti(Value *, int, Type *, int);
extern "C" void hl_dyn_setp(Value *, int, Type *, void *);

namespace {

// A native of the test's own, run in the stand-in's trap as hl runs one.
std::function<Value *()> steps;
Value *run_steps() {
    return steps();
}

TEST(StandinRules, TheBlockingSectionIsKeptAsHlKeepsIt) {
    // A value of the caller's, as an argument is.
    static Value *argument;
    struct Case {
        const char *label;
        std::function<Value *()> steps;
        int misuses;
        const char *thrown;
    } cases[] = {
        {"entered and left", [] { return hl_blocking(true), hl_blocking(false), nullptr; }, 0,
         nullptr},
        {"nested",
         [] {
             return hl_blocking(true), hl_blocking(true), hl_blocking(false), hl_blocking(false),
                    nullptr;
         },
         0, nullptr},
        {"a platform call inside",
         [] { return hl_blocking(true), platform_call("f", nullptr), hl_blocking(false), nullptr; },
         0, nullptr},
        {"a platform call outside", [] { return platform_call("f", nullptr), nullptr; }, 1,
         nullptr},
        {"a value made inside",
         [] { return hl_blocking(true), hl_alloc_dynamic(&hlt_i32), hl_blocking(false), nullptr; },
         1, nullptr},
        {"left without entering", [] { return hl_blocking(false), nullptr; }, 1,
         "<bytes> Unblocked thread"},
        {"come back inside", [] { return hl_blocking(true), nullptr; }, 1, nullptr},
        {"a value made before, used after",
         [] {
             Value *object = hl_alloc_dynobj();
             hl_blocking(true), hl_blocking(false);
             hl_dyn_seti(object, 1, &hlt_i32, 2);
             return nullptr;
         },
         1, nullptr},
        {"a value made before, returned after",
         [] {
             Value *object = hl_alloc_dynobj();
             hl_blocking(true), hl_blocking(false);
             return object;
         },
         1, nullptr},
        {"a value made before, put in the result",
         [] {
             Value *box = hl_alloc_dynamic(&hlt_i32);
             hl_blocking(true), hl_blocking(false);
             Value *object = hl_alloc_dynobj();
             hl_dyn_setp(object, 1, &hlt_dyn, box);
             return object;
         },
         2, nullptr},
        {"a value made before a call that returns at once, used after",
         [] {
             Value *object = hl_alloc_dynobj();
             platform_call("misc_get_key_state", nullptr);
             hl_dyn_setp(object, 1, &hlt_dyn, argument);
             return nullptr;
         },
         1, nullptr},
        {"values made after",
         [] {
             hl_blocking(true), hl_blocking(false);
             Value *object = hl_alloc_dynobj();
             hl_dyn_setp(object, 1, &hlt_dyn, hl_alloc_dynamic(&hlt_i32));
             return object;
         },
         0, nullptr},
        {"an argument used after",
         [] {
             hl_blocking(true), hl_blocking(false);
             Value *object = hl_alloc_dynobj();
             hl_dyn_setp(object, 1, &hlt_dyn, argument);
             return object;
         },
         0, nullptr},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.label);
        collect();
        argument = object({{"x", integer(1)}});
        steps = c.steps;
        std::string thrown = "nothing";
        try {
            Library::run(run_steps);
        } catch (const Thrown &t) {
            thrown = t.text;
        }
        EXPECT_EQ(thrown, c.thrown ? c.thrown : "nothing");
        EXPECT_EQ(misuse_count(), c.misuses) << misuse_log();
        EXPECT_FALSE(in_blocking_section());
    }
    collect();
}

// Each dialog called from another thread answers there: its first argument's test throws as
// anywhere, and with arguments that pass it reaches the platform once and gives its answer.
TEST_F(ScriptedTest, DialogsOnAnotherThreadAnswer) {
    answer({"dialogs_dialog_box 1", "dialogs_save_file \"/saved\"", "dialogs_open_file 1 \"/a\"",
            "dialogs_folder \"/chosen\""});
    // The dialogs, each with its arguments, the line of its title's test and its answer.
    struct Case {
        const char *name;
        std::vector<Value *> arguments;
        int line;
        std::string answer;
    };
    std::map<std::string, std::pair<std::vector<Value *>, std::string>> dialogs = {
        {"dialogs_message_box", {{text("t"), text("m"), boolean(false)}, "null"}},
        {"dialogs_dialog_box", {{text("t"), text("m"), boolean(false)}, "true"}},
        {"dialogs_save_file", {{text("t"), text("m"), text("/"), null()}, "/saved"}},
        {"dialogs_open_file", {{text("t"), text("m"), null()}, "/a"}},
        {"dialogs_folder", {{text("t"), text("m")}, "/chosen"}},
    };
    std::vector<Case> cases;
#define PRIMITIVE(name, arity, lock, region, thread_line, result)                                  \
    if (thread_line)                                                                               \
        cases.push_back({#name, dialogs.at(#name).first, thread_line, dialogs.at(#name).second});
    VANTOREL_PRIMITIVES(PRIMITIVE)
#undef PRIMITIVE
    ASSERT_EQ(cases.size(), dialogs.size());
    // What the call gave on a thread of its own: its answer as text, or what it threw.
    auto on_a_thread = [](const std::string &name, const std::vector<Value *> &arguments) {
        std::string report;
        std::thread([&] {
            try {
                Value *v = library().call(name, arguments);
                if (!v)
                    report = "null";
                else if (name == "dialogs_dialog_box")
                    report = v->v.b ? "true" : "false";
                else if (name == "dialogs_open_file")
                    report = utf8_of(array_element(v, 0));
                else
                    report = utf8_of(v);
            } catch (const Thrown &t) {
                report = t.text;
            }
        }).join();
        return report;
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        clear_platform_calls();
        std::vector<Value *> wrong = c.arguments;
        wrong[0] = integer(1);
        EXPECT_EQ(on_a_thread(c.name, wrong),
                  "api(" + std::to_string(c.line + 1) + ") : type not string");
        EXPECT_EQ(platform_calls().size(), 0u);
        EXPECT_EQ(on_a_thread(c.name, c.arguments), c.answer);
        EXPECT_EQ(platform_calls().size(), 1u);
    }
}

// In the collecting mode every value a call made and its result does not reach is freed when it
// returns: the next calls, and their results, must not depend on any of them.
TEST_F(ScriptedTest, NothingOfOneCallIsKeptForTheNext) {
    set_collecting(true);
    answer({"dialogs_open_file 2 \"/a\" \"/b\"", "display_get_screen_size 3 4",
            "clipboard_get_text \"x\""});
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        Value *paths = call("dialogs_open_file", {text("t"), text("m"),
                                                  structure({{"count", integer(1)},
                                                             {"descriptions", array({text("D")})},
                                                             {"extensions", array({text("*")})}})});
        ASSERT_EQ(array_length(paths), 2);
        EXPECT_EQ(utf8_of(array_element(paths, 1)), "/b");
        Value *size = call("display_get_screen_size");
        EXPECT_EQ(field(size, "h")->v.i, 4);
        EXPECT_EQ(utf8_of(call("clipboard_get_text")), "x");
    }
    set_collecting(false);
}

} // namespace
