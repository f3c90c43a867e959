/* A process forked from one that has the library loaded shares the parent's connections to the
   servers GNUstep talks to (the pasteboard server, the X server, the notification server), but
   none of its threads: the pasteboard's thread of pasteboard.m is not there, nor the run loop
   that reads the X server's events. A request sent on such a connection would mix with the
   parent's, and its answer might go to either process (the parent's X connection then fails
   and Xlib ends it). So a forked process uses none of them: no thread of it is GNUstep's main
   thread, whose windows, screens and run loop are the parent's, so that its dialogs give their
   empty answers at once and its screen is measured over a connection of its own, as on any
   other thread; its pasteboard (pasteboard.m) and its workspace (compat.m) answer that there
   is none. */
#import <Foundation/Foundation.h>

#include "forked.h"

#include <objc/runtime.h>
#include <pthread.h>

static int forked;

static void note_fork(void) {
    forked = 1;
}

int vantorel_forked(void) {
    return forked;
}

typedef BOOL (*is_main_function)(id, SEL);
static is_main_function original_is_main;

/* +[NSThread isMainThread]: never in a forked process. */
static BOOL is_main_thread(id self, SEL command) {
    return !forked && original_is_main(self, command);
}

/* The class whose +load makes the repair, when the library loads. */
@interface VantorelForkRepair : NSObject
@end

@implementation VantorelForkRepair
+ (void)load {
    pthread_atfork(NULL, NULL, note_fork);
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    original_is_main = (is_main_function)(void (*)(void))method_setImplementation(
        class_getClassMethod([NSThread class], @selector(isMainThread)),
        (IMP)(void (*)(void))is_main_thread);
    [pool drain];
}
@end
