/* GNUstep reads the process information (arguments, environment, process name) when
   NSProcessInfo initialises, making each C string a string object in its default C string
   encoding. A single argument or environment entry it cannot decode (a file name in Latin-1 on
   the command line, a working folder whose name is not UTF-8 in PWD) gives no object, that
   fails, and so does every later call that needs the information: the host ends. So when the
   library loads, NSProcessInfo is initialised while such a string is read with its bytes that
   are not UTF-8 taken as Latin-1 (as the library shows texts), and the rest as UTF-8. */
#import <Foundation/Foundation.h>

#include "host_signals.h"
#include "texts.h"

#include <objc/runtime.h>
#include <stdlib.h>
#include <string.h>

/* A string object of text whose valid UTF-8 is kept and whose other bytes are each read as the
   Latin-1 character of that byte, by the library's own repair of texts. */
static NSString *repaired(const char *text) {
    size_t size = strlen(text);
    size_t length = vantorel_text_repaired_length(text, size);
    char *utf8 = malloc(length + 1);
    if (utf8 == NULL)
        return nil;
    vantorel_text_repair(text, size, utf8);
    NSString *string = [[[NSString alloc] initWithBytes:utf8
                                                 length:length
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
    /* The first message sent initialises NSObject, which ignores SIGPIPE unless the host set it
       to something else than the default: put back as the host had it. */
    struct host_signals host;
    vantorel_signals_save(&host);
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
    vantorel_signals_restore(&host);
}
@end
