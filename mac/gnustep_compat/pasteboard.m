/* The pasteboard as mac/ uses it, on GNUstep: the methods GNUstep lacks, a write that really
   writes, and a pasteboard that any thread may use. GNUstep reaches the pasteboard server
   through a connection that works only while the thread that made it lives on, idle: made on
   a thread that then ends, or that goes on using it among others, it breaks (failed
   assertions, then a crash), and a host's threads come and go. So the connection is made on a
   thread of the library's own, which then only waits, for as long as the process lives; every
   thread may use the pasteboard through it. */
#include "compat.h"

#include <objc/runtime.h>
#include <pthread.h>

@implementation NSPasteboard (VantorelCompat)
- (NSInteger)clearContents {
    return [self declareTypes:[NSArray array] owner:nil];
}

- (NSArray *)readObjectsForClasses:(NSArray *)classes options:(NSDictionary *)options {
    (void)options;
    NSString *string = nil;
    if ([classes containsObject:[NSString class]])
        string = [self stringForType:NSStringPboardType];
    return string != nil ? [NSArray arrayWithObject:string] : [NSArray array];
}
@end

/* -[NSPasteboard writeObjects:] as AppKit has it for strings: adds the first string of objects
   to what the pasteboard holds; YES when it was written. */
static BOOL write_objects(id self, SEL command, NSArray *objects) {
    (void)command;
    NSPasteboard *pasteboard = self;
    for (NSUInteger i = 0; i < [objects count]; i++) {
        id object = [objects objectAtIndex:i];
        if ([object isKindOfClass:[NSString class]]) {
            [pasteboard addTypes:[NSArray arrayWithObject:NSStringPboardType] owner:nil];
            return [pasteboard setString:object forType:NSStringPboardType];
        }
    }
    return NO;
}

typedef id (*server_function)(id, SEL);
static server_function original_server;

/* The thread that asks GNUstep for the server, and the one request it is given at a time. */
static pthread_t server_thread;
static BOOL server_thread_runs;
static pthread_once_t server_thread_started = PTHREAD_ONCE_INIT;
static pthread_mutex_t one_request = PTHREAD_MUTEX_INITIALIZER;
static pthread_mutex_t request_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t request_changed = PTHREAD_COND_INITIALIZER;
static BOOL requested;
static id answer;
static NSException *failure;

/* The server thread: answers each request with GNUstep's own answer, or what it raised. */
static void *serve_requests(void *unused) {
    (void)unused;
    pthread_mutex_lock(&request_lock);
    for (;;) {
        while (!requested)
            pthread_cond_wait(&request_changed, &request_lock);
        pthread_mutex_unlock(&request_lock);
        NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
        @try {
            answer = [original_server([NSPasteboard class], @selector(_pbs)) retain];
        } @catch (NSException *exception) {
            failure = [exception retain];
        }
        [pool drain];
        pthread_mutex_lock(&request_lock);
        requested = NO;
        pthread_cond_broadcast(&request_changed);
    }
    return NULL;
}

static void start_server_thread(void) {
    server_thread_runs = pthread_create(&server_thread, NULL, serve_requests, NULL) == 0;
}

/* +[NSPasteboard _pbs], GNUstep's proxy of the pasteboard server through which every pasteboard
   reaches it: asked for on the server thread. */
static id pasteboard_server(id self, SEL command) {
    pthread_once(&server_thread_started, start_server_thread);
    if (!server_thread_runs || pthread_equal(pthread_self(), server_thread))
        return original_server(self, command);
    pthread_mutex_lock(&one_request);
    pthread_mutex_lock(&request_lock);
    requested = YES;
    pthread_cond_broadcast(&request_changed);
    while (requested)
        pthread_cond_wait(&request_changed, &request_lock);
    id server = [answer autorelease];
    NSException *raised = [failure autorelease];
    answer = nil;
    failure = nil;
    pthread_mutex_unlock(&request_lock);
    pthread_mutex_unlock(&one_request);
    if (raised != nil)
        @throw raised;
    return server;
}

/* The class whose +load makes the repairs, when the library loads. */
@interface VantorelPasteboardRepair : NSObject
@end

@implementation VantorelPasteboardRepair
+ (void)load {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    Method writing = class_getInstanceMethod([NSPasteboard class], @selector(writeObjects:));
    class_replaceMethod([NSPasteboard class], @selector(writeObjects:),
                        (IMP)(void (*)(void))write_objects, method_getTypeEncoding(writing));
    /* A private method of GNUstep's: without it the pasteboard is left as it is. */
    Method server = class_getClassMethod([NSPasteboard class], @selector(_pbs));
    if (server != NULL)
        original_server = (server_function)(void (*)(void))method_setImplementation(
            server, (IMP)(void (*)(void))pasteboard_server);
    [pool drain];
}
@end
