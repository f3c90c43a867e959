/* The X server as the library asks it itself, beside GNUstep: the default screen's size, and
   the text another X program offers on the CLIPBOARD. Xlib waits for the server with no bound
   (a stopped server holds XOpenDisplay until it runs again), so each question is asked on a
   thread of the library's own, over a connection of its own (Xlib serialises its own state
   since 1.8), and its caller waits for the answer a bounded time. A thread that the server holds
   past that bound ends when the server lets it; while one is held, a caller waits for it within
   its own bound rather than leave another thread behind. */
#include "x11.h"

#include <X11/Xlib.h>
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* How long a caller waits for the server's answer, and the owner's. */
#define ANSWER_MS 2000

/* A question, shared by its caller and the thread that asks it. */
struct question {
    /* Asks it of display: 1 answered, 0 not; waits for no event past deadline. */
    int (*ask)(Display *display, struct question *question);
    struct timespec deadline;
    int result; /* ASKING until the thread has asked it; then what ask answered */
    int left;   /* the caller stopped waiting: the thread frees it */
    int width, height;
    char *bytes;
    size_t length;
};
#define ASKING (-2)

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t answered;
static pthread_once_t prepared = PTHREAD_ONCE_INIT;
/* Under the lock: threads that the server holds past their caller's bound. */
static int held;

static void free_question(struct question *question) {
    free(question->bytes);
    free(question);
}

/* The thread that asks: opens a connection, asks, closes it. */
static void *ask_server(void *argument) {
    struct question *question = argument;
    int result = 0;
    Display *display = XOpenDisplay(NULL);
    if (display != NULL) {
        result = question->ask(display, question);
        XCloseDisplay(display);
    }
    pthread_mutex_lock(&lock);
    int left = question->left;
    question->result = result;
    if (left)
        held--;
    pthread_cond_broadcast(&answered);
    pthread_mutex_unlock(&lock);
    if (left)
        free_question(question);
    return NULL;
}

static void make_condition(void) {
    pthread_condattr_t monotonic;
    pthread_condattr_init(&monotonic);
    pthread_condattr_setclock(&monotonic, CLOCK_MONOTONIC);
    pthread_cond_init(&answered, &monotonic);
    pthread_condattr_destroy(&monotonic);
}

/* A forked process has none of its parent's threads: none is held there, none waits, and the
   lock, taken around the fork, is free. */
static void before_fork(void) {
    pthread_mutex_lock(&lock);
}

static void after_fork_in_parent(void) {
    pthread_mutex_unlock(&lock);
}

static void after_fork_in_child(void) {
    held = 0;
    make_condition();
    pthread_mutex_unlock(&lock);
}

static void prepare(void) {
    make_condition();
    pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
}

/* Starts the asking thread, detached and with every signal held back (the host's signals are for
   the host's threads); 0 when it could not be started. */
static int start_asking(struct question *question) {
    pthread_attr_t detached;
    pthread_attr_init(&detached);
    pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t thread;
    int started = pthread_create(&thread, &detached, ask_server, question) == 0;
    pthread_sigmask(SIG_SETMASK, &before, NULL);
    pthread_attr_destroy(&detached);
    return started;
}

/* Milliseconds left until deadline, 0 once it has passed. */
static int ms_left(const struct timespec *deadline) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long left =
        (deadline->tv_sec - now.tv_sec) * 1000LL + (deadline->tv_nsec - now.tv_nsec) / 1000000L;
    return left > 0 ? (int)left : 0;
}

/* Asks the question (malloc'd, zeroed, its ask set) on a thread of its own and waits for the
   answer until ANSWER_MS have passed: 1 when it was answered (the question is the caller's
   again, to read and free); else 0 (no server, or no thread could ask it) or -1 (no answer in
   time), the question no longer the caller's. */
static int ask(struct question *question) {
    pthread_once(&prepared, prepare);
    clock_gettime(CLOCK_MONOTONIC, &question->deadline);
    question->deadline.tv_sec += ANSWER_MS / 1000;
    question->deadline.tv_nsec += ANSWER_MS % 1000 * 1000000L;
    if (question->deadline.tv_nsec >= 1000000000L) {
        question->deadline.tv_sec++;
        question->deadline.tv_nsec -= 1000000000L;
    }
    question->result = ASKING;
    pthread_mutex_lock(&lock);
    /* Behind a thread the server holds, for as long as the bound lets. */
    while (held > 0 && pthread_cond_timedwait(&answered, &lock, &question->deadline) != ETIMEDOUT)
        ;
    int result = held > 0 ? -1 : start_asking(question) ? ASKING : 0;
    if (result != ASKING) {
        pthread_mutex_unlock(&lock);
        free_question(question);
        return result;
    }
    while (question->result == ASKING &&
           pthread_cond_timedwait(&answered, &lock, &question->deadline) != ETIMEDOUT)
        ;
    result = question->result;
    if (result == ASKING) {
        question->left = 1;
        held++;
        result = -1;
    }
    pthread_mutex_unlock(&lock);
    if (result == 0)
        free_question(question);
    return result;
}

static int ask_screen(Display *display, struct question *question) {
    int screen = DefaultScreen(display);
    question->width = DisplayWidth(display, screen);
    question->height = DisplayHeight(display, screen);
    return 1;
}

int vantorel_x11_screen_size(int *width, int *height) {
    struct question *question = calloc(1, sizeof *question);
    if (question == NULL)
        return 0;
    question->ask = ask_screen;
    int result = ask(question);
    if (result != 1)
        return result;
    *width = question->width;
    *height = question->height;
    free_question(question);
    return 1;
}

/* Waits for the next event of the kind for window, until the question's deadline; 0 when none
   came by then. */
static int next_event(Display *display, struct question *question, Window window, int type,
                      XEvent *event) {
    for (;;) {
        while (XPending(display) > 0) {
            XNextEvent(display, event);
            if (event->type == type && event->xany.window == window)
                return 1;
        }
        int left = ms_left(&question->deadline);
        if (left == 0)
            return 0;
        struct pollfd readable = {ConnectionNumber(display), POLLIN, 0};
        if (poll(&readable, 1, left) < 0 && errno != EINTR)
            return 0;
    }
}

/* Appends the 8-bit property of window to the question's bytes, deleting it; *type is its type.
   0 when it could not be read. */
static int take_property(Display *display, struct question *question, Window window, Atom property,
                         Atom *type, unsigned long *count) {
    int format;
    unsigned long after;
    unsigned char *data = NULL;
    if (XGetWindowProperty(display, window, property, 0, 0x1fffffff, True, AnyPropertyType, type,
                           &format, count, &after, &data) != Success)
        return 0;
    int taken = 1;
    if (*count > 0 && format == 8) {
        char *grown = realloc(question->bytes, question->length + *count + 1);
        if (grown != NULL) {
            memcpy(grown + question->length, data, *count);
            question->bytes = grown;
            question->length += *count;
            grown[question->length] = '\0';
        } else {
            taken = 0;
        }
    }
    XFree(data);
    return taken;
}

/* The CLIPBOARD's owner is asked for UTF8_STRING into a property of a window of the library's
   own, and the text read from it, in pieces when the owner sends it so (INCR). */
static int ask_clipboard(Display *display, struct question *question) {
    Atom names[4];
    char *spelled[] = {"CLIPBOARD", "UTF8_STRING", "INCR", "VANTOREL_CLIPBOARD"};
    if (!XInternAtoms(display, spelled, 4, False, names))
        return 0;
    Atom clipboard = names[0], utf8 = names[1], incr = names[2], property = names[3];
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    XEvent event;
    Atom type;
    unsigned long count;
    if (!next_event(display, question, window, SelectionNotify, &event) ||
        event.xselection.property == None ||
        !take_property(display, question, window, property, &type, &count))
        return 0;
    if (type == incr) {
        /* The INCR property is deleted: the owner then sends each piece in turn, the last
           empty. */
        free(question->bytes);
        question->bytes = NULL;
        question->length = 0;
        do {
            do {
                if (!next_event(display, question, window, PropertyNotify, &event))
                    return 0;
            } while (event.xproperty.atom != property || event.xproperty.state != PropertyNewValue);
            if (!take_property(display, question, window, property, &type, &count))
                return 0;
        } while (count > 0);
    }
    if (question->bytes == NULL) {
        question->bytes = calloc(1, 1);
        if (question->bytes == NULL)
            return 0;
    }
    return 1;
}

int vantorel_x11_clipboard_text(char **bytes, size_t *length) {
    struct question *question = calloc(1, sizeof *question);
    if (question == NULL)
        return 0;
    question->ask = ask_clipboard;
    int result = ask(question);
    if (result != 1)
        return result;
    *bytes = question->bytes;
    *length = question->length;
    question->bytes = NULL;
    free_question(question);
    return 1;
}
