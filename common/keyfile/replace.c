/* The durable replacement of a file. Where the file system allows, the new text goes into an
   unnamed file (nothing planted there under any name is followed, and a writer killed midway
   leaves nothing), named only once its text is on the disk. */
#define _GNU_SOURCE /* O_TMPFILE, mkostemp */
#include "keyfile/replace.h"
#include "keyfile/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

/* The file a store at path writes: path itself, or the file its symbolic links lead to. Null
   for a loop of links, or no memory. */
static char *target_of(const char *path) {
    char *at = vantorel_path_copy(path, strlen(path));
    for (int hops = 0; at != NULL && hops < 40; hops++) {
        char *link = vantorel_path_link(at);
        if (link == NULL)
            return at;
        char *next = link;
        if (link[0] != '/') {
            /* A relative link leads from the link's own folder. */
            char *folder = vantorel_path_folder(at);
            next = folder != NULL ? vantorel_path_in(folder, link) : NULL;
            free(folder);
            free(link);
        }
        free(at);
        at = next;
    }
    free(at);
    return NULL;
}

static int write_all(int fd, const char *bytes, size_t length) {
    while (length > 0) {
        ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return 0;
        bytes += written;
        length -= (size_t)written;
    }
    return 1;
}

/* name followed by suffix, as a heap string. */
static char *joined(const char *name, const char *suffix) {
    size_t length = strlen(name), suffix_length = strlen(suffix);
    char *text = malloc(length + suffix_length + 1);
    if (text != NULL) {
        memcpy(text, name, length);
        memcpy(text + length, suffix, suffix_length + 1);
    }
    return text;
}

/* A new file in folder, for the text that replaces target: unnamed where the file system
   allows, else under a new unpredictable name made exclusively. *named is set to its name, if
   any. */
static int new_file(const char *folder, const char *target, char **named) {
    *named = NULL;
    int fd = -1;
#if defined(O_TMPFILE)
    /* The unnamed file is named through /proc, which a sandbox may lack. */
    if (access("/proc/self/fd", F_OK) == 0)
        fd = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#else
    (void)folder;
#endif
    if (fd >= 0)
        return fd;
    *named = joined(target, ".XXXXXX");
    fd = *named != NULL ? mkostemp(*named, O_CLOEXEC) : -1;
    if (fd < 0) {
        free(*named);
        *named = NULL;
    }
    return fd;
}

/* 64 bits no other process can guess, for a file's name. */
static unsigned long long unpredictable(void) {
    unsigned long long bits;
    if (getentropy(&bits, sizeof bits) == 0)
        return bits;
    /* Without the kernel's randomness: what differs between processes and calls. */
    static unsigned long long calls;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    bits = (unsigned long long)now.tv_sec * 1000000007ULL ^ (unsigned long long)now.tv_nsec;
    return bits ^ ((unsigned long long)getpid() << 40) ^ (++calls * 0x9e3779b97f4a7c15ULL);
}

/* Gives the unnamed file fd a new unpredictable name beside target: its name, or null. */
static char *name_file(int fd, const char *target) {
    char proc[64];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    size_t length = strlen(target);
    for (int attempt = 0; attempt < 16; attempt++) {
        char *name = malloc(length + 18);
        if (name == NULL)
            return NULL;
        snprintf(name, length + 18, "%s.%016llx", target, unpredictable());
        if (linkat(AT_FDCWD, proc, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0)
            return name;
        int again = errno == EEXIST;
        free(name);
        if (!again)
            return NULL;
    }
    return NULL;
}

/* True when length bytes may be written to a file: past the process's file-size limit a write
   ends the process (SIGXFSZ). */
static int fits(size_t length) {
    struct rlimit limit;
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           (rlim_t)length <= limit.rlim_cur;
}

int vantorel_replace_file(const char *path, const char *text, size_t length) {
    char *target = target_of(path);
    char *folder = target != NULL ? vantorel_path_folder(target) : NULL;
    char *name = NULL;
    int fd = folder != NULL && fits(length) ? new_file(folder, target, &name) : -1;
    struct stat old;
    if (fd >= 0 && stat(target, &old) == 0)
        fchmod(fd, old.st_mode & 0777);
    int saved = fd >= 0 && write_all(fd, text, length) && fsync(fd) == 0;
    if (saved && name == NULL)
        saved = (name = name_file(fd, target)) != NULL;
    if (saved && rename(name, target) != 0)
        saved = 0;
    if (!saved && name != NULL)
        unlink(name);
    if (saved) {
        /* The rename itself reaches the disk with the folder. */
        int folder_fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder_fd >= 0) {
            fsync(folder_fd);
            close(folder_fd);
        }
    }
    if (!saved && fd >= 0) {
        close(fd);
        fd = -1;
    }
    free(name);
    free(folder);
    free(target);
    return fd;
}
