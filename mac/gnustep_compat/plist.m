/* GNUstep writes the user defaults as XML property lists that its own reader cannot always read
   back. Its writer escapes some characters as \U and four hex digits, the UTF-16 unit: a
   character outside the Basic Multilingual Plane becomes the escapes of its two halves, which
   the reader decodes into broken text and, on the next round, an exception that loses the
   whole file; the reader also fails on the escapes of U+FEFF and U+FFFE. And the writer leaves
   a backslash bare, so that text holding "\U0041" comes back as "A". Two repairs, made where
   NSPropertyListSerialization writes and reads XML, keep GNUstep's format and make every text
   come back as it was:
   - before writing, a backslash that stands before a "U" is given as the escape of a backslash
     (\U005C), which the reader turns back into the backslash alone;
   - in written or read XML, every \U escape of a character beyond ASCII becomes that character
     in UTF-8, the two escapes of a surrogate pair become their one character, and a lone
     half becomes U+FFFD. The reader reads UTF-8 as it is; escapes of ASCII (the control
     characters, which XML cannot hold) stay. This also mends files written before. */
#import <Foundation/Foundation.h>

#include <objc/runtime.h>
#include <string.h>

typedef NSData *(*write_function)(id, SEL, id, NSPropertyListFormat, NSPropertyListWriteOptions,
                                  NSError **);
typedef id (*read_function)(id, SEL, NSData *, NSPropertyListReadOptions, NSPropertyListFormat *,
                            NSError **);
static write_function original_write;
static read_function original_read;

/* A copy of the property list in which every "\U" of a string or a key is written "\U005CU". */
static id protect_backslashes(id object) {
    if ([object isKindOfClass:[NSString class]]) {
        if ([object rangeOfString:@"\\U"].location == NSNotFound)
            return object;
        return [object stringByReplacingOccurrencesOfString:@"\\U" withString:@"\\U005CU"];
    }
    if ([object isKindOfClass:[NSArray class]]) {
        NSMutableArray *copy = [NSMutableArray arrayWithCapacity:[object count]];
        for (id element in object)
            [copy addObject:protect_backslashes(element)];
        return copy;
    }
    if ([object isKindOfClass:[NSDictionary class]]) {
        NSMutableDictionary *copy = [NSMutableDictionary dictionaryWithCapacity:[object count]];
        for (id key in object)
            [copy setObject:protect_backslashes([object objectForKey:key])
                     forKey:protect_backslashes(key)];
        return copy;
    }
    return object;
}

/* The value of the four hex digits at text, or -1 when they are not four hex digits. */
static long hex4(const char *text) {
    long value = 0;
    for (int i = 0; i < 4; i++) {
        char c = text[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : -1;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

/* Writes the UTF-8 form of the character into out; answers its length. */
static size_t put_utf8(unsigned long character, char *out) {
    if (character < 0x800) {
        out[0] = (char)(0xC0 | (character >> 6));
        out[1] = (char)(0x80 | (character & 0x3F));
        return 2;
    }
    if (character < 0x10000) {
        out[0] = (char)(0xE0 | (character >> 12));
        out[1] = (char)(0x80 | ((character >> 6) & 0x3F));
        out[2] = (char)(0x80 | (character & 0x3F));
        return 3;
    }
    out[0] = (char)(0xF0 | (character >> 18));
    out[1] = (char)(0x80 | ((character >> 12) & 0x3F));
    out[2] = (char)(0x80 | ((character >> 6) & 0x3F));
    out[3] = (char)(0x80 | (character & 0x3F));
    return 4;
}

/* The XML with its \U escapes of characters beyond ASCII written as UTF-8, read from left to
   right as GNUstep's reader reads them; the data itself when it holds none. */
static NSData *unescape_beyond_ascii(NSData *xml) {
    const char *in = [xml bytes];
    size_t size = [xml length];
    size_t first = 0;
    while (first + 1 < size && !(in[first] == '\\' && in[first + 1] == 'U'))
        first++;
    if (first + 1 >= size)
        return xml;
    /* No escape grows: six bytes give at most three, twelve at most four. */
    NSMutableData *result = [NSMutableData dataWithLength:size];
    char *out = [result mutableBytes];
    size_t o = 0;
    for (size_t i = 0; i < size;) {
        long unit = in[i] == '\\' && i + 6 <= size && in[i + 1] == 'U' ? hex4(in + i + 2) : -1;
        if (unit < 0x80) {
            /* Not an escape, or one of ASCII: kept as it is. */
            size_t keep = unit < 0 ? 1 : 6;
            memcpy(out + o, in + i, keep);
            o += keep;
            i += keep;
            continue;
        }
        unsigned long character = (unsigned long)unit;
        i += 6;
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            long low = unit <= 0xDBFF && i + 6 <= size && in[i] == '\\' && in[i + 1] == 'U'
                           ? hex4(in + i + 2)
                           : -1;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                character = 0x10000 + (((unsigned long)unit - 0xD800) << 10) +
                            ((unsigned long)low - 0xDC00);
                i += 6;
            } else {
                character = 0xFFFD;
            }
        }
        o += put_utf8(character, out + o);
    }
    [result setLength:o];
    return result;
}

/* True when data holds an XML property list (GNUstep's other formats escape differently). */
static BOOL is_xml(NSData *data) {
    const char *bytes = [data bytes];
    size_t size = [data length], i = 0;
    if (size >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0)
        i = 3;
    while (i < size &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        i++;
    return i < size && bytes[i] == '<';
}

static NSData *write_plist(id self, SEL command, id plist, NSPropertyListFormat format,
                           NSPropertyListWriteOptions options, NSError **error) {
    if (format != NSPropertyListXMLFormat_v1_0)
        return original_write(self, command, plist, format, options, error);
    NSData *xml = original_write(self, command, protect_backslashes(plist), format, options, error);
    return xml != nil ? unescape_beyond_ascii(xml) : nil;
}

static id read_plist(id self, SEL command, NSData *data, NSPropertyListReadOptions options,
                     NSPropertyListFormat *format, NSError **error) {
    if (data != nil && is_xml(data))
        data = unescape_beyond_ascii(data);
    return original_read(self, command, data, options, format, error);
}

/* The class whose +load installs both repairs, when the library loads. */
@interface VantorelPropertyListRepair : NSObject
@end

@implementation VantorelPropertyListRepair
+ (void)load {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    Class serialization = object_getClass([NSPropertyListSerialization class]);
    SEL writing = @selector(dataWithPropertyList:format:options:error:);
    SEL reading = @selector(propertyListWithData:options:format:error:);
    Method write_method = class_getInstanceMethod(serialization, writing);
    Method read_method = class_getInstanceMethod(serialization, reading);
    if (write_method != NULL && read_method != NULL) {
        original_write = (write_function)(void (*)(void))method_setImplementation(
            write_method, (IMP)(void (*)(void))write_plist);
        original_read = (read_function)(void (*)(void))method_setImplementation(
            read_method, (IMP)(void (*)(void))read_plist);
    }
    [pool drain];
}
@end
