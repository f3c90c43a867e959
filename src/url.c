/* Opening a URL: what every backend is handed. */
#include "url.h"

#include "browser.h"

#include <stdlib.h>
#include <string.h>

/* The schemes handed on: what a desktop's browser opens from a link another program gives it
   (a page, and mail for the mail program), and the files and folders of file:, which each
   backend opens only when no program would run (browser.h). Every other scheme is refused, for
   a handler may run what its URL holds: a diagnostic tool, a search of a remote share, the
   settings, an office program's or an editor's command, a script, a file inside an archive. */
static const char *const handed_on_schemes[] = {"http", "https", "mailto", "file"};

/* The lower-case ASCII of c. */
static char lower(char c) {
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

/* Whether url begins with one of handed_on_schemes and its ":", whatever the case. */
static int scheme_handed_on(const char *url) {
    for (size_t i = 0; i < sizeof handed_on_schemes / sizeof *handed_on_schemes; i++) {
        const char *scheme = handed_on_schemes[i];
        size_t n = strlen(scheme), k = 0;
        while (k < n && lower(url[k]) == scheme[k])
            k++;
        if (k == n && url[n] == ':')
            return 1;
    }
    return 0;
}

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
    if (!scheme_handed_on(url))
        return 0;
    char *encoded = vantorel_url_encoded(url);
    if (encoded == NULL)
        return 0;
    int opened = vantorel_browser_launch(encoded);
    free(encoded);
    return opened;
}
