/* The gtk/ services on Wayland, in the sessions of scripts/headless/session.sh wayland and
   wayland-noseat, with wl-copy and wl-paste as another program on the desktop. On Wayland the
   clipboard belongs to the program whose window has the keyboard's focus: a program without one
   neither sees another's text nor can give its own. So the library's own GTK thread prefers
   X11 (XWayland, whose clipboard the compositor shares with every program); where it has only
   Wayland, the clipboard answers -1 and null at once, never a text that nobody else sees; a
   host that runs GTK on Wayland itself has it while one of its windows has the focus.

   Usage: wayland_test no-seat | native | xwayland | forced | host
                       | stopped-at-start <weston pid file>
     no-seat   a compositor without a seat, GTK made to use Wayland: every call's empty answer,
               at once, nothing printed, no crash
     native    a Wayland desktop without DISPLAY: GTK on Wayland on the library's thread
     xwayland  a Wayland desktop with DISPLAY, XWayland's: the library's GTK on X11
     (both: the question answered at the seat, with xdotool on the Xvfb weston draws in)
     forced    the same desktop with GDK_BACKEND=wayland
     host      the program runs GTK on Wayland itself and maps a window of its own
     stopped-at-start  the compositor stopped when GTK is first needed, without DISPLAY */
#define _GNU_SOURCE
#include "check.h"
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"
#include "misc.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* A safety limit on each wait for a sign, far above what any takes. */
#define GIVE_UP_SECONDS 30

/* Set when this program runs GTK itself: its main loop must run while another program waits
   for it (for the text it serves). */
static int host_gtk;

/* Runs argv to its end, its output in *output (may be null), its errors dropped; its exit
   status, or -1 when it did not exit. */
static int run(const char *const *argv, gchar **output) {
    GPid pid;
    gint out;
    if (!g_spawn_async_with_pipes(NULL, (gchar **)argv, NULL,
                                  G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                      G_SPAWN_STDERR_TO_DEV_NULL,
                                  NULL, NULL, &pid, NULL, &out, NULL, NULL))
        return -1;
    GString *text = g_string_new(NULL);
    int status = 0, ended = 0;
    while (!ended) {
        if (host_gtk)
            while (g_main_context_iteration(NULL, FALSE)) {
            }
        struct pollfd readable = {out, POLLIN, 0};
        char bytes[4096];
        ssize_t got = 0;
        if (poll(&readable, 1, host_gtk ? 10 : 1000) > 0 &&
            (got = read(out, bytes, sizeof bytes)) > 0)
            g_string_append_len(text, bytes, got);
        /* Its output ends with it; a child of its own (wl-copy's) may keep it open longer. */
        if (got <= 0)
            ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    close(out);
    if (output != NULL)
        *output = g_string_free(text, FALSE);
    else
        g_string_free(text, TRUE);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/* What other Wayland programs paste now, or null for nothing. wl-paste maps a window of its own
   for a moment, which takes the focus. */
static gchar *wl_paste(void) {
    const char *argv[] = {"timeout", "-k", "1", "10", "wl-paste", "--no-newline", NULL};
    gchar *output = NULL;
    if (run(argv, &output) != 0) {
        g_free(output);
        return NULL;
    }
    return output;
}

/* Puts text on the Wayland clipboard with wl-copy, which serves it until another program takes
   the clipboard or it is stopped (stop_copying); waits until it serves. */
static GPid wl_copy(const char *text) {
    const char *argv[] = {"wl-copy", "--foreground", "--", text, NULL};
    GPid pid = 0;
    CHECK(g_spawn_async(NULL, (gchar **)argv, NULL,
                        G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                            G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL,
                        NULL, NULL, &pid, NULL),
          "wl-copy could not be started");
    int serving = 0;
    for (int i = 0; i < GIVE_UP_SECONDS * 20 && !serving && pid > 0; i++) {
        gchar *pasted = wl_paste();
        serving = same_text(pasted, text);
        g_free(pasted);
        if (!serving)
            g_usleep(50000);
    }
    CHECK(serving, "wl-copy does not serve %s", text);
    return pid;
}

static void stop_copying(GPid pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
}

/* Another Wayland program's text is what it stays: what the library was given is not
   reported as on the clipboard, and the library's own read never claims a text. */
static void clipboard_refused(const char *how) {
    const char *theirs = "copied by wl-copy ✓";
    GPid copier = wl_copy(theirs);
    char *text = vantorel_clipboard_get_text();
    CHECK(text == NULL, "%s: read %s", how, shown(text));
    free(text);
    CHECK(vantorel_clipboard_set_text("set by the library") == -1, "%s: a text was taken", how);
    text = vantorel_clipboard_get_text();
    CHECK(text == NULL, "%s: read back %s", how, shown(text));
    free(text);
    gchar *pasted = wl_paste();
    CHECK(same_text(pasted, theirs), "%s: others paste %s", how, shown(pasted));
    g_free(pasted);
    vantorel_clipboard_clear();
    pasted = wl_paste();
    CHECK(same_text(pasted, theirs), "%s: after clearing others paste %s", how, shown(pasted));
    g_free(pasted);
    stop_copying(copier);
}

/* Through XWayland the clipboard is every program's: the compositor hands it across. */
static void clipboard_shared(void) {
    const char *theirs = "copied by wl-copy ✓";
    GPid copier = wl_copy(theirs);
    char *text = vantorel_clipboard_get_text();
    CHECK(same_text(text, theirs), "read %s", shown(text));
    free(text);
    const char *ours = "set through XWayland ✓";
    CHECK(vantorel_clipboard_set_text(ours) == 0, "the text was not taken");
    gchar *pasted = wl_paste();
    CHECK(same_text(pasted, ours), "Wayland programs paste %s", shown(pasted));
    g_free(pasted);
    text = vantorel_clipboard_get_text();
    CHECK(same_text(text, ours), "read back %s", shown(text));
    free(text);
    stop_copying(copier);
}

static void screen(int width, int height) {
    struct screen_size size = {-1, -1};
    vantorel_display_get_screen_size(&size);
    CHECK(size.width == width && size.height == height, "screen %dx%d, not %dx%d", size.width,
          size.height, width, height);
}

/* xdotool on the session's Xvfb, where weston's window takes the seat's keys and pointer. */
static int at_the_seat(const char *action, const char *key) {
    const char *argv[] = {"env", NULL, "xdotool", action, key, NULL};
    gchar *display = g_strconcat("DISPLAY=", g_getenv("VANTOREL_XVFB_DISPLAY"), NULL);
    argv[1] = display;
    int status = run(argv, NULL);
    g_free(display);
    return status;
}

/* What the seat's screen shows now (weston's window, the only one on the session's Xvfb), as
   "<colours> <signature>"; null when it cannot be taken. */
static gchar *seat_picture(void) {
    gchar *display = g_strconcat("DISPLAY=", g_getenv("VANTOREL_XVFB_DISPLAY"), NULL);
    const char *argv[] = {"env",     display, "import", "-window", "root",
                          "-format", "%k %#", "info:",  NULL};
    gchar *picture = NULL;
    if (run(argv, &picture) != 0 || picture == NULL || picture[0] == '\0') {
        g_free(picture);
        picture = NULL;
    }
    g_free(display);
    return picture;
}

/* Waits until the screen is drawn and still and shows something other than before: two
   pictures a tenth of a second apart the same, of more than one colour. The picture; null
   when none such came (a safety limit). */
static gchar *screen_drawn(const char *before) {
    gchar *last = NULL;
    for (int i = 0; i < GIVE_UP_SECONDS * 10; i++) {
        gchar *now = seat_picture();
        if (now != NULL && same_text(now, last) && atoi(now) > 1 && !same_text(now, before)) {
            g_free(last);
            return now;
        }
        g_free(last);
        last = now;
        g_usleep(100000);
    }
    g_free(last);
    return NULL;
}

/* A person at the seat, answering the question the library shows: waits for it to be up, holds
   A down a moment (reading the key state meanwhile), then gives the answering key; a key the
   screen does not take within five seconds was lost, and is given once more. */
struct person {
    const char *key;
    gchar *before; /* the screen before the question */
    int seen, held, answered;
};

static void *answer(void *data) {
    struct person *person = data;
    gchar *question = screen_drawn(person->before);
    person->seen = question != NULL;
    if (question != NULL) {
        at_the_seat("keydown", "a");
        person->held = vantorel_misc_get_key_state(0x61);
        at_the_seat("keyup", "a");
    }
    for (int try = 0; try < 2 && question != NULL && !person->answered; try++) {
        at_the_seat("key", person->key);
        for (int i = 0; i < 50 && !person->answered; i++) {
            gchar *now = seat_picture();
            person->answered = now != NULL && !same_text(now, question);
            g_free(now);
            if (!person->answered)
                g_usleep(100000);
        }
    }
    g_free(question);
    return NULL;
}

/* The question, answered at the seat with Return (OK) and with Escape (Cancel); a key held
   meanwhile reads key_held. */
static void questions(int key_held) {
    const struct {
        const char *key;
        int confirmed;
    } answers[] = {{"Return", 1}, {"Escape", 0}};
    for (size_t i = 0; i < G_N_ELEMENTS(answers); i++) {
        struct person person = {answers[i].key, seat_picture(), 0, -1, 0};
        pthread_t thread;
        pthread_create(&thread, NULL, answer, &person);
        int confirmed = vantorel_dialogs_dialog_box("Question", "Answered at the seat", 0);
        pthread_join(thread, NULL);
        CHECK(person.seen && person.answered, "%s: the question was %s", answers[i].key,
              person.seen ? "not answered" : "never seen");
        CHECK(confirmed == answers[i].confirmed, "%s answered %d", answers[i].key, confirmed);
        CHECK(person.held == key_held, "a key held under the question read %d", person.held);
        g_free(person.before);
    }
}

/* A compositor without a seat: no crash, no complaint, each call's empty answer, the dialogs
   (which nobody could answer) without waiting for anyone. */
static void no_seat(void) {
    CHECK(vantorel_clipboard_set_text("x") == -1, "a clipboard without a seat took text");
    char *text = vantorel_clipboard_get_text();
    CHECK(text == NULL, "read %s", shown(text));
    free(text);
    vantorel_clipboard_clear();
    screen(0, 0);
    CHECK(vantorel_misc_get_key_state(0x61) == 0, "a key down");
    vantorel_dialogs_message_box("t", "m", 0);
    CHECK(vantorel_dialogs_dialog_box("t", "m", 0) == 0, "question confirmed");
    CHECK(vantorel_dialogs_save_file("t", "m", "/tmp", NULL) == NULL, "save gave a path");
    struct dialog_paths chosen;
    vantorel_dialogs_open_file("t", "m", NULL, &chosen);
    CHECK(chosen.count == 0, "open gave %d paths", chosen.count);
    CHECK(vantorel_dialogs_folder("t", "m") == NULL, "folder gave a path");
}

/* GTK on Wayland from the library's own thread: the clipboard refused at once, the screen
   weston's output, dialogs of Wayland answered at the seat, and keys 0 (Wayland tells no program
   which are down), one held while the question has the focus too. */
static void native(void) {
    clipboard_refused("Wayland");
    screen(1024, 768);
    questions(0);
}

/* A host with GTK of its own on Wayland: the clipboard is its while one of its windows has the
   focus, and refused while none has. */
static gboolean focus_is(GtkWindow *window, gboolean wanted) {
    for (int i = 0; i < GIVE_UP_SECONDS * 100; i++) {
        while (g_main_context_iteration(NULL, FALSE)) {
        }
        if (gtk_window_has_toplevel_focus(window) == wanted)
            return TRUE;
        g_usleep(10000);
    }
    return FALSE;
}

static void host(void) {
    CHECK(gtk_init_check(NULL, NULL), "GTK has no display");
    host_gtk = 1;
    clipboard_refused("the host's GTK without a window");

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Host window");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
    gtk_widget_show(window);
    CHECK(focus_is(GTK_WINDOW(window), TRUE), "the host's window never had the focus");
    const char *ours = "set from a focused window ✓";
    CHECK(vantorel_clipboard_set_text(ours) == 0, "with the focus: the text was not taken");
    gchar *pasted = wl_paste();
    CHECK(same_text(pasted, ours), "with the focus: others paste %s", shown(pasted));
    g_free(pasted);

    /* Another program's text, read once the window has the focus back. */
    const char *theirs = "copied by wl-copy ✓";
    GPid copier = wl_copy(theirs);
    CHECK(focus_is(GTK_WINDOW(window), TRUE), "the focus did not come back");
    char *text = vantorel_clipboard_get_text();
    CHECK(same_text(text, theirs), "with the focus: read %s", shown(text));
    free(text);
    stop_copying(copier);

    gtk_widget_destroy(window);
    clipboard_refused("the host's GTK, its window gone");
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

/* A compositor that answers nothing when GTK is first needed (stopped, by the pid its session
   recorded): the first call gives its empty answer within its bound, and once the compositor
   answers again GTK starts on it. */
static void stopped_at_start(const char *pid_file) {
    gchar *pid_text = NULL;
    CHECK(g_file_get_contents(pid_file, &pid_text, NULL, NULL), "no pid in %s", pid_file);
    pid_t compositor = pid_text != NULL ? atoi(pid_text) : 0;
    g_free(pid_text);
    if (compositor <= 0)
        return;
    kill(compositor, SIGSTOP);
    struct screen_size size = {-1, -1};
    double started = now();
    vantorel_display_get_screen_size(&size);
    double took = now() - started;
    kill(compositor, SIGCONT);
    CHECK(size.width == 0 && size.height == 0, "a screen of %dx%d from a stopped compositor",
          size.width, size.height);
    CHECK(took < GIVE_UP_SECONDS, "the first call waited %.1f s for a stopped compositor", took);
    int up = 0;
    for (int i = 0; i < GIVE_UP_SECONDS * 100 && !up; i++) {
        vantorel_display_get_screen_size(&size);
        up = size.width == 1024 && size.height == 768;
        if (!up)
            g_usleep(10000);
    }
    CHECK(up, "the screen read %dx%d after the compositor came back", size.width, size.height);
}

int main(int argc, char **argv) {
    if (argc == 3 && strcmp(argv[1], "stopped-at-start") == 0) {
        stopped_at_start(argv[2]);
        return report(argv[1]);
    }
    const char *mode = argc == 2 ? argv[1] : "";
    const char *xwayland = g_getenv("VANTOREL_XWAYLAND_DISPLAY");
    if (strcmp(mode, "no-seat") == 0) {
        no_seat();
    } else if (strcmp(mode, "native") == 0) {
        native();
    } else if (strcmp(mode, "xwayland") == 0 && xwayland != NULL) {
        g_setenv("DISPLAY", xwayland, TRUE);
        clipboard_shared();
        screen(1024, 768);
        /* An X11 window on XWayland, with the keys XWayland has while it has the focus. */
        questions(1);
    } else if (strcmp(mode, "forced") == 0 && xwayland != NULL) {
        g_setenv("DISPLAY", xwayland, TRUE);
        g_setenv("GDK_BACKEND", "wayland", TRUE);
        clipboard_refused("GDK_BACKEND=wayland");
        screen(1024, 768);
    } else if (strcmp(mode, "host") == 0) {
        host();
    } else {
        fprintf(stderr, "usage: wayland_test no-seat | native | xwayland | forced | host | "
                        "stopped-at-start <pid file> (in a wayland session)\n");
        return 2;
    }
    return report(mode);
}
