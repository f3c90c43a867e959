/* The settings store: string values in the application's standard user defaults, keyed by the
   value name alone. Root key and sub-key have no meaning here. */
#include "registry.h"
#include "common.h"

/* Stores data under value_name. A name or value that is not UTF-8 has no string object: nothing
   is stored then, rather than something under a wrong key. */
int vantorel_registry_set_value(int root_key, const char *sub_key, const char *value_name,
                                const char *data) {
    (void)root_key;
    (void)sub_key;
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    NSUserDefaults *defaults = [NSUserDefaults standardUserDefaults];
    NSString *value = [NSString stringWithUTF8String:data];
    NSString *name = [NSString stringWithUTF8String:value_name];
    int stored = 0;
    if (value != nil && name != nil) {
        [defaults setObject:value forKey:name];
        /* Defaults may reach the disk only when asked (GNUstep never writes them at exit), and
           the host may end right after this call. */
        stored = [defaults synchronize] ? 1 : 0;
    }
    [pool drain];
    return stored;
}

/* Returns the string stored under value_name as a heap string, or null when there is none (a
   name that is not UTF-8 names nothing). */
char *vantorel_registry_get_value(int root_key, const char *sub_key, const char *value_name) {
    (void)root_key;
    (void)sub_key;
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    NSUserDefaults *defaults = [NSUserDefaults standardUserDefaults];
    NSString *name = [NSString stringWithUTF8String:value_name];
    char *text = name != nil ? heap_copy([defaults stringForKey:name]) : NULL;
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
