/* Items found by their names, which are runs of bytes the items hold themselves: a hash table
   that stores each item and its name's hash, and asks the item for its name when it compares. */
#ifndef VANTOREL_KEYFILE_INDEX_H
#define VANTOREL_KEYFILE_INDEX_H

#include <stddef.h>

struct index_slot {
    void *item; /* null: a free slot */
    size_t hash;
};

struct name_index {
    /* The name of an item: *length bytes at the address given, which stay put while the item
       is in the index. */
    const char *(*name_of)(const void *item, size_t *length);
    struct index_slot *slots; /* null until the first item */
    size_t count, mask;       /* mask: the number of slots less one */
};

/* An empty index of items named by name_of. */
void vantorel_index_start(struct name_index *index,
                          const char *(*name_of)(const void *item, size_t *length));
/* The item named name (length bytes), or null. */
void *vantorel_index_find(const struct name_index *index, const char *name, size_t length);
/* Puts item in the index under its name, in place of the item of that name, which it gives in
 *replaced (null when there was none). 0 when there is no memory: the index is unchanged. */
int vantorel_index_put(struct name_index *index, void *item, void **replaced);
/* Takes every item out, keeping the room they had: putting as many back cannot fail. */
void vantorel_index_clear(struct name_index *index);
void vantorel_index_free(struct name_index *index);

#endif
