/* The primary screen. */
#include "display.h"
#include "common.h"

/* The primary screen's width and height in pixels as the process sees them (a program that
   has not declared itself DPI-aware sees them scaled, as it sees its windows); 0 by 0 when
   there is none. */
void vantorel_display_get_screen_size(struct screen_size *size) {
    size->width = GetSystemMetrics(SM_CXSCREEN);
    size->height = GetSystemMetrics(SM_CYSCREEN);
}
