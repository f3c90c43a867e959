/* GNUstep's connections to other processes (the pasteboard server, the distributed
   notification server that the workspace and the application object use, the services) wait
   for each answer as long as their timeouts say, which are 300 s or more: a server that is
   stopped holds the call that needs it that long. Each connection waits at most ANSWER_SECONDS
   instead, after which GNUstep raises, and the call gives its empty answer. */
#import <Foundation/Foundation.h>

#include <objc/runtime.h>

/* How long a connection waits to send a request, and for its answer. */
#define ANSWER_SECONDS 5.0

typedef id (*init_function)(id, SEL, NSPort *, NSPort *);
static init_function original_init;

/* -[NSConnection initWithReceivePort:sendPort:], which every connection is made with. */
static id init_connection(id self, SEL command, NSPort *receive, NSPort *send) {
    NSConnection *connection = original_init(self, command, receive, send);
    if ([connection requestTimeout] > ANSWER_SECONDS)
        [connection setRequestTimeout:ANSWER_SECONDS];
    if ([connection replyTimeout] > ANSWER_SECONDS)
        [connection setReplyTimeout:ANSWER_SECONDS];
    return connection;
}

/* The class whose +load makes the repair, when the library loads. */
@interface VantorelConnectionsRepair : NSObject
@end

@implementation VantorelConnectionsRepair
+ (void)load {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    original_init = (init_function)(void (*)(void))method_setImplementation(
        class_getInstanceMethod([NSConnection class], @selector(initWithReceivePort:sendPort:)),
        (IMP)(void (*)(void))init_connection);
    [pool drain];
}
@end
