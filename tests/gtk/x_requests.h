/* The X requests the gtk/ sources linked into a test program make on the library's own
   connections, counted: this program's definitions of the XCB functions that make them take the
   place of XCB's for those sources, and hand each call on to XCB's own. A key state's query of
   the keys may also be held, before it is sent, until the test lets it go: it is then a call
   whose answer has not come, for as long as the test likes.

   Included by one source of a program, which links libdl. */
#ifndef VANTOREL_TESTS_GTK_X_REQUESTS_H
#define VANTOREL_TESTS_GTK_X_REQUESTS_H

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <time.h>
#include <xcb/xcb.h>

/* Counts of the requests made, and of connections opened (GDK's own included). */
static int keymap_requests, mapping_requests, owner_requests, connections_opened;

static pthread_mutex_t held_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t held_changed = PTHREAD_COND_INITIALIZER;
static int to_hold, held, let_go;

/* Of every key state's query from now on until count have been held, each is held until
   let_held_go. */
static inline void hold_key_queries(int count) {
    pthread_mutex_lock(&held_lock);
    to_hold = count;
    held = 0;
    let_go = 0;
    pthread_mutex_unlock(&held_lock);
}

/* Waits for count queries to be held, at most seconds (a safety limit); 1 when they were. */
static inline int key_queries_held(int count, int seconds) {
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += seconds;
    pthread_mutex_lock(&held_lock);
    while (held < count &&
           pthread_cond_timedwait(&held_changed, &held_lock, &deadline) != ETIMEDOUT) {
    }
    int reached = held >= count;
    pthread_mutex_unlock(&held_lock);
    return reached;
}

/* How many are held now. */
static inline int held_count(void) {
    pthread_mutex_lock(&held_lock);
    int count = held;
    pthread_mutex_unlock(&held_lock);
    return count;
}

/* Lets every held query go on, and holds no more. */
static inline void let_held_go(void) {
    pthread_mutex_lock(&held_lock);
    to_hold = 0;
    let_go = 1;
    pthread_cond_broadcast(&held_changed);
    pthread_mutex_unlock(&held_lock);
}

static inline int count_of(int *counter) {
    return __atomic_load_n(counter, __ATOMIC_SEQ_CST);
}

/* XCB's own function of that name. */
#define XCB_OWN(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

xcb_query_keymap_cookie_t xcb_query_keymap(xcb_connection_t *connection) {
    __atomic_add_fetch(&keymap_requests, 1, __ATOMIC_SEQ_CST);
    pthread_mutex_lock(&held_lock);
    if (to_hold > 0) {
        to_hold--;
        held++;
        pthread_cond_broadcast(&held_changed);
        while (!let_go)
            pthread_cond_wait(&held_changed, &held_lock);
    }
    pthread_mutex_unlock(&held_lock);
    return XCB_OWN(xcb_query_keymap)(connection);
}

xcb_get_keyboard_mapping_cookie_t xcb_get_keyboard_mapping(xcb_connection_t *connection,
                                                           xcb_keycode_t first, uint8_t count) {
    __atomic_add_fetch(&mapping_requests, 1, __ATOMIC_SEQ_CST);
    return XCB_OWN(xcb_get_keyboard_mapping)(connection, first, count);
}

xcb_get_selection_owner_cookie_t xcb_get_selection_owner(xcb_connection_t *connection,
                                                         xcb_atom_t selection) {
    __atomic_add_fetch(&owner_requests, 1, __ATOMIC_SEQ_CST);
    return XCB_OWN(xcb_get_selection_owner)(connection, selection);
}

xcb_connection_t *xcb_connect(const char *name, int *screen) {
    __atomic_add_fetch(&connections_opened, 1, __ATOMIC_SEQ_CST);
    return XCB_OWN(xcb_connect)(name, screen);
}

#endif
