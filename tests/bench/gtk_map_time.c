/* How long a dialog takes to appear: from the call to the moment its window is mapped on the X
   server, for the gtk/ backend in this process against spawning zenity for the same dialog, the
   usual fallback of a program without a toolkit. A watcher thread with an X connection of its
   own sees each top-level window being mapped, notes the time and closes the window (as the
   window manager's close button would), so that the call returns or zenity ends.

   Also how that time grows with a message's length and a chooser's filters, against the same
   dialog with a short message or one filter.

   Usage: gtk_map_time <rounds> <folder>
   (inside an X session, such as one of scripts/headless/session.sh gtk)
   Prints one line per dialog: "map <dialog> <ours first call ms> <ours median ms> <zenity median
   ms>"; then "size <what> <size> <median ms> <floor median ms>" per size of message (what:
   "lines", a message of short lines, or "word", one word without a break) and of filter list
   ("filters"). */
#define _GNU_SOURCE
#include "dialogs.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

extern char **environ;

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t mapped = PTHREAD_COND_INITIALIZER;
static int armed;
static double map_time;

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* Watches the root window for top-level windows being mapped; the first one after arming is
   the dialog: its time is noted and it is asked to close. */
static void *watch(void *unused) {
    (void)unused;
    Display *display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "gtk_map_time: no display\n");
        exit(1);
    }
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    pthread_mutex_lock(&lock);
    armed = -1; /* watching */
    pthread_cond_broadcast(&mapped);
    pthread_mutex_unlock(&lock);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify || event.xmap.override_redirect)
            continue;
        double when = now_ms();
        pthread_mutex_lock(&lock);
        int wanted = armed == 1;
        if (wanted) {
            armed = 0;
            map_time = when;
            pthread_cond_broadcast(&mapped);
        }
        pthread_mutex_unlock(&lock);
        if (!wanted)
            continue;
        XClientMessageEvent close = {.type = ClientMessage,
                                     .window = event.xmap.window,
                                     .message_type = protocols,
                                     .format = 32,
                                     .data.l = {(long)delete_window, CurrentTime}};
        XSendEvent(display, event.xmap.window, False, NoEventMask, (XEvent *)&close);
        XFlush(display);
    }
    return NULL;
}

static double arm(void) {
    pthread_mutex_lock(&lock);
    armed = 1;
    pthread_mutex_unlock(&lock);
    return now_ms();
}

/* Waits for the armed map; the milliseconds from start to it. */
static double wait_map(double start) {
    pthread_mutex_lock(&lock);
    while (armed == 1)
        pthread_cond_wait(&mapped, &lock);
    double elapsed = map_time - start;
    pthread_mutex_unlock(&lock);
    return elapsed;
}

static const char *folder;

static void show_ours(const char *dialog) {
    const char *descriptions[] = {"Text"};
    const char *patterns[] = {"*.txt"};
    struct dialog_filters filters = {1, descriptions, patterns};
    if (strcmp(dialog, "message") == 0) {
        vantorel_dialogs_message_box("Benchmark", "A message", 0);
    } else if (strcmp(dialog, "question") == 0) {
        vantorel_dialogs_dialog_box("Benchmark", "A question", 0);
    } else if (strcmp(dialog, "save") == 0) {
        free(vantorel_dialogs_save_file("Benchmark", "", folder, &filters));
    } else if (strcmp(dialog, "open") == 0) {
        struct dialog_paths chosen;
        vantorel_dialogs_open_file("Benchmark", "", &filters, &chosen);
        for (int i = 0; i < chosen.count; i++)
            free(chosen.paths[i]);
        if (chosen.count > 0)
            free(chosen.paths);
    } else {
        free(vantorel_dialogs_folder("Benchmark", ""));
    }
}

static double time_ours(const char *dialog) {
    double start = arm();
    show_ours(dialog);
    return wait_map(start);
}

/* The same dialog through zenity, started as a program would start it. */
static double time_zenity(const char *dialog) {
    char filename[4096];
    snprintf(filename, sizeof filename, "--filename=%s/", folder);
    const char *message[] = {"zenity", "--info", "--title=Benchmark", "--text=A message", NULL};
    const char *question[] = {"zenity", "--question", "--title=Benchmark", "--text=A question",
                              NULL};
    const char *save[] = {"zenity", "--file-selection",           "--save", "--title=Benchmark",
                          filename, "--file-filter=Text | *.txt", NULL};
    const char *open[] = {"zenity",
                          "--file-selection",
                          "--multiple",
                          "--title=Benchmark",
                          "--file-filter=Text | *.txt",
                          NULL};
    const char *choose[] = {"zenity", "--file-selection", "--directory", "--title=Benchmark", NULL};
    const char **argv = strcmp(dialog, "message") == 0    ? message
                        : strcmp(dialog, "question") == 0 ? question
                        : strcmp(dialog, "save") == 0     ? save
                        : strcmp(dialog, "open") == 0     ? open
                                                          : choose;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    double start = arm();
    pid_t pid;
    if (posix_spawnp(&pid, "zenity", &actions, NULL, (char **)argv, environ) != 0) {
        fprintf(stderr, "gtk_map_time: zenity could not be started\n");
        exit(1);
    }
    double elapsed = wait_map(start);
    waitpid(pid, NULL, 0);
    posix_spawn_file_actions_destroy(&actions);
    return elapsed;
}

/* A message of length bytes: short lines of words, or one word. */
static char *message_of(size_t length, int one_word) {
    char *text = malloc(length + 1);
    const char *words = "a line of a long message, ";
    for (size_t i = 0; i < length; i++)
        text[i] = one_word ? 'x' : i % 64 == 63 ? '\n' : words[i % 64 % strlen(words)];
    text[length] = '\0';
    return text;
}

static double time_message(const char *message) {
    double start = arm();
    vantorel_dialogs_message_box("Benchmark", message, 0);
    return wait_map(start);
}

/* The open chooser given count filters, one pattern each. */
static double time_filters(int count) {
    const char **descriptions = calloc(count, sizeof *descriptions);
    const char **patterns = calloc(count, sizeof *patterns);
    for (int i = 0; i < count; i++) {
        char text[32];
        snprintf(text, sizeof text, "Type %d", i);
        descriptions[i] = strdup(text);
        snprintf(text, sizeof text, "*.t%d", i);
        patterns[i] = strdup(text);
    }
    struct dialog_filters filters = {count, descriptions, patterns};
    struct dialog_paths chosen;
    double start = arm();
    vantorel_dialogs_open_file("Benchmark", "", &filters, &chosen);
    double elapsed = wait_map(start);
    for (int i = 0; i < count; i++) {
        free((char *)descriptions[i]);
        free((char *)patterns[i]);
    }
    free(descriptions);
    free(patterns);
    return elapsed;
}

static int by_value(const void *a, const void *b) {
    double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static double median(double *values, int count) {
    qsort(values, count, sizeof *values, by_value);
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: gtk_map_time <rounds> <folder>\n");
        return 2;
    }
    int rounds = atoi(argv[1]);
    folder = argv[2];
    if (rounds < 1 || rounds > 1000)
        return 2;
    pthread_t watcher;
    pthread_create(&watcher, NULL, watch, NULL);
    pthread_mutex_lock(&lock);
    while (armed == 0)
        pthread_cond_wait(&mapped, &lock);
    pthread_mutex_unlock(&lock);

    const char *dialogs[] = {"message", "question", "save", "open", "folder"};
    double *ours = calloc(rounds, sizeof *ours), *zenity = calloc(rounds, sizeof *zenity);
    /* The first call of the process pays for starting GTK; it is shown on its own. */
    double first = time_ours(dialogs[0]);
    for (size_t d = 0; d < sizeof dialogs / sizeof dialogs[0]; d++) {
        /* Both alternate, so that both see the same state of the machine. */
        for (int i = 0; i < rounds; i++) {
            ours[i] = time_ours(dialogs[d]);
            zenity[i] = time_zenity(dialogs[d]);
        }
        printf("map %s %.1f %.1f %.1f\n", dialogs[d], d == 0 ? first : -1.0, median(ours, rounds),
               median(zenity, rounds));
        fflush(stdout);
    }

    /* Long messages and many filters, each beside its floor (alternating, as above). */
    double *floor = calloc(rounds, sizeof *floor);
    char *short_message = message_of(100, 0);
    const size_t lengths[] = {1000, 10000, 100000, 1000000};
    for (int one_word = 0; one_word < 2; one_word++) {
        for (size_t l = 0; l < sizeof lengths / sizeof lengths[0]; l++) {
            char *message = message_of(lengths[l], one_word);
            for (int i = 0; i < rounds; i++) {
                ours[i] = time_message(message);
                floor[i] = time_message(short_message);
            }
            printf("size %s %zu %.1f %.1f\n", one_word ? "word" : "lines", lengths[l],
                   median(ours, rounds), median(floor, rounds));
            fflush(stdout);
            free(message);
        }
    }
    const int counts[] = {10, 100, 1000, 10000};
    for (size_t c = 0; c < sizeof counts / sizeof counts[0]; c++) {
        for (int i = 0; i < rounds; i++) {
            ours[i] = time_filters(counts[c]);
            floor[i] = time_filters(1);
        }
        printf("size filters %d %.1f %.1f\n", counts[c], median(ours, rounds),
               median(floor, rounds));
        fflush(stdout);
    }
    free(short_message);
    free(floor);
    free(ours);
    free(zenity);
    return 0;
}
