/* The library's own connections to the X server, beside GTK's: the questions that need no GTK
   (which keys are down, who owns the clipboard, which of the program's windows a dialog belongs
   to) are asked on them from the calling thread, with a bound on the wait for the answer, which
   Xlib does not have. The search for the program's window is a key state call as far as the
   connections go.

   A call waits for no other call's answer: each takes a connection that no other call is using
   meanwhile, where it can the one its thread used last, so that each thread has one of its own
   as in a program that opens one per thread: the X server, serving its clients in turn, answers
   calls that thread after thread makes on one connection more slowly than the same calls spread
   over a connection per thread. Key state has up to KEY_LINES connections, the clipboard (whose
   calls the seam makes one at a time) up to CLIPBOARD_LINES; beyond, threads share them. One
   more is opened, on a thread of its own, when a thread finds none of its own free: connecting
   has no bound, and a server that stops answering then holds that thread and no caller. They
   stay open for the program's later calls: a thread that ends leaves its own to the others. */
#define _GNU_SOURCE /* pthread_cond_clockwait */
#include "common.h"

#include <errno.h>
#include <gdk/gdkx.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h> /* xcb_poll_for_reply, and the X-Resource request made here */

/* Enough for the threads a program asks from at once; each is a client of the X server. */
#define KEY_LINES 8
#define CLIPBOARD_LINES 4
_Static_assert(CLIPBOARD_LINES <= KEY_LINES, "a group's connections fit in struct lines");

/* The connections a group of calls may use, each used by one call at a time, under a lock of the
   group's own. */
struct lines {
    pthread_mutex_t lock;
    pthread_cond_t freed; /* a connection came free, or one more was opened */
    xcb_connection_t *connections[KEY_LINES];
    int busy[KEY_LINES];
    const void *used_by[KEY_LINES]; /* the thread that used each last (its token), or null */
    int count, most;
    int opening; /* a connection is being opened for the group */
    int failed;  /* one could not be opened: the group keeps the ones it has */
};

/* A key code and a keysym it types. */
struct key_entry {
    uint32_t keysym;
    uint8_t code;
};

/* What take_line gives when it has no connection: none can be had, or none came free in time. */
enum { NO_LINE = -1, TIMED_OUT = -2 };

static struct lines key_lines = {
    .lock = PTHREAD_MUTEX_INITIALIZER, .freed = PTHREAD_COND_INITIALIZER, .most = KEY_LINES};
static struct lines clipboard_lines = {
    .lock = PTHREAD_MUTEX_INITIALIZER, .freed = PTHREAD_COND_INITIALIZER, .most = CLIPBOARD_LINES};
/* Its address tells the calling thread from the others that live; whether the thread has made a
   connection its own, which its end gives up (thread_end). */
static __thread char this_thread, owns_one;
static pthread_key_t thread_end;
static int thread_end_made;
/* Set before any call may use them (vantorel_x_open), and never changed. */
static char *display_name;
static xcb_atom_t clipboard_atom;
/* The core keyboard mapping, sorted by keysym then code, fetched when first needed and again
   after the server says that it changed (each change is counted), under its own lock. */
static pthread_mutex_t mapping_lock = PTHREAD_MUTEX_INITIALIZER;
static struct key_entry *keys;
static int key_count, mapping_known;
static unsigned int mapping_changes;

/* Reads the events the server sends every client: only a changed keyboard mapping matters. */
static void drain_events(xcb_connection_t *connection) {
    xcb_generic_event_t *event;
    while ((event = xcb_poll_for_queued_event(connection)) != NULL) {
        if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY &&
            ((xcb_mapping_notify_event_t *)event)->request == XCB_MAPPING_KEYBOARD) {
            pthread_mutex_lock(&mapping_lock);
            mapping_known = 0;
            mapping_changes++;
            pthread_mutex_unlock(&mapping_lock);
        }
        free(event);
    }
}

/* Waits until deadline at most for the reply to request sequence on a connection the caller
   alone uses; the reply (to free) or null. The reply cannot have come before the request went,
   so the first look for it is after the socket has something to read. */
static void *await_reply(xcb_connection_t *connection, unsigned int sequence,
                         const struct timespec *deadline) {
    if (xcb_flush(connection) <= 0)
        return NULL;
    for (;;) {
        struct pollfd readable = {xcb_get_file_descriptor(connection), POLLIN, 0};
        int polled = poll(&readable, 1, vantorel_ms_left(deadline));
        void *reply = NULL;
        xcb_generic_error_t *error = NULL;
        int answered = xcb_poll_for_reply(connection, sequence, &reply, &error);
        drain_events(connection);
        free(error);
        if (answered)
            return reply;
        if ((polled < 0 && errno != EINTR) || vantorel_ms_left(deadline) == 0) {
            xcb_discard_reply(connection, sequence);
            return NULL;
        }
    }
}

/* Opens one more connection for a group, on a thread of its own. */
static void *open_line(void *data) {
    struct lines *group = data;
    xcb_connection_t *connection = xcb_connect(display_name, NULL);
    int usable = !xcb_connection_has_error(connection);
    if (!usable)
        xcb_disconnect(connection);
    pthread_mutex_lock(&group->lock);
    if (usable)
        group->connections[group->count++] = connection;
    group->failed = !usable;
    group->opening = 0;
    pthread_cond_broadcast(&group->freed);
    pthread_mutex_unlock(&group->lock);
    return NULL;
}

/* At the end of a thread that made connections its own: they are no longer anyone's. */
static void forget_thread(void *token) {
    struct lines *groups[] = {&key_lines, &clipboard_lines};
    for (size_t g = 0; g < sizeof groups / sizeof groups[0]; g++) {
        pthread_mutex_lock(&groups[g]->lock);
        for (int i = 0; i < groups[g]->count; i++)
            if (groups[g]->used_by[i] == token)
                groups[g]->used_by[i] = NULL;
        pthread_mutex_unlock(&groups[g]->lock);
    }
}

/* Takes a connection of group that no other call uses, waiting until deadline at most for one:
   the one the calling thread used last when it is free, else one that no thread has used, else
   any; its index, or NO_LINE or TIMED_OUT. A thread that finds none of its own free has one more
   opened meanwhile, while the group may have more. */
static int take_line(struct lines *group, const struct timespec *deadline) {
    if (display_name == NULL)
        return NO_LINE;
    const void *me = &this_thread;
    pthread_mutex_lock(&group->lock);
    int taken = NO_LINE;
    for (;;) {
        for (int i = 0; i < group->count; i++)
            if (!group->busy[i] && (taken < 0 || group->used_by[i] == me ||
                                    (group->used_by[i] == NULL && group->used_by[taken] != me)))
                taken = i;
        if (taken >= 0 && (group->used_by[taken] == NULL || group->used_by[taken] == me))
            break;
        if (group->count < group->most && !group->opening && !group->failed) {
            pthread_attr_t detached;
            pthread_attr_init(&detached);
            pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
            pthread_t opener;
            group->opening = pthread_create(&opener, &detached, open_line, group) == 0;
            group->failed = !group->opening;
            pthread_attr_destroy(&detached);
        }
        if (taken >= 0 || (group->count == 0 && !group->opening))
            break;
        if (pthread_cond_clockwait(&group->freed, &group->lock, CLOCK_MONOTONIC, deadline) ==
            ETIMEDOUT) {
            taken = TIMED_OUT;
            break;
        }
    }
    if (taken >= 0) {
        group->busy[taken] = 1;
        group->used_by[taken] = me;
    }
    pthread_mutex_unlock(&group->lock);
    if (taken >= 0 && !owns_one && thread_end_made) {
        owns_one = 1;
        pthread_setspecific(thread_end, me);
    }
    return taken;
}

static void give_line(struct lines *group, int line) {
    pthread_mutex_lock(&group->lock);
    group->busy[line] = 0;
    pthread_cond_broadcast(&group->freed);
    pthread_mutex_unlock(&group->lock);
}

void vantorel_x_open(xcb_connection_t *probe) {
    GdkDisplay *display = gdk_display_get_default();
    /* Only X11 tells a client which keys are down; Wayland keeps that from programs. */
    int x11 = display != NULL && GDK_IS_X11_DISPLAY(display);
    const char *name = x11 ? gdk_display_get_name(display) : NULL;
    xcb_connection_t *connection = probe;
    if (probe != NULL &&
        (!x11 || xcb_connection_has_error(probe) || g_strcmp0(name, getenv("DISPLAY")) != 0)) {
        xcb_disconnect(probe);
        connection = NULL;
    }
    if (connection == NULL && x11)
        connection = xcb_connect(name, NULL);
    if (connection == NULL)
        return;
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    thread_end_made = pthread_key_create(&thread_end, forget_thread) == 0;
    /* The first connection is key state's; the atom every connection shares is asked on it. */
    struct timespec deadline = vantorel_deadline_in(VANTOREL_GTK_WAIT_MS);
    xcb_intern_atom_reply_t *atom = await_reply(
        connection, xcb_intern_atom(connection, 0, strlen("CLIPBOARD"), "CLIPBOARD").sequence,
        &deadline);
    pthread_mutex_lock(&key_lines.lock);
    display_name = g_strdup(name);
    key_lines.connections[key_lines.count++] = connection;
    if (atom != NULL)
        clipboard_atom = atom->atom;
    pthread_mutex_unlock(&key_lines.lock);
    free(atom);
}

static int by_keysym(const void *a, const void *b) {
    const struct key_entry *left = a, *right = b;
    if (left->keysym != right->keysym)
        return left->keysym < right->keysym ? -1 : 1;
    return left->code - right->code;
}

/* Asks the server for the keyboard mapping on connection, and keeps it; 1 when it answered.
   changes is the count of changes when it was found not to be known. */
static int fetch_mapping(xcb_connection_t *connection, unsigned int changes,
                         const struct timespec *deadline) {
    const xcb_setup_t *setup = xcb_get_setup(connection);
    xcb_get_keyboard_mapping_reply_t *reply =
        await_reply(connection,
                    xcb_get_keyboard_mapping(connection, setup->min_keycode,
                                             setup->max_keycode - setup->min_keycode + 1)
                        .sequence,
                    deadline);
    if (reply == NULL)
        return 0;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(reply);
    int length = xcb_get_keyboard_mapping_keysyms_length(reply);
    int per_code = reply->keysyms_per_keycode;
    struct key_entry *entries = malloc((length > 0 ? length : 1) * sizeof *entries);
    int count = 0;
    for (int i = 0; entries != NULL && per_code > 0 && i < length; i++) {
        /* A keysym a key types at two levels is one entry. */
        int again = 0;
        for (int level = i - i % per_code; level < i && !again; level++)
            again = keysyms[level] == keysyms[i];
        if (keysyms[i] != XCB_NO_SYMBOL && !again)
            entries[count++] =
                (struct key_entry){keysyms[i], (uint8_t)(setup->min_keycode + i / per_code)};
    }
    free(reply);
    if (entries == NULL)
        return 0;
    qsort(entries, count, sizeof *entries, by_keysym);
    pthread_mutex_lock(&mapping_lock);
    free(keys);
    keys = entries;
    key_count = count;
    /* A change read meanwhile may have come after the server answered. */
    mapping_known = changes == mapping_changes;
    pthread_mutex_unlock(&mapping_lock);
    return 1;
}

/* Whether a key that types keysym is down in down, by the keyboard mapping, which is asked of
   the server on connection when it is not known. */
static int typed_by_key_down(xcb_connection_t *connection, uint32_t keysym, const uint8_t down[32],
                             const struct timespec *deadline) {
    pthread_mutex_lock(&mapping_lock);
    if (!mapping_known) {
        unsigned int changes = mapping_changes;
        pthread_mutex_unlock(&mapping_lock);
        if (!fetch_mapping(connection, changes, deadline))
            return 0;
        pthread_mutex_lock(&mapping_lock);
    }
    /* The first entry of keysym, then each of its codes. */
    int low = 0, high = key_count;
    while (low < high) {
        int middle = (low + high) / 2;
        if (keys[middle].keysym < keysym)
            low = middle + 1;
        else
            high = middle;
    }
    int found = 0;
    for (int i = low; i < key_count && keys[i].keysym == keysym && !found; i++)
        found = down[keys[i].code / 8] >> (keys[i].code % 8) & 1;
    pthread_mutex_unlock(&mapping_lock);
    return found;
}

int vantorel_x_key_down(uint32_t keysym) {
    if (!vantorel_gtk_ready())
        return -1;
    struct timespec deadline = vantorel_deadline_in(VANTOREL_GTK_WAIT_MS);
    int line = take_line(&key_lines, &deadline);
    if (line < 0)
        return line == TIMED_OUT ? 0 : -1;
    xcb_connection_t *connection = key_lines.connections[line];
    /* The keys first: a change of the mapping made before the server answers is read with the
       answer, and so counts for this call. */
    xcb_query_keymap_reply_t *reply =
        await_reply(connection, xcb_query_keymap(connection).sequence, &deadline);
    int down = reply != NULL && typed_by_key_down(connection, keysym, reply->keys, &deadline);
    give_line(&key_lines, line);
    free(reply);
    return down;
}

int vantorel_x_clipboard_owner(uint32_t *owner_window) {
    if (!vantorel_gtk_ready())
        return -1;
    struct timespec deadline = vantorel_deadline_in(VANTOREL_GTK_WAIT_MS);
    int line = clipboard_atom != XCB_NONE ? take_line(&clipboard_lines, &deadline) : NO_LINE;
    if (line < 0)
        return line == TIMED_OUT ? 0 : -1;
    xcb_connection_t *connection = clipboard_lines.connections[line];
    xcb_get_selection_owner_reply_t *reply = await_reply(
        connection, xcb_get_selection_owner(connection, clipboard_atom).sequence, &deadline);
    give_line(&clipboard_lines, line);
    int answered = reply != NULL;
    if (answered)
        *owner_window = reply->owner;
    free(reply);
    return answered;
}

/* The windows looked at, at most, for the program's own: the focused one, the desktop's active
   one, and each top-level window from the top of the stacking order down (the desktop's list of
   its clients, then the server's, which is all there is without a window manager). */
#define MOST_CANDIDATES 1024

struct candidates {
    uint32_t windows[MOST_CANDIDATES];
    int count;
};

static void add_candidate(struct candidates *list, uint32_t window) {
    for (int i = 0; i < list->count; i++)
        if (list->windows[i] == window)
            return;
    if (window != XCB_NONE && list->count < MOST_CANDIDATES)
        list->windows[list->count++] = window;
}

static xcb_atom_t intern(xcb_connection_t *connection, const char *name,
                         const struct timespec *deadline) {
    xcb_intern_atom_reply_t *reply = await_reply(
        connection, xcb_intern_atom(connection, 0, strlen(name), name).sequence, deadline);
    xcb_atom_t atom = reply != NULL ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
}

/* The windows a root window property of type WINDOW lists, from the last (the top) down. */
static void add_listed(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t property,
                       struct candidates *list, const struct timespec *deadline) {
    if (property == XCB_NONE)
        return;
    xcb_get_property_reply_t *reply = await_reply(
        connection,
        xcb_get_property(connection, 0, root, property, XCB_ATOM_WINDOW, 0, MOST_CANDIDATES)
            .sequence,
        deadline);
    if (reply != NULL && reply->format == 32) {
        const uint32_t *windows = xcb_get_property_value(reply);
        for (int i = xcb_get_property_value_length(reply) / 4 - 1; i >= 0; i--)
            add_candidate(list, windows[i]);
    }
    free(reply);
}

/* The windows from the child of root that holds window down to window itself, the top one
   first: without a window manager the top one is the program's window; a window manager that
   frames its clients holds the program's window one below, in a frame of its own; a window
   inside the program's (a drawing area with the keyboard) comes after it. */
static void add_holders(xcb_connection_t *connection, xcb_window_t root, uint32_t window,
                        struct candidates *list, const struct timespec *deadline) {
    uint32_t path[64];
    int depth = 0;
    while (depth < 64 && window != XCB_NONE && window != root) {
        path[depth++] = window;
        xcb_query_tree_reply_t *tree =
            await_reply(connection, xcb_query_tree(connection, window).sequence, deadline);
        window = tree != NULL ? tree->parent : XCB_NONE;
        free(tree);
    }
    if (window != root)
        return;
    while (depth > 0)
        add_candidate(list, path[--depth]);
}

/* The X-Resource extension's one request used here, QueryClientIds, made by hand (xcbext.h) so
   that the module needs no library beyond XCB's own: asked of one client (named by any id of
   its resources, with a mask of what to tell), it answers a list of values, each the client and
   mask it tells of, a length in bytes and that many bytes. */
static xcb_extension_t resource_extension = {"X-Resource", 0};
enum { QUERY_CLIENT_IDS = 4, LOCAL_CLIENT_PID = 2 };
struct client_ids_reply {
    uint8_t response_type, pad;
    uint16_t sequence;
    uint32_t length; /* of what follows the 32 bytes, in 4-byte words */
    uint32_t count;
    uint8_t unused[20];
};

/* The process id the X server records for the local client that made window, or 0. */
static uint32_t client_pid(xcb_connection_t *connection, uint32_t window,
                           const struct timespec *deadline) {
    static const xcb_protocol_request_t query = {
        .count = 1, .ext = &resource_extension, .opcode = QUERY_CLIENT_IDS, .isvoid = 0};
    /* XCB fills in the header's opcodes and length; then the one client asked of. */
    uint32_t request[4] = {0, 1, window, LOCAL_CLIENT_PID};
    struct iovec parts[3] = {{0}, {0}, {request, sizeof request}};
    unsigned int sequence = xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &query);
    struct client_ids_reply *reply =
        sequence != 0 ? await_reply(connection, sequence, deadline) : NULL;
    uint32_t pid = 0;
    if (reply != NULL) {
        const uint32_t *word = (const uint32_t *)(reply + 1), *end = word + reply->length;
        for (uint32_t i = 0; i < reply->count && end - word >= 3; i++) {
            uint32_t mask = word[1], words = word[2] / 4;
            if ((uint32_t)(end - word - 3) < words)
                break;
            if ((mask & LOCAL_CLIENT_PID) && words == 1)
                pid = word[3];
            word += 3 + words;
        }
    }
    free(reply);
    return pid;
}

/* The process id the X server knows for the client that made window (X-Resource's, for a
   local client), else the one the window states in _NET_WM_PID; 0 when neither is known. */
static uint32_t owner_pid(xcb_connection_t *connection, int has_resource_extension,
                          xcb_atom_t wm_pid, uint32_t window, const struct timespec *deadline) {
    uint32_t pid = has_resource_extension ? client_pid(connection, window, deadline) : 0;
    if (pid == 0 && wm_pid != XCB_NONE) {
        xcb_get_property_reply_t *stated = await_reply(
            connection,
            xcb_get_property(connection, 0, window, wm_pid, XCB_ATOM_CARDINAL, 0, 1).sequence,
            deadline);
        if (stated != NULL && stated->format == 32 && xcb_get_property_value_length(stated) == 4)
            pid = *(const uint32_t *)xcb_get_property_value(stated);
        free(stated);
    }
    return pid;
}

/* 1 when window is shown, a window the desktop manages (not a menu or a tooltip), of this
   process, and not one skip names; its place on the screen then in *found. */
static int is_host_window(xcb_connection_t *connection, xcb_window_t root,
                          int has_resource_extension, xcb_atom_t wm_pid, uint32_t window,
                          int (*skip)(uint32_t window), struct vantorel_x_window *found,
                          const struct timespec *deadline) {
    if (skip(window))
        return 0;
    xcb_get_window_attributes_reply_t *attributes =
        await_reply(connection, xcb_get_window_attributes(connection, window).sequence, deadline);
    int shown = attributes != NULL && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                !attributes->override_redirect;
    free(attributes);
    if (!shown || owner_pid(connection, has_resource_extension, wm_pid, window, deadline) !=
                      (uint32_t)getpid())
        return 0;
    xcb_get_geometry_reply_t *geometry =
        await_reply(connection, xcb_get_geometry(connection, window).sequence, deadline);
    xcb_translate_coordinates_reply_t *place = await_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0).sequence, deadline);
    int placed = geometry != NULL && place != NULL;
    if (placed)
        *found = (struct vantorel_x_window){window, place->dst_x, place->dst_y, geometry->width,
                                            geometry->height};
    free(geometry);
    free(place);
    return placed;
}

int vantorel_x_host_window(int (*skip)(uint32_t window), struct vantorel_x_window *found) {
    struct timespec deadline = vantorel_deadline_in(VANTOREL_GTK_WAIT_MS);
    int line = take_line(&key_lines, &deadline);
    if (line < 0)
        return 0;
    xcb_connection_t *connection = key_lines.connections[line];
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    /* The extension's opcode is asked for ahead, and its answer is in once the bounded query
       sent after it is answered, so that taking it waits for nothing. */
    xcb_prefetch_extension_data(connection, &resource_extension);
    xcb_query_extension_reply_t *extension = await_reply(
        connection,
        xcb_query_extension(connection, strlen(resource_extension.name), resource_extension.name)
            .sequence,
        &deadline);
    int has_resource_extension = extension != NULL && extension->present &&
                                 xcb_get_extension_data(connection, &resource_extension)->present;
    free(extension);
    xcb_atom_t wm_pid = intern(connection, "_NET_WM_PID", &deadline);

    struct candidates *list = calloc(1, sizeof *list);
    xcb_get_input_focus_reply_t *focus =
        list != NULL ? await_reply(connection, xcb_get_input_focus(connection).sequence, &deadline)
                     : NULL;
    /* None and PointerRoot (0 and 1) are no window. */
    if (focus != NULL && focus->focus > XCB_INPUT_FOCUS_POINTER_ROOT)
        add_holders(connection, root, focus->focus, list, &deadline);
    free(focus);
    if (list != NULL) {
        add_listed(connection, root, intern(connection, "_NET_ACTIVE_WINDOW", &deadline), list,
                   &deadline);
        add_listed(connection, root, intern(connection, "_NET_CLIENT_LIST_STACKING", &deadline),
                   list, &deadline);
        xcb_query_tree_reply_t *tree =
            await_reply(connection, xcb_query_tree(connection, root).sequence, &deadline);
        if (tree != NULL) {
            const xcb_window_t *children = xcb_query_tree_children(tree);
            for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0; i--)
                add_candidate(list, children[i]);
        }
        free(tree);
    }
    int is = 0;
    for (int i = 0; list != NULL && i < list->count && !is && vantorel_ms_left(&deadline) > 0; i++)
        is = is_host_window(connection, root, has_resource_extension, wm_pid, list->windows[i],
                            skip, found, &deadline);
    free(list);
    give_line(&key_lines, line);
    return is;
}
