/* Scripted answers for GNUstep's open panel, so that open-file runs through mac/ without anyone
   to answer it: runModal returns at once, confirmed when files are to be chosen and cancelled
   otherwise, and the panel's chosen file names are the prepared ones. GNUstep's own URLs builds
   its answer from those names, as it does for a person's choice. And the floor of an open panel
   limited to file types: what any caller of the panel does for them. */
#import <AppKit/AppKit.h>

#include <objc/runtime.h>

void panel_answers_choose(int count);
void panel_answers_floor(const char *const *patterns, int count);

static NSArray *chosen; /* the file names the scripted user picks; none: the user cancels */

static NSInteger run_modal(id self, SEL command) {
    (void)self;
    (void)command;
    return [chosen count] ? NSFileHandlingPanelOKButton : NSFileHandlingPanelCancelButton;
}

static NSArray *filenames(id self, SEL command) {
    (void)self;
    (void)command;
    return chosen;
}

/* From now on every open panel answers count files, "/chosen/<index>", or cancels for 0. */
void panel_answers_choose(int count) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    if (chosen == nil) {
        Class panel = [NSOpenPanel class]; /* runs +initialize before the methods change */
        class_replaceMethod(
            panel, @selector(runModal), (IMP)(void (*)(void))run_modal,
            method_getTypeEncoding(class_getInstanceMethod(panel, @selector(runModal))));
        class_replaceMethod(
            panel, @selector(filenames), (IMP)(void (*)(void))filenames,
            method_getTypeEncoding(class_getInstanceMethod(panel, @selector(filenames))));
    }
    NSMutableArray *names = [NSMutableArray arrayWithCapacity:count > 0 ? count : 0];
    for (int i = 0; i < count; i++)
        [names addObject:[NSString stringWithFormat:@"/chosen/%d", i]];
    [chosen release];
    chosen = [names copy];
    [pool drain];
}

/* The floor of opening a panel limited to the types of count patterns "*.<ext>", all different:
   a panel made, titled and given for each pattern its type as written and in lower and upper case
   (GNUstep matches types as written), run and released, with the scripted answer. */
void panel_answers_floor(const char *const *patterns, int count) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    NSOpenPanel *panel = [[NSOpenPanel alloc] init];
    [panel setTitle:@"title"];
    [panel setMessage:@"message"];
    NSMutableArray *types = [NSMutableArray arrayWithCapacity:3 * (NSUInteger)count];
    for (int i = 0; i < count; i++) {
        NSString *type = [[NSString stringWithUTF8String:patterns[i]] pathExtension];
        [types addObject:type];
        [types addObject:[type lowercaseString]];
        [types addObject:[type uppercaseString]];
    }
    if (count > 0)
        [panel setAllowedFileTypes:types];
    [panel runModal];
    [panel release];
    [pool drain];
}
