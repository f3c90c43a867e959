/* The part of AppKit that mac/ uses, declared as Apple documents it, with the Darwin ABI's types:
   the application object, the alert, the save and open panels, the pasteboard, the workspace and
   the screen, the methods mac/ sends them and their constants. Nothing else is declared, so that a
   call of something not here fails to compile. docs/mac-declarations.md says where Apple documents
   each. */
#ifndef VANTOREL_APPLE_APPKIT_H
#define VANTOREL_APPLE_APPKIT_H

#import <Foundation/Foundation.h>

@class NSButton;

/* NSApplication.h and NSWindow.h: the answers of a modal run. */
typedef NSInteger NSModalResponse;
enum { NSModalResponseCancel = 0, NSModalResponseOK = 1 };

/* NSRunningApplication.h: how an application may come to the front (macOS 10.6 and later). */
typedef NSInteger NSApplicationActivationPolicy;
enum {
    NSApplicationActivationPolicyRegular = 0,
    NSApplicationActivationPolicyAccessory = 1,
    NSApplicationActivationPolicyProhibited = 2,
};

/* NSResponder.h */
@interface NSResponder : NSObject
@end

/* NSApplication.h */
@interface NSApplication : NSResponder
+ (NSApplication *)sharedApplication;
- (NSApplicationActivationPolicy)activationPolicy;
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
- (void)finishLaunching;
- (void)activateIgnoringOtherApps:(BOOL)flag;
@end

/* The shared application object; nil until one is made. */
extern NSApplication *NSApp;

/* NSWindow.h and NSPanel.h */
@interface NSWindow : NSResponder
- (void)setTitle:(NSString *)title;
@end

@interface NSPanel : NSWindow
@end

/* NSSavePanel.h */
@interface NSSavePanel : NSPanel
+ (NSSavePanel *)savePanel;
- (void)setMessage:(NSString *)message;
- (void)setNameFieldStringValue:(NSString *)value;
- (void)setDirectoryURL:(NSURL *)url;
- (void)setAllowedFileTypes:(NSArray *)types;
- (NSModalResponse)runModal;
- (NSURL *)URL;
@end

/* NSOpenPanel.h */
@interface NSOpenPanel : NSSavePanel
- (void)setCanChooseFiles:(BOOL)flag;
- (void)setCanChooseDirectories:(BOOL)flag;
- (NSArray *)URLs;
@end

/* NSAlert.h: the first button added answers NSAlertFirstButtonReturn, the next one more. */
enum { NSAlertFirstButtonReturn = 1000 };

@interface NSAlert : NSObject
- (void)setMessageText:(NSString *)messageText;
- (void)setInformativeText:(NSString *)informativeText;
- (NSButton *)addButtonWithTitle:(NSString *)title;
- (NSModalResponse)runModal;
@end

/* NSPasteboard.h (the three object methods: macOS 10.6 and later) */
@interface NSPasteboard : NSObject
+ (NSPasteboard *)generalPasteboard;
- (NSInteger)clearContents;
- (BOOL)writeObjects:(NSArray *)objects;
- (NSArray *)readObjectsForClasses:(NSArray *)classArray options:(NSDictionary *)options;
@end

/* NSWorkspace.h */
@interface NSWorkspace : NSObject
+ (NSWorkspace *)sharedWorkspace;
- (BOOL)openURL:(NSURL *)url;
@end

/* NSScreen.h */
@interface NSScreen : NSObject
+ (NSScreen *)mainScreen;
- (NSRect)frame;
@end

#endif
