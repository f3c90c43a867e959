// The product library in the stand-in hxcpp host, its dialog asked for on a thread of the host's
// while the main thread goes on with its loop, as a program that draws its own window does: the
// real GTK question comes up, a person answers it (gtk/answer.sh of the sessions), and the worker
// gets the answer. Meanwhile the main thread's own calls of the library are answered, and the
// host's rules hold. Runs in a session of scripts/headless/session.sh gtk.
//
// Usage: worker_dialog <library> <gtk/answer.sh>
#include "standin.h"

#include "check.h"

#include <atomic>
#include <chrono>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char **environ;

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: worker_dialog <library> <answer.sh>\n");
        return 2;
    }
    standin::Library library(argv[1]);
    std::atomic<bool> answered{false};
    std::string answer = "none";
    std::thread worker([&] {
        standin::enter_haxe_code();
        standin::value confirmed = library.call(
            "dialogs_dialog_box", standin::string("From a worker"),
            standin::string("The main thread goes on meanwhile."), standin::boolean(false));
        answer = !confirmed ? "null" : confirmed->bool_value ? "true" : "false";
        standin::leave_haxe_code();
        answered = true;
    });

    const char *person_argv[] = {"bash", argv[2], "ok", nullptr};
    pid_t person = -1;
    int spawned = posix_spawnp(&person, "bash", nullptr, nullptr,
                               const_cast<char *const *>(person_argv), environ);
    CHECK(spawned == 0, "no one to answer: %s", strerror(spawned));

    // The main thread's loop: a call of the library in each round, each answered while the
    // dialog is up. The answer ends it; the person's leaving ends it too, answered or not.
    int rounds = 0, wrong = 0, status = -1;
    while (!answered && spawned == 0) {
        standin::value size = library.call("display_get_screen_size");
        if (standin::field(size, "w")->int_value != 1280)
            wrong++;
        rounds++;
        if (waitpid(person, &status, WNOHANG) == person) {
            person = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    if (person > 0)
        waitpid(person, &status, 0);

    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the dialog was not answered as it "
                                                         "should");
    CHECK(answer == "true", "the worker got %s", answer.c_str());
    CHECK(rounds > 0 && wrong == 0, "the main thread's %d calls, %d wrong, while the dialog was up",
          rounds, wrong);
    CHECK(standin::misuse_count() == 0, "the host's rules broken: %s",
          standin::misuse_log().c_str());
    return report("worker_dialog");
}
