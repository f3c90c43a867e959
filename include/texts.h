/* The seam's texts, for the primitive layer and every backend alike: what a run of bytes is (UTF-8
   or not, cut by a NUL or whole), the repair that makes any bytes showable, and the heap copies
   of texts handed up. Plain functions on bytes. A text passed down needs none of them: it is
   valid UTF-8 (seam.h). */
#ifndef VANTOREL_TEXTS_H
#define VANTOREL_TEXTS_H

#include "seam.h"

#include <stddef.h>

VANTOREL_SEAM_BEGIN

/* What vantorel_text_scan found in a run of bytes. */
struct text_scan {
    size_t length;       /* bytes before the first NUL, or all of them */
    size_t utf16_length; /* UTF-16 code units of those bytes, each byte that is not part of
                            valid UTF-8 counted as one */
    int valid;           /* those bytes are valid UTF-8 */
    int cut;             /* a NUL came before the end */
};

/* Scans the n bytes at bytes up to the first NUL; bytes[n] must be a NUL, as it is in every host
   string and copy. An ASCII text costs one pass. */
VANTOREL_HIDDEN void vantorel_text_scan(const char *bytes, size_t n, struct text_scan *scan);

/* The length of the n bytes at bytes once every byte that is not part of valid UTF-8 is
   re-encoded as the Latin-1 character of that byte (two bytes of UTF-8 each). */
VANTOREL_HIDDEN size_t vantorel_text_repaired_length(const char *bytes, size_t n);

/* Writes that repaired text and a terminator to out, which holds repaired_length + 1 bytes. */
VANTOREL_HIDDEN void vantorel_text_repair(const char *bytes, size_t n, char *out);

/* A heap copy of text (malloc'd, whole text and terminator), as a text handed up must be; null
   for null text or no memory. */
VANTOREL_HIDDEN char *vantorel_heap_copy(const char *text);

/* A heap copy of text as valid UTF-8: each byte that is not part of valid UTF-8 becomes the
   Latin-1 character of that byte (the repair above), for a text handed up that the system gave
   as bytes. Null for null text or no memory. */
VANTOREL_HIDDEN char *vantorel_heap_utf8(const char *text);

VANTOREL_SEAM_END

#endif
