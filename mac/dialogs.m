/* The five modal dialogs: an NSAlert for the message box and the OK/Cancel question, a save
   panel, and open panels for files and for a folder. Each call builds its own dialog, runs it
   modally on the calling thread, and keeps nothing afterwards. Each runs in its own autorelease
   pool (a console host has none). Without a window server, or off the main thread, no dialog can
   be shown: the call then gives its empty answer at once instead of raising into the host or
   waiting for ever. */
#include "dialogs.h"
#include "common.h"

/* The longest path the file system takes (macOS's, where its headers are not at hand). */
#ifndef PATH_MAX
#define PATH_MAX 1024
#endif

/* A string object of the first kept bytes of text (valid UTF-8, as every text passed down is),
   followed by "…" when that is not all of it and ellipsis is set. */
static NSString *text_start(const char *text, size_t kept, int ellipsis) {
    if (text[kept] == '\0')
        return [NSString stringWithUTF8String:text];
    char *start = malloc(kept + sizeof "…");
    if (start == NULL)
        return @"";
    memcpy(start, text, kept);
    const char *ending = ellipsis ? "…" : "";
    memcpy(start + kept, ending, strlen(ending) + 1);
    NSString *string = [NSString stringWithUTF8String:start];
    free(start);
    return string;
}

/* A title as shown, cut as include/dialogs.h says. */
static NSString *shown_title(const char *title) {
    return text_start(title, vantorel_dialog_title_kept(title), 0);
}

/* No line of text is shorter than this, nor a character narrower than that, in points. */
#define SMALLEST_LINE 8
#define NARROWEST_CHARACTER 2

/* A message as shown: cut, as include/dialogs.h says, after the lines the main screen could hold
   were its characters the narrowest and its lines the shortest anyone reads. An alert lays its
   whole text out (GNUstep's scrolls one taller than the screen), a megabyte in a second; the
   start of it that is kept is no longer than the screen's area allows. */
static NSString *shown_message(const char *message) {
    NSScreen *screen = [NSScreen mainScreen];
    NSRect frame = screen != nil ? [screen frame] : (NSRect){{0, 0}, {4096, 4096}};
    int lines = (int)(frame.size.height / SMALLEST_LINE) + 1;
    int columns = (int)(frame.size.width / NARROWEST_CHARACTER) + 1;
    return text_start(message, vantorel_dialog_text_kept(message, lines, columns), 1);
}

/* Limits the panel to the file types of filters, as include/dialogs.h defines them: a panel
   takes file types (extensions), not patterns, and offers no choice of filter, so it gets the
   type of every pattern of every filter at once: <ext> for "*.<ext>", what follows the last full
   stop of any other pattern (descriptions are not shown), in any case. A pattern without a full
   stop names no type and is left out; "*" or "*.*" anywhere lifts the limit, as does a list left
   empty. */
static void set_allowed_types(NSSavePanel *panel, const struct dialog_filters *filters) {
    NSMutableArray *types = [NSMutableArray array];
    /* The types listed so far, so that a type met again is told in one look, not a pass over the
       list: with many filters, passes made a panel's set-up cost the square of their number. */
    NSMutableSet *listed = [NSMutableSet set];
    NSCharacterSet *blanks = [NSCharacterSet whitespaceAndNewlineCharacterSet];
    for (int i = 0; i < filters->count; i++) {
        NSString *entry = [NSString stringWithUTF8String:filters->extensions[i]];
        for (NSString *part in [entry componentsSeparatedByString:@";"]) {
            NSString *pattern = [part stringByTrimmingCharactersInSet:blanks];
            if ([pattern isEqualToString:@"*"] || [pattern isEqualToString:@"*.*"])
                return;
            NSString *type = [pattern pathExtension];
            if ([type length] == 0)
                continue;
            /* As written first (a save panel gives a typed name the first type); then in lower
               and upper case, for GNUstep, which matches types as written. */
            NSString *forms[] = {type, [type lowercaseString], [type uppercaseString]};
            for (size_t form = 0; form < sizeof forms / sizeof *forms; form++)
                if (![listed containsObject:forms[form]]) {
                    [listed addObject:forms[form]];
                    [types addObject:forms[form]];
                }
        }
    }
    if ([types count] > 0)
        [panel setAllowedFileTypes:types];
}

/* Starts a save panel where include/dialogs.h says for path: a folder, a file's folder with its
   name suggested, or the nearest folder above that exists (a relative path is taken from the
   current folder). A path the file system cannot represent leaves the panel where it starts. */
static void set_start(NSSavePanel *panel, const char *path) {
    NSFileManager *files = [NSFileManager defaultManager];
    /* No file has a path longer than the system takes: such a path starts from the folder of
       its longest start that might be one, so that the walk up to a folder that exists goes
       over a path of bounded length (each step costs its length). */
    size_t length = strlen(path);
    if (length >= PATH_MAX) {
        length = PATH_MAX - 1;
        while (length > 0 && path[length] != '/')
            length--;
        if (length == 0 && path[0] == '/')
            length = 1;
    }
    NSString *start = length > 0 ? [files stringWithFileSystemRepresentation:path length:length]
                                 : [files currentDirectoryPath];
    if (start == nil)
        return;
    if (![start isAbsolutePath])
        start = [[files currentDirectoryPath] stringByAppendingPathComponent:start];
    BOOL folder = NO;
    if ([files fileExistsAtPath:start isDirectory:&folder] && !folder) {
        [panel setNameFieldStringValue:[start lastPathComponent]];
        start = [start stringByDeletingLastPathComponent];
    }
    while (!([files fileExistsAtPath:start isDirectory:&folder] && folder)) {
        NSString *parent = [start stringByDeletingLastPathComponent];
        if ([parent length] == 0 || [parent isEqualToString:start])
            return;
        start = parent;
    }
    [panel setDirectoryURL:[NSURL fileURLWithPath:start isDirectory:YES]];
}

/* Fills chosen from a confirmed open panel: entry i is a heap copy of the path of URL i, or null
   for a URL without one, filled from the last entry to the first. The array is handed over
   before it is filled (all entries null), so that nothing is lost should AppKit raise midway.
   Without memory for the array nothing is chosen. */
static void copy_chosen(NSOpenPanel *panel, struct dialog_paths *chosen) {
    /* The panel may build its URLs anew each time it is asked (GNUstep does), so they are asked
       for once: asking again for each path made a large choice cost the square of its size. */
    NSArray *urls = [panel URLs];
    NSUInteger count = [urls count];
    if (count == 0 || count > INT_MAX)
        return;
    char **paths = calloc(count, sizeof *paths);
    if (paths == NULL)
        return;
    chosen->paths = paths;
    chosen->count = (int)count;
    for (NSUInteger i = count; i-- > 0;)
        paths[i] = heap_copy([[urls objectAtIndex:i] path]);
}

/* Shows title and message with the one button an alert has when none is added. */
void vantorel_dialogs_message_box(const char *title, const char *message, int flag) {
    (void)flag; /* means nothing here */
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    NSAlert *alert = nil;
    @try {
        if (prepare_application()) {
            activate_for_dialog();
            alert = [[NSAlert alloc] init];
            [alert setMessageText:shown_title(title)];
            [alert setInformativeText:shown_message(message)];
            [alert runModal];
        }
    } @catch (NSException *exception) {
        /* No window server: nothing could be shown. */
    }
    [alert release];
    [pool drain];
}

/* Asks the question with "OK" then "Cancel"; 1 when "OK" (the first button) closed it. */
int vantorel_dialogs_dialog_box(const char *title, const char *message, int flag) {
    (void)flag; /* means nothing here */
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    NSAlert *alert = nil;
    int confirmed = 0;
    @try {
        if (prepare_application()) {
            activate_for_dialog();
            alert = [[NSAlert alloc] init];
            [alert setMessageText:shown_title(title)];
            [alert setInformativeText:shown_message(message)];
            [alert addButtonWithTitle:@"OK"];
            [alert addButtonWithTitle:@"Cancel"];
            confirmed = [alert runModal] == NSAlertFirstButtonReturn;
        }
    } @catch (NSException *exception) {
        confirmed = 0;
    }
    [alert release];
    [pool drain];
    return confirmed;
}

/* Asks for a name to save under, starting as include/dialogs.h says for initial_folder (its
   bytes taken as a file-system path) and limited to the filters' types; the chosen path as a
   heap string, or null. */
char *vantorel_dialogs_save_file(const char *title, const char *message, const char *initial_folder,
                                 const struct dialog_filters *filters) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    char *path = NULL;
    @try {
        if (prepare_application()) {
            activate_for_dialog();
            NSSavePanel *panel = [NSSavePanel savePanel];
            [panel setTitle:shown_title(title)];
            [panel setMessage:shown_message(message)];
            if (initial_folder[0] != '\0')
                set_start(panel, initial_folder);
            if (filters != NULL)
                set_allowed_types(panel, filters);
            if ([panel runModal] == NSModalResponseOK)
                path = heap_copy([[panel URL] path]);
        }
    } @catch (NSException *exception) {
        path = NULL;
    }
    [pool drain];
    return path;
}

/* Asks for files to open, limited to the filters' types; the answer goes into chosen, whose
   count is 0 (and paths untouched) unless the user confirmed a choice. */
void vantorel_dialogs_open_file(const char *title, const char *message,
                                const struct dialog_filters *filters, struct dialog_paths *chosen) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    NSOpenPanel *panel = nil;
    chosen->count = 0;
    @try {
        if (prepare_application()) {
            activate_for_dialog();
            panel = [[NSOpenPanel alloc] init];
            [panel setTitle:shown_title(title)];
            [panel setMessage:shown_message(message)];
            if (filters != NULL)
                set_allowed_types(panel, filters);
            if ([panel runModal] == NSModalResponseOK)
                copy_chosen(panel, chosen);
        }
    } @catch (NSException *exception) {
        /* No window server: nothing chosen. */
    }
    [panel release];
    [pool drain];
}

/* Asks for one folder; its path as a heap string, or null. */
char *vantorel_dialogs_folder(const char *title, const char *message) {
    NSAutoreleasePool *pool = [[NSAutoreleasePool alloc] init];
    NSOpenPanel *panel = nil;
    char *path = NULL;
    @try {
        if (prepare_application()) {
            activate_for_dialog();
            panel = [[NSOpenPanel alloc] init];
            [panel setTitle:shown_title(title)];
            [panel setMessage:shown_message(message)];
            [panel setCanChooseFiles:NO];
            [panel setCanChooseDirectories:YES];
            if ([panel runModal] == NSModalResponseOK && [[panel URLs] count] != 0)
                path = heap_copy([[[panel URLs] objectAtIndex:0] path]);
        }
    } @catch (NSException *exception) {
        path = NULL;
    }
    [panel release];
    [pool drain];
    return path;
}

/* Dialogs are asked for on the main thread only, which runs their modal loops: the thread that
   asked, which the turn lets through already. */
int vantorel_dialogs_loop_runs_here(void) {
    return 0;
}
