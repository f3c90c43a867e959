/* The GTK thread and the jobs handed to it. */
#define _GNU_SOURCE /* pthread_timedjoin_np */
#include "common.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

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
static enum gtk_owner owner = NOBODY;
static pthread_t gtk_thread;
static GMainLoop *main_loop;

/* Guards the jobs' states and the start of the library's thread. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed;
static int start_result; /* 0 while the thread starts, 1 when GTK is ready, -1 when it failed */

static int on_gtk_thread(void) {
    if (owner == LIBRARY)
        return pthread_equal(pthread_self(), gtk_thread);
    /* GTK must be used from the thread that initialised it: a host's main thread. */
    return syscall(SYS_gettid) == getpid();
}

/* Initialises GTK on the library's own thread and runs its main loop for good. GTK is kept from
   setting the process's locale: that is the host's, and a changed LC_NUMERIC would change how
   the host prints numbers. Without a display gtk_init_check fails quietly. */
static void *gtk_thread_main(void *unused) {
    (void)unused;
    gtk_disable_setlocale();
    int ready = gtk_init_check(NULL, NULL);
    if (ready)
        main_loop = g_main_loop_new(NULL, FALSE);
    pthread_mutex_lock(&lock);
    start_result = ready ? 1 : -1;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
    if (ready)
        g_main_loop_run(main_loop);
    return NULL;
}

static void leave_gtk(void *unused) {
    (void)unused;
    vantorel_gtk_clipboard_at_exit();
    if (owner == LIBRARY)
        g_main_loop_quit(main_loop);
}

/* At the end of the process: hands the clipboard to a clipboard manager, then lets the library's
   thread finish before the libraries it runs in are torn down. */
static void at_exit(void) {
    vantorel_gtk_run(leave_gtk, NULL);
    if (owner != LIBRARY || on_gtk_thread())
        return;
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += LEAVE_SECONDS;
    /* A dialog still open on the thread (an exit from another thread) keeps it running. */
    if (pthread_timedjoin_np(gtk_thread, NULL, &deadline) == 0) {
        pthread_mutex_lock(&lock);
        owner = NOBODY;
        pthread_mutex_unlock(&lock);
    }
}

/* Decides, once, who runs GTK: the host when it has opened a display itself, else a thread of
   the library's own; nobody when no display can be opened. */
static void start_gtk(void) {
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&changed, &attributes);
    pthread_condattr_destroy(&attributes);

    if (gdk_display_get_default() != NULL) {
        owner = HOST;
        atexit(at_exit);
        return;
    }
    /* The host's signals are for the host's threads. */
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    int failed = pthread_create(&gtk_thread, NULL, gtk_thread_main, NULL);
    pthread_sigmask(SIG_SETMASK, &previous, NULL);
    if (failed)
        return;
    pthread_mutex_lock(&lock);
    while (start_result == 0)
        pthread_cond_wait(&changed, &lock);
    pthread_mutex_unlock(&lock);
    if (start_result < 0) {
        pthread_join(gtk_thread, NULL);
        return;
    }
    owner = LIBRARY;
    atexit(at_exit);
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
    pthread_once(&started, start_gtk);
    if (owner == NOBODY)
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

    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += JOB_START_SECONDS;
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
