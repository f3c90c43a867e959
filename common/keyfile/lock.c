/* The writers' lock, awaited with a bound: a writer holds it for one rewrite of the file; a
   suspended one holds it for good. Many writers at once take it in turn, each holding it a
   moment: a waiter tells them from a stuck one by the lock passing from holder to holder. */
#include "keyfile/lock.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/inotify.h>
#endif

static long long now_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

/* A watch that wakes when a holder of the lock file closes it or writes it, or -1 without one. */
static int watch_changes(const char *lock_path) {
#if defined(__linux__)
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch >= 0 && inotify_add_watch(watch, lock_path, IN_CLOSE | IN_MODIFY) < 0) {
        close(watch);
        watch = -1;
    }
    return watch;
#else
    (void)lock_path;
    return -1;
#endif
}

/* The number of times the lock was taken, which the lock file holds: each holder counts its
   take, so that a waiter that sees the number change knows the lock has passed to a new holder
   since it last looked. 0 for a lock file that holds none yet. */
static uint64_t takes_of(int fd) {
    uint64_t takes = 0;
    return pread(fd, &takes, sizeof takes, 0) == (ssize_t)sizeof takes ? takes : 0;
}

/* Counts a take of the lock, which fd holds; 0 when it cannot be written (a full disk): waiters
   then count this holder's time from its predecessor's take. */
static int count_take(int fd) {
    uint64_t takes = takes_of(fd) + 1;
    return pwrite(fd, &takes, sizeof takes, 0) == (ssize_t)sizeof takes;
}

/* Takes the lock at fd, waiting while other writers hold it, for stuck_ms at most after the
   current holder took it; 1 when it is taken. A holder lets the lock go by closing the file and
   counts its take by writing it, both of which the watch tells. */
static int take_lock(int fd, const char *lock_path, int stuck_ms) {
    int taken = flock(fd, LOCK_EX | LOCK_NB) == 0;
    int watch = taken ? -1 : watch_changes(lock_path);
    uint64_t takes_seen = takes_of(fd);
    long long holder_since = now_ms();
    /* Tried again once the watch is there: it tells nothing that happened before. */
    while (!taken && !(taken = flock(fd, LOCK_EX | LOCK_NB) == 0)) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        long long now = now_ms();
        uint64_t takes = takes_of(fd);
        if (takes != takes_seen) {
            takes_seen = takes;
            holder_since = now;
        }
        long long left = holder_since + stuck_ms - now;
        if (left <= 0)
            break;
        if (watch >= 0) {
            struct pollfd ready = {.fd = watch, .events = POLLIN};
            if (poll(&ready, 1, (int)left) > 0) {
                char events[4096];
                while (read(watch, events, sizeof events) > 0) {
                }
            }
        } else {
            /* Without a watch: look again now and then. */
            struct timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, NULL);
        }
    }
    if (watch >= 0)
        close(watch);
    if (taken)
        count_take(fd);
    return taken;
}

/* Makes folder and the folders above it that are missing; 0 when one cannot be made or is no
   folder. folder is changed during the call and restored. */
static int make_folders(char *folder, mode_t mode) {
    struct stat st;
    if (stat(folder, &st) == 0 && S_ISDIR(st.st_mode))
        return 1;
    for (char *at = folder + 1;; at++) {
        int end = *at == '\0';
        if (!end && *at != '/')
            continue;
        *at = '\0';
        int made = stat(folder, &st) == 0 || mkdir(folder, mode) == 0 || errno == EEXIST;
        int is_folder = made && stat(folder, &st) == 0 && S_ISDIR(st.st_mode);
        if (!end)
            *at = '/';
        if (!is_folder)
            return 0;
        if (end)
            return 1;
        while (at[1] == '/')
            at++;
    }
}

int vantorel_lock_file(const char *path, int stuck_ms) {
    size_t length = strlen(path);
    char *lock_path = malloc(length + sizeof ".lock");
    if (lock_path == NULL)
        return -1;
    memcpy(lock_path, path, length + 1);
    char *slash = strrchr(lock_path, '/');
    int folder_made = 1;
    if (slash != NULL && slash != lock_path) {
        *slash = '\0';
        folder_made = make_folders(lock_path, 0700);
        *slash = '/';
    }
    int fd = -1;
    if (folder_made) {
        memcpy(lock_path + length, ".lock", sizeof ".lock");
        /* A lock file that is no regular file (a FIFO, a device) is none of ours: it is not
           waited on, not even to be opened. */
        fd = open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        struct stat st;
        if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            close(fd);
            fd = -1;
        }
        if (fd >= 0 && !take_lock(fd, lock_path, stuck_ms)) {
            close(fd);
            fd = -1;
        }
    }
    free(lock_path);
    return fd;
}
