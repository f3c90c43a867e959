/* The size of the X server's default screen, asked over a connection of its own so that any
   thread may ask (Xlib serialises its own state since 1.8). */
#include "x11_screen.h"

#include <X11/Xlib.h>

int vantorel_x11_screen_size(int *width, int *height) {
    Display *display = XOpenDisplay(NULL);
    if (display == NULL)
        return 0;
    int screen = DefaultScreen(display);
    *width = DisplayWidth(display, screen);
    *height = DisplayHeight(display, screen);
    XCloseDisplay(display);
    return 1;
}
