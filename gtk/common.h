/* What the gtk/ sources share: the GTK thread that every use of GTK goes through (common.c),
   connections of the library's own to the X server for the questions that need no GTK (x11.c),
   the seam's texts (heap copies of texts handed up), common/'s deadlines, and the host's signal
   dispositions, kept through the steps that change them (signals.h): GTK's start and the first
   socket of GIO (the session bus a launch reaches) each ignore SIGPIPE for the whole process,
   once. GLib sends on its sockets with MSG_NOSIGNAL, so it needs no such help; the host's own
   disposition stands.

   GTK is single-threaded: every call into it must come from the one thread that runs its main
   loop. When the host has initialised GTK itself, that is the host's main thread. Otherwise the
   library starts a thread of its own at the first use of GTK, initialises GTK there and keeps
   its main loop running, so that the clipboard the program owns is served to other programs
   while the host does other things.

   Nothing but a dialog runs a loop of its own on the GTK thread: every other job does its part
   and returns, and what it waits for (another program's answer) comes back to it as a callback
   of the main loop. So a dialog holds no other thread's call back, and no call holds a dialog. */
#ifndef VANTOREL_GTK_COMMON_H
#define VANTOREL_GTK_COMMON_H

#include "deadline.h"
#include "signals.h"
#include "texts.h"

#include <gtk/gtk.h>
#include <signal.h>
#include <stdint.h>
#include <time.h>

/* How long a call that needs another program (the X server, a clipboard owner) waits for it in
   all before it gives its empty answer. */
#define VANTOREL_GTK_WAIT_MS 2000

/* Runs job(data) on the GTK thread and returns once it has run: 1 then. Returns 0 without
   running it when GTK cannot be used (no display could be opened), or when the GTK thread did
   not take the job up within 5 s (a host that owns GTK but does not run its main loop, or an X
   server that has stopped answering). A job taken up is waited for as long as it runs: this is
   for the dialogs, which run as long as the user takes. */
int vantorel_gtk_run(void (*job)(void *data), void *data);

/* A job whose caller waits for it a bounded time: it lives on the heap, and the caller and the
   GTK thread each hold a reference, so that a caller that gives up leaves the thread a request
   it may still finish. run is called on the GTK thread; it, or a callback it arranges, calls
   vantorel_gtk_finish once the results are in the request. release frees the request. */
struct vantorel_gtk_request {
    void (*run)(struct vantorel_gtk_request *request);
    void (*release)(struct vantorel_gtk_request *request);
    int references;
    int finished;
    int abandoned;
};

/* Hands request (its run and release set) to the GTK thread and waits, at most
   VANTOREL_GTK_WAIT_MS in all, for it to finish: 1 when it did and its results may be read, 0
   when GTK cannot be used or it did not finish in time. The caller lets go of the request with
   vantorel_gtk_release in both cases. */
int vantorel_gtk_call(struct vantorel_gtk_request *request);
/* On the GTK thread: the request's results are in; lets go of the thread's reference. */
void vantorel_gtk_finish(struct vantorel_gtk_request *request);
/* On the GTK thread: non-zero when the caller has stopped waiting for the request. */
int vantorel_gtk_abandoned(struct vantorel_gtk_request *request);
void vantorel_gtk_release(struct vantorel_gtk_request *request);

/* Starts GTK if it has not started: non-zero when it is usable. */
int vantorel_gtk_ready(void);
/* Non-zero when the calling thread is the GTK thread, or would be the host's once GTK starts there;
   starts nothing. */
int vantorel_gtk_on_thread(void);
/* Non-zero when GTK runs on the library's own thread, which has no window of the host's. */
int vantorel_gtk_own_thread(void);

/* Registers what runs on the GTK thread when the process ends, before GTK is left (the
   clipboard hands its text to a clipboard manager there). One hook; the last registered holds. */
void vantorel_gtk_at_exit(void (*hook)(void));

/* On the GTK thread, once GTK has opened its display: makes the library's own connection to the
   same X server (x11.c), of probe (the connection the library's thread first reached the server
   on, or null) when it reaches that display; none for a display that is not X11. */
struct xcb_connection_t;
void vantorel_x_open(struct xcb_connection_t *probe);

/* Questions to the X server on the library's own connections, from any thread, each waiting at
   most VANTOREL_GTK_WAIT_MS for its answer and never for another's; -1 when there is no such
   connection (no display, or one that is not X11). */
/* 1 while a key that types keysym (at any level of the keyboard mapping) is held down, else 0
   (0 too when the server did not answer in time). */
int vantorel_x_key_down(uint32_t keysym);
/* 1 when the server answered, the window that owns the CLIPBOARD selection (0 for none) then in
 *owner; 0 when it did not answer in time. */
int vantorel_x_clipboard_owner(uint32_t *owner);

/* A top-level window and where it lies on the screen. */
struct vantorel_x_window {
    uint32_t id;
    int x, y, width, height;
};
/* The program's own top-level window that a dialog belongs to, found without the program's
   help: the shown window of this process (by the X server's record of its clients, else by the
   window's _NET_WM_PID) that has the keyboard, else the active one, else the highest in the
   stacking order; windows skip names (the library's own) are passed over. 1 and *found, or 0
   when the program has none (or the server did not answer in time). */
int vantorel_x_host_window(int (*skip)(uint32_t window), struct vantorel_x_window *found);

#endif
