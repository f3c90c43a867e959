/* Platform seam: opening a URL in the user's browser. */
#ifndef VANTOREL_BROWSER_H
#define VANTOREL_BROWSER_H

#include "seam.h"

VANTOREL_SEAM_BEGIN

/* Hands url (borrowed UTF-8) to the system to open; non-zero when it took it. The primitive
   layer hands over only a URL whose scheme is http, https, mailto or file, in any case, and
   percent-encoded (src/url.h): it holds no control, space, quote or other byte that a shell or
   a handler's command line would split or quote at. Text without a scheme is no URL and gives
   0 on every backend, whoever calls. A file: URL is decided on the file the system would open,
   resolved as the system resolves it (percent-decoding, dot segments, symbolic links, the
   platform's own rules of names), and gives 0, starting nothing, when that names no file or
   folder that is there, or one whose opening would run a program rather than show it in its
   handler: an executable, a kind of program_files.h, a file its handler runs. */
VANTOREL_HIDDEN int vantorel_browser_launch(const char *url);

VANTOREL_SEAM_END

#endif
