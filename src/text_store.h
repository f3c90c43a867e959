/* The store in which a primitive keeps the copies of texts it makes while it runs. */
#ifndef VANTOREL_TEXT_STORE_H
#define VANTOREL_TEXT_STORE_H

#include "seam.h"

#include <stddef.h>

VANTOREL_SEAM_BEGIN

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
