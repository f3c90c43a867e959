/* Paths as heap strings the caller frees: their parts, a name in a folder, a link's target. Each
   gives null when there is no memory. */
#ifndef VANTOREL_KEYFILE_PATHS_H
#define VANTOREL_KEYFILE_PATHS_H

#include <stddef.h>

/* A heap copy of the first length bytes of text. */
char *vantorel_path_copy(const char *text, size_t length);

/* The path of name in folder; name alone when folder is empty. */
char *vantorel_path_in(const char *folder, const char *name);

/* The folder of path, as its last '/' and the slashes before it leave it: "." for a name
   without one, "/" for one at the root. */
char *vantorel_path_folder(const char *path);

/* The last part of path, trailing slashes left out: "/" for a path of slashes, "." for an empty
   one. */
char *vantorel_path_last(const char *path);

/* The target of the symbolic link at path, or null too when path is no link. */
char *vantorel_path_link(const char *path);

#endif
