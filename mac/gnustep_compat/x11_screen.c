/* The size of the X server's default screen, asked over a connection of its own so that any
   thread may ask (Xlib serialises its own state since 1.8). Xlib waits for the server with no
   bound (a stopped server holds XOpenDisplay until it runs again), so the server is asked on a
   thread of the library's own, and the caller waits for its answer a bounded time. Only one
   such thread asks at a time: callers that come while it asks wait for its answer, and while it
   is held by a server that does not answer, every caller gets no answer after the bound. */
#include "x11_screen.h"

#include <X11/Xlib.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

/* How long a caller waits for the server's answer. */
#define ANSWER_MS 2000

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t answered;
static pthread_once_t prepared = PTHREAD_ONCE_INIT;
/* Under the lock: whether a thread is asking; how many answers have come, and the last one. */
static int asking;
static unsigned long answers;
static int last_known, last_width, last_height;

/* The thread that asks: opens a connection, reads the default screen's size, closes it. */
static void *ask_server(void *unused) {
    (void)unused;
    int known = 0, width = 0, height = 0;
    Display *display = XOpenDisplay(NULL);
    if (display != NULL) {
        int screen = DefaultScreen(display);
        width = DisplayWidth(display, screen);
        height = DisplayHeight(display, screen);
        known = 1;
        XCloseDisplay(display);
    }
    pthread_mutex_lock(&lock);
    last_known = known;
    last_width = width;
    last_height = height;
    answers++;
    asking = 0;
    pthread_cond_broadcast(&answered);
    pthread_mutex_unlock(&lock);
    return NULL;
}

static void make_condition(void) {
    pthread_condattr_t monotonic;
    pthread_condattr_init(&monotonic);
    pthread_condattr_setclock(&monotonic, CLOCK_MONOTONIC);
    pthread_cond_init(&answered, &monotonic);
    pthread_condattr_destroy(&monotonic);
}

/* A forked process has none of its parent's threads: none asks there, none waits, and the
   lock, taken around the fork, is free. */
static void before_fork(void) {
    pthread_mutex_lock(&lock);
}

static void after_fork_in_parent(void) {
    pthread_mutex_unlock(&lock);
}

static void after_fork_in_child(void) {
    asking = 0;
    make_condition();
    pthread_mutex_unlock(&lock);
}

static void prepare(void) {
    make_condition();
    pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
}

/* Starts the asking thread, detached and with every signal held back (the host's signals are for
   the host's threads); 0 when it could not be started. Called under the lock. */
static int start_asking(void) {
    pthread_attr_t detached;
    pthread_attr_init(&detached);
    pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t thread;
    int started = pthread_create(&thread, &detached, ask_server, NULL) == 0;
    pthread_sigmask(SIG_SETMASK, &before, NULL);
    pthread_attr_destroy(&detached);
    return started;
}

int vantorel_x11_screen_size(int *width, int *height) {
    pthread_once(&prepared, prepare);
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ANSWER_MS / 1000;
    deadline.tv_nsec += ANSWER_MS % 1000 * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec++;
        deadline.tv_nsec -= 1000000000L;
    }
    pthread_mutex_lock(&lock);
    unsigned long awaited = answers + 1;
    if (!asking)
        asking = start_asking();
    int timed_out = !asking;
    while (answers < awaited && !timed_out)
        timed_out = pthread_cond_timedwait(&answered, &lock, &deadline) != 0 && answers < awaited;
    int known = timed_out ? -1 : last_known;
    if (known == 1) {
        *width = last_width;
        *height = last_height;
    }
    pthread_mutex_unlock(&lock);
    return known;
}
