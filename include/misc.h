/* Platform seam: set-up hook, what the install lacks, and keyboard state. */
#ifndef VANTOREL_MISC_H
#define VANTOREL_MISC_H

#include "seam.h"

VANTOREL_SEAM_BEGIN

/* Set-up hook of the platform services; nothing depends on it having run. */
VANTOREL_HIDDEN void vantorel_misc_initialize(void);

/* Why the platform function of a primitive (its row in the table of primitives, primitives.h,
   counting from 0) cannot work in this install, or null. A backend that loads files of its own
   beside the library finds out at the first call of a function that needs one: from then on the
   text says which file is missing or cannot be loaded, and where it was looked for, while the
   function gives its empty answer. The text is the backend's, valid UTF-8 beginning with the
   message of the table's failure not_loaded, kept until the process ends. Null for every
   function that can work here, and for one whose platform is missing from the machine rather
   than from the install (no display, no GTK): those give their empty answers. Asked after the
   platform call; it costs a pointer's read. */
VANTOREL_HIDDEN const char *vantorel_misc_install_fault(int primitive);

/* Returns the state of the key with key_code; the value goes to the host unchanged. */
VANTOREL_HIDDEN int vantorel_misc_get_key_state(int key_code);

VANTOREL_SEAM_END

#endif
