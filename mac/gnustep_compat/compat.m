/* Bodies of what compat.h declares but for the pasteboard's (pasteboard.m) and of the Quartz
   Display Services that mac/ calls (measured through x11.c), and four run-time repairs
   made when the library loads: a save panel of its own for each dialog, an application object
   that is made only while the X server answers and leaves the host's signals alone, one that
   finishes launching without taking the host's command line for documents to open, and a
   workspace that does not wait for the main thread when asked to open a URL on another (nor
   opens any in a forked process). */
#include "compat.h"
#include "forked.h"
#include "host_signals.h"
#include "x11.h"

#import <AppKit/NSErrors.h>
#import <ApplicationServices/ApplicationServices.h>

#include <objc/runtime.h>
#include <string.h>

CGDirectDisplayID CGMainDisplayID(void) {
    return 1;
}

CGRect CGDisplayBounds(CGDirectDisplayID display) {
    CGRect bounds = {{0, 0}, {0, 0}};
    int width, height;
    if (display == CGMainDisplayID() && vantorel_x11_screen_size(&width, &height) == 1) {
        bounds.size.width = width;
        bounds.size.height = height;
    }
    return bounds;
}

@implementation NSURL (VantorelCompat)
+ (NSURL *)fileURLWithFileSystemRepresentation:(const char *)path
                                   isDirectory:(BOOL)isDirectory
                                 relativeToURL:(NSURL *)baseURL {
    NSString *string =
        [[NSFileManager defaultManager] stringWithFileSystemRepresentation:path
                                                                    length:strlen(path)];
    /* Bytes this file system's encoding cannot read name no path GNUstep can use. */
    if (string == nil)
        return nil;
    if (baseURL != nil && ![string isAbsolutePath])
        string = [[baseURL path] stringByAppendingPathComponent:string];
    return [NSURL fileURLWithPath:string isDirectory:isDirectory];
}
@end

/* The policy of the one application object. */
static NSApplicationActivationPolicy activation_policy = NSApplicationActivationPolicyRegular;

@implementation NSApplication (VantorelCompat)
- (NSApplicationActivationPolicy)activationPolicy {
    return activation_policy;
}

- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)policy {
    activation_policy = policy;
    return YES;
}
@end

/* +[NSSavePanel savePanel] as AppKit has it: a new panel each time. GNUstep hands out one
   shared panel, which, shown again, takes no keys until it is clicked. */
static NSSavePanel *new_save_panel(id self, SEL command) {
    (void)command;
    return [[[self alloc] init] autorelease];
}

typedef BOOL (*open_url_function)(id, SEL, NSURL *);
static open_url_function original_open_url;

/* -[NSWorkspace openURL:] on a thread other than the main one, while there is an application
   object. GNUstep hands a URL that no application is registered for to the "OpenURL" service,
   and when there is none it has the main thread show a panel saying so, and waits: a host
   whose main thread is busy elsewhere never lets it return. There such a URL is not opened. */
static BOOL open_url(id self, SEL command, NSURL *url) {
    /* A forked process shares its parent's connections to the services (forked.m). */
    if (vantorel_forked())
        return NO;
    if (NSApp != nil && ![NSThread isMainThread] &&
        [self getBestAppInRole:nil forScheme:[url scheme]] == nil)
        return NO;
    return original_open_url(self, command, url);
}

typedef id (*shared_application_function)(id, SEL);
static shared_application_function original_shared_application;

/* +[NSApplication sharedApplication], which the first time starts the backend: that waits for
   the X server with no bound, and sets the host's SIGINT and SIGTERM (host_signals.m). So the
   server is asked first, a bounded time: one that does not answer (stopped) is as none, and
   GNUstep's own exception for that is raised. Then the host's signals are put back. */
static id shared_application(id self, SEL command) {
    int width, height;
    if (NSApp == nil && vantorel_x11_screen_size(&width, &height) < 0)
        [NSException raise:NSWindowServerCommunicationException
                    format:@"The X server did not answer"];
    struct host_signals host;
    vantorel_signals_save(&host);
    id application = original_shared_application(self, command);
    vantorel_signals_restore(&host);
    return application;
}

/* The delegate given to an application that has none when it finishes launching. GNUstep takes
   the leading words of the command line for documents to open, and a console host's command
   line (neko program.n ...) holds none: each would bring up a "cannot open" panel. */
@interface VantorelLaunchDelegate : NSObject
@end

@implementation VantorelLaunchDelegate
+ (void)applicationWillFinishLaunching:(NSNotification *)notification {
    NSApplication *application = [notification object];
    if ([application delegate] == nil)
        [application setDelegate:(id)self];
}

/* The command line's words are not documents of this application: open none of them. */
+ (BOOL)application:(NSApplication *)application openFile:(NSString *)file {
    (void)application;
    (void)file;
    return NO;
}
@end

/* The class whose +load makes the three repairs, when the library loads. */
@interface VantorelRepairs : NSObject
@end

@implementation VantorelRepairs
+ (void)load {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    method_setImplementation(class_getClassMethod([NSSavePanel class], @selector(savePanel)),
                             (IMP)(void (*)(void))new_save_panel);
    Method sharing = class_getClassMethod([NSApplication class], @selector(sharedApplication));
    original_shared_application = (shared_application_function)(void (*)(
        void))method_setImplementation(sharing, (IMP)(void (*)(void))shared_application);
    Method opening = class_getInstanceMethod([NSWorkspace class], @selector(openURL:));
    original_open_url = (open_url_function)(void (*)(void))method_setImplementation(
        opening, (IMP)(void (*)(void))open_url);
    [[NSNotificationCenter defaultCenter] addObserver:[VantorelLaunchDelegate class]
                                             selector:@selector(applicationWillFinishLaunching:)
                                                 name:NSApplicationWillFinishLaunchingNotification
                                               object:nil];
    [pool drain];
}
@end
