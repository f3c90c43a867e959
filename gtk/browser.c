/* Opening a URL with the desktop's default handler for it. */
#include "browser.h"
#include "common.h"

/* Hands url, as written, to GIO, which starts the application the desktop has chosen for its
   scheme (or, for a file: URL, for the file's type) with the URL as one argument; no shell is
   involved. 1 when an application was started for it, 0 when none could be. */
int vantorel_browser_launch(const char *url) {
    GError *error = NULL;
    int launched = g_app_info_launch_default_for_uri(url, NULL, &error) ? 1 : 0;
    g_clear_error(&error);
    return launched;
}
