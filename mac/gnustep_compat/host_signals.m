/* GNUstep sets signal dispositions of the whole process as it starts its parts: gnustep-base
   ignores SIGPIPE, its tasks catch SIGCHLD (and then reap any child of the process, the host's
   own too), and the X backend catches SIGINT and SIGTERM (which then no longer end a host that
   runs no event loop). A library leaves them as the host set them: each is put back right after
   the call that changed it: here for the tasks, in compat.m for the application object, in
   process.m for gnustep-base itself. With SIGPIPE as the host had it (its default ends the
   process), a write to a server that has gone (the pasteboard's, when it was killed) is made with
   SIGPIPE held back on the writing thread, and fails. A task then learns that its process ended
   only when it asks for it: one whose process the host reaped (a host that ignores SIGCHLD, or
   reaps every child) would be waited for for ever, and so would one that never ends (the workspace
   waits for make_services when the first window is made). Waiting for a task ends once its process
   is gone, or after a bound. */
#include "compat.h"
#include "host_signals.h"

#include <errno.h>
#include <objc/runtime.h>
#include <pthread.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

/* How long waiting for a task lasts at most: far longer than make_services takes. */
#define TASK_WAIT_SECONDS 5

void vantorel_signals_save(struct host_signals *saved) {
    for (int number = 1; number < NSIG; number++)
        saved->read[number] = sigaction(number, NULL, &saved->actions[number]) == 0;
}

/* Whether two dispositions are the same: handler, flags and the signals they hold back. */
static int same_disposition(const struct sigaction *a, const struct sigaction *b) {
    if (a->sa_handler != b->sa_handler || a->sa_flags != b->sa_flags)
        return 0;
    for (int number = 1; number < NSIG; number++)
        if (sigismember(&a->sa_mask, number) != sigismember(&b->sa_mask, number))
            return 0;
    return 1;
}

void vantorel_signals_restore(const struct host_signals *saved) {
    for (int number = 1; number < NSIG; number++) {
        struct sigaction now;
        if (saved->read[number] && sigaction(number, NULL, &now) == 0 &&
            !same_disposition(&now, &saved->actions[number]))
            sigaction(number, &saved->actions[number], NULL);
    }
}

sigset_t vantorel_signal_hold(int number) {
    sigset_t only, before;
    sigemptyset(&only);
    sigaddset(&only, number);
    pthread_sigmask(SIG_BLOCK, &only, &before);
    return before;
}

void vantorel_signal_release(int number, sigset_t before) {
    sigset_t pending, only;
    sigemptyset(&only);
    sigaddset(&only, number);
    if (!sigismember(&before, number) && sigpending(&pending) == 0 &&
        sigismember(&pending, number)) {
        struct timespec now = {0, 0};
        sigtimedwait(&only, NULL, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, NULL);
}

typedef BOOL (*send_function)(id, SEL, NSDate *, NSInteger, NSMutableArray *, NSPort *, NSUInteger);
static send_function original_message_send, original_socket_send;

/* -[NSMessagePort sendBeforeDate:msgid:components:from:reserved:] and NSSocketPort's, through
   which every message to another process goes: sent with SIGPIPE held back. */
static BOOL send_message(id self, SEL command, NSDate *limit, NSInteger message,
                         NSMutableArray *components, NSPort *from, NSUInteger reserved) {
    send_function original =
        [self isKindOfClass:[NSMessagePort class]] ? original_message_send : original_socket_send;
    sigset_t before = vantorel_signal_hold(SIGPIPE);
    BOOL sent = original(self, command, limit, message, components, from, reserved);
    vantorel_signal_release(SIGPIPE, before);
    return sent;
}

/* -[NSTask waitUntilExit]: returns once the task has ended, its process is gone (reaped by
   the host) or the bound has passed, asking the task every 10 ms. */
static void wait_until_exit(id self, SEL command) {
    (void)command;
    NSTask *task = self;
    pid_t process = [task processIdentifier];
    struct timespec start, now, pause = {0, 10 * 1000 * 1000};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while ([task isRunning]) {
        siginfo_t ended;
        /* Looked at, not reaped: the task collects its own process. */
        if (waitid(P_PID, (id_t)process, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 &&
            errno == ECHILD)
            return;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= TASK_WAIT_SECONDS)
            return;
        nanosleep(&pause, NULL);
    }
}

/* The class whose +load makes the repair, when the library loads. */
@interface VantorelSignalsRepair : NSObject
@end

@implementation VantorelSignalsRepair
+ (void)load {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    /* NSTask catches SIGCHLD as it initialises: done now, and undone. */
    struct host_signals host;
    vantorel_signals_save(&host);
    [NSTask class];
    vantorel_signals_restore(&host);
    method_setImplementation(class_getInstanceMethod([NSTask class], @selector(waitUntilExit)),
                             (IMP)(void (*)(void))wait_until_exit);
    SEL sending = @selector(sendBeforeDate:msgid:components:from:reserved:);
    original_message_send = (send_function)(void (*)(void))method_setImplementation(
        class_getInstanceMethod([NSMessagePort class], sending), (IMP)(void (*)(void))send_message);
    original_socket_send = (send_function)(void (*)(void))method_setImplementation(
        class_getInstanceMethod([NSSocketPort class], sending), (IMP)(void (*)(void))send_message);
    [pool drain];
}
@end
