/* The part of Core Graphics that mac/ uses, declared as Apple documents it, with the Darwin ABI's
   types: its geometry and Quartz Display Services' main display and its bounds in the global
   display space. docs/mac-declarations.md says where Apple documents each. */
#ifndef VANTOREL_APPLE_CORE_GRAPHICS_H
#define VANTOREL_APPLE_CORE_GRAPHICS_H

#include <stdint.h>

/* CGBase.h: a double on 64-bit Darwin, a float on 32-bit. */
#if defined(__LP64__)
typedef double CGFloat;
#else
typedef float CGFloat;
#endif

/* CGGeometry.h */
struct CGPoint {
    CGFloat x;
    CGFloat y;
};
typedef struct CGPoint CGPoint;

struct CGSize {
    CGFloat width;
    CGFloat height;
};
typedef struct CGSize CGSize;

struct CGRect {
    CGPoint origin;
    CGSize size;
};
typedef struct CGRect CGRect;

/* CGDirectDisplay.h */
typedef uint32_t CGDirectDisplayID;

#ifdef __cplusplus
extern "C" {
#endif

CGDirectDisplayID CGMainDisplayID(void);
CGRect CGDisplayBounds(CGDirectDisplayID display);

#ifdef __cplusplus
}
#endif

#endif
