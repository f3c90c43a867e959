/* What the primitive layer needs to know of the host's threads: which one is the process's main
   thread (main_thread.h, which backends may use too), the locks under which the platform calls
   of a service group run one at a time, and the dialogs' turn, which lets one dialog up at a
   time. */
#ifndef VANTOREL_THREADING_H
#define VANTOREL_THREADING_H

#include "main_thread.h"
#include "seam.h"

VANTOREL_SEAM_BEGIN

/* The service groups that have a lock of their own (the table of primitives names each call's). A
   backend built with VANTOREL_ONE_SERVICES_LOCK has one lock for all of them (include/seam.h). */
enum vantorel_service_lock {
    vantorel_clipboard_lock,
    vantorel_registry_lock,
    vantorel_browser_lock,
    vantorel_service_locks
};

/* Takes and gives back a group's lock. */
VANTOREL_HIDDEN void vantorel_lock(enum vantorel_service_lock lock);
VANTOREL_HIDDEN void vantorel_unlock(enum vantorel_service_lock lock);

/* Waits for the dialogs' turn: until no dialog of another thread is up, the threads that asked
   meanwhile served in the order they asked. A wait on the user, unbounded like the dialog itself,
   so it is made inside the host's blocking region. A thread whose dialog is up (one asked for
   again from a callback its modal loop runs) has the turn already and does not wait for itself;
   nor does the thread on which the dialog up runs its modal loop, when another thread asked for
   it (vantorel_dialogs_loop_runs_here): its dialog comes up over the other, which it would
   otherwise wait for while holding the loop that dialog needs. A process forked meanwhile finds
   no dialog up. */
VANTOREL_HIDDEN void vantorel_dialog_turn_take(void);
/* Gives the turn back, to the next thread waiting for it. */
VANTOREL_HIDDEN void vantorel_dialog_turn_give(void);

VANTOREL_SEAM_END

#endif
