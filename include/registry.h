/* Platform seam: a small string settings store addressed like a registry. */
#ifndef VANTOREL_REGISTRY_H
#define VANTOREL_REGISTRY_H

#include "seam.h"

VANTOREL_SEAM_BEGIN

/* Stores data under (root_key, sub_key, value_name); all texts borrowed. Returns non-zero when
   data is stored where a later process reads it, 0 when it is not; a failed store changes
   nothing that was stored before, and a later read does not find the value it failed to
   store. */
VANTOREL_HIDDEN int vantorel_registry_set_value(int root_key, const char *sub_key,
                                                const char *value_name, const char *data);

/* Returns the stored value as a heap string the caller frees, or null when there is none. */
VANTOREL_HIDDEN char *vantorel_registry_get_value(int root_key, const char *sub_key,
                                                  const char *value_name);

/* Asks for the key (root_key, sub_key) to be deleted. */
VANTOREL_HIDDEN void vantorel_registry_delete_key(int root_key, const char *sub_key);

VANTOREL_SEAM_END

#endif
