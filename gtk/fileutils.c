/* The folder for temporary files, in plain C: the library answers it without loading a module. */
#include "fileutils.h"
#include "texts.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

/* The folder, found at the first call and kept, as GLib keeps its own: a program that changes
   $TMPDIR later sees the folder it first saw. Null when there was no memory. */
static pthread_once_t found = PTHREAD_ONCE_INIT;
static char *temp_folder;

/* $TMPDIR when it is set and not empty, else /tmp (GLib's rule), with a trailing slash as on
   every platform. A TMPDIR that is not valid UTF-8 cannot be handed up: /tmp/ stands in for it. */
static void find_temp_folder(void) {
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
    temp_folder = malloc(length + 2);
    if (temp_folder == NULL)
        return;
    memcpy(temp_folder, folder, length);
    strcpy(temp_folder + length, slash ? "" : "/");
}

char *vantorel_fileutils_get_temp_folder(void) {
    pthread_once(&found, find_temp_folder);
    return vantorel_heap_copy(temp_folder);
}
