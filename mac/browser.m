/* Opening a URL with the system's handler for it. */
#include "browser.h"
#include "common.h"

/* Extensions of what the workspace runs rather than opens: applications (GNUstep's bundles
   too), command files that Terminal runs, Java archives, installers, bundles that a system
   application loads, and locations that point at another file. */
static NSString *const program_extensions[] = {
    @"app",    @"debug",    @"profile", @"command", @"tool",     @"terminal", @"jar",
    @"action", @"workflow", @"pkg",     @"mpkg",    @"prefpane", @"saver",    @"fileloc",
};

/* Whether opening target would run a program: a file: URL (whatever the case of its scheme)
   of an application or command file by its extension, or of an executable file, after
   symbolic links. A file that is not there is not opened either. */
static BOOL runs_a_program(NSURL *target) {
    NSString *scheme = [target scheme];
    if (scheme == nil || [scheme caseInsensitiveCompare:@"file"] != NSOrderedSame)
        return NO;
    NSString *path = [[target path] stringByResolvingSymlinksInPath];
    if (path == nil)
        return YES;
    NSString *extension = [[path pathExtension] lowercaseString];
    for (size_t i = 0; i < sizeof program_extensions / sizeof *program_extensions; i++)
        if ([extension isEqualToString:program_extensions[i]])
            return YES;
    NSFileManager *files = [NSFileManager defaultManager];
    BOOL folder = NO;
    if (![files fileExistsAtPath:path isDirectory:&folder])
        return YES;
    return !folder && [files isExecutableFileAtPath:path];
}

/* Hands url, exactly as written, to the workspace to open; 1 when it was opened, else 0. A URL
   without a scheme, or whose opening would run a program, is not handed over: 0. */
int vantorel_browser_launch(const char *url) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    int opened = 0;
    @try {
        NSString *string = [NSString stringWithUTF8String:url];
        /* A text that is no URL as written gives no URL object: there is then nothing to open. */
        NSURL *target = string != nil ? [NSURL URLWithString:string] : nil;
        /* Text without a scheme ("not%20a%20url") is a relative URL: nothing to open. */
        if (target != nil && [target scheme] != nil && !runs_a_program(target) &&
            [[NSWorkspace sharedWorkspace] openURL:target])
            opened = 1;
    } @catch (NSException *exception) {
        /* No workspace service to ask: the URL was not opened. */
    }
    [pool drain];
    return opened;
}
