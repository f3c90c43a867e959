/* What the primitive layer needs to know of the host's threads: which one is the process's main
   thread (main_thread.h, which backends may use too), and the locks under which the platform calls
   of a service group run one at a time. */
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

VANTOREL_SEAM_END

#endif
