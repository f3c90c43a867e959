/* The library's own texts: what a host string's bytes are (UTF-8 or not, cut by a NUL or whole),
   the repair that makes any bytes showable, and a store in which a primitive keeps the copies it
   makes while it runs. Plain functions on bytes; no host value is seen here. */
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

/* Memory for the copies of texts that one primitive makes: first a buffer inside the store
   itself (so in the primitive's frame), then heap blocks for long or many texts. A block never
   moves, so a text stays where it was put until the store is released. */
struct text_block;
struct text_store {
    char *next;              /* the first free byte of the current block */
    char *end;               /* the end of the current block */
    struct text_block *heap; /* the heap blocks, newest first */
    char local[512];
};

VANTOREL_HIDDEN void vantorel_text_store_init(struct text_store *store);

/* Room for size bytes, aligned for a pointer; null when memory ran out. */
VANTOREL_HIDDEN char *vantorel_text_store_alloc(struct text_store *store, size_t size);

/* Frees every heap block; the store is empty again and may be used anew. */
VANTOREL_HIDDEN void vantorel_text_store_release(struct text_store *store);

VANTOREL_SEAM_END

#endif
