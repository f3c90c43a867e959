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

/* Extensions of the files the shell runs rather than opens: programs, scripts of a command
   interpreter or script host, shortcuts (to a program, or to a URL that may name one),
   installers and packages, control-panel items, settings merged into the registry. */
static const char *const program_extensions[] = {
    "exe",       "com",  "bat",  "cmd",        "scr",        "pif",  "lnk",     "url",
    "website",   "msi",  "msp",  "mst",        "cpl",        "msc",  "vbs",     "vbe",
    "js",        "jse",  "wsf",  "wsh",        "ws",         "ps1",  "psc1",    "hta",
    "reg",       "jar",  "scf",  "shb",        "shs",        "sct",  "gadget",  "application",
    "appref-ms", "appx", "msix", "appxbundle", "msixbundle", "xbap", "diagcab", "settingcontent-ms",
};

/* The value of a hex digit, or -1. */
static int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Whether the last part of the percent-decoded path (after its last "/" or "\\"), less the
   trailing dots and spaces that Windows drops from a file name, ends in a program extension. */
static int names_a_program(const char *path, size_t length) {
    char *decoded = malloc(length + 1);
    if (decoded == NULL)
        return 1; /* cannot tell: not opened */
    size_t n = 0;
    for (size_t i = 0; i < length; i++) {
        int high = i + 2 < length ? hex_value(path[i + 1]) : -1;
        int low = i + 2 < length ? hex_value(path[i + 2]) : -1;
        if (path[i] == '%' && high >= 0 && low >= 0) {
            decoded[n++] = (char)(high * 16 + low);
            i += 2;
        } else {
            decoded[n++] = path[i];
        }
    }
    /* A name ends at an encoded NUL, as the system reads it. */
    n = strnlen(decoded, n);
    while (n > 0 && (decoded[n - 1] == '.' || decoded[n - 1] == ' '))
        n--;
    size_t start = n;
    while (start > 0 && decoded[start - 1] != '/' && decoded[start - 1] != '\\')
        start--;
    size_t dot = n;
    while (dot > start && decoded[dot - 1] != '.')
        dot--;
    int program = 0;
    if (dot > start) {
        for (size_t i = 0; !program && i < sizeof program_extensions / sizeof *program_extensions;
             i++) {
            const char *extension = program_extensions[i];
            program =
                strlen(extension) == n - dot && _strnicmp(decoded + dot, extension, n - dot) == 0;
        }
    }
    free(decoded);
    return program;
}

/* Whether opening url would run a program: a file: URL (or a shell: one, which names files the
   same way) of a program file. The shell may read what follows a "?" or "#" as part of the
   name or not: either way counts. */
static int runs_a_program(const char *url) {
    size_t scheme = strlen(url) - strlen(strchr(url, ':')) + 1;
    if (!(scheme == 5 && _strnicmp(url, "file:", 5) == 0) &&
        !(scheme == 6 && _strnicmp(url, "shell:", 6) == 0))
        return 0;
    const char *path = url + scheme;
    return names_a_program(path, strlen(path)) || names_a_program(path, strcspn(path, "?#"));
}

/* Asks the shell to open url as written; 1 when it took it, else 0. ShellExecuteW starts the
   handler registered for the URL's scheme directly, never through a command interpreter. Only
   a URL is opened: text without a scheme would be taken as a path to a file or a program on
   this machine, and is refused, and so is a URL of a program file, which the shell would run. */
int vantorel_browser_launch(const char *url) {
    if (!has_scheme(url) || runs_a_program(url))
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
