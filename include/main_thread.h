/* Which thread is the process's main thread: the primitive layer keeps the dialogs to it where
   the backend says so (VANTOREL_PLATFORM_MAIN_THREAD_DIALOGS, seam.h), and a backend may ask
   too. */
#ifndef VANTOREL_MAIN_THREAD_H
#define VANTOREL_MAIN_THREAD_H

#include "seam.h"

VANTOREL_SEAM_BEGIN

/* Non-zero when the calling thread is the process's main thread, the one its program started
   on: the only thread on which windows may be run on some platforms. */
VANTOREL_HIDDEN int vantorel_on_main_thread(void);

VANTOREL_SEAM_END

#endif
