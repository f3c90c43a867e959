/* A hash table with open addressing and linear probing, kept at most three quarters full. */
#include "keyfile/index.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* Eight bytes at a time: a name costs a few instructions a word, not a chain of them a byte.
   Each word is mixed in by a multiplication and a rotation, and the last so that every bit of
   the name changes every bit of the hash. The last word of a name of eight bytes or more is its
   last eight bytes. */
static size_t hash_of(const char *name, size_t length) {
    uint64_t hash = 0x9e3779b97f4a7c15ULL ^ length, word = 0;
    if (length < 8) {
        for (size_t i = 0; i < length; i++)
            word |= (uint64_t)(unsigned char)name[i] << (8 * i);
    } else {
        for (; length > 8; name += 8, length -= 8) {
            memcpy(&word, name, 8);
            hash = (hash ^ word) * 0xff51afd7ed558ccdULL;
            hash = hash << 31 | hash >> 33;
        }
        memcpy(&word, name + length - 8, 8);
    }
    hash = (hash ^ word) * 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    return (size_t)(hash ^ hash >> 33);
}

/* The slot of the item named name, or the free slot where it would go. */
static struct index_slot *slot_of(const struct name_index *index, const char *name, size_t length,
                                  size_t hash) {
    for (size_t at = hash & index->mask;; at = (at + 1) & index->mask) {
        struct index_slot *slot = &index->slots[at];
        if (slot->item == NULL)
            return slot;
        size_t other_length;
        const char *other = slot->hash == hash ? index->name_of(slot->item, &other_length) : NULL;
        if (other != NULL && other_length == length && memcmp(other, name, length) == 0)
            return slot;
    }
}

/* Doubles the slots (or makes the first ones); 0 when there is no memory. */
static int grow(struct name_index *index) {
    size_t count = index->slots != NULL ? index->mask + 1 : 0;
    size_t room = count > 0 ? count * 2 : 16;
    if (count > (size_t)-1 / 2 / sizeof *index->slots)
        return 0;
    struct index_slot *slots = calloc(room, sizeof *slots);
    if (slots == NULL)
        return 0;
    struct name_index bigger = {index->name_of, slots, index->count, room - 1};
    for (size_t i = 0; i < count; i++) {
        struct index_slot *old = &index->slots[i];
        if (old->item == NULL)
            continue;
        size_t at = old->hash & bigger.mask;
        while (slots[at].item != NULL)
            at = (at + 1) & bigger.mask;
        slots[at] = *old;
    }
    free(index->slots);
    *index = bigger;
    return 1;
}

void vantorel_index_start(struct name_index *index,
                          const char *(*name_of)(const void *item, size_t *length)) {
    index->name_of = name_of;
    index->slots = NULL;
    index->count = index->mask = 0;
}

void *vantorel_index_find(const struct name_index *index, const char *name, size_t length) {
    if (index->slots == NULL)
        return NULL;
    return slot_of(index, name, length, hash_of(name, length))->item;
}

int vantorel_index_put(struct name_index *index, void *item, void **replaced) {
    size_t length;
    const char *name = index->name_of(item, &length);
    size_t hash = hash_of(name, length);
    struct index_slot *slot = index->slots != NULL ? slot_of(index, name, length, hash) : NULL;
    *replaced = slot != NULL ? slot->item : NULL;
    if (*replaced != NULL) {
        slot->item = item;
        return 1;
    }
    if ((index->count + 1) * 4 > (index->slots != NULL ? index->mask + 1 : 0) * 3) {
        if (!grow(index))
            return 0;
        slot = slot_of(index, name, length, hash);
    }
    slot->item = item;
    slot->hash = hash;
    index->count++;
    return 1;
}

void vantorel_index_clear(struct name_index *index) {
    if (index->slots != NULL)
        memset(index->slots, 0, (index->mask + 1) * sizeof *index->slots);
    index->count = 0;
}

void vantorel_index_free(struct name_index *index) {
    free(index->slots);
    index->slots = NULL;
    index->count = index->mask = 0;
}
