/* The part of Foundation that mac/ uses, declared as Apple documents it, with the Darwin ABI's
   types: classes, the methods mac/ sends them, a function and constants. Nothing else is
   declared, so that a call of something not here fails to compile. The same declarations serve
   the Mac build and the GNUstep build of mac/; docs/mac-declarations.md says where Apple
   documents each.

   The runtime's own types (id, Class, SEL, BOOL, YES, NO, nil) are the runtime's, from
   <objc/objc.h>: Apple's on a Mac (mac/apple/system/ in the cross-build), GNU's on GNUstep, which
   differ in BOOL. Where the two runtimes need more than these declarations, the difference is
   named below: the class of string literals. */
#ifndef VANTOREL_APPLE_FOUNDATION_H
#define VANTOREL_APPLE_FOUNDATION_H

#import <objc/objc.h>

#include <CoreGraphics/CoreGraphics.h>

/* A root class is marked so for clang, which otherwise warns of a class without a superclass;
   gcc knows no such attribute. */
#if defined(__clang__)
#define VANTOREL_ROOT_CLASS __attribute__((objc_root_class))
#define VANTOREL_FORMAT_FUNCTION(string, arguments)                                                \
    __attribute__((format(__NSString__, string, arguments)))
#else
#define VANTOREL_ROOT_CLASS
#define VANTOREL_FORMAT_FUNCTION(string, arguments)
#endif

/* NSObjCRuntime.h: a long on 64-bit Darwin, an int on 32-bit. */
#if defined(__LP64__)
typedef long NSInteger;
typedef unsigned long NSUInteger;
#else
typedef int NSInteger;
typedef unsigned int NSUInteger;
#endif

typedef NSInteger NSComparisonResult;
enum { NSOrderedAscending = -1, NSOrderedSame = 0, NSOrderedDescending = 1 };

@class NSArray, NSCharacterSet, NSDictionary, NSString, NSURL;

/* NSObject.h (libobjc's on a Mac): the root class and its protocol. */
@protocol NSObject
- (BOOL)isKindOfClass:(Class)aClass;
- (oneway void)release;
@end

VANTOREL_ROOT_CLASS
@interface NSObject <NSObject> {
    Class isa;
}
+ (instancetype)alloc;
+ (Class)class;
- (instancetype)init;
@end

/* NSEnumerator.h: what for ... in asks of a collection. */
typedef struct {
    unsigned long state;
    id *itemsPtr;
    unsigned long *mutationsPtr;
    unsigned long extra[5];
} NSFastEnumerationState;

@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState *)state
                                  objects:(id *)buffer
                                    count:(NSUInteger)len;
@end

/* NSAutoreleasePool.h */
@interface NSAutoreleasePool : NSObject
- (void)drain;
@end

/* NSString.h */
@interface NSString : NSObject
+ (instancetype)stringWithUTF8String:(const char *)nullTerminatedCString;
- (const char *)UTF8String;
- (NSUInteger)length;
- (BOOL)isEqualToString:(NSString *)aString;
- (BOOL)hasPrefix:(NSString *)str;
- (NSComparisonResult)caseInsensitiveCompare:(NSString *)string;
- (NSString *)lowercaseString;
- (NSString *)uppercaseString;
- (NSArray *)componentsSeparatedByString:(NSString *)separator;
- (NSString *)stringByTrimmingCharactersInSet:(NSCharacterSet *)set;
@end

/* NSPathUtilities.h */
@interface NSString (NSStringPathExtensions)
- (BOOL)isAbsolutePath;
- (NSString *)lastPathComponent;
- (NSString *)pathExtension;
- (NSString *)stringByDeletingLastPathComponent;
- (NSString *)stringByAppendingPathComponent:(NSString *)str;
- (NSString *)stringByResolvingSymlinksInPath;
@end

#if defined(__GNU_LIBOBJC__)
/* GNU's runtime lays a string literal out as an object of this class, its bytes and their length
   after the class pointer, and the compiler wants the class declared so. Apple's compilers make
   CoreFoundation's constant strings, declared nowhere. */
@interface NSConstantString : NSString {
    const char *const nxcsptr;
    const unsigned int nxcslen;
}
@end
#endif

/* NSArray.h */
@interface NSArray : NSObject <NSFastEnumeration>
+ (instancetype)array;
+ (instancetype)arrayWithObject:(id)anObject;
- (instancetype)initWithObjects:(id)firstObj, ... __attribute__((sentinel));
- (NSUInteger)count;
- (id)objectAtIndex:(NSUInteger)index;
@end

@interface NSMutableArray : NSArray
- (void)addObject:(id)anObject;
@end

/* NSSet.h */
@interface NSSet : NSObject <NSFastEnumeration>
+ (instancetype)set;
- (BOOL)containsObject:(id)anObject;
@end

@interface NSMutableSet : NSSet
- (void)addObject:(id)object;
@end

/* NSDictionary.h */
@interface NSDictionary : NSObject <NSFastEnumeration>
- (id)objectForKey:(id)aKey;
@end

/* NSValue.h */
@interface NSValue : NSObject
@end

@interface NSNumber : NSValue
- (NSString *)stringValue;
@end

/* NSCharacterSet.h */
@interface NSCharacterSet : NSObject
+ (NSCharacterSet *)whitespaceAndNewlineCharacterSet;
@end

/* NSURL.h */
@interface NSURL : NSObject
+ (instancetype)URLWithString:(NSString *)URLString;
+ (NSURL *)fileURLWithPath:(NSString *)path isDirectory:(BOOL)isDir;
- (NSString *)scheme;
- (NSString *)path;
@end

/* NSFileManager.h */
@interface NSFileManager : NSObject
+ (NSFileManager *)defaultManager;
- (BOOL)fileExistsAtPath:(NSString *)path isDirectory:(BOOL *)isDirectory;
- (BOOL)isExecutableFileAtPath:(NSString *)path;
- (NSString *)stringWithFileSystemRepresentation:(const char *)str length:(NSUInteger)len;
- (NSString *)currentDirectoryPath;
@end

/* NSException.h: what an @catch names. */
@interface NSException : NSObject
@end

/* NSThread.h */
@interface NSThread : NSObject
+ (BOOL)isMainThread;
@end

/* NSUserDefaults.h */
@interface NSUserDefaults : NSObject
+ (NSUserDefaults *)standardUserDefaults;
- (void)setObject:(id)value forKey:(NSString *)defaultName;
- (void)removeObjectForKey:(NSString *)defaultName;
- (BOOL)synchronize;
- (NSDictionary *)persistentDomainForName:(NSString *)domainName;
@end

/* NSBundle.h */
@interface NSBundle : NSObject
+ (NSBundle *)mainBundle;
- (NSString *)bundleIdentifier;
@end

/* NSProcessInfo.h */
@interface NSProcessInfo : NSObject
+ (NSProcessInfo *)processInfo;
- (NSString *)processName;
@end

/* NSGeometry.h: on 64-bit Darwin a rectangle is Core Graphics' own; on 32-bit one of the same
   layout. */
typedef CGRect NSRect;

/* NSObjCRuntime.h */
extern void NSLog(NSString *format, ...) VANTOREL_FORMAT_FUNCTION(1, 2);

#endif
