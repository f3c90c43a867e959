/* The GTK thread and the jobs handed to it. */
#define _GNU_SOURCE /* pthread_timedjoin_np */
#include "common.h"

#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

/* How long a job waits for the GTK thread to take it up before it is given up. The library's own
   thread takes a job up at once, even while a dialog is open; a host that owns GTK takes it up
   only while it runs GTK's main loop. */
#define JOB_START_SECONDS 5
/* How long the end of the process waits for the library's GTK thread to finish. */
#define LEAVE_SECONDS 2

enum gtk_owner { NOBODY, HOST, LIBRARY };

enum job_state { WAITING, RUNNING, DONE, ABANDONED };

/* A job handed to the GTK thread. The waiting caller and the idle source each hold a reference:
   a caller that gives up must not leave the source pointing at freed memory. */
struct job {
    void (*run)(void *data);
    void *data;
    enum job_state state;
    int references;
};

static pthread_once_t started = PTHREAD_ONCE_INIT;
/* Set once GTK is up (by the library's thread itself, which may come up after its starter gave
   up waiting for it), and back to NOBODY when that thread has ended; read from every thread. */
static enum gtk_owner owner_state = NOBODY;
static pthread_t gtk_thread;
static GMainLoop *main_loop;

/* Guards the jobs' and requests' states and the start of the library's thread. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed;
static int start_result;    /* 0 while the thread starts, 1 when GTK is ready, -1 when it failed */
static int server_answered; /* the display server has answered the library's thread, or there is
                               none */
static int joinable;        /* the library's thread was started and is not joined yet */

static enum gtk_owner owner(void) {
    return __atomic_load_n(&owner_state, __ATOMIC_ACQUIRE);
}

static void set_owner(enum gtk_owner who) {
    __atomic_store_n(&owner_state, who, __ATOMIC_RELEASE);
}

int vantorel_gtk_on_thread(void) {
    if (owner() == LIBRARY)
        return pthread_equal(pthread_self(), gtk_thread);
    /* GTK must be used from the thread that initialised it: a host's main thread. */
    return syscall(SYS_gettid) == getpid();
}

/* Opens the display and sets GTK up on it: non-zero when it is usable. X11 comes first where
   the user's GDK_BACKEND allows it: on a Wayland desktop XWayland's clipboard is shared with
   every program, whereas Wayland's belongs to the program with the focused window, and the
   library has no window. A display without a seat (a headless compositor) is none: nobody could
   answer a dialog, and GTK's clipboard would crash there; it is closed before GTK starts, which
   would complain of it. GTK is kept from setting the process's locale: that is the host's, and a
   changed LC_NUMERIC would change how the host prints numbers. */
static int set_up_gtk(void) {
    gdk_set_allowed_backends("x11,wayland,*");
    GdkDisplay *display = gdk_display_open(NULL);
    if (display == NULL)
        return 0;
    if (gdk_display_get_default_seat(display) == NULL) {
        gdk_display_close(display);
        return 0;
    }
    gtk_disable_setlocale();
    int ready = gtk_init_check(NULL, NULL);
    /* GIO's socket class ignores SIGPIPE when it is first used: it is made now, while the
       host's dispositions are being kept. */
    g_type_class_unref(g_type_class_ref(G_TYPE_SOCKET));
    return ready;
}

/* Sets GTK up on the library's own thread and runs its main loop for good, every signal's
   disposition left as the host had it. */
static void *gtk_thread_main(void *unused) {
    (void)unused;
    /* The display server is asked first, the X server on the library's own connection, or
       without one the Wayland compositor for a round trip: until it has answered, a caller waits
       for it only a bounded time, while GTK's own set-up after it is waited for. */
    const char *name = getenv("DISPLAY");
    xcb_connection_t *probe = name != NULL && name[0] != '\0' ? xcb_connect(NULL, NULL) : NULL;
    if (probe == NULL || xcb_connection_has_error(probe)) {
        struct wl_display *compositor = wl_display_connect(NULL);
        if (compositor != NULL) {
            wl_display_roundtrip(compositor);
            wl_display_disconnect(compositor);
        }
    }
    pthread_mutex_lock(&lock);
    server_answered = 1;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
    struct vantorel_signals host;
    vantorel_signals_note(&host);
    int ready = set_up_gtk();
    vantorel_signals_restore(&host);
    if (ready) {
        main_loop = g_main_loop_new(NULL, FALSE);
        vantorel_x_open(probe);
        set_owner(LIBRARY);
    } else if (probe != NULL) {
        xcb_disconnect(probe);
    }
    pthread_mutex_lock(&lock);
    start_result = ready ? 1 : -1;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
    if (ready)
        g_main_loop_run(main_loop);
    return NULL;
}

struct leave_request {
    struct vantorel_gtk_request base;
};

/* Set on the GTK thread, read there at exit. */
static void (*exit_hook)(void);

void vantorel_gtk_at_exit(void (*hook)(void)) {
    exit_hook = hook;
}

static void leave_gtk(struct vantorel_gtk_request *request) {
    if (exit_hook != NULL)
        exit_hook();
    if (owner() == LIBRARY)
        g_main_loop_quit(main_loop);
    vantorel_gtk_finish(request);
}

static void free_request(struct vantorel_gtk_request *request) {
    free(request);
}

/* At the end of the process: hands the clipboard to a clipboard manager, then lets the library's
   thread finish before the libraries it runs in are torn down. */
static void at_exit(void) {
    struct leave_request *request = calloc(1, sizeof *request);
    if (request == NULL)
        return;
    request->base.run = leave_gtk;
    request->base.release = free_request;
    vantorel_gtk_call(&request->base);
    vantorel_gtk_release(&request->base);
    if (owner() != LIBRARY || vantorel_gtk_on_thread())
        return;
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += LEAVE_SECONDS;
    /* A dialog still open on the thread (an exit from another thread) keeps it running. */
    if (pthread_timedjoin_np(gtk_thread, NULL, &deadline) == 0)
        set_owner(NOBODY);
}

/* Set in a process forked from one that had started GTK: the library's GTK thread is not there,
   and the X connections, GTK's and the library's own, are the parent's, which a request or a read
   of the child's would take from it. Every call of the child gives its empty answer at once and
   leaves them alone. */
static int forked;

/* The lock is held across the fork, so that the child's copy of it is free. */
static void before_fork(void) {
    pthread_mutex_lock(&lock);
}

static void after_fork_in_parent(void) {
    pthread_mutex_unlock(&lock);
}

static void after_fork_in_child(void) {
    forked = 1;
    set_owner(NOBODY);
    pthread_mutex_unlock(&lock);
}

/* Decides, once, who runs GTK: the host when it has opened a display itself, else a thread of
   the library's own; nobody when no display can be opened. */
static void start_gtk(void) {
    pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
    vantorel_monotonic_condition(&changed);

    GdkDisplay *display = gdk_display_get_default();
    if (display != NULL) {
        /* A host's display without a seat is none, as for the library's own. */
        if (gdk_display_get_default_seat(display) == NULL) {
            start_result = -1;
            return;
        }
        vantorel_x_open(NULL);
        set_owner(HOST);
        atexit(at_exit);
        return;
    }
    /* The thread keeps the signal mask of the thread that starts it, as any thread of the host
       does: the processes GTK starts from it (a session bus, the accessibility bus) inherit that
       mask, and must end at SIGTERM as the host's own children do. */
    if (pthread_create(&gtk_thread, NULL, gtk_thread_main, NULL) != 0) {
        start_result = -1;
        return;
    }
    joinable = 1;
    /* Registered now: the thread may come up after its starter has stopped waiting. */
    atexit(at_exit);
}

/* Waits for the library's thread to have set GTK up. Until the X server has answered it, the
   wait is VANTOREL_GTK_WAIT_MS at most: a server that does not answer holds the opening of the
   display (Xlib has no bound of its own), and each call meanwhile gives its empty answer. GTK's
   own set-up after that is waited for. */
int vantorel_gtk_ready(void) {
    if (forked)
        return 0;
    pthread_once(&started, start_gtk);
    if (owner() != NOBODY)
        return 1;
    struct timespec deadline = vantorel_deadline_in(VANTOREL_GTK_WAIT_MS);
    pthread_mutex_lock(&lock);
    while (start_result == 0 && !server_answered &&
           pthread_cond_timedwait(&changed, &lock, &deadline) != ETIMEDOUT) {
    }
    while (start_result == 0 && server_answered)
        pthread_cond_wait(&changed, &lock);
    /* A thread that found no display has ended: it is joined, once. */
    int join = start_result < 0 && joinable;
    if (join)
        joinable = 0;
    pthread_mutex_unlock(&lock);
    if (join)
        pthread_join(gtk_thread, NULL);
    return owner() != NOBODY;
}

int vantorel_gtk_own_thread(void) {
    return owner() == LIBRARY;
}

/* Runs a job on the GTK thread, unless the display has gone meanwhile (a host that closed it). */
static void run_here(void (*run)(void *data), void *data) {
    if (gdk_display_get_default() != NULL)
        run(data);
}

static void release_job(gpointer data) {
    struct job *job = data;
    pthread_mutex_lock(&lock);
    int last = --job->references == 0;
    pthread_mutex_unlock(&lock);
    if (last)
        free(job);
}

/* Runs a job on the GTK thread, unless its caller has given it up. */
static gboolean dispatch_job(gpointer data) {
    struct job *job = data;
    pthread_mutex_lock(&lock);
    int wanted = job->state == WAITING;
    if (wanted)
        job->state = RUNNING;
    pthread_mutex_unlock(&lock);
    if (wanted) {
        run_here(job->run, job->data);
        pthread_mutex_lock(&lock);
        job->state = DONE;
        pthread_cond_broadcast(&changed);
        pthread_mutex_unlock(&lock);
    }
    return G_SOURCE_REMOVE;
}

int vantorel_gtk_run(void (*run)(void *data), void *data) {
    if (!vantorel_gtk_ready())
        return 0;
    if (vantorel_gtk_on_thread()) {
        run_here(run, data);
        return 1;
    }
    struct job *job = malloc(sizeof *job);
    if (job == NULL)
        return 0;
    *job = (struct job){run, data, WAITING, 2};
    GSource *source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, dispatch_job, job, release_job);
    g_source_attach(source, NULL);

    struct timespec deadline = vantorel_deadline_in(JOB_START_SECONDS * 1000L);
    pthread_mutex_lock(&lock);
    while (job->state == WAITING &&
           pthread_cond_timedwait(&changed, &lock, &deadline) != ETIMEDOUT) {
    }
    if (job->state == WAITING)
        job->state = ABANDONED;
    /* A job that has started is waited for: it may be a dialog the user is still answering. */
    while (job->state == RUNNING)
        pthread_cond_wait(&changed, &lock);
    int ran = job->state == DONE;
    pthread_mutex_unlock(&lock);
    if (!ran)
        g_source_destroy(source);
    g_source_unref(source);
    release_job(job);
    return ran;
}

void vantorel_gtk_release(struct vantorel_gtk_request *request) {
    pthread_mutex_lock(&lock);
    int last = --request->references == 0;
    pthread_mutex_unlock(&lock);
    if (last)
        request->release(request);
}

void vantorel_gtk_finish(struct vantorel_gtk_request *request) {
    pthread_mutex_lock(&lock);
    request->finished = 1;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
    vantorel_gtk_release(request);
}

int vantorel_gtk_abandoned(struct vantorel_gtk_request *request) {
    pthread_mutex_lock(&lock);
    int abandoned = request->abandoned;
    pthread_mutex_unlock(&lock);
    return abandoned;
}

/* Runs a request on the GTK thread, unless its caller has given it up or the display has gone. */
static gboolean dispatch_request(gpointer data) {
    struct vantorel_gtk_request *request = data;
    if (!vantorel_gtk_abandoned(request) && gdk_display_get_default() != NULL)
        request->run(request);
    else
        vantorel_gtk_finish(request);
    return G_SOURCE_REMOVE;
}

static gboolean time_is_up(gpointer data) {
    *(int *)data = 1;
    return G_SOURCE_REMOVE;
}

int vantorel_gtk_call(struct vantorel_gtk_request *request) {
    request->references = 2;
    request->finished = 0;
    request->abandoned = 0;
    if (!vantorel_gtk_ready()) {
        request->references = 1;
        return 0;
    }
    int finished;
    if (vantorel_gtk_on_thread()) {
        /* The host's own GTK thread (or the end of the process on ours): its loop is run here
           until the answer is in, as long as the bound allows. */
        dispatch_request(request);
        int up = 0;
        guint timer = g_timeout_add(VANTOREL_GTK_WAIT_MS, time_is_up, &up);
        while (!request->finished && !up)
            g_main_context_iteration(NULL, TRUE);
        if (!up)
            g_source_remove(timer);
        pthread_mutex_lock(&lock);
        finished = request->finished;
    } else {
        g_idle_add_full(G_PRIORITY_DEFAULT, dispatch_request, request, NULL);
        struct timespec deadline = vantorel_deadline_in(VANTOREL_GTK_WAIT_MS);
        pthread_mutex_lock(&lock);
        while (!request->finished &&
               pthread_cond_timedwait(&changed, &lock, &deadline) != ETIMEDOUT) {
        }
        finished = request->finished;
    }
    if (!finished)
        request->abandoned = 1;
    pthread_mutex_unlock(&lock);
    return finished;
}
