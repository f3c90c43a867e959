/* What the windows/ sources share: the Win32 headers, and the conversions of every text that
   crosses the seam between UTF-8 (the seam's) and UTF-16 (the system's). */
#ifndef VANTOREL_WINDOWS_COMMON_H
#define VANTOREL_WINDOWS_COMMON_H

#include <windows.h>

#include <stdlib.h>
#include <string.h>

/* Returns a malloc'd, NUL-terminated UTF-16 copy of text (valid UTF-8, as every text passed down
   is); null when there is no memory. The caller frees it. */
static inline wchar_t *wide_copy(const char *text) {
    int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, NULL, 0);
    if (units <= 0)
        return NULL;
    wchar_t *wide = malloc((size_t)units * sizeof *wide);
    if (wide != NULL && MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, units) != units) {
        free(wide);
        wide = NULL;
    }
    return wide;
}

/* Returns a heap string of the UTF-8 form of the first units code units of wide, or of all of
   it up to its NUL when units is -1; null when there is no memory. Text stops at a NUL inside
   it. A surrogate without its pair is not UTF-16 and has no UTF-8 form: it becomes U+FFFD. A
   text as short as a path is converted once, on the stack, and copied; a longer one is measured
   first, then converted into its heap string. */
static inline char *heap_utf8(const wchar_t *wide, int units) {
    if (units < 0)
        units = (int)wcslen(wide);
    else
        units = (int)wcsnlen(wide, (size_t)units);
    char room[3 * (MAX_PATH + 1)]; /* a unit takes three bytes at most */
    if (units > 0 && units <= MAX_PATH + 1) {
        int length = WideCharToMultiByte(CP_UTF8, 0, wide, units, room, sizeof room, NULL, NULL);
        char *text = length > 0 ? malloc((size_t)length + 1) : NULL;
        if (text != NULL) {
            memcpy(text, room, (size_t)length);
            text[length] = '\0';
        }
        return text;
    }
    int bytes = units ? WideCharToMultiByte(CP_UTF8, 0, wide, units, NULL, 0, NULL, NULL) : 0;
    if (units && bytes <= 0)
        return NULL;
    char *text = malloc((size_t)bytes + 1);
    if (text == NULL)
        return NULL;
    if (bytes && WideCharToMultiByte(CP_UTF8, 0, wide, units, text, bytes, NULL, NULL) != bytes) {
        free(text);
        return NULL;
    }
    text[bytes] = '\0';
    return text;
}

#endif
