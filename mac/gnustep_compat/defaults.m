/* Repairs of GNUstep's NSUserDefaults.
   - -synchronize answers YES even when it could not write the application's defaults to disk
     (it only logs that it failed, for a read-only folder or a full disk). So each name set or
     removed in the application's own domain is remembered until a synchronize, which then reads
     the file back: it answers YES only when each of those names holds on disk what it holds in
     memory, that is, where a later process reads it.
   - A defaults file that no longer reads as a dictionary (edited by hand, cut short) would be
     replaced by the next synchronize with what this process holds, every other setting in it
     lost. Such a file is left as it is: synchronize answers NO without writing.
   - Past the process's file-size limit (setrlimit, prlimit --fsize) GNUstep's write of the
     file ends the process with SIGXFSZ. Its writes are made with the signal held, so that they
     fail as on a full disk.
   - A defaults file that is a symbolic link (a set of dotfiles) would be replaced by a plain
     file. While GNUstep writes the defaults, a write to a symbolic link writes its target.
   - -setObject:forKey: and -removeObjectForKey: raise for the empty name, which a Mac takes as
     any other. The empty name is set and removed through the application's persistent domain
     instead. */
#import <Foundation/Foundation.h>

#include "host_signals.h"

#include <objc/runtime.h>
#include <sys/stat.h>

typedef void (*set_function)(id, SEL, id, NSString *);
typedef void (*remove_function)(id, SEL, NSString *);
typedef BOOL (*synchronize_function)(id, SEL);
typedef NSDictionary *(*domain_function)(id, SEL, NSString *);
typedef BOOL (*data_write_function)(id, SEL, NSString *, NSUInteger, NSError **);
typedef BOOL (*data_atomic_write_function)(id, SEL, NSString *, BOOL);
static set_function original_set;
static remove_function original_remove;
static synchronize_function original_synchronize;
static domain_function original_persistent_domain;
static data_write_function original_data_write;
static data_atomic_write_function original_data_atomic_write;

/* Set on a thread while GNUstep may write the defaults there. */
static __thread int writing_defaults;

/* Names changed in memory since the last synchronize. */
static NSMutableSet *unwritten;
static NSLock *unwritten_lock;

static void remember(NSString *name) {
    if (![name isKindOfClass:[NSString class]])
        return;
    [unwritten_lock lock];
    [unwritten addObject:name];
    [unwritten_lock unlock];
}

/* The application's own domain: its defaults file is named after it. */
static NSString *own_domain(void) {
    return [[NSProcessInfo processInfo] processName];
}

/* Sets (value not nil) or removes the empty name in the application's own domain. */
static void change_empty_name(NSUserDefaults *defaults, id value) {
    NSString *domain = own_domain();
    NSMutableDictionary *values =
        [[[defaults persistentDomainForName:domain] mutableCopy] autorelease];
    if (values == nil)
        values = [NSMutableDictionary dictionary];
    if (value != nil)
        [values setObject:value forKey:@""];
    else
        [values removeObjectForKey:@""];
    [defaults setPersistentDomain:values forName:domain];
}

static BOOL empty_name(NSString *name) {
    return [name isKindOfClass:[NSString class]] && [name length] == 0;
}

static void set_object(id self, SEL command, id value, NSString *name) {
    if (empty_name(name) && value != nil)
        change_empty_name(self, value);
    else
        original_set(self, command, value, name);
    remember(name);
}

static void remove_object(id self, SEL command, NSString *name) {
    if (empty_name(name))
        change_empty_name(self, nil);
    else
        original_remove(self, command, name);
    remember(name);
}

/* The application's defaults file as a property list: nil when there is none; NSNull when
   there is one that reads as no dictionary. */
static id defaults_file(NSString *domain) {
    NSString *file = [GSDefaultsRootForUser(NSUserName())
        stringByAppendingPathComponent:[domain stringByAppendingPathExtension:@"plist"]];
    NSData *data = [NSData dataWithContentsOfFile:file];
    if (data == nil || [data length] == 0)
        return nil;
    id written = nil;
    @try {
        written = [NSPropertyListSerialization propertyListWithData:data
                                                            options:0
                                                             format:NULL
                                                              error:NULL];
    } @catch (NSException *exception) {
        written = nil;
    }
    return [written isKindOfClass:[NSDictionary class]] ? written : [NSNull null];
}

/* True when both are nil or equal. */
static BOOL same(id a, id b) {
    return a == b || [a isEqual:b];
}

/* SIGXFSZ held back on this thread while GNUstep may write the defaults file: past the
   file-size limit its write then fails (EFBIG), which synchronize finds, instead of ending the
   process. */
static sigset_t hold_file_size_signal(void) {
    writing_defaults++;
    return vantorel_signal_hold(SIGXFSZ);
}

static void release_file_size_signal(sigset_t before) {
    vantorel_signal_release(SIGXFSZ, before);
    writing_defaults--;
}

/* The path a write of the defaults goes to: a symbolic link's target. */
static NSString *write_path(NSString *path) {
    struct stat link;
    if (writing_defaults > 0 && [path isKindOfClass:[NSString class]] &&
        lstat([path fileSystemRepresentation], &link) == 0 && S_ISLNK(link.st_mode)) {
        NSString *target = [path stringByResolvingSymlinksInPath];
        if (target != nil)
            return target;
    }
    return path;
}

static BOOL data_write(id self, SEL command, NSString *path, NSUInteger options, NSError **error) {
    return original_data_write(self, command, write_path(path), options, error);
}

static BOOL data_atomic_write(id self, SEL command, NSString *path, BOOL atomically) {
    return original_data_atomic_write(self, command, write_path(path), atomically);
}

/* GNUstep writes changed defaults when a domain is asked for, too. */
static NSDictionary *persistent_domain(id self, SEL command, NSString *domain) {
    sigset_t before = hold_file_size_signal();
    NSDictionary *values = original_persistent_domain(self, command, domain);
    release_file_size_signal(before);
    return values;
}

static BOOL synchronize(id self, SEL command) {
    NSString *domain = own_domain();
    if (defaults_file(domain) == [NSNull null])
        return NO;
    [unwritten_lock lock];
    NSSet *names = [[unwritten copy] autorelease];
    [unwritten_lock unlock];
    sigset_t before = hold_file_size_signal();
    BOOL synchronized = original_synchronize(self, command);
    release_file_size_signal(before);
    if (!synchronized)
        return NO;
    if ([names count] == 0)
        return YES;
    id written = defaults_file(domain);
    if (written == [NSNull null])
        return NO;
    NSDictionary *held = [self persistentDomainForName:domain];
    /* A name is forgotten once found written; one that is not stays for the next synchronize
       (which may come from GNUstep itself) to find it not written either. */
    NSMutableSet *confirmed = [NSMutableSet setWithCapacity:[names count]];
    for (NSString *name in names)
        if (same([held objectForKey:name], [written objectForKey:name]))
            [confirmed addObject:name];
    [unwritten_lock lock];
    [unwritten minusSet:confirmed];
    [unwritten_lock unlock];
    return [confirmed count] == [names count];
}

/* Replaces NSData's method, and so every subclass's that inherits it: GCC's runtime leaves the
   method a subclass has already looked up in place, so such a subclass is given the new one
   too. Answers the old implementation. */
static IMP replace_for_data(SEL selector, IMP replacement) {
    Class data = [NSData class];
    Method method = class_getInstanceMethod(data, selector);
    IMP original = method_getImplementation(method);
    const char *types = method_getTypeEncoding(method);
    method_setImplementation(method, replacement);
    int count = objc_getClassList(NULL, 0);
    Class *classes = malloc(sizeof(Class) * (size_t)(count > 0 ? count : 1));
    count = objc_getClassList(classes, count);
    for (int i = 0; i < count; i++) {
        Class parent = class_getSuperclass(classes[i]);
        while (parent != Nil && parent != data)
            parent = class_getSuperclass(parent);
        if (parent == data && class_getMethodImplementation(classes[i], selector) == original)
            class_addMethod(classes[i], selector, replacement, types);
    }
    free(classes);
    return original;
}

/* The class whose +load makes the repair, when the library loads. */
@interface VantorelDefaultsRepair : NSObject
@end

@implementation VantorelDefaultsRepair
+ (void)load {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    unwritten = [[NSMutableSet alloc] init];
    unwritten_lock = [[NSLock alloc] init];
    Class defaults = [NSUserDefaults class];
    Method set = class_getInstanceMethod(defaults, @selector(setObject:forKey:));
    Method remove = class_getInstanceMethod(defaults, @selector(removeObjectForKey:));
    Method synchronizing = class_getInstanceMethod(defaults, @selector(synchronize));
    original_set = (set_function)(void (*)(void))method_setImplementation(
        set, (IMP)(void (*)(void))set_object);
    original_remove = (remove_function)(void (*)(void))method_setImplementation(
        remove, (IMP)(void (*)(void))remove_object);
    original_synchronize = (synchronize_function)(void (*)(void))method_setImplementation(
        synchronizing, (IMP)(void (*)(void))synchronize);
    original_data_write = (data_write_function)(void (*)(void))replace_for_data(
        @selector(writeToFile:options:error:), (IMP)(void (*)(void))data_write);
    original_data_atomic_write = (data_atomic_write_function)(void (*)(void))replace_for_data(
        @selector(writeToFile:atomically:), (IMP)(void (*)(void))data_atomic_write);
    Method domain = class_getInstanceMethod(defaults, @selector(persistentDomainForName:));
    original_persistent_domain = (domain_function)(void (*)(void))method_setImplementation(
        domain, (IMP)(void (*)(void))persistent_domain);
    [pool drain];
}
@end
