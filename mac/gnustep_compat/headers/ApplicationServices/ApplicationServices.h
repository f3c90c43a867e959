/* The part of ApplicationServices that mac/ uses and GNUstep does not have: Quartz Display
   Services, the display with the menu bar and its bounds in the global display space. In the
   Linux build this folder stands in for the framework's headers; the X server's default screen
   is that display (bodies in compat.m). */
#ifndef VANTOREL_GNUSTEP_APPLICATION_SERVICES_H
#define VANTOREL_GNUSTEP_APPLICATION_SERVICES_H

#import <Foundation/Foundation.h>

#include <stdint.h>

typedef uint32_t CGDirectDisplayID;
typedef struct CGPoint {
    CGFloat x, y;
} CGPoint;
typedef struct CGSize {
    CGFloat width, height;
} CGSize;
typedef struct CGRect {
    CGPoint origin;
    CGSize size;
} CGRect;
CGDirectDisplayID CGMainDisplayID(void);
CGRect CGDisplayBounds(CGDirectDisplayID display);

#endif
