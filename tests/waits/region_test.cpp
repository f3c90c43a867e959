// A call the table says returns at once, but which waits on this backend, is listed in the
// backend's VANTOREL_PLATFORM_WAITS, so that it waits inside the host's blocking region, where a
// collection need not wait for it. Shown with the backend's library in the stand-in hxcpp host,
// in a session whose X server is stopped: a thread running Haxe code makes the call while
// another collects, as hxcpp collects, stopping the world. The collection runs while the call
// still waits on the server when, and only when, the call waits inside the region: a thread
// leaving the region waits for the collection to end, and one outside it holds the collection
// back until its call has returned. Runs inside a session of scripts/headless/session.sh.
//
// Usage: region_test <library> <the session's Xvfb pid file> <primitive>
#include "standin.h"

#include "check.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Far above the bound of any one call (a second or two), far below the session's timeout.
constexpr int give_up_seconds = 20;

// Waits for process pid to be stopped (state T in /proc); true when it is.
bool stopped(pid_t pid) {
    for (int i = 0; i < give_up_seconds * 100; i++) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        size_t end = text.rfind(')');
        if (end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'T')
            return true;
        usleep(10000);
    }
    return false;
}

// The call under test, with arguments the backend answers plainly.
standin::value call(const standin::Library &library, const std::string &primitive) {
    if (primitive == "misc_get_key_state")
        return library.call(primitive, standin::integer(0x61));
    return library.call(primitive);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4 || (std::string(argv[3]) != "misc_get_key_state" &&
                      std::string(argv[3]) != "display_get_screen_size")) {
        fprintf(stderr, "usage: region_test <library> <Xvfb pid file> misc_get_key_state | "
                        "display_get_screen_size\n");
        return 2;
    }
    std::string primitive = argv[3];
    pid_t server = 0;
    std::ifstream(argv[2]) >> server;
    CHECK(server > 0, "no process id in %s", argv[2]);
    if (server <= 0)
        return report(argv[3]);
    standin::Library library(argv[1]);
    // The display started while the server answers, so that what waits is the call's own
    // question; the screen's first call is what waits for it.
    if (primitive != "display_get_screen_size")
        library.call("display_get_screen_size");

    kill(server, SIGSTOP);
    CHECK(stopped(server), "the X server did not stop");
    // The world is stopped before the caller runs Haxe code, so that a call that leaves the
    // region can only do so once the collection is over, however the threads are scheduled.
    standin::stop_world();
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        standin::enter_haxe_code();
        {
            std::lock_guard<std::mutex> hold(lock);
            entered = true;
        }
        changed.notify_all();
        call(library, primitive);
        returned = true;
        standin::leave_haxe_code();
    });
    bool caller_runs;
    {
        std::unique_lock<std::mutex> hold(lock);
        caller_runs =
            changed.wait_for(hold, std::chrono::seconds(give_up_seconds), [&] { return entered; });
    }
    bool still = standin::wait_world_still(give_up_seconds);
    bool while_waiting = !returned;
    standin::restart_world();
    kill(server, SIGCONT);
    caller.join();

    CHECK(caller_runs, "the calling thread did not start");
    CHECK(still,
          "the collection waited %d s for the thread calling %s: it waited on the stopped "
          "X server outside the blocking region",
          give_up_seconds, argv[3]);
    CHECK(!still || while_waiting,
          "%s had returned when the collection ran: it waited on the stopped X server outside "
          "the blocking region, holding the collection back",
          argv[3]);
    CHECK(standin::misuse_count() == 0, "the host's rules broken: %s",
          standin::misuse_log().c_str());
    return report(argv[3]);
}
