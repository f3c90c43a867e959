/* A module file's check: what the dynamic loader will read of it, within the file. */
#define _GNU_SOURCE /* ElfW */
#include "module_file.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Whether the n bytes at offset lie within a file of size bytes, without overflow. */
static int within(uint64_t offset, uint64_t n, uint64_t size) {
    return offset <= size && n <= size - offset;
}

/* Reads n bytes at offset, all of them, or fails. */
static int read_at(int fd, void *out, size_t n, off_t offset) {
    for (size_t done = 0; done < n;) {
        ssize_t got = pread(fd, (char *)out + done, n - done, offset + (off_t)done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return 0;
        done += (size_t)got;
    }
    return 1;
}

/* The check of an open file of size bytes, against the process's own ELF header. */
static const char *fault_of(int fd, uint64_t size, const ElfW(Ehdr) * own) {
    ElfW(Ehdr) header;
    size_t head = size < sizeof header ? (size_t)size : sizeof header;
    if (!read_at(fd, &header, head, 0))
        return "cannot be read";
    /* A file too short for the magic number that begins with what it has of it is one cut. */
    if (memcmp(header.e_ident, ELFMAG, head < SELFMAG ? head : SELFMAG) != 0)
        return "is not a library for this machine";
    if (head < sizeof header)
        return "is cut short";
    if (header.e_ident[EI_CLASS] != own->e_ident[EI_CLASS] ||
        header.e_ident[EI_DATA] != own->e_ident[EI_DATA] ||
        header.e_ident[EI_VERSION] != EV_CURRENT || header.e_type != ET_DYN ||
        header.e_machine != own->e_machine || header.e_phentsize != sizeof(ElfW(Phdr)) ||
        header.e_phnum == 0 || header.e_phnum == PN_XNUM)
        return "is not a library for this machine";
    size_t table = (size_t)header.e_phnum * sizeof(ElfW(Phdr));
    if (!within(header.e_phoff, table, size))
        return "is cut short";
    ElfW(Phdr) *segments = malloc(table);
    if (segments == NULL)
        return "cannot be read";
    const char *fault = NULL;
    if (!read_at(fd, segments, table, (off_t)header.e_phoff))
        fault = "cannot be read";
    /* Every segment's bytes, not only those mapped: the loader reads the dynamic section, the
       notes and the thread-local data through the pages that map them. */
    for (size_t i = 0; fault == NULL && i < header.e_phnum; i++)
        if (!within(segments[i].p_offset, segments[i].p_filesz, size))
            fault = "is cut short";
    free(segments);
    return fault;
}

const char *vantorel_module_file_fault(const char *path, const void *own_header) {
    /* Non-blocking, so that a FIFO or a device in the module's place is refused, not waited on. */
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? "is missing" : "cannot be read";
    struct stat file;
    const char *fault;
    if (fstat(fd, &file) != 0)
        fault = "cannot be read";
    else if (!S_ISREG(file.st_mode))
        fault = "is not a file";
    else
        fault = fault_of(fd, (uint64_t)file.st_size, own_header);
    close(fd);
    return fault;
}
