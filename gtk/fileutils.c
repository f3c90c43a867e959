/* The folder for temporary files. */
#include "fileutils.h"
#include "common.h"

#include <stdlib.h>
#include <string.h>

/* $TMPDIR when it is set, else /tmp (GLib's rule), with a trailing slash as on every platform.
   A TMPDIR that is not valid UTF-8 cannot be handed up: /tmp/ stands in for it. */
char *vantorel_fileutils_get_temp_folder(void) {
    const char *folder = g_get_tmp_dir();
    if (!g_utf8_validate(folder, -1, NULL))
        folder = "/tmp";
    size_t length = strlen(folder);
    int slash = length > 0 && folder[length - 1] == '/';
    char *path = malloc(length + 2);
    if (path == NULL)
        return NULL;
    memcpy(path, folder, length);
    strcpy(path + length, slash ? "" : "/");
    return path;
}
