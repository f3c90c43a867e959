/* Waiting on other processes: a clipboard owner that never answers, a dialog opened while a read
   from it is pending, an X server that stops answering, and the processes GTK starts from the
   library's thread. Every wait on another program must end within a bound of its own, and
   nothing one thread waits for may hold another thread back. Runs inside a session of
   scripts/headless/gtk/session.sh.

   Also the screen size, which the library keeps current on the GTK thread rather than asking
   the display at each call: a change of the screen's mode is seen.

   Usage: waits_test hung-owner | stopped-server <Xvfb pid file> | stopped-at-start <Xvfb pid file>
                     | children | screen-change | x-calls */
#define _GNU_SOURCE
#include "check.h"
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "x_requests.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <errno.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Far above the bound of any one call (a second or two), far below what an unbounded wait on a
   silent owner takes (GTK gives up on each text type after 30 s). */
#define GIVE_UP_SECONDS 20

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

/* Reads one line from fd into line (at most size - 1 bytes); 0 at the end of the stream. */
static int read_line(int fd, char *line, size_t size) {
    size_t length = 0;
    while (length + 1 < size) {
        char c;
        ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (c == '\n') {
            line[length] = '\0';
            return 1;
        }
        line[length++] = c;
    }
    line[length] = '\0';
    return length > 0;
}

/* A process that takes the CLIPBOARD selection and never answers a request for it: it writes
   "owner" on its pipe once it owns the clipboard, and "asked" at each request it leaves
   unanswered. Started before GTK, so that the fork copies no thread. */
static pid_t hung_owner(int *lines) {
    int pipe_fds[2];
    *lines = -1;
    if (pipe(pipe_fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return -1;
    }
    if (pid == 0) {
        close(pipe_fds[0]);
        Display *display = XOpenDisplay(NULL);
        if (display == NULL)
            _exit(1);
        Window window =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        if (XGetSelectionOwner(display, clipboard) != window)
            _exit(1);
        dprintf(pipe_fds[1], "owner\n");
        for (;;) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest)
                dprintf(pipe_fds[1], "asked\n");
        }
    }
    close(pipe_fds[1]);
    *lines = pipe_fds[0];
    return pid;
}

static void stop_child(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
}

/* A read in a thread of its own, which says when it is done. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
static int reader_done;
static char *reader_text;

static void *reader(void *unused) {
    (void)unused;
    char *text = vantorel_clipboard_get_text();
    pthread_mutex_lock(&lock);
    reader_text = text;
    reader_done = 1;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
    return NULL;
}

/* Waits, at most GIVE_UP_SECONDS, for the reader to finish; 1 when it did. */
static int reader_finished(void) {
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += GIVE_UP_SECONDS;
    pthread_mutex_lock(&lock);
    while (!reader_done && pthread_cond_timedwait(&changed, &lock, &deadline) != ETIMEDOUT) {
    }
    int done = reader_done;
    pthread_mutex_unlock(&lock);
    return done;
}

/* Closes every dialog up on the GTK thread, as its OK button would. */
static gboolean close_dialogs(gpointer unused) {
    (void)unused;
    GList *windows = gtk_window_list_toplevels();
    for (GList *each = windows; each != NULL; each = each->next)
        if (GTK_IS_DIALOG(each->data))
            gtk_dialog_response(GTK_DIALOG(each->data), GTK_RESPONSE_OK);
    g_list_free(windows);
    return G_SOURCE_REMOVE;
}

/* Waits for the message box's window to be up on the GTK thread, then for the reader, then
   closes the dialog. */
static int dialog_was_up;
static gboolean dialog_shown(gpointer unused) {
    (void)unused;
    GList *windows = gtk_window_list_toplevels();
    for (GList *each = windows; each != NULL; each = each->next)
        if (GTK_IS_DIALOG(each->data) && gtk_widget_get_mapped(each->data))
            dialog_was_up = 1;
    g_list_free(windows);
    return G_SOURCE_REMOVE;
}

static int read_finished_under_dialog;
static void *closer(void *unused) {
    (void)unused;
    /* The dialog is up once a job on the GTK thread finds it mapped. */
    for (int i = 0; i < GIVE_UP_SECONDS * 100; i++) {
        g_idle_add(dialog_shown, NULL);
        usleep(10000);
        if (__atomic_load_n(&dialog_was_up, __ATOMIC_SEQ_CST))
            break;
    }
    read_finished_under_dialog = reader_finished();
    g_idle_add(close_dialogs, NULL);
    return NULL;
}

/* A clipboard owner that never answers: the read gives "no text" within its bound, and neither
   holds back a dialog nor is held by one. */
static void hung_owner_test(void) {
    int lines;
    pid_t owner = hung_owner(&lines);
    char line[32] = "";
    int owner_up = owner > 0 && read_line(lines, line, sizeof line) && strcmp(line, "owner") == 0;
    CHECK(owner_up, "the silent owner did not start: %s", line);
    if (!owner_up) {
        /* What follows needs the owner; and kill() must never see -1, which means every process. */
        if (owner > 0)
            stop_child(owner);
        if (lines >= 0)
            close(lines);
        return;
    }

    double started = now();
    char *text = vantorel_clipboard_get_text();
    double took = now() - started;
    CHECK(text == NULL, "read %s from a silent owner", shown(text));
    CHECK(took < GIVE_UP_SECONDS, "the read waited %.1f s for a silent owner", took);
    free(text);

    /* A read pending in a worker while a dialog comes up on the main thread: the read ends while
       the dialog is still up, and the dialog is not held by it. */
    pthread_t read_thread, close_thread;
    pthread_create(&read_thread, NULL, reader, NULL);
    CHECK(read_line(lines, line, sizeof line) && strcmp(line, "asked") == 0,
          "the worker's read never reached the owner: %s", line);
    pthread_create(&close_thread, NULL, closer, NULL);
    vantorel_dialogs_message_box("Shown during a read", "the read must end meanwhile", 0);
    pthread_join(close_thread, NULL);
    CHECK(dialog_was_up, "the dialog never came up");
    CHECK(read_finished_under_dialog, "the worker's read was held until the dialog closed");
    pthread_join(read_thread, NULL);
    CHECK(reader_text == NULL, "the worker read %s", shown(reader_text));
    free(reader_text);

    /* The owner gone, the clipboard works as before. */
    stop_child(owner);
    close(lines);
    CHECK(vantorel_clipboard_set_text("after the silent owner") == 0, "set after");
    text = vantorel_clipboard_get_text();
    CHECK(same_text(text, "after the silent owner"), "read back %s", shown(text));
    free(text);
}

/* Waits for the process to be in the state letter (T: stopped) in /proc; 1 when it is. */
static int in_state(pid_t pid, char state) {
    for (int i = 0; i < GIVE_UP_SECONDS * 100; i++) {
        char path[64], *status = NULL;
        snprintf(path, sizeof path, "/proc/%d/stat", pid);
        if (g_file_get_contents(path, &status, NULL, NULL)) {
            const char *end = strrchr(status, ')');
            int found = end != NULL && end[1] == ' ' && end[2] == state;
            g_free(status);
            if (found)
                return 1;
        }
        usleep(10000);
    }
    return 0;
}

/* An X server that stops answering (SIGSTOP): the calls that need it give their empty answers
   within their bound, and the services that do not need it are not held by it. */
static void stopped_server_test(const char *pid_file) {
    gchar *pid_text = NULL;
    CHECK(g_file_get_contents(pid_file, &pid_text, NULL, NULL), "no pid in %s", pid_file);
    pid_t server = pid_text != NULL ? atoi(pid_text) : 0;
    g_free(pid_text);
    if (server <= 0)
        return;
    /* GTK started while the server answers, and the program owns the clipboard. */
    struct screen_size size = {0, 0};
    vantorel_display_get_screen_size(&size);
    CHECK(size.width > 0, "no screen before the stop");
    CHECK(vantorel_clipboard_set_text("ours") == 0, "set before the stop");

    kill(server, SIGSTOP);
    CHECK(in_state(server, 'T'), "the server did not stop");
    const struct {
        const char *what;
        int which;
    } calls[] = {{"key state", 0}, {"clipboard read", 1}, {"screen size", 2}, {"temp folder", 3}};
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; i++) {
        double started = now();
        switch (calls[i].which) {
        case 0:
            CHECK(vantorel_misc_get_key_state(0x61) == 0, "a key down");
            break;
        case 1:
            free(vantorel_clipboard_get_text());
            break;
        case 2:
            vantorel_display_get_screen_size(&size);
            break;
        case 3:
            free(vantorel_fileutils_get_temp_folder());
            break;
        }
        double took = now() - started;
        CHECK(took < GIVE_UP_SECONDS, "%s waited %.1f s for a stopped server", calls[i].what, took);
    }
    kill(server, SIGCONT);
    /* Answering again, the server serves every call as before. */
    char *text = vantorel_clipboard_get_text();
    CHECK(same_text(text, "ours"), "read %s after the server came back", shown(text));
    free(text);
}

/* An X server that answers nothing when GTK is first needed: the calls give their empty answers
   within their bound, and once the server answers again GTK starts and serves them. */
static void stopped_at_start_test(const char *pid_file) {
    gchar *pid_text = NULL;
    CHECK(g_file_get_contents(pid_file, &pid_text, NULL, NULL), "no pid in %s", pid_file);
    pid_t server = pid_text != NULL ? atoi(pid_text) : 0;
    g_free(pid_text);
    if (server <= 0)
        return;
    kill(server, SIGSTOP);
    CHECK(in_state(server, 'T'), "the server did not stop");
    struct screen_size size = {-1, -1};
    double started = now();
    vantorel_display_get_screen_size(&size);
    double took = now() - started;
    CHECK(size.width == 0 && size.height == 0, "a screen of %dx%d from a stopped server",
          size.width, size.height);
    CHECK(took < GIVE_UP_SECONDS, "the first call waited %.1f s for a stopped server", took);
    kill(server, SIGCONT);
    int up = 0;
    for (int i = 0; i < GIVE_UP_SECONDS * 100 && !up; i++) {
        vantorel_display_get_screen_size(&size);
        up = size.width == 1280 && size.height == 1024;
        if (!up)
            usleep(10000);
    }
    CHECK(up, "the screen read %dx%d after the server came back", size.width, size.height);
    CHECK(vantorel_clipboard_set_text("after the start") == 0, "no clipboard after the start");
}

/* The signals blocked in process pid, from /proc; -1 when it is not known. */
static long long blocked_signals(pid_t pid) {
    char path[64], *status = NULL;
    snprintf(path, sizeof path, "/proc/%d/status", pid);
    if (!g_file_get_contents(path, &status, NULL, NULL))
        return -1;
    const char *line = strstr(status, "\nSigBlk:");
    long long mask = line != NULL ? strtoll(line + 8, NULL, 16) : -1;
    g_free(status);
    return mask;
}

/* The processes whose parent is this one. */
static int children(pid_t *pids, int room) {
    int count = 0;
    DIR *folder = opendir("/proc");
    struct dirent *entry;
    while (folder != NULL && (entry = readdir(folder)) != NULL && count < room) {
        pid_t pid = atoi(entry->d_name);
        char path[64], *stat = NULL;
        snprintf(path, sizeof path, "/proc/%d/stat", pid);
        if (pid <= 0 || !g_file_get_contents(path, &stat, NULL, NULL))
            continue;
        const char *end = strrchr(stat, ')');
        int parent = 0;
        if (end != NULL)
            sscanf(end + 2, "%*c %d", &parent);
        if (parent == getpid())
            pids[count++] = pid;
        g_free(stat);
    }
    if (folder != NULL)
        closedir(folder);
    return count;
}

/* The processes GTK starts from the library's thread without a session bus (a session bus,
   the accessibility bus and its registry) start with no signal blocked, and so end at SIGTERM.
   This program is their subreaper: whatever they leave behind is its child. */
static void children_test(void) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    struct screen_size size;
    vantorel_display_get_screen_size(&size);
    CHECK(size.width > 0, "GTK did not start");
    pid_t pids[64];
    int count = children(pids, 64);
    CHECK(count > 0, "GTK started no process: this test shows nothing");
    for (int i = 0; i < count; i++) {
        long long mask = blocked_signals(pids[i]);
        CHECK(mask == 0, "process %d started with signals %llx blocked", pids[i], mask);
        kill(pids[i], SIGTERM);
    }
    /* Each ends at SIGTERM; one that does not is killed, and the check fails. */
    double deadline = now() + GIVE_UP_SECONDS;
    for (int i = 0; i < count; i++) {
        int ended = 0;
        while (!ended && now() < deadline) {
            ended = waitpid(pids[i], NULL, WNOHANG) == pids[i];
            if (!ended)
                usleep(10000);
        }
        CHECK(ended, "process %d outlived SIGTERM", pids[i]);
        if (!ended)
            stop_child(pids[i]);
    }
    /* What those left behind ends too. */
    count = children(pids, 64);
    for (int i = 0; i < count; i++)
        stop_child(pids[i]);
}

/* Runs a shell command (xrandr); 1 when it succeeded. */
static int shell(const char *command) {
    gint status;
    const char *argv[] = {"sh", "-c", command, NULL};
    return g_spawn_sync(NULL, (gchar **)argv, NULL, G_SPAWN_SEARCH_PATH, NULL, NULL, NULL, NULL,
                        &status, NULL) &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/* Waits, at most GIVE_UP_SECONDS, for the screen size to read width by height. */
static int screen_becomes(int width, int height, struct screen_size *size) {
    for (int i = 0; i < GIVE_UP_SECONDS * 100; i++) {
        vantorel_display_get_screen_size(size);
        if (size->width == width && size->height == height)
            return 1;
        usleep(10000);
    }
    return 0;
}

/* The screen's mode changed by xrandr, and back: each new size is what the next calls read. */
static void screen_change_test(void) {
    struct screen_size size;
    CHECK(screen_becomes(1280, 1024, &size), "the screen is %dx%d at first", size.width,
          size.height);
    CHECK(shell("xrandr --newmode vantorel_800x600 40 800 840 968 1056 600 601 605 628 && "
                "xrandr --addmode screen vantorel_800x600 && "
                "xrandr --output screen --mode vantorel_800x600"),
          "xrandr could not change the mode");
    CHECK(screen_becomes(800, 600, &size), "the screen read %dx%d after the change to 800x600",
          size.width, size.height);
    CHECK(shell("xrandr --output screen --mode 1280x1024"), "xrandr could not change back");
    CHECK(screen_becomes(1280, 1024, &size), "the screen read %dx%d after the change back",
          size.width, size.height);
}

/* A key state on a thread of its own, its answer kept; the count of those answered. */
struct key_call {
    pthread_t thread;
    int state;
};
static int key_calls_done;

static void *key_state(void *data) {
    struct key_call *call = data;
    call->state = vantorel_misc_get_key_state(0x61);
    pthread_mutex_lock(&lock);
    key_calls_done++;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
    return NULL;
}

/* Waits, at most GIVE_UP_SECONDS, for count key states to be answered; 1 when they were. */
static int key_calls_answered(int count) {
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += GIVE_UP_SECONDS;
    pthread_mutex_lock(&lock);
    while (key_calls_done < count &&
           pthread_cond_timedwait(&changed, &lock, &deadline) != ETIMEDOUT) {
    }
    int answered = key_calls_done >= count;
    pthread_mutex_unlock(&lock);
    return answered;
}

/* The clipboard's own text, read on a thread of its own. */
static void *own_text(void *unused) {
    (void)unused;
    return vantorel_clipboard_get_text();
}

/* Starts count key states, each on a thread of its own. */
static void start_key_calls(struct key_call *calls, int count) {
    for (int i = 0; i < count; i++)
        pthread_create(&calls[i].thread, NULL, key_state, &calls[i]);
}

/* Starts count key states whose queries are held, one after another once the one before is
   held, so that each has a connection opened for it in time however slow the machine; 1 when
   all were held. */
static int start_held_key_calls(struct key_call *calls, int count) {
    int held_all = 1;
    for (int i = 0; i < count && held_all; i++) {
        start_key_calls(&calls[i], 1);
        held_all = key_queries_held(i + 1, GIVE_UP_SECONDS);
    }
    return held_all;
}

static void join_key_calls(struct key_call *calls, int count) {
    for (int i = 0; i < count; i++)
        pthread_join(calls[i].thread, NULL);
}

/* The calls that ask the X server on the library's own connections: a key state whose answer
   has not come holds back neither the clipboard nor another key state; each asks one question;
   threads that come and go take the connections of those that went, and a limit holds. */
static void x_calls_test(void) {
    CHECK(vantorel_clipboard_set_text("ours") == 0, "no clipboard");
    char *text = vantorel_clipboard_get_text();
    CHECK(same_text(text, "ours"), "read %s", shown(text));
    free(text);
    /* Four key states at once, so that four connections are open for what follows. */
    struct key_call held_calls[4];
    hold_key_queries(4);
    CHECK(start_held_key_calls(held_calls, 4), "four key states were not asked at once");
    let_held_go();
    join_key_calls(held_calls, 4);
    /* Threads one after another: each asks on a connection one before it left. */
    int opened = count_of(&connections_opened);
    for (int i = 0; i < 6; i++) {
        struct key_call call;
        start_key_calls(&call, 1);
        pthread_join(call.thread, NULL);
        CHECK(call.state == 0, "a down");
    }
    CHECK(count_of(&connections_opened) == opened,
          "%d connections opened for threads that came "
          "one after another",
          count_of(&connections_opened) - opened);

    /* Three key states whose answers have not come. */
    hold_key_queries(3);
    CHECK(start_held_key_calls(held_calls, 3), "three key states were not asked at once");
    /* Meanwhile the clipboard reads its own text, asking the server once, and another key state
       is answered after one question. */
    int owners = count_of(&owner_requests), keymaps = count_of(&keymap_requests);
    pthread_t reader_thread;
    pthread_create(&reader_thread, NULL, own_text, NULL);
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += GIVE_UP_SECONDS;
    text = NULL;
    int read = pthread_timedjoin_np(reader_thread, (void **)&text, &deadline) == 0;
    CHECK(read, "the clipboard waited for the key states' answers");
    CHECK(same_text(text, "ours"), "read %s", shown(text));
    CHECK(count_of(&owner_requests) == owners + 1, "the clipboard asked %d times",
          count_of(&owner_requests) - owners);
    free(text);
    struct key_call another;
    start_key_calls(&another, 1);
    int answered = pthread_timedjoin_np(another.thread, NULL, &deadline) == 0;
    CHECK(answered && another.state == 0, "another key state: answered %d, state %d", answered,
          another.state);
    CHECK(count_of(&keymap_requests) == keymaps + 1, "a key state asked %d times",
          count_of(&keymap_requests) - keymaps);
    let_held_go();
    if (!read)
        pthread_join(reader_thread, NULL);
    if (!answered)
        pthread_join(another.thread, NULL);
    join_key_calls(held_calls, 3);

    /* Two rounds of sixteen threads, the second round's new: eight ask at once, each on a
       connection no other uses, while the others wait for one and give 0 when none comes free in
       time; the second round opens no connection. */
    for (int round = 0; round < 2; round++) {
        struct key_call calls[16];
        key_calls_done = 0;
        hold_key_queries(16);
        CHECK(start_held_key_calls(calls, 8), "round %d: eight did not ask at once", round);
        start_key_calls(calls + 8, 8);
        CHECK(key_calls_answered(8), "round %d: the threads beyond eight were not answered", round);
        CHECK(held_count() == 8, "round %d: %d asked at once", round, held_count());
        let_held_go();
        join_key_calls(calls, 16);
        for (int i = 0; i < 16; i++)
            CHECK(calls[i].state == 0, "round %d: a down", round);
        if (round == 0)
            opened = count_of(&connections_opened);
    }
    /* GDK's own, eight for key state (the first opened where GTK started) and, of the four the
       clipboard may have, one for each thread that asked it. */
    CHECK(opened <= 11, "%d connections opened", opened);
    CHECK(count_of(&connections_opened) == opened, "%d more connections opened in later rounds",
          count_of(&connections_opened) - opened);
}

int main(int argc, char **argv) {
    if (argc == 2 && strcmp(argv[1], "hung-owner") == 0)
        hung_owner_test();
    else if (argc == 3 && strcmp(argv[1], "stopped-server") == 0)
        stopped_server_test(argv[2]);
    else if (argc == 3 && strcmp(argv[1], "stopped-at-start") == 0)
        stopped_at_start_test(argv[2]);
    else if (argc == 2 && strcmp(argv[1], "children") == 0)
        children_test();
    else if (argc == 2 && strcmp(argv[1], "screen-change") == 0)
        screen_change_test();
    else if (argc == 2 && strcmp(argv[1], "x-calls") == 0)
        x_calls_test();
    else {
        fprintf(stderr, "usage: waits_test hung-owner | stopped-server <pid file> | children | "
                        "screen-change | x-calls\n");
        return 2;
    }
    return report(argv[1]);
}
