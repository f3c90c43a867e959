/* The host's signals, kept as the host set them across what GNUstep does (host_signals.m): each
   disposition GNUstep changes noted and put back with common/'s signals.h, and the signal a
   library call may raise held back on its thread. */
#ifndef VANTOREL_HOST_SIGNALS_H
#define VANTOREL_HOST_SIGNALS_H

#include "signals.h"

/* Holds the signal back on the calling thread while the library does what may raise it there
   (a write to a closed socket, past the file-size limit): the call then fails instead of the
   signal's action ending the host. Answers the thread's mask before, for the release. */
__attribute__((visibility("hidden"))) sigset_t vantorel_signal_hold(int number);

/* Takes back the signal that what was done raised on this thread, unless the host itself held it
   back, and gives the thread its mask before. */
__attribute__((visibility("hidden"))) void vantorel_signal_release(int number, sigset_t before);

#endif
