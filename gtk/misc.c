/* The set-up hook and the state of a key. */
#include "misc.h"
#include "common.h"

/* Nothing to set up in advance: GTK starts at the first call that needs it, so a program that
   only reads settings never opens a display. */
void vantorel_misc_initialize(void) {}

/* 1 while a key that types the GDK key value key_code (an X keysym: 0x61 or 0x41 for A,
   0xffe1 for the left Shift) is held down, else 0. Asked of the X server on the library's own
   connection, from the calling thread: the GTK thread is not needed. Always 0 on Wayland, which
   keeps the keyboard from programs, and without a display. */
int vantorel_misc_get_key_state(int key_code) {
    return key_code > 0 && vantorel_x_key_down((uint32_t)key_code) == 1;
}
