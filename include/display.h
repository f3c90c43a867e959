/* Platform seam: the main screen. */
#ifndef VANTOREL_DISPLAY_H
#define VANTOREL_DISPLAY_H

#include "seam.h"

VANTOREL_SEAM_BEGIN

/* Width then height of the main screen, in the caller's frame. */
struct screen_size {
    int width;
    int height;
};

/* Writes both halves of size in every case: 0 and 0 when there is no screen to measure. */
VANTOREL_HIDDEN void vantorel_display_get_screen_size(struct screen_size *size);

VANTOREL_SEAM_END

#endif
