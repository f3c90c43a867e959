/* The non-dialog calls of the gtk/ backend against the same GTK, GDK and Xlib work done directly
   on the calling thread, the floor of each: "ours" calls the platform functions from the
   program's main thread (GTK then runs on the library's own thread), "direct" initialises GTK on
   the main thread and makes the calls a program using GTK itself would make.

   Usage: gtk_calls ours|direct <calls> <rounds> <large bytes>   (inside an X session)
   Prints "time <case> <calls> <seconds>" for each case, the fastest of the rounds. */
#include "clipboard.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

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

struct bench_case {
    const char *name;
    void (*ours)(void), (*direct)(void);
    int large; /* a few calls only */
};

int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: gtk_calls ours|direct <calls> <rounds> <large bytes>\n");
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
