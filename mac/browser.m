/* Opening a URL with the system's handler for it. */
#include "browser.h"
#include "common.h"

/* Hands url, exactly as written, to the workspace to open; 1 when it was opened, else 0. */
int vantorel_browser_launch(const char *url) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    int opened = 0;
    @try {
        NSString *string = [NSString stringWithUTF8String:url];
        /* A text that is no URL as written gives no URL object: there is then nothing to open. */
        NSURL *target = string != nil ? [NSURL URLWithString:string] : nil;
        if (target != nil && [[NSWorkspace sharedWorkspace] openURL:target])
            opened = 1;
    } @catch (NSException *exception) {
        /* No workspace service to ask: the URL was not opened. */
    }
    [pool drain];
    return opened;
}
