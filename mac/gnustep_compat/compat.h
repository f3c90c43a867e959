/* What the GNUstep of a Linux build lacks of the AppKit and Foundation that mac/ is written
   against. Force-included (-include) into every mac/ source of the Linux build only, so that
   mac/ stays exactly what a Mac compiles; the bodies are in compat.m and, for the pasteboard's,
   pasteboard.m. Headers of Mac frameworks GNUstep has no counterpart for are in headers/. */
#ifndef VANTOREL_GNUSTEP_COMPAT_H
#define VANTOREL_GNUSTEP_COMPAT_H

#ifdef __OBJC__
#import <AppKit/AppKit.h>

@interface NSURL (VantorelCompat)
/* A file URL of the path whose bytes are given in the file system's own representation. */
+ (NSURL *)fileURLWithFileSystemRepresentation:(const char *)path
                                   isDirectory:(BOOL)isDirectory
                                 relativeToURL:(NSURL *)baseURL;
@end

@interface NSPasteboard (VantorelCompat)
/* Removes every item; answers the new change count. */
- (NSInteger)clearContents;
/* The pasteboard's contents readable as objects of the classes (strings only, here). */
- (NSArray *)readObjectsForClasses:(NSArray *)classes options:(NSDictionary *)options;
@end

/* GNUstep has a body for this that writes nothing; pasteboard.m replaces it when the
   library loads, so it is only declared here. */
@interface NSPasteboard (VantorelCompatWriting)
- (BOOL)writeObjects:(NSArray *)objects;
@end

/* Activation policies, which GNUstep's application object does not have: its applications all
   come to the front and take keys as regular ones do. The policy set is kept and answered. */
@interface NSApplication (VantorelCompat)
- (NSApplicationActivationPolicy)activationPolicy;
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)policy;
@end
#endif

/* Besides NS and Apple, the names GNUstep reads from an application's defaults as its own
   configuration (GSBackend, GSTheme, ...; its time zone), which a stored setting must not
   replace. */
#define TOOLKIT_SETTING_PREFIXES @"Apple", @"NS", @"GS", @"Local Time Zone"

#endif
