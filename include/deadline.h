/* Deadlines on the monotonic clock, by which a backend bounds each wait on another process (a
   display server, a clipboard's owner, a server of its toolkit's). For the backends on POSIX
   threads (gtk/, and mac/ on GNUstep); plain C. */
#ifndef VANTOREL_DEADLINE_H
#define VANTOREL_DEADLINE_H

#include "seam.h"

#include <pthread.h>
#include <time.h>

VANTOREL_SEAM_BEGIN

/* A deadline ms milliseconds from now on the monotonic clock. */
VANTOREL_HIDDEN struct timespec vantorel_deadline_in(long ms);

/* Milliseconds left until deadline, 0 once it has passed: a bound for poll. */
VANTOREL_HIDDEN int vantorel_ms_left(const struct timespec *deadline);

/* Initialises condition (the caller's, not yet initialised) so that pthread_cond_timedwait on it
   takes a deadline on the monotonic clock. */
VANTOREL_HIDDEN void vantorel_monotonic_condition(pthread_cond_t *condition);

VANTOREL_SEAM_END

#endif
