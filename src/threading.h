/* What the primitive layer needs to know of the host's threads: which one is the process's main
   thread, and one process-wide lock that serialises the platform calls that are not dialogs. */
#ifndef VANTOREL_THREADING_H
#define VANTOREL_THREADING_H

#include "seam.h"

VANTOREL_SEAM_BEGIN

/* Non-zero when the calling thread is the process's main thread, the one its program started
   on: the only thread on which windows may be run on every platform. */
VANTOREL_HIDDEN int vantorel_on_main_thread(void);

/* Takes and gives back the lock under which every platform call but the dialogs runs. */
VANTOREL_HIDDEN void vantorel_services_lock(void);
VANTOREL_HIDDEN void vantorel_services_unlock(void);

VANTOREL_SEAM_END

#endif
