/* The size of the primary monitor. It is measured on the GTK thread when first asked for and
   again whenever GDK says that the monitors changed, and read from there by every call: asking
   costs no trip to the GTK thread, and one read of a value that every thread shares. */
#include "display.h"
#include "common.h"

#include <stdint.h>

/* The size, the width in the high half and the height in the low one, so that a call reads both
   at once; NOT_KNOWN until it has been measured. */
#define NOT_KNOWN UINT64_MAX
static uint64_t current = NOT_KNOWN;

static void measure(void) {
    struct screen_size size = {0, 0};
    GdkDisplay *display = gdk_display_get_default();
    GdkMonitor *monitor = display != NULL ? gdk_display_get_primary_monitor(display) : NULL;
    /* Wayland names no primary monitor: the first one stands in for it. */
    if (monitor == NULL && display != NULL && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor != NULL) {
        GdkRectangle frame;
        gdk_monitor_get_geometry(monitor, &frame);
        size.width = frame.width;
        size.height = frame.height;
    }
    __atomic_store_n(&current, (uint64_t)(uint32_t)size.width << 32 | (uint32_t)size.height,
                     __ATOMIC_RELEASE);
}

static void changed(GdkScreen *screen, gpointer unused) {
    (void)screen;
    (void)unused;
    measure();
}

/* On the GTK thread, once: measures, and measures again at each change of the monitors. */
static void watch(void *unused) {
    (void)unused;
    static int watching;
    if (watching)
        return;
    watching = 1;
    GdkScreen *screen = gdk_screen_get_default();
    g_signal_connect(screen, "monitors-changed", G_CALLBACK(changed), NULL);
    g_signal_connect(screen, "size-changed", G_CALLBACK(changed), NULL);
    measure();
}

/* Width and height of the primary monitor in GTK's logical pixels (a monitor scaled by two
   reports half its device pixels); 0 by 0 without a display. */
void vantorel_display_get_screen_size(struct screen_size *size) {
    size->width = 0;
    size->height = 0;
    if (!vantorel_gtk_ready())
        return;
    uint64_t packed = __atomic_load_n(&current, __ATOMIC_ACQUIRE);
    if (packed == NOT_KNOWN) {
        vantorel_gtk_run(watch, NULL);
        packed = __atomic_load_n(&current, __ATOMIC_ACQUIRE);
        if (packed == NOT_KNOWN)
            return;
    }
    size->width = (int)(uint32_t)(packed >> 32);
    size->height = (int)(uint32_t)packed;
}
