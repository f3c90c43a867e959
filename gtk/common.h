/* What the gtk/ sources share: the GTK thread that every use of GTK goes through, and the seam's
   texts (heap copies of texts handed up).

   GTK is single-threaded: every call into it must come from the one thread that runs its main
   loop. When the host has initialised GTK itself, that is the host's main thread. Otherwise the
   library starts a thread of its own at the first use of GTK, initialises GTK there and keeps
   its main loop running, so that the clipboard the program owns is served to other programs
   while the host does other things. A job for GTK from any other thread is handed to the GTK
   thread, and the caller waits for it to finish. */
#ifndef VANTOREL_GTK_COMMON_H
#define VANTOREL_GTK_COMMON_H

#include "texts.h"

#include <gtk/gtk.h>

/* Runs job(data) on the GTK thread and returns once it has run: 1 then. Returns 0 without
   running it when GTK cannot be used (no display could be opened), or when the GTK thread did
   not take the job up in time (a host that owns GTK but does not run its main loop). */
int vantorel_gtk_run(void (*job)(void *data), void *data);

/* Called on the GTK thread when the process ends, before GTK is left: the clipboard hands its
   text to a clipboard manager there. */
void vantorel_gtk_clipboard_at_exit(void);

#endif
