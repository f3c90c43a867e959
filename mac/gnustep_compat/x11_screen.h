/* The X server's screen, for compat.m, which cannot include Xlib beside AppKit. */
#ifndef VANTOREL_X11_SCREEN_H
#define VANTOREL_X11_SCREEN_H

/* Writes the width and height in pixels of the default screen of the display that DISPLAY
   names and answers 1; answers 0 (writing nothing) when there is none to reach, -1 when it did
   not answer within two seconds (a stopped server). */
__attribute__((visibility("hidden"))) int vantorel_x11_screen_size(int *width, int *height);

#endif
