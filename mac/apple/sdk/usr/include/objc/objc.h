/* libobjc's basic types on a Mac, as Apple's Objective-C runtime documents them: an object, a
   class and a selector are pointers; BOOL is a signed char on Intel Macs and a bool on Apple
   silicon (the Objective-C ABI of each). */
#ifndef VANTOREL_APPLE_OBJC_H
#define VANTOREL_APPLE_OBJC_H

typedef struct objc_class *Class;
struct objc_object {
    Class isa;
};
typedef struct objc_object *id;
typedef struct objc_selector *SEL;

#if defined(__x86_64__) || defined(__i386__)
typedef signed char BOOL;
#else
typedef _Bool BOOL;
#endif

#define YES ((BOOL)1)
#define NO ((BOOL)0)
#define nil ((id)0)
#define Nil ((Class)0)

#endif
