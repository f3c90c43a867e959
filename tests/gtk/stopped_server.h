/* What the gtk/ tests of a display server that stops answering share: the server's pid, as its
   session recorded it, and GTK's start while it is stopped. */
#ifndef VANTOREL_TEST_STOPPED_SERVER_H
#define VANTOREL_TEST_STOPPED_SERVER_H

#include "check.h"
#include "clock.h"
#include "display.h"

#include <glib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>

/* The pid in pid_file; 0 (and a failed check) when it holds none. */
static pid_t recorded_pid(const char *pid_file) {
    gchar *pid_text = NULL;
    CHECK(g_file_get_contents(pid_file, &pid_text, NULL, NULL), "no pid in %s", pid_file);
    pid_t server = pid_text != NULL ? atoi(pid_text) : 0;
    g_free(pid_text);
    return server;
}

/* The server (named what in the failures) has been stopped before GTK was first needed: the
   first call, the screen's size, gives its empty answer within bound seconds; once the server
   answers again (this continues it), GTK starts on it and the screen reads width x height. */
static void screen_through_a_stopped_start(pid_t server, const char *what, int width, int height,
                                           int bound) {
    struct screen_size size = {-1, -1};
    double started = now();
    vantorel_display_get_screen_size(&size);
    double took = now() - started;
    kill(server, SIGCONT);
    CHECK(size.width == 0 && size.height == 0, "a screen of %dx%d from a stopped %s", size.width,
          size.height, what);
    CHECK(took < bound, "the first call waited %.1f s for a stopped %s", took, what);
    int up = 0;
    for (int i = 0; i < bound * 100 && !up; i++) {
        vantorel_display_get_screen_size(&size);
        up = size.width == width && size.height == height;
        if (!up)
            g_usleep(10000);
    }
    CHECK(up, "the screen read %dx%d after the %s came back", size.width, size.height, what);
}

#endif
