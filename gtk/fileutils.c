/* The folder for temporary files, in plain C: the library answers it without loading a module. */
#include "fileutils.h"
#include "texts.h"

#include <stdlib.h>
#include <string.h>

/* $TMPDIR when it is set and not empty, else /tmp (GLib's rule), with a trailing slash as on
   every platform. A TMPDIR that is not valid UTF-8 cannot be handed up: /tmp/ stands in for it. */
char *vantorel_fileutils_get_temp_folder(void) {
    const char *folder = getenv("TMPDIR");
    size_t length = folder != NULL ? strlen(folder) : 0;
    struct text_scan scan = {0};
    if (length > 0)
        vantorel_text_scan(folder, length, &scan);
    if (length == 0 || !scan.valid) {
        folder = "/tmp";
        length = strlen(folder);
    }
    int slash = folder[length - 1] == '/';
    char *path = malloc(length + 2);
    if (path == NULL)
        return NULL;
    memcpy(path, folder, length);
    strcpy(path + length, slash ? "" : "/");
    return path;
}
