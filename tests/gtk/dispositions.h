/* What the gtk/ tests check of the process's signals: every signal's disposition (handler, flags
   and mask), which the library must leave as the host had it, whatever GTK and GIO set as they
   start. */
#ifndef VANTOREL_TESTS_GTK_DISPOSITIONS_H
#define VANTOREL_TESTS_GTK_DISPOSITIONS_H

#include "check.h"

#include <signal.h>
#include <string.h>

/* The C library marks each disposition it sets with its return trampoline (a flag its headers
   do not name): a disposition put back has it where the process's first had not. */
#ifndef SA_RESTORER
#define SA_RESTORER 0x04000000
#endif

struct dispositions {
    int known[NSIG]; /* sigaction read it: not for the C library's own signals */
    struct sigaction actions[NSIG];
};

static void note_dispositions(struct dispositions *noted) {
    for (int signal = 1; signal < NSIG; signal++)
        noted->known[signal] = sigaction(signal, NULL, &noted->actions[signal]) == 0;
}

static int same_disposition(const struct sigaction *a, const struct sigaction *b) {
    int same_handler = (a->sa_flags & SA_SIGINFO) ? a->sa_sigaction == b->sa_sigaction
                                                  : a->sa_handler == b->sa_handler;
    int same_mask = 1;
    for (int signal = 1; signal < NSIG; signal++)
        same_mask &= sigismember(&a->sa_mask, signal) == sigismember(&b->sa_mask, signal);
    return same_handler && (a->sa_flags & ~SA_RESTORER) == (b->sa_flags & ~SA_RESTORER) &&
           same_mask;
}

/* Checks that no disposition changed since before was noted; each change is told, for what. */
static void check_dispositions(const struct dispositions *before, const char *what) {
    struct dispositions now;
    note_dispositions(&now);
    for (int signal = 1; signal < NSIG; signal++) {
        if (!before->known[signal] || !now.known[signal])
            continue;
        const struct sigaction *was = &before->actions[signal], *is = &now.actions[signal];
        CHECK(same_disposition(was, is),
              "%s changed the disposition of signal %d (%s): handler %p, flags %#x, now "
              "handler %p, flags %#x",
              what, signal, strsignal(signal), (void *)was->sa_handler, (unsigned)was->sa_flags,
              (void *)is->sa_handler, (unsigned)is->sa_flags);
    }
}

#endif
