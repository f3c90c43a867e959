/* Opening a URL with the program the user chose for it, through the shell. */
#include "browser.h"
#include "common.h"

#include <shellapi.h>

/* Non-zero when text begins with a URL scheme ("https:", "mailto:"): a letter, then letters,
   digits, "+", "-" or ".", then ":". One letter alone is a drive ("C:"), not a scheme. */
static int has_scheme(const char *text) {
    const char *c = text;
    if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z')))
        return 0;
    for (c++; *c != ':'; c++) {
        int letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        int digit = *c >= '0' && *c <= '9';
        if (!letter && !digit && *c != '+' && *c != '-' && *c != '.')
            return 0;
    }
    return c - text >= 2;
}

/* Asks the shell to open url as written; 1 when it took it, else 0. ShellExecuteW starts the
   handler registered for the URL's scheme directly, never through a command interpreter. Only
   a URL is opened: text without a scheme would be taken as a path to a file or a program on
   this machine, and is refused. */
int vantorel_browser_launch(const char *url) {
    if (!has_scheme(url))
        return 0;
    wchar_t *wide = wide_copy(url);
    if (wide == NULL)
        return 0;
    /* Some handlers are shell extensions, which need COM; the thread's COM is left as the host
       had it. */
    HRESULT entered = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    HINSTANCE result = ShellExecuteW(NULL, L"open", wide, NULL, NULL, SW_SHOWNORMAL);
    if (SUCCEEDED(entered))
        CoUninitialize();
    free(wide);
    /* Success is any value above 32. */
    return (INT_PTR)result > 32;
}
