/* The host's signal dispositions, kept through the steps that change them: GTK's start and the
   first socket of GIO (the session bus a launch reaches) each ignore SIGPIPE for the whole
   process, once. GLib sends on its sockets with MSG_NOSIGNAL, so it needs no such help; the
   host's own disposition stands. */
#include "common.h"

/* The C library marks each disposition it sets with its return trampoline: a flag that tells
   nothing of what was chosen, which its headers do not name. */
#ifndef SA_RESTORER
#define SA_RESTORER 0x04000000
#endif

void vantorel_signals_note(struct vantorel_signals *noted) {
    for (int signal = 1; signal < NSIG; signal++)
        noted->known[signal] = sigaction(signal, NULL, &noted->actions[signal]) == 0;
}

static int same(const struct sigaction *a, const struct sigaction *b) {
    if ((a->sa_flags & ~SA_RESTORER) != (b->sa_flags & ~SA_RESTORER))
        return 0;
    if ((a->sa_flags & SA_SIGINFO) ? a->sa_sigaction != b->sa_sigaction
                                   : a->sa_handler != b->sa_handler)
        return 0;
    for (int signal = 1; signal < NSIG; signal++)
        if (sigismember(&a->sa_mask, signal) != sigismember(&b->sa_mask, signal))
            return 0;
    return 1;
}

/* Only what changed is put back: the step is short, and the host is not expected to change
   its dispositions on another thread meanwhile. */
void vantorel_signals_restore(const struct vantorel_signals *noted) {
    for (int signal = 1; signal < NSIG; signal++) {
        struct sigaction now;
        if (noted->known[signal] && sigaction(signal, NULL, &now) == 0 &&
            !same(&now, &noted->actions[signal]))
            sigaction(signal, &noted->actions[signal], NULL);
    }
}
