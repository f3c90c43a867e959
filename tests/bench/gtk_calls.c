/* The non-dialog calls of the gtk/ backend against the same GTK, GDK and Xlib work done directly
   on the calling thread, the floor of each: "ours" calls the platform functions from the
   program's main thread (GTK then runs on the library's own thread), "direct" initialises GTK on
   the main thread and makes the calls a program using GTK itself would make.

   "threads" makes the calls from many threads at once, as a host's threads do, under the
   primitive layer's group locks (the clipboard's; key state and the screen take none): each
   group alone and beside another, against its floor in the same run (key state: raw Xlib on a
   connection of each thread's own; the screen: a read of a 64-bit value every thread shares).
   "count" counts the instructions of one key state against raw Xlib's, under callgrind.

   Usage (inside an X session):
     gtk_calls ours|direct <calls> <rounds> <large bytes>
         prints "time <case> <calls> <seconds>" for each case, the fastest of the rounds
     gtk_calls threads <seconds> <rounds>
         prints "rate <case> <group> <threads> <calls/s per thread>" for each group of each case,
         the best of the rounds (the mean of its threads)
     gtk_calls count <calls>      (under callgrind: dumps "key_state_ours", "key_state_xlib") */
#define _GNU_SOURCE /* pthread_barrier_t */
#include "clipboard.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "threading.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <valgrind/callgrind.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static int sink;
static char *large;

static void ours_screen(void) {
    struct screen_size size;
    vantorel_display_get_screen_size(&size);
    sink += size.width;
}

static void ours_key(void) {
    sink += vantorel_misc_get_key_state(0x61);
}

static void ours_set(void) {
    sink += vantorel_clipboard_set_text("short");
}

static void ours_get(void) {
    free(vantorel_clipboard_get_text());
}

static void ours_large(void) {
    vantorel_clipboard_set_text(large);
    char *text = vantorel_clipboard_get_text();
    sink += text != NULL && strlen(text) == strlen(large);
    free(text);
}

static void ours_temp(void) {
    char *path = vantorel_fileutils_get_temp_folder();
    sink += path[0];
    free(path);
}

static void direct_screen(void) {
    GdkDisplay *display = gdk_display_get_default();
    GdkMonitor *monitor = gdk_display_get_primary_monitor(display);
    GdkRectangle frame;
    gdk_monitor_get_geometry(monitor, &frame);
    sink += frame.width;
}

static void direct_key(void) {
    GdkDisplay *display = gdk_display_get_default();
    GdkKeymapKey *keys;
    gint count;
    char down[32];
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), 0x61, &keys,
                                          &count)) {
        XQueryKeymap(gdk_x11_display_get_xdisplay(display), down);
        for (gint i = 0; i < count; i++)
            sink += down[keys[i].keycode / 8] >> (keys[i].keycode % 8) & 1;
        g_free(keys);
    }
}

static GtkClipboard *board(void) {
    return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

/* A GTK program's own text, and its copy of it, whose owning of the clipboard it asks of the
   display (another program may have taken it a moment ago). */
static const char *direct_text;

static void direct_set(void) {
    direct_text = "short";
    gtk_clipboard_set_text(board(), direct_text, -1);
}

static gchar *direct_own_text(void) {
    if (gdk_selection_owner_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD))
        return g_strdup(direct_text);
    return NULL;
}

static void direct_get(void) {
    g_free(direct_own_text());
}

static void direct_large(void) {
    direct_text = large;
    gtk_clipboard_set_text(board(), large, -1);
    gchar *text = direct_own_text();
    sink += text != NULL && strlen(text) == strlen(large);
    g_free(text);
}

static void direct_temp(void) {
    const char *folder = g_get_tmp_dir();
    if (!g_utf8_validate(folder, -1, NULL))
        folder = "/tmp";
    size_t length = strlen(folder);
    char *path = malloc(length + 2);
    memcpy(path, folder, length);
    strcpy(path + length, "/");
    sink += path[0];
    free(path);
}

/* One thread of a group: its call, made until the run stops, and what it needs of its own. */
struct worker {
    int (*call)(struct worker *worker);
    Display *display; /* a raw Xlib floor's own connection */
    long calls;
    double seconds;
};

static int threaded_key(struct worker *worker) {
    (void)worker;
    return vantorel_misc_get_key_state(0x61);
}

/* What a raw Xlib program does for the same answer, on a connection of the thread's own. */
static int xlib_key(struct worker *worker) {
    char down[32];
    KeyCode code = XKeysymToKeycode(worker->display, 0x61);
    XQueryKeymap(worker->display, down);
    return code != 0 && (down[code / 8] >> (code % 8) & 1);
}

static int threaded_own_text(struct worker *worker) {
    (void)worker;
    vantorel_lock(vantorel_clipboard_lock);
    char *text = vantorel_clipboard_get_text();
    vantorel_unlock(vantorel_clipboard_lock);
    int got = text != NULL;
    free(text);
    return got;
}

/* The same from raw Xlib: whether the program still owns the clipboard, asked on the thread's
   own connection, and a copy of its text, under a lock of the group as the seam's. */
static pthread_mutex_t floor_clipboard_lock = PTHREAD_MUTEX_INITIALIZER;
static Atom clipboard_atom;

static int xlib_own_text(struct worker *worker) {
    pthread_mutex_lock(&floor_clipboard_lock);
    char *text =
        XGetSelectionOwner(worker->display, clipboard_atom) != None ? strdup("short") : NULL;
    pthread_mutex_unlock(&floor_clipboard_lock);
    int got = text != NULL;
    free(text);
    return got;
}

static int threaded_screen(struct worker *worker) {
    (void)worker;
    struct screen_size size;
    vantorel_display_get_screen_size(&size);
    return size.width;
}

/* The screen's floor: one read of a value every thread shares. */
static uint64_t shared_size = (uint64_t)1280 << 32 | 1024;

static int shared_read(struct worker *worker) {
    (void)worker;
    return (int)(__atomic_load_n(&shared_size, __ATOMIC_ACQUIRE) >> 32);
}

static pthread_barrier_t start_line;
static int stopping;

static void *work(void *data) {
    struct worker *worker = data;
    pthread_barrier_wait(&start_line);
    double started = now();
    long calls = 0;
    /* Summed here, not in the shared sink: a write every thread makes would cost each call a
       trip of its cache line between cores. */
    int sum = 0;
    while (!__atomic_load_n(&stopping, __ATOMIC_RELAXED)) {
        sum += worker->call(worker);
        calls++;
    }
    __atomic_fetch_add(&sink, sum, __ATOMIC_RELAXED);
    worker->calls = calls;
    worker->seconds = now() - started;
    return NULL;
}

/* A group of a threaded case: its call on that many threads, and the best mean rate of its
   threads so far. */
struct group {
    const char *name;
    int (*call)(struct worker *worker);
    int threads;
    double best;
};

#define MOST_THREADS 16

/* Runs the groups at once for seconds; keeps each group's mean rate per thread when it is its
   best. */
static void run_threads(struct group *groups, int count, double seconds) {
    struct worker workers[MOST_THREADS];
    pthread_t threads[MOST_THREADS];
    int total = 0;
    for (int g = 0; g < count; g++)
        for (int t = 0; t < groups[g].threads; t++, total++) {
            workers[total] = (struct worker){groups[g].call, NULL, 0, 0};
            if (groups[g].call == xlib_key || groups[g].call == xlib_own_text)
                workers[total].display = XOpenDisplay(NULL);
        }
    stopping = 0;
    pthread_barrier_init(&start_line, NULL, total + 1);
    for (int i = 0; i < total; i++)
        pthread_create(&threads[i], NULL, work, &workers[i]);
    pthread_barrier_wait(&start_line);
    struct timespec pause = {(time_t)seconds, (long)((seconds - (time_t)seconds) * 1e9)};
    nanosleep(&pause, NULL);
    __atomic_store_n(&stopping, 1, __ATOMIC_RELAXED);
    for (int i = 0; i < total; i++)
        pthread_join(threads[i], NULL);
    pthread_barrier_destroy(&start_line);
    for (int g = 0, first = 0; g < count; first += groups[g++].threads) {
        double sum = 0;
        for (int t = first; t < first + groups[g].threads; t++) {
            sum += workers[t].calls / workers[t].seconds;
            if (workers[t].display != NULL)
                XCloseDisplay(workers[t].display);
        }
        if (sum / groups[g].threads > groups[g].best)
            groups[g].best = sum / groups[g].threads;
    }
}

/* Each case's groups run at once, ours and the floor's in turn, the cases taken in turn in each
   round, so that a machine busy with other work meanwhile weighs on both alike. */
static void threaded(double seconds, int rounds) {
    Display *display = XOpenDisplay(NULL);
    clipboard_atom = XInternAtom(display, "CLIPBOARD", False);
    XCloseDisplay(display);
    /* GTK started and the clipboard held before anything is measured. */
    ours_set();
    struct {
        const char *name;
        struct group groups[2];
        int count;
    } cases[] = {
        {"key_1", {{"ours", threaded_key, 1, 0}}, 1},
        {"key_1", {{"floor", xlib_key, 1, 0}}, 1},
        {"key_4", {{"ours", threaded_key, 4, 0}}, 1},
        {"key_4", {{"floor", xlib_key, 4, 0}}, 1},
        {"key_8", {{"ours", threaded_key, 8, 0}}, 1},
        {"key_8", {{"floor", xlib_key, 8, 0}}, 1},
        {"alone", {{"clipboard", threaded_own_text, 4, 0}}, 1},
        {"alone", {{"key", threaded_key, 4, 0}}, 1},
        {"beside", {{"clipboard", threaded_own_text, 4, 0}, {"key", threaded_key, 4, 0}}, 2},
        {"alone", {{"floor_clipboard", xlib_own_text, 4, 0}}, 1},
        {"alone", {{"floor_key", xlib_key, 4, 0}}, 1},
        {"beside", {{"floor_clipboard", xlib_own_text, 4, 0}, {"floor_key", xlib_key, 4, 0}}, 2},
        {"screen_1", {{"ours", threaded_screen, 1, 0}}, 1},
        {"screen_1", {{"floor", shared_read, 1, 0}}, 1},
        {"screen_8", {{"ours", threaded_screen, 8, 0}}, 1},
        {"screen_8", {{"floor", shared_read, 8, 0}}, 1},
    };
    size_t count = sizeof cases / sizeof cases[0];
    for (int round = 0; round < rounds; round++)
        for (size_t c = 0; c < count; c++)
            run_threads(cases[c].groups, cases[c].count, seconds);
    for (size_t c = 0; c < count; c++)
        for (int g = 0; g < cases[c].count; g++)
            printf("rate %s %s %d %.1f\n", cases[c].name, cases[c].groups[g].name,
                   cases[c].groups[g].threads, cases[c].groups[g].best);
}

/* The instructions of calls key states, ours and raw Xlib's on a connection of its own. */
static void counted(int calls) {
    Display *display = XOpenDisplay(NULL);
    struct worker raw = {xlib_key, display, 0, 0};
    sink += vantorel_misc_get_key_state(0x61) + xlib_key(&raw);
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < calls; i++)
        sink += vantorel_misc_get_key_state(0x61);
    CALLGRIND_DUMP_STATS_AT("key_state_ours");
    for (int i = 0; i < calls; i++)
        sink += xlib_key(&raw);
    CALLGRIND_DUMP_STATS_AT("key_state_xlib");
    XCloseDisplay(display);
}

struct bench_case {
    const char *name;
    void (*ours)(void), (*direct)(void);
    int large; /* a few calls only */
};

int main(int argc, char **argv) {
    /* The raw Xlib floors use Xlib from threads of this program beside GTK's own: before any
       call of Xlib, as a program that does so must. */
    if (argc >= 2 && (strcmp(argv[1], "threads") == 0 || strcmp(argv[1], "count") == 0))
        XInitThreads();
    if (argc == 4 && strcmp(argv[1], "threads") == 0) {
        threaded(atof(argv[2]), atoi(argv[3]));
        return sink == -1;
    }
    if (argc == 3 && strcmp(argv[1], "count") == 0) {
        counted(atoi(argv[2]));
        return sink == -1;
    }
    if (argc != 5) {
        fprintf(stderr, "usage: gtk_calls ours|direct <calls> <rounds> <large bytes> | threads "
                        "<seconds> <rounds> | count <calls>\n");
        return 2;
    }
    int direct = strcmp(argv[1], "direct") == 0;
    int calls = atoi(argv[2]), rounds = atoi(argv[3]);
    size_t bytes = strtoul(argv[4], NULL, 10);
    large = malloc(bytes + 1);
    for (size_t i = 0; i < bytes; i++)
        large[i] = (char)('a' + i % 26);
    large[bytes] = '\0';
    if (direct && !gtk_init_check(NULL, NULL)) {
        fprintf(stderr, "gtk_calls: no display\n");
        return 1;
    }
    const struct bench_case cases[] = {
        {"screen_size", ours_screen, direct_screen, 0}, {"key_state", ours_key, direct_key, 0},
        {"set_text", ours_set, direct_set, 0},          {"get_own_text", ours_get, direct_get, 0},
        {"large_set_get", ours_large, direct_large, 1}, {"temp_folder", ours_temp, direct_temp, 0},
    };
    /* GTK started and the clipboard held before anything is measured. */
    (direct ? direct_set : ours_set)();
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; c++) {
        void (*call)(void) = direct ? cases[c].direct : cases[c].ours;
        int n = cases[c].large ? 5 : calls;
        call();
        double best = 1e30;
        for (int r = 0; r < rounds; r++) {
            double started = now();
            for (int i = 0; i < n; i++)
                call();
            double seconds = now() - started;
            if (seconds < best)
                best = seconds;
        }
        printf("time %s %d %.9f\n", cases[c].name, n, best);
    }
    return sink == -1;
}
