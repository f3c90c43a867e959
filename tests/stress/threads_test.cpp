// The non-dialog primitives called from several threads at once in the stand-in hxcpp host. The
// scripted platform answers from each call's own arguments, so a result handed to the wrong
// caller, or an argument that reached the platform changed, shows.
#include "dialogs.h"
#include "fixture.h"
#include "threading.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#if !defined(_WIN32)
#include <fstream>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace standin;

// The platform's answer for this copy of the turn: the thread the test names runs the modal loop
// of the dialog up.
static std::atomic<std::thread::id> loop_thread{};

int vantorel_dialogs_loop_runs_here(void) {
    return loop_thread.load() == std::this_thread::get_id();
}

namespace {

const int thread_count = 8;

// The answers computed from the arguments, and the fixed ones.
const std::vector<std::string> echo_answers = {
    "misc_get_key_state echo",
    "clipboard_set_text echo",
    "browser_launch echo",
    "registry_get_value echo",
    "clipboard_get_text \"clip\"",
    "fileutils_get_temp_folder \"/var/tmp/\"",
    "display_get_screen_size 1280 1024",
};

std::string in_quotes(const std::string &text) {
    return "\"" + text + "\"";
}

// Starts every thread at once, so that their calls overlap from the first one on.
template <typename Body> void run_together(Body body) {
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; t++)
        threads.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            body(t);
        });
    go = true;
    for (auto &thread : threads)
        thread.join();
}

// What went wrong in one thread, and the platform calls it expects to have made.
struct ThreadRecord {
    std::vector<std::string> errors;
    std::vector<std::string> calls;

    void expect(bool ok, const std::string &what) {
        if (!ok && errors.size() < 20)
            errors.push_back(what);
    }
};

// One thread's share of a round: every non-dialog primitive, with arguments of its own.
void exercise(const Library &lib, int t, int first, int count, ThreadRecord &record) {
    for (int n = first; n < first + count; n++) {
        std::string id = std::to_string(t) + "." + std::to_string(n);

        int key = t * 1000000 + n;
        value state = lib.call("misc_get_key_state", integer(key));
        record.expect(state && state->type == type_int && state->int_value == key,
                      "key state of " + std::to_string(key) + ": " + std::to_string(key));
        record.calls.push_back("misc_get_key_state " + std::to_string(key));

        std::string text = "text " + id + std::string(n % 5, 'x');
        value status = lib.call("clipboard_set_text", string(text));
        record.expect(status && status->type == type_int &&
                          status->int_value == static_cast<int>(text.size()),
                      "clipboard status for " + text);
        record.calls.push_back("clipboard_set_text " + in_quotes(text));

        std::string url = "http://localhost/" + id;
        value launched = lib.call("browser_launch", string(url));
        record.expect(launched && launched->type == type_bool &&
                          launched->bool_value == (url.size() % 2 == 1),
                      "launch answer for " + url);
        record.calls.push_back("browser_launch " + in_quotes(url));

        value stored =
            lib.call("registry_get_value", integer(t), string("sub" + id), string("name" + id));
        std::string wanted = std::to_string(t) + ":sub" + id + ":name" + id;
        record.expect(text_of(stored) == wanted, "setting " + wanted + ": " + text_of(stored));
        record.calls.push_back("registry_get_value " + std::to_string(t) + " " +
                               in_quotes("sub" + id) + " " + in_quotes("name" + id));

        value none = lib.call("registry_set_value", integer(t), string("sub" + id), string("name"),
                              string("data" + id));
        record.expect(!none, "registry_set_value gives null");
        record.calls.push_back("registry_set_value " + std::to_string(t) + " " +
                               in_quotes("sub" + id) + " \"name\" " + in_quotes("data" + id));

        none = lib.call("registry_delete_key", integer(-t), string("key" + id));
        record.expect(!none, "registry_delete_key gives null");
        record.calls.push_back("registry_delete_key " + std::to_string(-t) + " " +
                               in_quotes("key" + id));

        record.expect(text_of(lib.call("clipboard_get_text")) == "clip", "clipboard text");
        record.calls.push_back("clipboard_get_text");
        record.expect(text_of(lib.call("fileutils_get_temp_folder")) == "/var/tmp/", "temp folder");
        record.calls.push_back("fileutils_get_temp_folder");

        value size = lib.call("display_get_screen_size");
        value w = field(size, "w"), h = field(size, "h");
        record.expect(field_names(size) == std::vector<std::string>{"w", "h"} && w &&
                          w->int_value == 1280 && h && h->int_value == 1024,
                      "screen size");
        record.calls.push_back("display_get_screen_size");

        record.expect(!lib.call("clipboard_clear"), "clipboard_clear gives null");
        record.calls.push_back("clipboard_clear");
        record.expect(!lib.call("vantorel_init"), "vantorel_init gives null");
        record.calls.push_back("misc_initialize");

        // Failures unwind through the library on several threads at once, and reach nothing.
        try {
            lib.call("registry_set_value", integer(t), string("s"), string("n"), integer(n));
            record.expect(false, "registry_set_value with an int data raised no failure");
        } catch (const Failure &f) {
            record.expect(f.message == "type not string" && f.line == 292,
                          "failure " + f.message + " at " + std::to_string(f.line));
        }
    }
}

class Threads : public ScriptedTest {};

TEST_F(Threads, NonDialogPrimitivesAtOnceGetTheirOwnAnswers) {
    answer(echo_answers);
    const int rounds = 8, per_round = 60;
    std::vector<std::string> expected;
    for (int round = 0; round < rounds; round++) {
        std::vector<ThreadRecord> records(thread_count);
        run_together(
            [&](int t) { exercise(library(), t, round * per_round, per_round, records[t]); });
        for (int t = 0; t < thread_count; t++) {
            for (auto &error : records[t].errors)
                ADD_FAILURE() << "thread " << t << ", round " << round << ": " << error;
            expected.insert(expected.end(), records[t].calls.begin(), records[t].calls.end());
        }
        // Values live until collected, so each round ends with every thread joined.
        ASSERT_EQ(misuse_count(), 0) << misuse_log();
        collect();
    }
    std::vector<std::string> actual = platform_calls();
    ASSERT_EQ(actual.size(), expected.size());
    std::sort(actual.begin(), actual.end());
    std::sort(expected.begin(), expected.end());
    for (size_t i = 0; i < actual.size(); i++)
        ASSERT_EQ(actual[i], expected[i]) << "the first line of the platform log that differs";
}

// The dialogs, each with arguments that pass its tests, and with a first argument that fails, and
// the answer it gets from dialog_answers.
struct Dialog {
    const char *name;
    int thread_line;
    std::function<value(value title)> call;
    const char *answer;
};

const std::vector<std::string> dialog_answers = {
    "dialogs_dialog_box 1",
    "dialogs_save_file \"/saved\"",
    "dialogs_open_file 2 \"/a\" \"/b\"",
    "dialogs_folder \"/chosen\"",
};

const Dialog dialogs[] = {
    {"dialogs_message_box", 56,
     [](value t) { return library().call("dialogs_message_box", t, string("m"), boolean(true)); },
     "null"},
    {"dialogs_dialog_box", 67,
     [](value t) { return library().call("dialogs_dialog_box", t, string("m"), boolean(true)); },
     "true"},
    {"dialogs_save_file", 80,
     [](value t) {
         return library().call("dialogs_save_file", t, string("m"), string("/f"),
                               object({{"count", integer(1)},
                                       {"descriptions", array({string("D")})},
                                       {"extensions", array({string("*.d")})}}));
     },
     "/saved"},
    {"dialogs_open_file", 129,
     [](value t) { return library().call("dialogs_open_file", t, string("m"), null()); }, "/a /b"},
    {"dialogs_folder", 178,
     [](value t) { return library().call("dialogs_folder", t, string("m")); }, "/chosen"},
};

// A dialog's answer as text: "null", "true" or "false", a string's bytes, or an array's strings
// separated by spaces.
std::string answer_of(value v) {
    if (!v)
        return "null";
    if (v->type == type_bool)
        return v->bool_value ? "true" : "false";
    if (v->type != type_array)
        return text_of(v);
    std::string joined;
    for (value element : v->elements)
        joined += (joined.empty() ? "" : " ") + text_of(element);
    return joined;
}

// What a call on a fresh thread gives: its answer (answer_of), or "<message> <line>" for the
// failure it raised.
std::string outcome_on_a_worker(const std::function<value()> &call) {
    std::string outcome;
    std::thread worker([&] {
        try {
            outcome = answer_of(call());
        } catch (const Failure &f) {
            outcome = f.message + " " + std::to_string(f.line);
        }
    });
    worker.join();
    return outcome;
}

// A dialog asked for on any thread answers there, as on the main thread: its argument tests fail
// as anywhere, and a call that passes them reaches the platform once.
TEST_F(Threads, DialogsOnAnyThreadGetTheirAnswers) {
    answer(dialog_answers);
    for (auto &d : dialogs) {
        SCOPED_TRACE(d.name);
        clear_platform_calls();
        EXPECT_EQ(outcome_on_a_worker([&] { return d.call(integer(1)); }),
                  "type not string " + std::to_string(d.thread_line + 1));
        EXPECT_EQ(platform_calls(), std::vector<std::string>());
        EXPECT_EQ(outcome_on_a_worker([&] { return d.call(string("t")); }), d.answer);
        ASSERT_EQ(platform_calls().size(), 1u);
        EXPECT_EQ(platform_calls()[0].substr(0, strlen(d.name)), d.name);
    }
}

// Dialogs asked for on every thread at once are shown one at a time (the scripted platform counts
// a dialog up while another is as misuse), each thread getting its own dialog's answer.
TEST_F(Threads, DialogsAskedForAtOnceAreShownOneAtATime) {
    answer(dialog_answers);
    const int rounds = 30;
    std::vector<ThreadRecord> records(thread_count);
    run_together([&](int t) {
        for (int n = 0; n < rounds; n++) {
            const Dialog &d = dialogs[(t + n) % (sizeof dialogs / sizeof dialogs[0])];
            std::string got = answer_of(d.call(string("t")));
            records[t].expect(got == d.answer, std::string(d.name) + ": " + got);
        }
    });
    for (int t = 0; t < thread_count; t++)
        for (auto &error : records[t].errors)
            ADD_FAILURE() << "thread " << t << ": " << error;
    EXPECT_EQ(platform_calls().size(), static_cast<size_t>(thread_count * rounds));
}

// A dialog up on the main thread does not hold the other primitives back: they run on other
// threads meanwhile, serialised among themselves.
TEST_F(Threads, ServicesGoOnWhileTheMainThreadShowsDialogs) {
    answer(echo_answers);
    std::atomic<bool> done{false};
    std::vector<ThreadRecord> records(thread_count);
    std::vector<std::thread> workers;
    for (int t = 0; t < thread_count; t++)
        workers.emplace_back([&, t] { exercise(library(), t, 0, 40, records[t]); });
    int shown = 0;
    std::thread stopper([&] {
        for (auto &w : workers)
            w.join();
        done = true;
    });
    while (!done || shown == 0) {
        library().call("dialogs_message_box", string("t"), string("m"), boolean(false));
        shown++;
    }
    stopper.join();
    for (int t = 0; t < thread_count; t++)
        for (auto &error : records[t].errors)
            ADD_FAILURE() << "thread " << t << ": " << error;
    EXPECT_EQ(misuse_count(), 0) << misuse_log();
}

// The CFFI layer binds itself at its first use; here that first use is made by every thread at
// once, in a copy of the library that no host has entered yet.
TEST_F(Threads, FirstUseFromManyThreadsAtOnce) {
    answer(echo_answers);
    std::string error;
    void *handle = host_os::open_library(VANTOREL_NDLL_UNENTERED, false, &error);
    ASSERT_NE(handle, nullptr) << error;
    auto getter =
        reinterpret_cast<void *(*)()>(host_os::library_symbol(handle, "registry_get_value__3"));
    ASSERT_NE(getter, nullptr);
    auto get_value = reinterpret_cast<value (*)(value, value, value)>(getter());
    std::vector<value> sub_keys, names;
    for (int t = 0; t < thread_count; t++) {
        sub_keys.push_back(string("sub" + std::to_string(t)));
        names.push_back(string("name" + std::to_string(t)));
    }
    std::vector<std::string> results(thread_count);
    run_together(
        [&](int t) { results[t] = text_of(get_value(integer(t), sub_keys[t], names[t])); });
    for (int t = 0; t < thread_count; t++)
        EXPECT_EQ(results[t],
                  std::to_string(t) + ":sub" + std::to_string(t) + ":name" + std::to_string(t));
    EXPECT_EQ(platform_calls().size(), static_cast<size_t>(thread_count));
    host_os::close_library(handle);
}

// Each service group has a lock of its own: a clipboard call that waits (held inside the platform
// until released) holds back neither a settings call nor the temp folder on other threads, and
// itself completes once released.
TEST_F(ScriptedTest, AClipboardCallThatWaitsHoldsBackNoOtherGroup) {
    answer({"clipboard_get_text \"clip\"", "registry_get_value \"stored\"",
            "fileutils_get_temp_folder \"/var/tmp/\""});
    hold("clipboard_get_text", 20);
    std::string clip;
    std::thread waiting([&] { clip = text_of(library().call("clipboard_get_text")); });
    ASSERT_TRUE(wait_until_held());
    std::string setting, folder;
    std::thread other([&] {
        setting =
            text_of(library().call("registry_get_value", integer(1), string("k"), string("n")));
        folder = text_of(library().call("fileutils_get_temp_folder"));
    });
    other.join(); // before the release: a lock shared with the clipboard would hold it back
    EXPECT_EQ(clip, "");
    release();
    waiting.join();
    EXPECT_EQ(setting, "stored");
    EXPECT_EQ(folder, "/var/tmp/");
    EXPECT_EQ(clip, "clip");
}

#if !defined(_WIN32)
// A forked child ends on its own, with status 0, within a safety bound of 20 s; otherwise it is
// killed and the test fails with hang.
void expect_child_ends(pid_t child, const char *hang) {
    int status = -1;
    for (int i = 0; i < 20000 && waitpid(child, &status, WNOHANG) == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << hang;
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
}

// The state letter of thread tid of this process ('R', 'S', ...), or 0 when it cannot be read.
char thread_state(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() ? line[end + 2] : 0;
}

// A process forked while a call holds its group's lock (held inside the platform) finds the lock
// free: fork waits for the call, which returns once released, and the child's own call of the
// group gets its answer rather than waiting for a thread the child does not have.
TEST_F(ScriptedTest, AChildForkedWhileACallHoldsItsGroupsLockGetsTheLock) {
    answer({"clipboard_get_text \"clip\""});
    hold("clipboard_get_text", 20);
    std::string clip;
    std::thread waiting([&] { clip = text_of(library().call("clipboard_get_text")); });
    ASSERT_TRUE(wait_until_held());
    std::atomic<pid_t> forker_tid{0}, child{-1};
    std::thread forker([&] {
        forker_tid = static_cast<pid_t>(syscall(SYS_gettid));
        pid_t pid = fork();
        if (pid == 0) {
            release(); // the parent's hold, copied: not this process's
            _exit(text_of(library().call("clipboard_get_text")) == "clip" ? 0 : 1);
        }
        child = pid;
    });
    // The sign that the fork has begun: the child is there, or the forking thread sleeps, waiting
    // for the lock the held call has.
    for (int i = 0;
         i < 20000 && child == -1 && (forker_tid == 0 || thread_state(forker_tid) != 'S'); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    release();
    waiting.join();
    forker.join();
    ASSERT_GT(child.load(), 0);
    expect_child_ends(child, "the child's clipboard call waited for a lock no thread of it held");
    EXPECT_EQ(clip, "clip");
}
#endif

// What a call on a thread of its own that runs Haxe code (as a host's thread does) answered, and
// the signs of where it is: begun once it runs Haxe code, returned once its call has.
struct HaxeThread {
    std::mutex lock;
    std::condition_variable changed;
    bool begun = false;
    std::atomic<bool> returned{false};
    std::atomic<long> id{0}; // its thread id, where the system has one to read its state by
    std::string answer;
    std::thread thread;

    explicit HaxeThread(std::function<value()> call)
        : thread([this, call] {
              enter_haxe_code();
#if !defined(_WIN32)
              id = static_cast<long>(syscall(SYS_gettid));
#endif
              {
                  std::lock_guard<std::mutex> guard(lock);
                  begun = true;
              }
              changed.notify_all();
              answer = answer_of(call());
              returned = true;
              leave_haxe_code();
          }) {
    }

    bool wait_begun() {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(20), [this] { return begun; });
    }
};

// A second dialog asked for while one is up waits its turn inside the host's blocking region: a
// collection, which stops the world as hxcpp's does, completes while it waits; it reaches the
// platform only once the first has been answered, and gets its own answer.
TEST_F(ScriptedTest, ASecondDialogWaitsItsTurnWithoutHoldingTheCollectorBack) {
    answer(dialog_answers);
    hold("dialogs_dialog_box", 20);
    HaxeThread first([] {
        return library().call("dialogs_dialog_box", string("first"), string("m"), boolean(false));
    });
    bool held = wait_until_held();
    HaxeThread second(
        [] { return library().call("dialogs_folder", string("second"), string("m")); });
    bool begun = second.wait_begun();
    stop_world();
    // Still once the second thread is inside its blocking region.
    bool still = wait_world_still(20);
#if !defined(_WIN32)
    // The sign that it waits: it sleeps. On its turn; or, were it let through, only after its
    // dialog had reached the platform and come back, waiting for the collection to end.
    for (int i = 0; i < 20000 && thread_state(static_cast<pid_t>(second.id)) != 'S'; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
    bool waiting = !second.returned;
    std::vector<std::string> meanwhile = platform_calls();
    restart_world();
    release();
    first.thread.join();
    second.thread.join();

    EXPECT_TRUE(held);
    EXPECT_TRUE(begun);
    EXPECT_TRUE(still) << "the collection waited for the thread waiting its turn";
    EXPECT_TRUE(waiting);
    // The first dialog's line is written as it returns.
    EXPECT_EQ(meanwhile, std::vector<std::string>()) << "a dialog reached the platform while "
                                                        "another was up";
    EXPECT_EQ(first.answer, "true");
    EXPECT_EQ(second.answer, "/chosen");
    std::vector<std::string> calls = platform_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "dialogs_dialog_box \"first\" \"m\" 0");
    EXPECT_EQ(calls[1], "dialogs_folder \"second\" \"m\"");
}

// The dialogs' turn itself: the thread that has it takes it again without waiting for itself (a
// dialog asked for from a callback of its dialog's modal loop), and once it has given back each,
// another thread gets the turn, and after that this one again.
TEST(DialogsTurn, TheThreadWhoseDialogIsUpTakesItAgain) {
    vantorel_dialog_turn_take();
    vantorel_dialog_turn_take();
    vantorel_dialog_turn_give();
    vantorel_dialog_turn_give();
    bool served = false;
    std::thread other([&] {
        vantorel_dialog_turn_take();
        served = true;
        vantorel_dialog_turn_give();
    });
    other.join();
    EXPECT_TRUE(served);
    vantorel_dialog_turn_take();
    vantorel_dialog_turn_give();
}

// The thread on which the dialog up runs its modal loop, asking from a callback of that loop, is
// let through while another thread has the turn (a wait there would hold that dialog for good); the
// turn is free once both have given it back.
TEST(DialogsTurn, TheThreadThatRunsTheLoopOfTheDialogUpTakesItToo) {
    vantorel_dialog_turn_take();
    std::promise<void> through;
    std::thread loop([&] {
        loop_thread = std::this_thread::get_id();
        vantorel_dialog_turn_take();
        through.set_value();
        vantorel_dialog_turn_give();
    });
    bool let_through =
        through.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    vantorel_dialog_turn_give();
    loop.join();
    loop_thread = std::thread::id();
    EXPECT_TRUE(let_through) << "the loop's thread waited for the turn its loop's dialog has";
    std::thread other([] {
        vantorel_dialog_turn_take();
        vantorel_dialog_turn_give();
    });
    other.join();
}

#if !defined(_WIN32)
// A child forked by the thread that runs another thread's dialog's loop, from a dialog of its own
// up over it: the child has that dialog up and gives it back, and the turn is then free for a
// dialog asked for in no loop.
TEST(DialogsTurn, AChildForkedFromADialogUpOverAnothersKeepsItsOwn) {
    vantorel_dialog_turn_take();
    pid_t child = -1;
    std::thread loop([&] {
        loop_thread = std::this_thread::get_id();
        vantorel_dialog_turn_take();
        child = fork();
        if (child == 0) {
            alarm(20); // the safety limit of a turn that never comes
            vantorel_dialog_turn_give();
            loop_thread = std::thread::id(); // a dialog asked for afterwards, in no loop
            vantorel_dialog_turn_take();
            vantorel_dialog_turn_give();
            _exit(0);
        }
        vantorel_dialog_turn_give();
    });
    loop.join();
    loop_thread = std::thread::id();
    vantorel_dialog_turn_give();
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child's turn was not free after its own dialog: status " << status;
}
#endif

#if !defined(_WIN32)
// A process forked while a dialog is up: the fork does not wait for the dialog (its user may take
// any time), and the child, which has no dialog up, gets its own dialog's answer.
TEST_F(ScriptedTest, AChildForkedWhileADialogIsUpShowsItsOwn) {
    answer(dialog_answers);
    hold("dialogs_dialog_box", 20);
    std::string first;
    std::thread up([&] {
        first = answer_of(
            library().call("dialogs_dialog_box", string("t"), string("m"), boolean(false)));
    });
    bool held = wait_until_held();
    pid_t child = fork();
    if (child == 0) {
        release(); // the parent's hold, copied: not this process's
        _exit(text_of(library().call("dialogs_folder", string("t"), string("m"))) == "/chosen" ? 0
                                                                                               : 1);
    }
    release();
    up.join();
    EXPECT_TRUE(held);
    ASSERT_GT(child, 0);
    expect_child_ends(child, "the child's dialog waited for a dialog no thread of it had up");
    EXPECT_EQ(first, "true");
}
#endif

} // namespace
