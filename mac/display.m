/* The main screen. */
#include "display.h"
#include "common.h"

/* Writes the main screen's frame size in points, truncated toward zero; 0 by 0 when there is no
   screen or no window server to ask. */
void vantorel_display_get_screen_size(struct screen_size *size) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    CGFloat width = 0, height = 0;
    @try {
        if (prepare_application()) {
            NSScreen *screen = [NSScreen mainScreen];
            if (screen != nil) {
                width = [screen frame].size.width;
                height = [screen frame].size.height;
            }
        } else {
            /* Off the main thread AppKit's screens are not to be used, nor an application
               object made. Quartz Display Services answer on any thread, for the display with
               the menu bar: the main screen of a program that shows no window. */
            CGRect bounds = CGDisplayBounds(CGMainDisplayID());
            width = bounds.size.width;
            height = bounds.size.height;
        }
    } @catch (NSException *exception) {
        width = height = 0;
    }
    size->width = (int)width;
    size->height = (int)height;
    [pool drain];
}
