/* The durable replacement of a file's whole text: the new text goes into a new file in the same
   folder, flushed to the disk, which is then renamed over the file, so that a crash or a full
   disk at any moment leaves either the old file or the new one. */
#ifndef VANTOREL_KEYFILE_REPLACE_H
#define VANTOREL_KEYFILE_REPLACE_H

#include <stddef.h>

/* Replaces the file at path (or, when it is a symbolic link, the file its links lead to) with the
   length bytes of text, keeping its permissions (0600 for a new file). The new file's open
   descriptor, which the caller closes, when the new text is on the disk under the file's name;
   -1 when it is not (the old file is then untouched): a loop of links, a text past the process's
   file-size limit, a folder that cannot be written, a full disk. */
int vantorel_replace_file(const char *path, const char *text, size_t length);

#endif
