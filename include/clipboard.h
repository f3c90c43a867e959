/* Platform seam: plain text on the system clipboard. */
#ifndef VANTOREL_CLIPBOARD_H
#define VANTOREL_CLIPBOARD_H

#include "seam.h"

VANTOREL_SEAM_BEGIN

/* Replaces the clipboard's contents with text (borrowed). Returns 0 when the clipboard holds
   text afterwards, -1 when it does not; the status goes to the host unchanged. */
VANTOREL_HIDDEN int vantorel_clipboard_set_text(const char *text);

/* Returns the clipboard's text as a heap string the caller frees, or null when it holds none. */
VANTOREL_HIDDEN char *vantorel_clipboard_get_text(void);

/* Empties the clipboard. */
VANTOREL_HIDDEN void vantorel_clipboard_clear(void);

VANTOREL_SEAM_END

#endif
