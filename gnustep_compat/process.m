/* GNUstep reads the process information (arguments, environment, process name) when
   NSProcessInfo initialises, making each C string a string object in its default C string
   encoding. A single argument or environment entry it cannot decode (a file name in Latin-1 on
   the command line, a working folder whose name is not UTF-8 in PWD) gives no object, that
   fails, and so does every later call that needs the information: the host ends. So when the
   library loads, NSProcessInfo is initialised while such a string is read with its bytes that
   are not UTF-8 taken as Latin-1 (as the library shows texts), and the rest as UTF-8. */
#import <Foundation/Foundation.h>

#include <objc/runtime.h>
#include <stdlib.h>
#include <string.h>

/* The length of the valid UTF-8 sequence at text (which holds at least one byte before its
   terminator), or 0 when the bytes there are not one. */
static size_t utf8_sequence(const unsigned char *text) {
    unsigned char lead = text[0];
    if (lead < 0x80)
        return 1;
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    for (size_t i = 1; i < length; i++)
        if ((text[i] & 0xC0) != 0x80)
            return 0;
    /* No overlong forms, no surrogates, nothing above U+10FFFF. */
    if ((lead == 0xE0 && text[1] < 0xA0) || (lead == 0xED && text[1] > 0x9F) ||
        (lead == 0xF0 && text[1] < 0x90) || (lead == 0xF4 && text[1] > 0x8F))
        return 0;
    return length;
}

/* A string object of text whose valid UTF-8 is kept and whose other bytes are each read as the
   Latin-1 character of that byte. */
static NSString *repaired(const char *text) {
    char *utf8 = malloc(strlen(text) * 2 + 1);
    if (utf8 == NULL)
        return nil;
    size_t out = 0;
    for (const unsigned char *at = (const unsigned char *)text; *at;) {
        size_t length = utf8_sequence(at);
        if (length != 0) {
            memcpy(utf8 + out, at, length);
            out += length;
            at += length;
        } else {
            utf8[out++] = (char)(0xC0 | (*at >> 6));
            utf8[out++] = (char)(0x80 | (*at & 0x3F));
            at++;
        }
    }
    NSString *string = [[[NSString alloc] initWithBytes:utf8
                                                 length:out
                                               encoding:NSUTF8StringEncoding] autorelease];
    free(utf8);
    return string;
}

typedef NSString *(*making_function)(id, SEL, const char *, NSStringEncoding);
static making_function original_making;

/* +[NSString stringWithCString:encoding:] as NSProcessInfo reads the process information:
   a string the encoding cannot decode is repaired rather than lost. */
static NSString *making_leniently(id self, SEL command, const char *text,
                                  NSStringEncoding encoding) {
    NSString *string = original_making(self, command, text, encoding);
    return string == nil && text != NULL ? repaired(text) : string;
}

/* The class whose +load makes the repair, when the library loads. */
@interface VantorelProcessRepair : NSObject
@end

@implementation VantorelProcessRepair
+ (void)load {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    Method making = class_getClassMethod([NSString class], @selector(stringWithCString:encoding:));
    if (making != NULL) {
        original_making = (making_function)(void (*)(void))method_setImplementation(
            making, (IMP)(void (*)(void))making_leniently);
        /* Initialising the class reads the information (nothing, when that already happened). */
        [NSProcessInfo class];
        method_setImplementation(making, (IMP)(void (*)(void))original_making);
    }
    [pool drain];
}
@end
