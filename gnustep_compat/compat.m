/* Bodies of what compat.h declares, and two run-time repairs made when the library
   loads: a pasteboard write that really writes, and an application object that finishes
   launching without taking the host's command line for documents to open. */
#include "compat.h"

#include <objc/runtime.h>
#include <string.h>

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

/* The delegate given to an application that has none when it finishes launching. GNUstep takes
   the leading words of the command line for documents to open, and a console host's command
   line (neko program.n ...) holds none: each would bring up a "cannot open" panel. */
@interface VantorelLaunchDelegate : NSObject
@end

@implementation VantorelLaunchDelegate
+ (void)load {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    Method writing = class_getInstanceMethod([NSPasteboard class], @selector(writeObjects:));
    class_replaceMethod([NSPasteboard class], @selector(writeObjects:),
                        (IMP)(void (*)(void))write_objects, method_getTypeEncoding(writing));
    [[NSNotificationCenter defaultCenter] addObserver:self
                                             selector:@selector(applicationWillFinishLaunching:)
                                                 name:NSApplicationWillFinishLaunchingNotification
                                               object:nil];
    [pool drain];
}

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
