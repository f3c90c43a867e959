/* The X server as the library asks it itself, beside GNUstep (x11.c), for the sources of this
   folder, which cannot include Xlib beside AppKit. */
#ifndef VANTOREL_X11_H
#define VANTOREL_X11_H

#include <stddef.h>

/* Writes the width and height in pixels of the default screen of the display that DISPLAY
   names and answers 1; answers 0 (writing nothing) when there is none to reach, -1 when it did
   not answer within two seconds (a stopped server). */
__attribute__((visibility("hidden"))) int vantorel_x11_screen_size(int *width, int *height);

/* The bytes of the text the CLIPBOARD selection's owner gives as UTF8_STRING, as it gives them
   (not checked to be UTF-8): answers 1 and hands over a malloc'd copy with a NUL after its
   length bytes, which the caller frees; answers 0 when there is no owner, no such text or no
   server, -1 when the server or the owner did not answer within two seconds. */
__attribute__((visibility("hidden"))) int vantorel_x11_clipboard_text(char **bytes, size_t *length);

#endif
