/* Waiting on other processes through GNUstep's pasteboard: an X11 clipboard owner that never
   answers must not hold a read of the clipboard longer than its bound. Runs inside a session of
   scripts/headless/session.sh (Xvfb, and gpbs, which bridges the pasteboard to X11).

   Usage: waits_test hung-owner */
#include "clipboard.h"

#import <Foundation/Foundation.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "check.h"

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

int main(int argc, char **argv) {
    if (argc != 2 || strcmp(argv[1], "hung-owner") != 0) {
        fprintf(stderr, "usage: waits_test hung-owner\n");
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
