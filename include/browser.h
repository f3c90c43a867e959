/* Platform seam: opening a URL in the user's browser. */
#ifndef VANTOREL_BROWSER_H
#define VANTOREL_BROWSER_H

#include "seam.h"

VANTOREL_SEAM_BEGIN

/* Hands url (borrowed UTF-8) to the system to open; non-zero when it took it. The primitive
   layer hands it over percent-encoded (src/url.h): it holds no control, space, quote or other
   byte that a shell or a handler's command line would split or quote at. A URL whose opening
   would run a program rather than open something in its handler (an executable or script file,
   an application) gives 0 and nothing is started. */
VANTOREL_HIDDEN int vantorel_browser_launch(const char *url);

VANTOREL_SEAM_END

#endif
