/* UTF-8 as RFC 3629 defines it (no overlong forms, no surrogates, nothing past U+10FFFF), the
   Latin-1 repair of bytes that are not part of it, heap copies of texts, and what a dialog keeps of
   a text (dialogs.h). */
#include "texts.h"
#include "dialogs.h"

#include <stdlib.h>
#include <string.h>

/* The length of the valid UTF-8 sequence that starts with the non-ASCII byte at p, of which n
   bytes are left; 0 when no valid sequence starts there. */
static size_t sequence_length(const unsigned char *p, size_t n) {
    unsigned char lead = p[0];
    unsigned char low = 0x80, high = 0xbf; /* the range the second byte must fall in */
    size_t length;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0; /* shorter forms are overlong */
        else if (lead == 0xed)
            high = 0x9f; /* U+D800..U+DFFF are surrogates */
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f; /* nothing past U+10FFFF */
    } else {
        return 0;
    }
    if (n < length || p[1] < low || p[1] > high)
        return 0;
    for (size_t i = 2; i < length; i++)
        if ((p[i] & 0xc0) != 0x80)
            return 0;
    return length;
}

void vantorel_text_scan(const char *bytes, size_t n, struct text_scan *scan) {
    const unsigned char *p = (const unsigned char *)bytes;
    size_t i = 0;
    size_t uncounted = 0; /* bytes that add no UTF-16 code unit of their own */
    int valid = 1;
    for (;;) {
        /* ASCII other than NUL; the terminator at n ends the run without a test of i. */
        while ((unsigned char)(p[i] - 1) < 0x7f)
            i++;
        if (i >= n || p[i] == 0)
            break;
        size_t length = sequence_length(p + i, n - i);
        if (length == 0) {
            valid = 0;
            i++;
        } else {
            i += length;
            uncounted += length == 4 ? 2 : length - 1; /* four bytes make a surrogate pair */
        }
    }
    scan->length = i;
    scan->utf16_length = i - uncounted;
    scan->valid = valid;
    scan->cut = i < n;
}

size_t vantorel_text_repaired_length(const char *bytes, size_t n) {
    const unsigned char *p = (const unsigned char *)bytes;
    size_t i = 0, length = 0;
    while (i < n) {
        size_t valid = p[i] < 0x80 ? 1 : sequence_length(p + i, n - i);
        i += valid ? valid : 1;
        length += valid ? valid : 2;
    }
    return length;
}

void vantorel_text_repair(const char *bytes, size_t n, char *out) {
    const unsigned char *p = (const unsigned char *)bytes;
    size_t i = 0;
    while (i < n) {
        size_t valid = p[i] < 0x80 ? 1 : sequence_length(p + i, n - i);
        if (valid) {
            for (size_t k = 0; k < valid; k++)
                *out++ = (char)p[i + k];
            i += valid;
        } else {
            *out++ = (char)(0xc0 | p[i] >> 6);
            *out++ = (char)(0x80 | (p[i] & 0x3f));
            i++;
        }
    }
    *out = '\0';
}

char *vantorel_heap_copy(const char *text) {
    if (text == NULL)
        return NULL;
    size_t size = strlen(text) + 1;
    char *copy = malloc(size);
    if (copy != NULL)
        memcpy(copy, text, size);
    return copy;
}

char *vantorel_heap_utf8(const char *text) {
    if (text == NULL)
        return NULL;
    size_t size = strlen(text);
    char *copy = malloc(vantorel_text_repaired_length(text, size) + 1);
    if (copy != NULL)
        vantorel_text_repair(text, size, copy);
    return copy;
}

/* The length of the UTF-8 character that starts at p: a lead byte and its continuation bytes. */
static size_t character_length(const char *p) {
    size_t length = 1;
    while ((p[length] & 0xc0) == 0x80)
        length++;
    return length;
}

size_t vantorel_dialog_title_kept(const char *text) {
    size_t kept = 0;
    for (int i = 0; i < VANTOREL_DIALOG_TITLE_CHARACTERS && text[kept] != '\0'; i++)
        kept += character_length(text + kept);
    return kept;
}

size_t vantorel_dialog_text_kept(const char *text, int lines, int columns) {
    int line = 1, column = 0;
    size_t kept = 0;
    while (text[kept] != '\0') {
        if (text[kept] == '\n') {
            line++;
            column = 0;
        } else if (column >= columns) {
            line++;
            column = 1;
        } else {
            column++;
        }
        if (line > lines)
            return kept;
        kept += character_length(text + kept);
    }
    return kept;
}
