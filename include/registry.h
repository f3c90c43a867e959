/* Platform seam: a small string settings store addressed like a registry. */
#ifndef VANTOREL_REGISTRY_H
#define VANTOREL_REGISTRY_H

#include "seam.h"

VANTOREL_SEAM_BEGIN

/* An empty value_name is a value of its own on every backend: the key's default (unnamed)
   value where keys have one. No name or value a caller can pass changes how the store reads
   anything else, and none ends the process. */

/* Stores data under (root_key, sub_key, value_name); all texts borrowed. Returns non-zero when
   data is stored where a later process reads it, 0 when it is not; a failed store changes
   nothing that was stored before, and a later read does not find the value it failed to
   store. */
VANTOREL_HIDDEN int vantorel_registry_set_value(int root_key, const char *sub_key,
                                                const char *value_name, const char *data);

/* Returns the stored value as a heap string the caller frees, or null when there is none. */
VANTOREL_HIDDEN char *vantorel_registry_get_value(int root_key, const char *sub_key,
                                                  const char *value_name);

/* Deletes the key (root_key, sub_key), as far as the backend deletes keys. Returns non-zero when
   the deletion is done (or there was nothing to delete, or the backend deletes nothing there by
   its rules), 0 when a deletion that should have happened did not: what was stored is then
   still there. */
VANTOREL_HIDDEN int vantorel_registry_delete_key(int root_key, const char *sub_key);

VANTOREL_SEAM_END

#endif
