/* Opening a URL: what every backend is handed. */
#include "url.h"

#include "browser.h"

#include <stdlib.h>
#include <string.h>

/* Bytes that cannot stand in a URL: a shell, a handler's command line ("%1") or the browser
   itself would take them as the URL's end, as quoting or as more arguments. */
static int must_encode(unsigned char c) {
    return c <= 0x20 || c == 0x7f || (c != 0 && strchr("\"<>\\^`{|}", c) != NULL);
}

char *vantorel_url_encoded(const char *url) {
    size_t length = 0;
    for (const unsigned char *c = (const unsigned char *)url; *c; c++)
        length += must_encode(*c) ? 3 : 1;
    char *encoded = malloc(length + 1);
    if (encoded == NULL)
        return NULL;
    static const char hex[] = "0123456789ABCDEF";
    char *out = encoded;
    for (const unsigned char *c = (const unsigned char *)url; *c; c++) {
        if (must_encode(*c)) {
            *out++ = '%';
            *out++ = hex[*c >> 4];
            *out++ = hex[*c & 15];
        } else {
            *out++ = (char)*c;
        }
    }
    *out = '\0';
    return encoded;
}

int vantorel_url_open(const char *url) {
    char *encoded = vantorel_url_encoded(url);
    if (encoded == NULL)
        return 0;
    int opened = vantorel_browser_launch(encoded);
    free(encoded);
    return opened;
}
