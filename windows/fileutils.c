/* The folder for temporary files. */
#include "fileutils.h"
#include "common.h"

/* The user's folder for temporary files as GetTempPathW gives it, with its trailing
   backslash ("C:\Users\<user>\AppData\Local\Temp\"), as a heap string; null when there is
   none. */
char *vantorel_fileutils_get_temp_folder(void) {
    DWORD size = MAX_PATH + 1;
    for (int attempt = 0; attempt < 3; attempt++) {
        wchar_t *path = malloc(size * sizeof *path);
        if (path == NULL)
            return NULL;
        DWORD length = GetTempPathW(size, path);
        if (length > 0 && length < size) {
            char *folder = heap_utf8(path, (int)length);
            free(path);
            return folder;
        }
        free(path);
        if (length == 0)
            return NULL;
        size = length + 1; /* too small: length is the size it needs */
    }
    return NULL;
}
