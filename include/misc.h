/* Platform seam: set-up hook and keyboard state. */
#ifndef VANTOREL_MISC_H
#define VANTOREL_MISC_H

#include "seam.h"

VANTOREL_SEAM_BEGIN

/* Set-up hook of the platform services; nothing depends on it having run. */
VANTOREL_HIDDEN void vantorel_misc_initialize(void);

/* Returns the state of the key with key_code; the value goes to the host unchanged. */
VANTOREL_HIDDEN int vantorel_misc_get_key_state(int key_code);

VANTOREL_SEAM_END

#endif
