/* Opening a URL with the system's handler for it. */
#include "browser.h"
#include "common.h"
#include "program_files.h"

/* Extensions of what the workspace runs rather than opens, beyond the kinds every platform
   shares (program_files.h): applications (GNUstep's bundles too), command files that Terminal
   runs, installers, bundles that a system application loads, and locations that point at
   another file. A bundle is a folder: these count whatever the kind of file. */
static NSString *const program_extensions[] = {
    @"app",      @"debug", @"profile", @"command",  @"tool",  @"terminal", @"action",
    @"workflow", @"pkg",   @"mpkg",    @"prefpane", @"saver", @"fileloc",
};

/* Whether path's extension is one of program_extensions, in any case. */
static BOOL has_program_extension(NSString *path) {
    NSString *extension = [[path pathExtension] lowercaseString];
    for (size_t i = 0; i < sizeof program_extensions / sizeof *program_extensions; i++)
        if ([extension isEqualToString:program_extensions[i]])
            return YES;
    return NO;
}

/* Whether path, as the file system reads it (up to a NUL), has the extension of a kind that every
   platform runs (program_files.h). */
static BOOL has_shared_program_extension(NSString *path) {
    const char *bytes = [path UTF8String];
    return bytes == NULL || vantorel_program_extension(bytes);
}

/* Whether opening target would run a program: a file: URL (whatever the case of its scheme)
   that names no file or folder that is there once resolved as the system resolves it
   (percent-decoding, dot segments, symbolic links), or one whose name, as the URL gives it or
   once resolved, has the extension of an application or command file, or a regular file that
   is executable or of a kind every platform runs (program_files.h). */
static BOOL runs_a_program(NSURL *target) {
    NSString *scheme = [target scheme];
    if (scheme == nil || [scheme caseInsensitiveCompare:@"file"] != NSOrderedSame)
        return NO;
    NSString *given = [target path];
    NSString *path = [given stringByResolvingSymlinksInPath];
    if (given == nil || path == nil)
        return YES;
    NSFileManager *files = [NSFileManager defaultManager];
    BOOL folder = NO;
    if (has_program_extension(given) || has_program_extension(path) ||
        ![files fileExistsAtPath:path isDirectory:&folder])
        return YES;
    return !folder && (has_shared_program_extension(given) || has_shared_program_extension(path) ||
                       [files isExecutableFileAtPath:path]);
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
