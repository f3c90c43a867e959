/* The key file last read, kept while its file is unchanged. */
#include "keyfile/cache.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

/* True when st is the file the cache was read from, unchanged. The cached file is held open, so
   its device and inode name no other file. */
static int unchanged(const struct keyfile_cache *cache, const struct stat *st) {
    const struct stat *seen = &cache->seen;
    return cache->held != NULL && cache->fd >= 0 && st->st_dev == seen->st_dev &&
           st->st_ino == seen->st_ino && st->st_size == seen->st_size &&
           st->st_mtim.tv_sec == seen->st_mtim.tv_sec &&
           st->st_mtim.tv_nsec == seen->st_mtim.tv_nsec &&
           st->st_ctim.tv_sec == seen->st_ctim.tv_sec &&
           st->st_ctim.tv_nsec == seen->st_ctim.tv_nsec;
}

void vantorel_keyfile_cache_forget(struct keyfile_cache *cache) {
    vantorel_keyfile_free(cache->held);
    cache->held = NULL;
    if (cache->fd >= 0)
        close(cache->fd);
    cache->fd = -1;
}

void vantorel_keyfile_cache_keep(struct keyfile_cache *cache, struct keyfile *file, int fd) {
    if (cache->held == file)
        cache->held = NULL;
    vantorel_keyfile_cache_forget(cache);
    if (fstat(fd, &cache->seen) != 0) {
        vantorel_keyfile_free(file);
        close(fd);
        return;
    }
    cache->held = file;
    cache->fd = fd;
}

/* The whole text of the open file fd, of size bytes, with a terminator after it; null when it
   cannot be read whole or there is no memory. */
static char *read_all(int fd, size_t size) {
    char *text = malloc(size + 1);
    if (text == NULL)
        return NULL;
    text[size] = '\0'; /* ends the last line, when no line end does */
    size_t have = 0;
    while (have < size) {
        ssize_t got = read(fd, text + have, size - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        have += (size_t)got;
    }
    if (have != size) {
        free(text);
        return NULL;
    }
    return text;
}

struct keyfile *vantorel_keyfile_cache_read(struct keyfile_cache *cache, const char *path) {
    struct stat st;
    if (stat(path, &st) != 0) {
        int missing = errno == ENOENT;
        vantorel_keyfile_cache_forget(cache);
        if (!missing)
            return NULL;
        cache->held = vantorel_keyfile_new();
        return cache->held;
    }
    if (unchanged(cache, &st))
        return cache->held;
    vantorel_keyfile_cache_forget(cache);
    /* Only a regular file is read: opening a FIFO would wait for a writer, for good. One put in
       the file's place after the stat is not waited on either, and is refused below. */
    if (!S_ISREG(st.st_mode))
        return NULL;
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat opened;
    if (fd < 0 || fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        if (fd >= 0)
            close(fd);
        return NULL;
    }
    char *text = (uintmax_t)opened.st_size < SIZE_MAX ? read_all(fd, (size_t)opened.st_size) : NULL;
    /* The key file takes the text, even when it is no key file. */
    struct keyfile *file =
        text != NULL ? vantorel_keyfile_read(text, (size_t)opened.st_size) : NULL;
    if (file == NULL) {
        close(fd);
        return NULL;
    }
    vantorel_keyfile_cache_keep(cache, file, fd);
    return cache->held;
}
