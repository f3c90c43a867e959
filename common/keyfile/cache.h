/* The key file last read, kept in memory with the identity of the file it came from (device,
   inode, size, change times), so that a read costs one stat while no one changed the file. The
   file read is kept open, so that its inode number cannot be taken by another file meanwhile. */
#ifndef VANTOREL_KEYFILE_CACHE_H
#define VANTOREL_KEYFILE_CACHE_H

#include "keyfile/keyfile.h"

#include <sys/stat.h>

struct keyfile_cache {
    struct keyfile *held; /* null when nothing is kept */
    int fd;               /* the file it was read from, or -1 */
    struct stat seen;     /* that file's identity when it was read */
};

#define VANTOREL_KEYFILE_CACHE_EMPTY                                                               \
    { .held = NULL, .fd = -1 }

/* The key file as the file at path now holds it: the one kept when the file did not change, an
   empty one when there is no file, or null when it cannot be read or is no key file (it is then
   left exactly as it is). The key file stays the cache's. */
struct keyfile *vantorel_keyfile_cache_read(struct keyfile_cache *cache, const char *path);

/* Keeps file as the key file of the open file fd, which the cache then owns: after a store, the
   new file's. file may be the one the cache holds. */
void vantorel_keyfile_cache_keep(struct keyfile_cache *cache, struct keyfile *file, int fd);

/* Drops what the cache holds: after a change that did not reach the file. */
void vantorel_keyfile_cache_forget(struct keyfile_cache *cache);

#endif
