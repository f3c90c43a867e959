/* Paths as strings, taken apart and joined by their slashes alone: nothing here asks the file
   system but for a link's target. */
#include "keyfile/paths.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

char *vantorel_path_copy(const char *text, size_t length) {
    char *copy = malloc(length + 1);
    if (copy != NULL) {
        memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

char *vantorel_path_in(const char *folder, const char *name) {
    size_t folder_length = strlen(folder), length = strlen(name);
    size_t slash = folder_length > 0 && folder[folder_length - 1] != '/';
    char *path = malloc(folder_length + slash + length + 1);
    if (path != NULL) {
        memcpy(path, folder, folder_length);
        if (slash)
            path[folder_length] = '/';
        memcpy(path + folder_length + slash, name, length + 1);
    }
    return path;
}

char *vantorel_path_folder(const char *path) {
    const char *slash = strrchr(path, '/');
    if (slash == NULL)
        return vantorel_path_copy(".", 1);
    while (slash > path && slash[-1] == '/')
        slash--;
    if (slash == path)
        return vantorel_path_copy("/", 1);
    return vantorel_path_copy(path, (size_t)(slash - path));
}

char *vantorel_path_last(const char *path) {
    size_t end = strlen(path);
    if (end == 0)
        return vantorel_path_copy(".", 1);
    while (end > 0 && path[end - 1] == '/')
        end--;
    if (end == 0)
        return vantorel_path_copy("/", 1);
    size_t start = end;
    while (start > 0 && path[start - 1] != '/')
        start--;
    return vantorel_path_copy(path + start, end - start);
}

char *vantorel_path_link(const char *path) {
    /* Grown until the target fits: readlink cuts it short without a word. */
    for (size_t room = 256; room <= 1 << 20; room *= 2) {
        char *target = malloc(room);
        if (target == NULL)
            return NULL;
        ssize_t length = readlink(path, target, room);
        if (length >= 0 && (size_t)length < room) {
            target[length] = '\0';
            return target;
        }
        free(target);
        if (length < 0)
            return NULL;
    }
    return NULL;
}
