/* The pasteboard as mac/ uses it, on GNUstep: the methods GNUstep lacks, a write that really
   writes, and a pasteboard that any thread may use. GNUstep reaches the pasteboard server
   through a connection that works only while the thread that made it lives on, idle: made on
   a thread that then ends, or that goes on using it among others, it breaks (failed
   assertions, then a crash), and a host's threads come and go. So the connection is made on a
   thread of the library's own, which then only waits, for as long as the process lives; every
   thread may use the pasteboard through it. Reaching the server is waited for a bounded time,
   and so is every answer of the server once reached (GNUstep's own bound). */
#include "compat.h"
#include "forked.h"
#include "texts.h"
#include "x11.h"

#include <objc/runtime.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

/* The text another X program offers on the CLIPBOARD, read from the X server: the pasteboard
   server, which bridges the general pasteboard to it, has a text for it but gives none when
   the text is empty or not valid UTF-8. Its bytes that are not UTF-8 are read as Latin-1, as
   the library reads texts the system gave; a NUL ends it. Nil when there is none. */
static NSString *text_of_x11_clipboard(void) {
    char *bytes;
    size_t length;
    if (vantorel_x11_clipboard_text(&bytes, &length) != 1)
        return nil;
    char *text = vantorel_heap_utf8(bytes);
    free(bytes);
    NSString *string = text != NULL ? [NSString stringWithUTF8String:text] : nil;
    free(text);
    return string;
}

@implementation NSPasteboard (VantorelCompat)
- (NSInteger)clearContents {
    return [self declareTypes:[NSArray array] owner:nil];
}

- (NSArray *)readObjectsForClasses:(NSArray *)classes options:(NSDictionary *)options {
    (void)options;
    NSString *string = nil;
    if ([classes containsObject:[NSString class]]) {
        string = [self stringForType:NSStringPboardType];
        if (string == nil && [[self name] isEqualToString:NSGeneralPboard] &&
            [[self types] containsObject:NSStringPboardType])
            string = text_of_x11_clipboard();
    }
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

/* How long a caller waits for the server thread to reach the pasteboard server (GNUstep starts
   one when there is none, which takes a few hundred milliseconds): a server that is stopped
   would hold it for ever. */
#define REACH_SECONDS 5

/* The thread that asks GNUstep for the server, and the one request it is given at a time, which
   the caller that made it may have stopped waiting for. */
static pthread_t server_thread;
static BOOL server_thread_runs;
static pthread_once_t server_thread_started = PTHREAD_ONCE_INIT;
/* Held by the caller whose request it is, a bounded time. */
static pthread_mutex_t one_request = PTHREAD_MUTEX_INITIALIZER;
static pthread_mutex_t request_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t request_changed;
static BOOL requested, abandoned;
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
        id got = nil;
        NSException *raised = nil;
        @try {
            got = [original_server([NSPasteboard class], @selector(_pbs)) retain];
        } @catch (NSException *exception) {
            raised = [exception retain];
        }
        [pool drain];
        pthread_mutex_lock(&request_lock);
        if (abandoned) {
            [got release];
            [raised release];
            abandoned = NO;
        } else {
            answer = got;
            failure = raised;
        }
        requested = NO;
        pthread_cond_broadcast(&request_changed);
    }
    return NULL;
}

/* Started with every signal held back, which it keeps: the host's signals are for the host's
   threads. */
static void start_server_thread(void) {
    pthread_condattr_t monotonic;
    pthread_condattr_init(&monotonic);
    pthread_condattr_setclock(&monotonic, CLOCK_MONOTONIC);
    pthread_cond_init(&request_changed, &monotonic);
    pthread_condattr_destroy(&monotonic);
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    server_thread_runs = pthread_create(&server_thread, NULL, serve_requests, NULL) == 0;
    pthread_sigmask(SIG_SETMASK, &before, NULL);
}

/* Waits under the request lock until no request is being served, or the deadline; NO at the
   deadline. */
static BOOL wait_served(const struct timespec *deadline) {
    while (requested)
        if (pthread_cond_timedwait(&request_changed, &request_lock, deadline) != 0 && requested)
            return NO;
    return YES;
}

/* +[NSPasteboard _pbs], GNUstep's proxy of the pasteboard server through which every pasteboard
   reaches it: asked for on the server thread, and waited for a bounded time. */
static id pasteboard_server(id self, SEL command) {
    if (vantorel_forked())
        [NSException raise:NSPasteboardCommunicationException
                    format:@"No pasteboard server in a forked process"];
    pthread_once(&server_thread_started, start_server_thread);
    if (!server_thread_runs || pthread_equal(pthread_self(), server_thread))
        return original_server(self, command);
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += REACH_SECONDS;
    pthread_mutex_lock(&one_request);
    pthread_mutex_lock(&request_lock);
    /* Behind a request that its caller stopped waiting for. */
    BOOL reached = wait_served(&deadline);
    if (reached) {
        requested = YES;
        pthread_cond_broadcast(&request_changed);
        reached = wait_served(&deadline);
        abandoned = !reached;
    }
    id server = reached ? [answer autorelease] : nil;
    NSException *raised = reached ? [failure autorelease] : nil;
    if (reached) {
        answer = nil;
        failure = nil;
    }
    pthread_mutex_unlock(&request_lock);
    pthread_mutex_unlock(&one_request);
    if (!reached)
        [NSException raise:NSPasteboardCommunicationException
                    format:@"The pasteboard server did not answer"];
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
