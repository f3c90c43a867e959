/* The settings store: string values in the application's standard user defaults, keyed by the
   value name alone. Root key and sub-key have no meaning here. Only the application's own
   persistent domain counts: what the command line (-name value), the global domain or the
   registered defaults hold is not a setting the program stored. */
#include "registry.h"
#include "common.h"

/* The prefixes of the names under which the toolkit keeps its own configuration in an
   application's defaults (AppleLanguages, NSQuitAlwaysKeepsWindows, ...) and reads it when the
   application starts: a setting stored there would reconfigure the host. */
#ifndef TOOLKIT_SETTING_PREFIXES
#define TOOLKIT_SETTING_PREFIXES @"Apple", @"NS"
#endif

/* True when name is one of the toolkit's own. */
static BOOL toolkit_setting(NSString *name) {
    NSString *prefixes[] = {TOOLKIT_SETTING_PREFIXES};
    for (size_t i = 0; i < sizeof prefixes / sizeof *prefixes; i++)
        if ([name hasPrefix:prefixes[i]])
            return YES;
    return NO;
}

/* What the application itself keeps in its defaults: the persistent domain named by its bundle
   identifier, or by its process name when it has none (a console host). */
static NSDictionary *own_settings(NSUserDefaults *defaults) {
    NSString *domain = [[NSBundle mainBundle] bundleIdentifier];
    if (domain == nil)
        domain = [[NSProcessInfo processInfo] processName];
    return [defaults persistentDomainForName:domain];
}

/* Stores data under value_name and writes it to disk; 1 when it is there for a later process.
   A store that did not reach the disk is taken back, so that the value is not found in this
   process either and what was stored before stays. A name of the toolkit's own stores nothing. */
int vantorel_registry_set_value(int root_key, const char *sub_key, const char *value_name,
                                const char *data) {
    (void)root_key;
    (void)sub_key;
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    NSUserDefaults *defaults = [NSUserDefaults standardUserDefaults];
    NSString *value = [NSString stringWithUTF8String:data];
    NSString *name = [NSString stringWithUTF8String:value_name];
    int stored = 0;
    if (value != nil && name != nil && !toolkit_setting(name)) {
        id previous = [own_settings(defaults) objectForKey:name];
        [defaults setObject:value forKey:name];
        /* Defaults may reach the disk only when asked (GNUstep never writes them at exit), and
           the host may end right after this call. */
        if ([defaults synchronize])
            stored = 1;
        else if (previous != nil)
            [defaults setObject:previous forKey:name];
        else
            [defaults removeObjectForKey:name];
    }
    [pool drain];
    return stored;
}

/* Returns the string the application stored under value_name as a heap string (a number as
   its text, as stringForKey: gives it), or null when there is none. */
char *vantorel_registry_get_value(int root_key, const char *sub_key, const char *value_name) {
    (void)root_key;
    (void)sub_key;
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    NSString *name = [NSString stringWithUTF8String:value_name];
    id value =
        name != nil ? [own_settings([NSUserDefaults standardUserDefaults]) objectForKey:name] : nil;
    if ([value isKindOfClass:[NSNumber class]])
        value = [value stringValue];
    char *text = [value isKindOfClass:[NSString class]] ? heap_copy(value) : NULL;
    [pool drain];
    return text;
}

/* Deletion is not supported: says so in the system log and changes nothing. */
void vantorel_registry_delete_key(int root_key, const char *sub_key) {
    (void)root_key;
    (void)sub_key;
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    NSLog(@"Registry deletion not supported on OSX");
    [pool drain];
}
