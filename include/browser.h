/* Platform seam: opening a URL in the user's browser. */
#ifndef VANTOREL_BROWSER_H
#define VANTOREL_BROWSER_H

#include "seam.h"

VANTOREL_SEAM_BEGIN

/* Hands url (borrowed UTF-8, used as written) to the system to open; non-zero when it took it. */
VANTOREL_HIDDEN int vantorel_browser_launch(const char *url);

VANTOREL_SEAM_END

#endif
