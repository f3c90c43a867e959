/* What the GNUstep of a Linux build lacks of the AppKit and Foundation that mac/ is written
   against, for what is compiled against GNUstep's own headers: the sources of this folder and
   the test programs (force-included, -include). mac/ itself is compiled against its own
   declarations (mac/apple/include), which name all it uses. The bodies are in compat.m and, for
   the pasteboard's, pasteboard.m. */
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

#include "toolkit_settings.h"

#endif
