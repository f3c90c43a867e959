/* What the mac/ sources share: the Cocoa headers, heap copies of strings (the seam's texts), and
   the application object that windows and screens need. */
#ifndef VANTOREL_MAC_COMMON_H
#define VANTOREL_MAC_COMMON_H

#import <AppKit/AppKit.h>
#import <ApplicationServices/ApplicationServices.h>

#include "texts.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

/* Returns a malloc'd copy of the string's whole UTF-8 text and terminator; null when there is
   no string, or no memory for the copy (the caller takes that as no text). */
static inline char *heap_copy(NSString *string) {
    return vantorel_heap_copy([string UTF8String]);
}

/* The application object that windows and screens need (misc.m). */

/* Makes sure the shared application object exists before a window is shown or a screen is
   measured, and says whether this thread may do either. Windows belong to the main thread:
   AppKit allows them nowhere else, and GNUstep, asked on another thread, waits for the main
   thread to make them, which a host busy elsewhere never does. Any other thread gets NO and
   nothing is made. A console host (a Neko program, a plain hxcpp executable) never creates an
   application object: the library makes it then, lets it come to the front (its activation
   policy raised from prohibited to accessory) and finishes launching it as -run would, so that
   its windows take keyboard input. An application the host made is left exactly as it is.
   Raises when there is no window server to talk to. */
BOOL prepare_application(void);

/* Brings the application to the front before a modal dialog, so that the dialog comes up over
   the terminal and takes the keys typed next; only an application the library made. */
void activate_for_dialog(void);

#endif
