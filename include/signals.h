/* The host's signal dispositions, kept through a step that changes them for the whole process (a
   toolkit's set-up: GTK's start and GIO's first socket on gtk/, the parts of GNUstep on mac/):
   noted before the step, and each one that changed put back after it. For the backends on POSIX
   signals (gtk/, and mac/ on GNUstep); plain C. */
#ifndef VANTOREL_SIGNALS_H
#define VANTOREL_SIGNALS_H

#include "seam.h"

#include <signal.h>

VANTOREL_SEAM_BEGIN

/* Every signal's disposition, as noted. */
struct vantorel_signals {
    int known[NSIG]; /* sigaction read it: not for the C library's own signals */
    struct sigaction actions[NSIG];
};

/* Notes what every signal is set to do now, into noted (the caller's). */
VANTOREL_HIDDEN void vantorel_signals_note(struct vantorel_signals *noted);

/* Puts back each disposition that changed since noted was noted. */
VANTOREL_HIDDEN void vantorel_signals_restore(const struct vantorel_signals *noted);

VANTOREL_SEAM_END

#endif
