/* The store of a primitive's copies of texts. */
#include "text_store.h"

#include <stdint.h>
#include <stdlib.h>

/* Hands out memory by advancing a pointer, first through the store's local buffer, then through
   heap blocks chained for release. Init must run before the first alloc, and an initialised store
   must not be copied, since its pointers lead into itself. */
struct text_block {
    struct text_block *older;
    size_t capacity;
    char bytes[];
};

void vantorel_text_store_init(struct text_store *store) {
    store->next = store->local;
    store->end = store->local + sizeof store->local;
    store->heap = NULL;
}

char *vantorel_text_store_alloc(struct text_store *store, size_t size) {
    const uintptr_t align = sizeof(void *);
    uintptr_t at = ((uintptr_t)store->next + align - 1) & ~(align - 1);
    /* Rounding up can pass the end; without this clamp the difference below would turn negative
       and convert to a huge size. */
    store->next = at <= (uintptr_t)store->end ? (char *)at : store->end;
    if ((size_t)(store->end - store->next) < size) {
        /* Each heap block is at least twice the last, so many texts take few blocks. */
        size_t capacity = store->heap ? store->heap->capacity * 2 : 4096;
        if (size > SIZE_MAX / 4 || capacity > SIZE_MAX / 4)
            return NULL;
        /* A first block for 10000 bytes grows 4096, 8192, 16384; the limit above keeps the
           doubling from overflowing. */
        while (capacity < size)
            capacity *= 2;
        struct text_block *block = malloc(sizeof *block + capacity);
        if (!block)
            return NULL;
        block->older = store->heap;
        block->capacity = capacity;
        store->heap = block;
        store->next = block->bytes;
        store->end = block->bytes + capacity;
    }
    char *room = store->next;
    store->next += size;
    return room;
}

void vantorel_text_store_release(struct text_store *store) {
    while (store->heap) {
        struct text_block *older = store->heap->older;
        free(store->heap);
        store->heap = older;
    }
    /* next and end may still point into a freed block. */
    vantorel_text_store_init(store);
}
