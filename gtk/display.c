/* The size of the primary monitor. */
#include "display.h"
#include "common.h"

static void measure(void *data) {
    struct screen_size *size = data;
    GdkDisplay *display = gdk_display_get_default();
    GdkMonitor *monitor = gdk_display_get_primary_monitor(display);
    /* Wayland names no primary monitor: the first one stands in for it. */
    if (monitor == NULL && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor == NULL)
        return;
    GdkRectangle frame;
    gdk_monitor_get_geometry(monitor, &frame);
    size->width = frame.width;
    size->height = frame.height;
}

/* Width and height of the primary monitor in GTK's logical pixels (a monitor scaled by two
   reports half its device pixels); 0 by 0 without a display. */
void vantorel_display_get_screen_size(struct screen_size *size) {
    size->width = 0;
    size->height = 0;
    vantorel_gtk_run(measure, size);
}
