/* The set-up hook and the state of a key. */
#include "misc.h"
#include "common.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

/* Nothing to set up in advance: GTK starts at the first call that needs it, so a program that
   only reads settings never opens a display. */
void vantorel_misc_initialize(void) {}

struct key_request {
    int key_code;
    int state;
};

static void read_key(void *data) {
    struct key_request *request = data;
    GdkDisplay *display = gdk_display_get_default();
    /* Only X11 tells any client which keys are down; Wayland keeps that from programs. */
    if (!GDK_IS_X11_DISPLAY(display))
        return;
    GdkKeymapKey *keys;
    gint count;
    if (!gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display),
                                           (guint)request->key_code, &keys, &count))
        return;
    char down[32];
    XQueryKeymap(gdk_x11_display_get_xdisplay(display), down);
    for (gint i = 0; i < count; i++) {
        guint code = keys[i].keycode;
        if (code < 256 && (down[code / 8] >> (code % 8) & 1))
            request->state = 1;
    }
    g_free(keys);
}

/* 1 while a key that types the GDK key value key_code (an X keysym: 0x61 or 0x41 for A,
   0xffe1 for the left Shift) is held down, else 0. Always 0 on Wayland and without a display. */
int vantorel_misc_get_key_state(int key_code) {
    struct key_request request = {key_code, 0};
    if (key_code > 0)
        vantorel_gtk_run(read_key, &request);
    return request.state;
}
