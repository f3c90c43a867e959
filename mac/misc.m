/* The set-up hook and keyboard state, neither of which needs anything from the system here; and
   the application object that the dialogs and the screen share (common.h). */
#include "misc.h"
#include "common.h"

/* Nothing has to be set up before the other services are used. */
void vantorel_misc_initialize(void) {}

/* The library loads no file beside it: no install lacks one. */
const char *vantorel_misc_install_fault(int primitive) {
    (void)primitive;
    return NULL;
}

/* No keyboard state is read: every key answers 0. */
int vantorel_misc_get_key_state(int key_code) {
    (void)key_code;
    return 0;
}

/* Whether the library made the application object (on the main thread, the only one that reads
   or writes it). */
static BOOL made_here;

BOOL prepare_application(void) {
    if (![NSThread isMainThread])
        return NO;
    if (NSApp == nil) {
        [NSApplication sharedApplication];
        made_here = YES;
        /* A program without an application bundle starts "prohibited": its windows come up
           behind the others and ignore the keyboard. An accessory may come to the front and
           take keys, without a Dock icon or menu bar of its own. Set before launching. */
        if ([NSApp activationPolicy] == NSApplicationActivationPolicyProhibited)
            [NSApp setActivationPolicy:NSApplicationActivationPolicyAccessory];
        [NSApp finishLaunching];
    }
    return YES;
}

void activate_for_dialog(void) {
    if (made_here)
        [NSApp activateIgnoringOtherApps:YES];
}
