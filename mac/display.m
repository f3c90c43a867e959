/* The main screen. */
#include "display.h"
#include "common.h"

/* Writes the main screen's frame size in points, truncated toward zero; 0 by 0 when there is no
   screen or no window server to ask. */
void vantorel_display_get_screen_size(struct screen_size *size) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    NSRect frame = NSZeroRect;
    @try {
        require_application();
        NSScreen *screen = [NSScreen mainScreen];
        if (screen != nil)
            frame = [screen frame];
    } @catch (NSException *exception) {
        frame = NSZeroRect;
    }
    size->width = (int)frame.size.width;
    size->height = (int)frame.size.height;
    [pool drain];
}
