/* The URLs that the suites of several backends open, listed once: URLs by their scheme, which the
   primitive layer hands on or refuses (src/url.h), and the spellings of one file's name in a
   file: URL, each of which a backend must resolve as its system would before it decides. C, for
   the C and Objective-C suites and the stand-in hosts' C++ ones alike. */
#ifndef VANTOREL_TEST_URL_CASES_H
#define VANTOREL_TEST_URL_CASES_H

#include <ctype.h>
#include <stdio.h>
#include <string.h>

/* A URL, and whether the primitive layer hands it on to the platform (1) or refuses it at once
   (0). Handed on: a page, mail, a file or folder, the scheme in any case. Refused: every other
   scheme, those first that run what the URL holds (a diagnostic tool, a search of a share, the
   settings, an office program's or an editor's command, a script, a page made of the URL
   itself, a file inside an archive), and text that is no URL. */
static const struct url_scheme_case {
    const char *url;
    int handed_on;
} url_scheme_cases[] = {
    {"https://example.org/a?b=1#c", 1},
    {"HTTPS://example.org/", 1},
    {"http://example.org/", 1},
    {"Http://example.org/", 1},
    {"mailto:someone@example.org", 1},
    {"MailTo:someone@example.org?subject=hi", 1},
    {"file:///tmp/read%20me.txt", 1},
    {"FILE:///tmp/", 1},
    {"ms-msdt:/id PCWDiagnostic /skip force /param \"IT_BrowseForFile=x\"", 0},
    {"search-ms:query=x&crumb=location:\\\\host\\share", 0},
    {"search:query=x", 0},
    {"ms-settings:privacy", 0},
    {"ms-officecmd:{\"id\":1}", 0},
    {"ms-word:ofe|u|https://example.org/a.docx", 0},
    {"ms-cxh-full://0", 0},
    {"vscode://file/tmp/x", 0},
    {"vscode-insiders://x", 0},
    {"jetbrains://idea/navigate/reference?project=x", 0},
    {"jar:file:///tmp/tool.jar!/", 0},
    {"javascript:alert(1)", 0},
    {"vbscript:msgbox(1)", 0},
    {"data:text/html,<script>alert(1)</script>", 0},
    {"shell:System", 0},
    {"ftp://example.org/", 0},
    {"smb://host/share", 0},
    {"ssh://host", 0},
    {"steam://run/1", 0},
    {"vantorel-unknown:x", 0},
    {"httpx://example.org/", 0},
    {"https+x://example.org/", 0},
    {"ht%74ps://example.org/", 0},
    {" https://example.org/", 0},
    {"https//example.org/", 0},
    {"https", 0},
    {"example.org", 0},
    {"not a url", 0},
    {"C:\\windows\\system32\\notepad.exe", 0},
    {"C:/windows/system32/notepad.exe", 0},
    {"/bin/true", 0},
    {"", 0},
};

/* Spellings of one file's name in a file: URL: printf formats of the folder's path as it stands
   in a URL ("/C:/t", "/tmp/x") and the file's name. Some name the file itself once resolved as a
   system resolves them: other spellings of the URL itself, dot segments, an encoded slash or a
   back slash (which the primitive layer encodes), the trailing dots and spaces that Windows drops
   from a name. Others name nothing that is there, or another file: a query, a fragment, a name
   cut at an encoded NUL, a stream of the file, a slash after a file's name. Whichever, a program
   is refused in each. */
static const char *const file_url_spellings[] = {
    "file://%s/%s",       "FILE://%s/%s",      "File://localhost%s/%s", "file:%s/%s",
    "file://%s/./%s",     "file://%s/x/../%s", "file://%s/%%2E/%s",     "file://%s/x/%%2e%%2E/%s",
    "file://%s//%s",      "file://%s/%s/.",    "file://%s/%s/./",       "file://%s/%s/x/..",
    "file://%s/%s%%2F.",  "file://%s/%s%%2f.", "file://%s/%s\\.",       "file://%s/%s%%5C.",
    "file://%s/%s.",      "file://%s/%s..",    "file://%s/%s%%20",      "file://%s/%s. .",
    "file://%s/%s?x",     "file://%s/%s#x",    "file://%s/%s%%00.txt",  "file://%s/%s::$DATA",
    "file://%s/%s:x.txt", "file://%s/%s/",
};

#define FILE_URL_SPELLINGS (sizeof file_url_spellings / sizeof *file_url_spellings)

/* The forms of a file's name that each spelling is given: as it is, in capitals (a name that
   case does not tell apart), and without its extension (which the Windows shell adds back to a
   name that is not there: "tool" runs "tool.exe"). */
enum file_name_form { name_as_is, name_in_capitals, name_without_extension, FILE_NAME_FORMS };

/* Writes to url (size bytes) the file: URL of spelling i for the file name, in the given form,
   in folder (its path as it stands in a URL); 0 when it does not fit. */
static inline int spelled_file_url(char *url, size_t size, size_t i, const char *folder,
                                   const char *name, enum file_name_form form) {
    char formed[1024];
    if (strlen(name) >= sizeof formed)
        return 0;
    strcpy(formed, name);
    if (form == name_in_capitals) {
        for (char *c = formed; *c; c++)
            *c = (char)toupper((unsigned char)*c);
    } else if (form == name_without_extension) {
        char *dot = strrchr(formed, '.');
        if (dot != NULL && dot != formed)
            *dot = '\0';
    }
    int written = snprintf(url, size, file_url_spellings[i], folder, formed);
    return written >= 0 && (size_t)written < size;
}

#endif
