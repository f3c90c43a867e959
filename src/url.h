/* The rule for every URL the library opens, whatever the backend: the system is handed one whole
   URL of a scheme a browser opens from a link (http, https, mailto) or of a file (file), never
   another scheme, nor a text that a shell or a handler's command line could split or extend. */
#ifndef VANTOREL_URL_H
#define VANTOREL_URL_H

#include "seam.h"

VANTOREL_SEAM_BEGIN

/* A heap copy of url (UTF-8) in which each byte that cannot stand in a URL is percent-encoded
   (%HH, upper-case hex): the controls and space, DEL, and " < > \ ^ ` { | }. Every other byte,
   "%" and non-ASCII UTF-8 included, is kept, so a URL already encoded comes out unchanged.
   Null when out of memory. */
VANTOREL_HIDDEN char *vantorel_url_encoded(const char *url);

/* Hands the encoded url to the platform to open (vantorel_browser_launch) when its scheme is
   http, https, mailto or file, in any case; non-zero when the platform took it, 0 when it did
   not, the scheme is another or there is none, or memory ran out. */
VANTOREL_HIDDEN int vantorel_url_open(const char *url);

VANTOREL_SEAM_END

#endif
