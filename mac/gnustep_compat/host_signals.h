/* The host's signals, kept as the host set them across what GNUstep does (host_signals.m). */
#ifndef VANTOREL_HOST_SIGNALS_H
#define VANTOREL_HOST_SIGNALS_H

#include <signal.h>

/* What every signal is set to do. */
struct host_signals {
    struct sigaction actions[NSIG];
    int read[NSIG]; /* the signal's disposition could be read (some are the C library's own) */
};

/* Reads what every signal is set to do now. */
__attribute__((visibility("hidden"))) void vantorel_signals_save(struct host_signals *saved);

/* Sets every signal whose disposition changed since saved back to what saved holds. */
__attribute__((visibility("hidden"))) void
vantorel_signals_restore(const struct host_signals *saved);

/* Holds the signal back on the calling thread while the library does what may raise it there
   (a write to a closed socket, past the file-size limit): the call then fails instead of the
   signal's action ending the host. Answers the thread's mask before, for the release. */
__attribute__((visibility("hidden"))) sigset_t vantorel_signal_hold(int number);

/* Takes back the signal that what was done raised on this thread, unless the host itself held it
   back, and gives the thread its mask before. */
__attribute__((visibility("hidden"))) void vantorel_signal_release(int number, sigset_t before);

#endif
