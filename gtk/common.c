/* The GTK thread and the jobs handed to it, and the library's own X connection. */
#define _GNU_SOURCE /* pthread_timedjoin_np */
#include "common.h"

#include <errno.h>
#include <gdk/gdkx.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h> /* xcb_poll_for_reply: a reply awaited with a bound */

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

static void open_x_connection(xcb_connection_t *probe);

static enum gtk_owner owner(void) {
    return __atomic_load_n(&owner_state, __ATOMIC_ACQUIRE);
}

static void set_owner(enum gtk_owner who) {
    __atomic_store_n(&owner_state, who, __ATOMIC_RELEASE);
}

static int on_gtk_thread(void) {
    if (owner() == LIBRARY)
        return pthread_equal(pthread_self(), gtk_thread);
    /* GTK must be used from the thread that initialised it: a host's main thread. */
    return syscall(SYS_gettid) == getpid();
}

/* A deadline ms milliseconds from now on the monotonic clock. */
static struct timespec deadline_in(long ms) {
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += ms % 1000 * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec++;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

/* Milliseconds left until deadline, 0 once it has passed. */
static int ms_left(const struct timespec *deadline) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long left =
        (deadline->tv_sec - now.tv_sec) * 1000LL + (deadline->tv_nsec - now.tv_nsec) / 1000000L;
    return left > 0 ? (int)left : 0;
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
        open_x_connection(probe);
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
    if (owner() != LIBRARY || on_gtk_thread())
        return;
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += LEAVE_SECONDS;
    /* A dialog still open on the thread (an exit from another thread) keeps it running. */
    if (pthread_timedjoin_np(gtk_thread, NULL, &deadline) == 0)
        set_owner(NOBODY);
}

/* Decides, once, who runs GTK: the host when it has opened a display itself, else a thread of
   the library's own; nobody when no display can be opened. */
static void start_gtk(void) {
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&changed, &attributes);
    pthread_condattr_destroy(&attributes);

    GdkDisplay *display = gdk_display_get_default();
    if (display != NULL) {
        /* A host's display without a seat is none, as for the library's own. */
        if (gdk_display_get_default_seat(display) == NULL) {
            start_result = -1;
            return;
        }
        open_x_connection(NULL);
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
    pthread_once(&started, start_gtk);
    if (owner() != NOBODY)
        return 1;
    struct timespec deadline = deadline_in(VANTOREL_GTK_WAIT_MS);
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
    if (on_gtk_thread()) {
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

    struct timespec deadline = deadline_in(JOB_START_SECONDS * 1000L);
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
    if (on_gtk_thread()) {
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
        struct timespec deadline = deadline_in(VANTOREL_GTK_WAIT_MS);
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

/* The library's own connection to the X server, beside GTK's: the questions that need no GTK
   (which keys are down, who owns the clipboard) are asked on it from the calling thread, with a
   bound on the wait for the answer, which Xlib does not have. It is opened where GTK opened its
   display, once, while the server has just answered GTK, and used under its own lock. */
static pthread_mutex_t x_lock = PTHREAD_MUTEX_INITIALIZER;
static xcb_connection_t *x_connection;
static xcb_atom_t clipboard_atom;
/* The core keyboard mapping, fetched when first needed and again after the server says that it
   changed. */
static xcb_keysym_t *keysyms;
static int keysyms_per_code, mapping_stale = 1;
static xcb_keycode_t first_code, last_code;

/* Reads the events the server sends every client: only a changed keyboard mapping matters. */
static void drain_events(void) {
    xcb_generic_event_t *event;
    while ((event = xcb_poll_for_queued_event(x_connection)) != NULL) {
        if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY)
            mapping_stale = 1;
        free(event);
    }
}

/* Waits, at most VANTOREL_GTK_WAIT_MS, for the reply to request sequence; the reply (to free)
   or null. */
static void *await_reply(unsigned int sequence) {
    struct timespec deadline = deadline_in(VANTOREL_GTK_WAIT_MS);
    if (xcb_flush(x_connection) <= 0)
        return NULL;
    for (;;) {
        void *reply = NULL;
        xcb_generic_error_t *error = NULL;
        int answered = xcb_poll_for_reply(x_connection, sequence, &reply, &error);
        drain_events();
        free(error);
        if (answered)
            return reply;
        int left = ms_left(&deadline);
        if (left == 0) {
            xcb_discard_reply(x_connection, sequence);
            return NULL;
        }
        struct pollfd readable = {xcb_get_file_descriptor(x_connection), POLLIN, 0};
        if (poll(&readable, 1, left) < 0 && errno != EINTR) {
            xcb_discard_reply(x_connection, sequence);
            return NULL;
        }
    }
}

/* Takes probe (the connection the library's thread first reached the server on, or null) as
   the library's own connection when it reaches GTK's display; opens one to GTK's display
   otherwise. */
static void open_x_connection(xcb_connection_t *probe) {
    GdkDisplay *display = gdk_display_get_default();
    /* Only X11 tells a client which keys are down; Wayland keeps that from programs. */
    int x11 = display != NULL && GDK_IS_X11_DISPLAY(display);
    const char *name = x11 ? gdk_display_get_name(display) : NULL;
    xcb_connection_t *connection = probe;
    if (probe != NULL &&
        (!x11 || xcb_connection_has_error(probe) || g_strcmp0(name, getenv("DISPLAY")) != 0)) {
        xcb_disconnect(probe);
        connection = NULL;
    }
    if (connection == NULL && x11)
        connection = xcb_connect(name, NULL);
    if (connection == NULL)
        return;
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    pthread_mutex_lock(&x_lock);
    x_connection = connection;
    xcb_intern_atom_reply_t *atom =
        await_reply(xcb_intern_atom(connection, 0, strlen("CLIPBOARD"), "CLIPBOARD").sequence);
    if (atom != NULL)
        clipboard_atom = atom->atom;
    free(atom);
    pthread_mutex_unlock(&x_lock);
}

int vantorel_x_keys_down(uint8_t keys[32]) {
    if (!vantorel_gtk_ready())
        return -1;
    pthread_mutex_lock(&x_lock);
    if (x_connection == NULL) {
        pthread_mutex_unlock(&x_lock);
        return -1;
    }
    xcb_query_keymap_reply_t *reply = await_reply(xcb_query_keymap(x_connection).sequence);
    int answered = reply != NULL;
    if (answered)
        memcpy(keys, reply->keys, 32);
    pthread_mutex_unlock(&x_lock);
    free(reply);
    return answered;
}

int vantorel_x_key_codes(uint32_t keysym, uint8_t *codes, int room) {
    if (!vantorel_gtk_ready())
        return 0;
    int count = 0;
    pthread_mutex_lock(&x_lock);
    if (x_connection != NULL && mapping_stale) {
        const xcb_setup_t *setup = xcb_get_setup(x_connection);
        xcb_get_keyboard_mapping_reply_t *reply =
            await_reply(xcb_get_keyboard_mapping(x_connection, setup->min_keycode,
                                                 setup->max_keycode - setup->min_keycode + 1)
                            .sequence);
        if (reply != NULL) {
            free(keysyms);
            int length = xcb_get_keyboard_mapping_keysyms_length(reply);
            keysyms = malloc(length * sizeof *keysyms);
            if (keysyms != NULL) {
                memcpy(keysyms, xcb_get_keyboard_mapping_keysyms(reply), length * sizeof *keysyms);
                keysyms_per_code = reply->keysyms_per_keycode;
                first_code = setup->min_keycode;
                last_code = setup->max_keycode;
                mapping_stale = 0;
            }
            free(reply);
        }
    }
    if (keysyms != NULL && !mapping_stale) {
        for (int code = first_code; code <= last_code && count < room; code++) {
            const xcb_keysym_t *row = keysyms + (code - first_code) * keysyms_per_code;
            for (int level = 0; level < keysyms_per_code; level++) {
                if (row[level] == keysym) {
                    codes[count++] = (uint8_t)code;
                    break;
                }
            }
        }
    }
    pthread_mutex_unlock(&x_lock);
    return count;
}

int vantorel_x_clipboard_owner(uint32_t *owner_window) {
    if (!vantorel_gtk_ready())
        return -1;
    pthread_mutex_lock(&x_lock);
    if (x_connection == NULL || clipboard_atom == XCB_NONE) {
        pthread_mutex_unlock(&x_lock);
        return -1;
    }
    xcb_get_selection_owner_reply_t *reply =
        await_reply(xcb_get_selection_owner(x_connection, clipboard_atom).sequence);
    int answered = reply != NULL;
    if (answered)
        *owner_window = reply->owner;
    pthread_mutex_unlock(&x_lock);
    free(reply);
    return answered;
}
