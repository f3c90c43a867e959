/* Plain text on the general pasteboard, the one that copy and paste use. Each function runs in
   its own autorelease pool (a console host has none) and fetches the pasteboard afresh. */
#include "clipboard.h"
#include "common.h"

/* Empties the pasteboard, then puts text on it; 0 when the pasteboard took the text, -1 when it
   did not (it is then left empty, or as it was when it could not be reached). */
int vantorel_clipboard_set_text(const char *text) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    int status = -1;
    @try {
        NSPasteboard *pasteboard = [NSPasteboard generalPasteboard];
        [pasteboard clearContents];
        NSString *string = [NSString stringWithUTF8String:text];
        if (string != nil && [pasteboard writeObjects:[NSArray arrayWithObject:string]])
            status = 0;
    } @catch (NSException *exception) {
        /* No pasteboard service: nothing was written. */
    }
    [pool drain];
    return status;
}

/* Returns the first string on the pasteboard as a heap string, or null when it holds none. */
char *vantorel_clipboard_get_text(void) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    NSArray *classes = nil;
    char *text = NULL;
    @try {
        NSPasteboard *pasteboard = [NSPasteboard generalPasteboard];
        classes = [[NSArray alloc] initWithObjects:[NSString class], nil];
        NSArray *strings = [pasteboard readObjectsForClasses:classes options:nil];
        if ([strings count] != 0)
            text = heap_copy([strings objectAtIndex:0]);
    } @catch (NSException *exception) {
        /* No pasteboard service: no text. */
    }
    [classes release];
    [pool drain];
    return text;
}

/* Removes every item from the pasteboard. */
void vantorel_clipboard_clear(void) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    @try {
        [[NSPasteboard generalPasteboard] clearContents];
    } @catch (NSException *exception) {
        /* No pasteboard service: nothing to clear. */
    }
    [pool drain];
}
