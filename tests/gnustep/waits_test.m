/* Waiting on other processes: an X11 clipboard owner that never answers must not hold a read
   of the clipboard longer than its bound, nor a stopped pasteboard, notification or X server,
   nor a program of the workspace that never ends, any call that needs it. Runs inside a session of
   scripts/headless/session.sh (Xvfb, and gpbs, which bridges the pasteboard to X11).

   Usage: waits_test hung-owner | stopped-servers | stopped-notification-server | hung-tasks
   (first-window is the child of hung-tasks) */
#include "browser.h"
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"

#import <Foundation/Foundation.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "check.h"
#include "servers.h"

/* Far above the bound of one read (a second or two), well below what an unbounded wait on a
   silent owner takes (about 21 s through GNUstep's pasteboard server). */
#define GIVE_UP_SECONDS 10

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

/* A process that takes the CLIPBOARD selection and offers text, then never gives it: it
   answers a request for its targets (TARGETS and UTF8_STRING) and leaves every other request
   unanswered. It writes "owner\n" on fd once it owns the clipboard. */
static pid_t hung_owner(int fd) {
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    Display *display = XOpenDisplay(NULL);
    if (display == NULL)
        _exit(1);
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Atom targets = XInternAtom(display, "TARGETS", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    if (XGetSelectionOwner(display, clipboard) != window)
        _exit(1);
    if (write(fd, "owner\n", 6) != 6)
        _exit(1);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        XSelectionRequestEvent *request = &event.xselectionrequest;
        if (event.type != SelectionRequest || request->target != targets)
            continue;
        Atom offered[] = {targets, utf8};
        XChangeProperty(display, request->requestor, request->property, XA_ATOM, 32,
                        PropModeReplace, (unsigned char *)offered, 2);
        XSelectionEvent reply = {.type = SelectionNotify,
                                 .requestor = request->requestor,
                                 .selection = request->selection,
                                 .target = request->target,
                                 .property = request->property,
                                 .time = request->time};
        XSendEvent(display, request->requestor, False, 0, (XEvent *)&reply);
        XFlush(display);
    }
}

/* Runs body(argument) on a thread of its own and waits for it, at most GIVE_UP_SECONDS; 0 when
   it did not end by then (it is left running). */
struct job {
    void *(*body)(void *);
    void *argument;
    pthread_mutex_t lock;
    pthread_cond_t changed;
    int done;
};

static void *run_job(void *argument) {
    struct job *job = argument;
    job->body(job->argument);
    pthread_mutex_lock(&job->lock);
    job->done = 1;
    pthread_cond_broadcast(&job->changed);
    pthread_mutex_unlock(&job->lock);
    return NULL;
}

static int on_worker(void *(*body)(void *), void *argument) {
    /* Left to the thread when it does not end in time. */
    struct job *job = calloc(1, sizeof *job);
    pthread_t thread;
    if (job == NULL)
        return 0;
    job->body = body;
    job->argument = argument;
    pthread_mutex_init(&job->lock, NULL);
    pthread_cond_init(&job->changed, NULL);
    if (pthread_create(&thread, NULL, run_job, job) != 0)
        return 0;
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += GIVE_UP_SECONDS;
    pthread_mutex_lock(&job->lock);
    while (!job->done && pthread_cond_timedwait(&job->changed, &job->lock, &until) == 0)
        ;
    int done = job->done;
    pthread_mutex_unlock(&job->lock);
    if (done) {
        pthread_join(thread, NULL);
        free(job);
    }
    return done;
}

static void *measure_screen(void *size) {
    vantorel_display_get_screen_size(size);
    return NULL;
}

/* Stops the process (SIGSTOP) and waits until it shows as stopped; 0 when it did not. */
static int stop(pid_t pid) {
    if (pid <= 0 || kill(pid, SIGSTOP) != 0)
        return 0;
    for (double deadline = now() + GIVE_UP_SECONDS; process_state(pid) != 'T';) {
        if (now() > deadline)
            return 0;
        usleep(10 * 1000);
    }
    return 1;
}

/* The clipboard while its server is stopped, before this process has reached it and after:
   each call gives its empty answer while the server is still stopped, and the clipboard works
   again once it runs (gpbs ends at SIGCONT, and GNUstep starts another). */
static void check_stopped_pasteboard(void) {
    for (int round = 0; round < 2; round++) {
        const char *when = round == 0 ? "before the first call" : "after it";
        pid_t server = pasteboard_server();
        CHECK(stop(server), "%s: the pasteboard server %d was not stopped", when, (int)server);
        /* The read waits for the server, the store behind it (before the first call: for the
           thread that still waits to reach the server). */
        char *text = vantorel_clipboard_get_text();
        int stored = vantorel_clipboard_set_text("not stored");
        CHECK(text == NULL && stored == -1 && process_state(server) == 'T',
              "%s: read %s, stored %d, the server %c", when, shown(text), stored,
              process_state(server));
        free(text);
        kill(server, SIGCONT);
        /* Until the new server answers, thirty seconds at most (a safety limit). */
        for (double deadline = now() + 30; now() < deadline;)
            if (vantorel_clipboard_set_text("once it runs ✓") == 0)
                break;
        text = vantorel_clipboard_get_text();
        CHECK(same_text(text, "once it runs ✓"), "%s: read %s", when, shown(text));
        free(text);
    }
}

/* The screen and the dialogs while the X server is stopped, before the application object is
   made: the screen measured on another thread and on the main thread, which would make the
   application object, is 0 by 0 and a dialog gives its empty answer, while the server is still
   stopped; once it runs, both threads measure it. */
static void check_stopped_x_server(void) {
    struct screen_size before = {0, 0};
    CHECK(on_worker(measure_screen, &before) && before.width > 0, "no screen to begin with");
    pid_t server = x_server();
    CHECK(stop(server), "the X server %d was not stopped", (int)server);
    for (int call = 0; call < 2; call++) {
        struct screen_size size = {-1, -1};
        CHECK(on_worker(measure_screen, &size), "call %d on a worker did not return", call);
        CHECK(size.width == 0 && size.height == 0 && process_state(server) == 'T',
              "call %d on a worker: %dx%d, the server %c", call, size.width, size.height,
              process_state(server));
    }
    /* A safety limit for the main thread's calls, which no worker can make for it. */
    alarm(GIVE_UP_SECONDS * 3);
    struct screen_size size = {-1, -1};
    vantorel_display_get_screen_size(&size);
    CHECK(size.width == 0 && size.height == 0 && process_state(server) == 'T',
          "on the main thread: %dx%d, the server %c", size.width, size.height,
          process_state(server));
    int confirmed = vantorel_dialogs_dialog_box("Stopped", "The X server is stopped", 0);
    CHECK(confirmed == 0 && process_state(server) == 'T', "the question answered %d, the server %c",
          confirmed, process_state(server));
    kill(server, SIGCONT);
    /* Until the server has answered the threads it held, thirty seconds at most (a safety
       limit). */
    for (double deadline = now() + 30; now() < deadline;) {
        size = (struct screen_size){-1, -1};
        if (on_worker(measure_screen, &size) && size.width == before.width)
            break;
    }
    CHECK(size.width == before.width && size.height == before.height, "once it runs: %dx%d",
          size.width, size.height);
    size = (struct screen_size){-1, -1};
    vantorel_display_get_screen_size(&size);
    CHECK(size.width == before.width && size.height == before.height,
          "on the main thread once it runs: %dx%d", size.width, size.height);
    alarm(0);
}

/* Writes text to path with the given mode; 0 when it could not. */
static int write_file(const char *path, const char *text, mode_t mode) {
    FILE *file = fopen(path, "w");
    if (file == NULL)
        return 0;
    int written = fputs(text, file) >= 0;
    return fclose(file) == 0 && written && chmod(path, mode) == 0;
}

/* The child of check_hung_tasks: a URL opened before the application object is made, then the
   screen measured on the main thread, which makes it. */
static int first_window(void) {
    printf("browser %d\n", vantorel_browser_launch("https://example.invalid/"));
    struct screen_size size = {0, 0};
    vantorel_display_get_screen_size(&size);
    printf("screen %dx%d\n", size.width, size.height);
    return 0;
}

/* The programs GNUstep's workspace runs and waits for (make_services, as the application object
   is made, and xdg-open for a URL no application takes), when they never end: each call still
   returns, while they run on. They are found first among the user's tools, which a GNUstep
   configuration of the test's own names. */
static void check_hung_tasks(void) {
    char folder[] = "/tmp/vantorel-tasks-XXXXXX", path[PATH_MAX], text[2 * PATH_MAX];
    CHECK(mkdtemp(folder) != NULL, "no folder");
    static const char *const tools[] = {"make_services", "xdg-open"};
    for (size_t i = 0; i < sizeof tools / sizeof *tools; i++) {
        snprintf(path, sizeof path, "%s/%s", folder, tools[i]);
        snprintf(text, sizeof text, "#!/bin/sh\necho $$ >%s.pid\nexec sleep 600 >/dev/null 2>&1\n",
                 path);
        CHECK(write_file(path, text, 0700), "cannot write %s", path);
    }
    /* The session's configuration, and the folder of tools. */
    FILE *session = fopen(getenv("GNUSTEP_CONFIG_FILE"), "r");
    size_t n = session != NULL ? fread(text, 1, sizeof text - PATH_MAX, session) : 0;
    if (session != NULL)
        fclose(session);
    snprintf(text + n, sizeof text - n, "\nGNUSTEP_USER_DIR_TOOLS=%s\n", folder);
    char configuration[PATH_MAX];
    snprintf(configuration, sizeof configuration, "%s/GNUstep.conf", folder);
    CHECK(n > 0 && write_file(configuration, text, 0600), "cannot write %s", configuration);

    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    self[length > 0 ? length : 0] = '\0';
    int out[2];
    CHECK(pipe(out) == 0, "no pipe");
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        setenv("GNUSTEP_CONFIG_FILE", configuration, 1);
        execl(self, self, "first-window", (char *)NULL);
        _exit(127);
    }
    close(out[1]);
    char said[256] = "";
    size_t got = 0;
    for (double deadline = now() + 6 * GIVE_UP_SECONDS;
         got < sizeof said - 1 && now() < deadline;) {
        struct pollfd readable = {out[0], POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0)
            continue;
        ssize_t n = read(out[0], said + got, sizeof said - 1 - got);
        if (n <= 0)
            break;
        got += (size_t)n;
        said[got] = '\0';
    }
    close(out[0]);
    int status = -1;
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    int width = 0, height = 0;
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
              sscanf(said, "browser 0\nscreen %dx%d", &width, &height) == 2 && width > 0,
          "the calls did not return as they should: status %d, said:\n%s", status, said);
    /* Both still run, and are ended here. */
    for (size_t i = 0; i < sizeof tools / sizeof *tools; i++) {
        snprintf(path, sizeof path, "%s/%s.pid", folder, tools[i]);
        FILE *file = fopen(path, "r");
        int pid = 0;
        CHECK(file != NULL && fscanf(file, "%d", &pid) == 1, "%s never ran", tools[i]);
        if (file != NULL)
            fclose(file);
        char state = pid > 0 ? process_state(pid) : 0;
        CHECK(state != 0 && state != 'Z', "%s ended (%c)", tools[i], state);
        if (pid > 0)
            kill(pid, SIGKILL);
    }
    snprintf(text, sizeof text, "rm -rf '%s'", folder);
    CHECK(system(text) == 0, "%s", text);
}

/* The calls that reach the distributed notification server while it is stopped: a URL opened
   and the first window made (the workspace and the application object use it) return while it
   is still stopped. */
static void check_stopped_notification_server(void) {
    pid_t server = notification_server();
    CHECK(stop(server), "the notification server %d was not stopped", (int)server);
    alarm(GIVE_UP_SECONDS * 6);
    int opened = vantorel_browser_launch("https://example.invalid/");
    CHECK(opened == 0 && process_state(server) == 'T', "the URL gave %d, the server %c", opened,
          process_state(server));
    struct screen_size size = {-1, -1};
    vantorel_display_get_screen_size(&size);
    CHECK(size.width >= 0 && process_state(server) == 'T', "the screen %dx%d, the server %c",
          size.width, size.height, process_state(server));
    alarm(0);
    kill(server, SIGKILL);
}

int main(int argc, char **argv) {
    if (argc == 2 && strcmp(argv[1], "first-window") == 0)
        return first_window();
    if (argc == 2 && strcmp(argv[1], "hung-tasks") == 0) {
        check_hung_tasks();
        return report("waits_test hung-tasks");
    }
    if (argc == 2 && strcmp(argv[1], "stopped-notification-server") == 0) {
        check_stopped_notification_server();
        return report("waits_test stopped-notification-server");
    }
    if (argc == 2 && strcmp(argv[1], "stopped-servers") == 0) {
        check_stopped_pasteboard();
        check_stopped_x_server();
        return report("waits_test stopped-servers");
    }
    if (argc != 2 || strcmp(argv[1], "hung-owner") != 0) {
        fprintf(stderr, "usage: waits_test hung-owner | stopped-servers | "
                        "stopped-notification-server | hung-tasks\n");
        return 2;
    }
    int pipe_fds[2];
    CHECK(pipe(pipe_fds) == 0, "no pipe");
    pid_t owner = hung_owner(pipe_fds[1]);
    char line[8] = "";
    CHECK(owner > 0 && read(pipe_fds[0], line, 6) == 6 && strncmp(line, "owner\n", 6) == 0,
          "the silent owner did not start");
    /* The X11 clipboard reaches the pasteboard through gpbs, which asks the owner. */
    for (int round = 0; round < 2; round++) {
        double started = now();
        char *text = vantorel_clipboard_get_text();
        double took = now() - started;
        CHECK(text == NULL, "read %s from a silent owner", shown(text));
        CHECK(took < GIVE_UP_SECONDS, "read %d waited %.1f s for a silent owner", round, took);
        printf("read %d: %.1f s\n", round, took);
        free(text);
    }
    /* kill() must never see -1, which means every process. */
    if (owner > 0) {
        kill(owner, SIGKILL);
        waitpid(owner, NULL, 0);
    }

    /* An owner stopped by a signal after it served the clipboard once (xclip). */
    if (system("echo stopped owner | xclip -i -selection clipboard") != 0 ||
        system("xclip -o -selection clipboard >/dev/null") != 0) {
        CHECK(0, "xclip did not take the clipboard");
        return report("waits_test hung-owner");
    }
    CHECK(system("pkill -STOP -n -x -u \"$(id -u)\" xclip") == 0, "xclip not stopped");
    for (int round = 0; round < 2; round++) {
        double started = now();
        char *text = vantorel_clipboard_get_text();
        double took = now() - started;
        CHECK(took < GIVE_UP_SECONDS, "read %d waited %.1f s for a stopped xclip", round, took);
        printf("stopped xclip, read %d: %.1f s, %s\n", round, took, shown(text));
        free(text);
    }
    CHECK(system("pkill -KILL -n -x -u \"$(id -u)\" xclip") == 0, "xclip not killed");
    return report("waits_test hung-owner");
}
