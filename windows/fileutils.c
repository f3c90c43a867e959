/* The folder for temporary files. */
#include "fileutils.h"
#include "common.h"

/* The user's folder for temporary files as GetTempPathW gives it, with its trailing
   backslash ("C:\Users\<user>\AppData\Local\Temp\"), as a heap string; null when there is
   none. The path is read into the stack when it fits in MAX_PATH, as it nearly always does; a
   longer one is read into the heap. */
char *vantorel_fileutils_get_temp_folder(void) {
    wchar_t room[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, room);
    if (length > 0 && length <= MAX_PATH)
        return heap_utf8(room, (int)length);
    DWORD size = length + 1; /* too small: length is the size it needs */
    for (int attempt = 0; length > 0 && attempt < 2; attempt++) {
        wchar_t *path = malloc(size * sizeof *path);
        if (path == NULL)
            return NULL;
        length = GetTempPathW(size, path);
        if (length > 0 && length < size) {
            char *folder = heap_utf8(path, (int)length);
            free(path);
            return folder;
        }
        free(path);
        size = length + 1;
    }
    return NULL;
}
