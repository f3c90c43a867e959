/* Opening a URL with the program the user chose for it, through the shell. */
#include "browser.h"
#include "common.h"
#include "program_files.h"

#include <shellapi.h>
#include <shlwapi.h>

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

/* The file or folder a file: URL names, as the shell resolves it before it opens it: made a path
   as the shell makes one of a URL (PathCreateFromUrlW: percent-decoding, "/" as "\", "localhost",
   a share's host), then made full (GetFullPathNameW: dot segments, the trailing dots and spaces
   that Windows drops from a name). Null when that is no file or folder that is there (the
   shell would then try the name with a program's extension added: "x" as "x.exe"), a stream of
   one ("x.txt:y") or a device's path, which no rule of names reaches. A folder's path ends in
   "\", so that the shell opens it as a folder whatever its name. The caller frees it. */
static wchar_t *resolved_file(const wchar_t *url) {
    DWORD size = (DWORD)wcslen(url) + 16;
    wchar_t *path = malloc(size * sizeof *path);
    if (path == NULL || FAILED(PathCreateFromUrlW(url, path, &size, 0))) {
        free(path);
        return NULL;
    }
    DWORD units = GetFullPathNameW(path, 0, NULL, NULL);
    wchar_t *full = units ? malloc((units + 1) * sizeof *full) : NULL;
    DWORD written = full ? GetFullPathNameW(path, units, full, NULL) : 0;
    free(path);
    if (written == 0 || written >= units || wcsncmp(full, L"\\\\?\\", 4) == 0 ||
        wcsncmp(full, L"\\\\.\\", 4) == 0 || wcschr(full + 2, L':') != NULL) {
        free(full);
        return NULL;
    }
    DWORD attributes = GetFileAttributesW(full);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        free(full);
        return NULL;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && full[written - 1] != L'\\') {
        full[written] = L'\\';
        full[written + 1] = L'\0';
    }
    return full;
}

/* Whether the file at path begins as a program does ("MZ", a DOS or PE header): the shell and
   CreateProcess run such a file whatever its name says. A file that cannot be read counts: it
   cannot be told apart. */
static int program_header(const wchar_t *path) {
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    char header[2] = {0};
    DWORD read = 0;
    BOOL done = ReadFile(file, header, sizeof header, &read, NULL);
    CloseHandle(file);
    if (!done)
        return 1;
    return read == 2 &&
           ((header[0] == 'M' && header[1] == 'Z') || (header[0] == 'Z' && header[1] == 'M'));
}

/* Whether the handler of extension (".txt") runs the file rather than shows it: its command is
   the file itself ("%1", as for programs) or names a program that runs files (program_files.h).
   The "open" verb, as ShellExecuteW opens, else the default one. */
static int handler_runs_file(const wchar_t *extension) {
    static const wchar_t *const verbs[] = {L"open", NULL};
    for (size_t i = 0; i < sizeof verbs / sizeof *verbs; i++) {
        wchar_t command[2048];
        DWORD size = sizeof command / sizeof *command;
        if (FAILED(AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND, extension, verbs[i],
                                     command, &size)))
            continue;
        const wchar_t *start = command + wcsspn(command, L" \t\"");
        if (wcsncmp(start, L"%1", 2) == 0 || wcsncmp(start, L"%L", 2) == 0 ||
            wcsncmp(start, L"%l", 2) == 0)
            return 1;
        wchar_t program[MAX_PATH * 2];
        size = sizeof program / sizeof *program;
        if (FAILED(AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, extension, verbs[i],
                                     program, &size)))
            return 0;
        char *name = heap_utf8(program, -1);
        int runs = name == NULL || vantorel_program_runs_files(name);
        free(name);
        return runs;
    }
    return 0;
}

/* Whether the shell, opening the resolved file at path, would run a program: a program by its
   content, a kind that runs by its extension (by Windows' own list, AssocIsDangerous, and by
   program_files.h, where Windows' list may be short), or a file whose handler runs it. A folder
   opens as a folder. */
static int runs_a_program(const wchar_t *path) {
    if (path[wcslen(path) - 1] == L'\\')
        return 0;
    if (program_header(path) || AssocIsDangerous(path))
        return 1;
    char *name = heap_utf8(path, -1);
    int runs = name == NULL || vantorel_program_extension(name);
    free(name);
    const wchar_t *extension = PathFindExtensionW(path);
    return runs || (*extension == L'.' && handler_runs_file(extension));
}

/* Asks the shell to open url; 1 when it took it, else 0. ShellExecuteW starts the handler
   registered for the URL's scheme directly, never through a command interpreter. Only a URL is
   opened: text without a scheme would be taken as a path to a file or a program on this
   machine, and is refused. A file: URL is opened as the file or folder the shell resolves it to,
   given to the shell as that path, so that what was decided on is what opens; a URL of no file,
   or of one whose opening would run a program, is not opened. */
int vantorel_browser_launch(const char *url) {
    if (!has_scheme(url))
        return 0;
    wchar_t *wide = wide_copy(url);
    if (wide == NULL)
        return 0;
    /* Some handlers are shell extensions, which need COM; the thread's COM is left as the host
       had it. */
    HRESULT entered = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    wchar_t *file = NULL;
    int refused = 0;
    if (_wcsnicmp(wide, L"file:", 5) == 0) {
        file = resolved_file(wide);
        refused = file == NULL || runs_a_program(file);
    }
    HINSTANCE result = NULL;
    if (!refused)
        result =
            ShellExecuteW(NULL, L"open", file != NULL ? file : wide, NULL, NULL, SW_SHOWNORMAL);
    if (SUCCEEDED(entered))
        CoUninitialize();
    free(file);
    free(wide);
    /* Success is any value above 32. */
    return (INT_PTR)result > 32;
}
