/* The windows/ sources against Wine's real Win32 services, beyond the contract every backend
   keeps (tests/contract/): the clipboard, the registry, the temp folder, key state and the
   shell. Run inside a Wine session of scripts/headless/session.sh. A command with its own checks
   prints what failed and exits with the count of failures; the single operations print their
   answer, so that services.sh can compare it with what another process, a 32-bit build or the
   X11 clipboard sees.

   Usage: services_test <command> [argument ...]
     clipboard | settings | texts | temp | keys-range
                                      checks of their own
     clipboard-set <text>             prints the status
     clipboard-get                    prints "null", or "text:" and the text
     clipboard-clear
     settings-set <root> <key> <name> <data>   prints the answer (1 stored, 0 not)
     settings-get <root> <key> <name>          prints "null", or "text:" and the value
     settings-delete <root> <key>
     browser <url>                    prints the answer (1 taken, 0 not)
     url <url>                        the same, through the primitive layer's rule (src/url.h)
     refused <folder> <name> ...      checks that no spelling of a file: URL of each named file
                                      of the folder (tests/common/url_cases.h) is opened
     record <file> <url>              appends url and a newline to file: a URL handler
     keys                             shows a window titled "vantorel keys", prints "ready",
                                      then answers each "<key code>" line on stdin with the
                                      key's state
   Texts cross the command line as UTF-8 (the program reads its wide command line). */
#include "browser.h"
#include "clipboard.h"
#include "fileutils.h"
#include "misc.h"
#include "registry.h"
#include "url.h"

#include <windows.h>

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "url_cases.h"

/* The UTF-8 of a wide text, for this program's own use; the caller frees it. */
static char *utf8_of(const wchar_t *wide) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, NULL, 0, NULL, NULL);
    char *text = malloc(bytes > 0 ? (size_t)bytes : 1);
    if (bytes <= 0 || !WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, bytes, NULL, NULL))
        text[0] = '\0';
    return text;
}

/* A malloc'd text of length letters from first on, over and over; the caller frees it. */
static char *long_text(size_t length, char first) {
    char *text = malloc(length + 1);
    for (size_t i = 0; i < length; i++)
        text[i] = (char)(first + i % 26);
    text[length] = '\0';
    return text;
}

static void print_text(char *text) {
    if (text == NULL)
        printf("null\n");
    else
        printf("text:%s\n", text);
    free(text);
}

/* ---------------------------------------------------------------------------------------- */
/* Clipboard */

/* What CF_UNICODETEXT holds, read with Win32 directly: the witness of what the library set. */
static wchar_t *clipboard_wide(void) {
    wchar_t *copy = NULL;
    if (!OpenClipboard(NULL))
        return NULL;
    HANDLE block = GetClipboardData(CF_UNICODETEXT);
    const wchar_t *wide = block ? GlobalLock(block) : NULL;
    if (wide) {
        copy = _wcsdup(wide);
        GlobalUnlock(block);
    }
    CloseClipboard();
    return copy;
}

/* Places a block of exactly bytes on the clipboard as CF_UNICODETEXT, as another program may:
   terminated or not. */
static void place_unicode_block(const void *bytes, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    CHECK(OpenClipboard(NULL), "open the clipboard");
    EmptyClipboard();
    CHECK(SetClipboardData(CF_UNICODETEXT, block) != NULL, "place the block");
    CloseClipboard();
}

static DWORD WINAPI store_refused(LPVOID status) {
    *(int *)status = vantorel_clipboard_set_text("refused");
    return 0;
}

static void check_clipboard(void) {
    /* Outside the Basic Multilingual Plane too: a surrogate pair each way. What comes back is
       the contract's (tests/contract/); what Windows holds is checked here. */
    static const struct {
        const char *text;
        const wchar_t *wide;
    } cases[] = {
        {"héllo wörld ✓ 日本語", L"h\u00e9llo w\u00f6rld \u2713 \u65e5\u672c\u8a9e"},
        {"a", L"a"},
        {"line one\nline two\ttab", L"line one\nline two\ttab"},
        {"emoji \xf0\x9f\x98\x80", L"emoji \xd83d\xde00"},
        {"", L""},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        CHECK(vantorel_clipboard_set_text(cases[i].text) == 0, "set \"%s\" answers 0",
              cases[i].text);
        wchar_t *held = clipboard_wide();
        CHECK(held && wcscmp(held, cases[i].wide) == 0, "the clipboard holds the UTF-16 of \"%s\"",
              cases[i].text);
        free(held);
    }

    /* A long text arrives whole. */
    char *long_one = long_text(200000, 'a');
    CHECK(vantorel_clipboard_set_text(long_one) == 0, "set a long text");
    char *back = vantorel_clipboard_get_text();
    CHECK(same_text(back, long_one), "a long text came back with %zu bytes",
          back ? strlen(back) : 0);
    free(back);
    free(long_one);

    vantorel_clipboard_clear();
    back = vantorel_clipboard_get_text();
    CHECK(back == NULL, "after clear: \"%s\"", shown(back));
    free(back);
    CHECK(!IsClipboardFormatAvailable(CF_UNICODETEXT), "after clear the clipboard has text");

    /* A clipboard holding something other than text has no text. */
    CHECK(OpenClipboard(NULL), "open the clipboard");
    EmptyClipboard();
    HGLOBAL bitmap = GlobalAlloc(GMEM_MOVEABLE, 16);
    memset(GlobalLock(bitmap), 0, 16);
    GlobalUnlock(bitmap);
    SetClipboardData(RegisterClipboardFormatW(L"vantorel private"), bitmap);
    CloseClipboard();
    back = vantorel_clipboard_get_text();
    CHECK(back == NULL, "a clipboard without text gave \"%s\"", shown(back));
    free(back);

    /* Text another program placed without its terminator is read no further than its block
       (Wine itself ends such a block with a NUL in place of its last character), and text with
       a NUL inside ends there. */
    static const wchar_t unterminated[] = {L'a', L'b', L'c'};
    place_unicode_block(unterminated, sizeof unterminated);
    back = vantorel_clipboard_get_text();
    CHECK(same_text(back, "abc") || same_text(back, "ab"), "an unterminated block read as \"%s\"",
          shown(back));
    free(back);
    static const wchar_t inner_nul[] = L"abc\0def";
    place_unicode_block(inner_nul, sizeof inner_nul);
    back = vantorel_clipboard_get_text();
    CHECK(same_text(back, "abc"), "a block with a NUL inside read as \"%s\"", shown(back));
    free(back);

    /* A surrogate without its pair is not UTF-16: it reads as U+FFFD. */
    static const wchar_t lone[] = {L'x', 0xd800, L'y', 0};
    place_unicode_block(lone, sizeof lone);
    back = vantorel_clipboard_get_text();
    CHECK(same_text(back, "x\xef\xbf\xbdy"), "a lone surrogate read as \"%s\"", shown(back));
    free(back);

    /* While the clipboard is held open elsewhere (here by this thread, while the store runs
       on another) a store reports -1, waits only briefly, and changes nothing. */
    CHECK(vantorel_clipboard_set_text("before") == 0, "set \"before\"");
    CHECK(OpenClipboard(NULL), "hold the clipboard open");
    DWORD start = GetTickCount();
    int status = 99;
    HANDLE other = CreateThread(NULL, 0, store_refused, &status, 0, NULL);
    CHECK(WaitForSingleObject(other, 10000) == WAIT_OBJECT_0, "the store hung");
    CloseHandle(other);
    CHECK(status == -1, "a store while the clipboard is held answered %d", status);
    CHECK(GetTickCount() - start < 2000, "the held clipboard was waited for %lu ms",
          (unsigned long)(GetTickCount() - start));
    CloseClipboard();
    back = vantorel_clipboard_get_text();
    CHECK(same_text(back, "before"), "after the refused store the clipboard holds \"%s\"",
          shown(back));
    free(back);
}

/* ---------------------------------------------------------------------------------------- */
/* Settings */

/* Each test program has a key of its own under Software: they run at the same time. */
#define PARENT "Software\\vantorel-services"
#define KEY PARENT "\\values"

/* A value written with Win32 directly, of any type and bytes, as another program may. */
static void put_raw(const wchar_t *name, DWORD type, const void *bytes, DWORD size) {
    CHECK(RegSetKeyValueW(HKEY_CURRENT_USER, L"" KEY, name, type, bytes, size) == ERROR_SUCCESS,
          "write a raw value");
}

static int key_exists(HKEY root, const wchar_t *path) {
    HKEY key;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    RegCloseKey(key);
    return 1;
}

static void check_settings(void) {
    vantorel_registry_delete_key(1, KEY);
    char *value = vantorel_registry_get_value(1, KEY, "never");
    CHECK(value == NULL, "a value never stored gave \"%s\"", shown(value));
    free(value);

    /* Round trips, and what the registry holds for each: a REG_SZ of the UTF-16. */
    static const struct {
        const char *name, *data;
        const wchar_t *wide_name, *wide_data;
    } cases[] = {
        {"plain", "value", L"plain", L"value"},
        {"wörter ✓", "日本語 \xf0\x9f\x98\x80", L"w\u00f6rter \u2713",
         L"\u65e5\u672c\u8a9e \xd83d\xde00"},
        {"empty", "", L"empty", L""},
        {"", "the key's default value", L"", L"the key's default value"},
        /* What other stores read as more than a value: nothing special here. */
        {"Encoding", "ISO-8859-1", L"Encoding", L"ISO-8859-1"},
        {"form feed", "\fv", L"form feed", L"\fv"},
        {"backslashes", "a\\qb\\", L"backslashes", L"a\\qb\\"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        CHECK(vantorel_registry_set_value(1, KEY, cases[i].name, cases[i].data) == 1,
              "store \"%s\"", cases[i].name);
        wchar_t held[256];
        DWORD size = sizeof held, type = 0;
        LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, L"" KEY, cases[i].wide_name, RRF_RT_ANY,
                                      &type, held, &size);
        CHECK(status == ERROR_SUCCESS && type == REG_SZ && wcscmp(held, cases[i].wide_data) == 0,
              "the registry holds \"%s\" as a REG_SZ (status %ld, type %lu)", cases[i].name,
              (long)status, (unsigned long)type);
        value = vantorel_registry_get_value(1, KEY, cases[i].name);
        CHECK(same_text(value, cases[i].data), "\"%s\" read back as \"%s\"", cases[i].name,
              shown(value));
        free(value);
    }

    /* A second store replaces the first. */
    vantorel_registry_set_value(1, KEY, "plain", "second");
    value = vantorel_registry_get_value(1, KEY, "plain");
    CHECK(same_text(value, "second"), "after the second store: \"%s\"", shown(value));
    free(value);

    /* Roots: the hive's number, or its HKEY value read as an int, names the same hive. */
    value = vantorel_registry_get_value((int)0x80000001u, KEY, "plain");
    CHECK(same_text(value, "second"), "HKEY_CURRENT_USER as 0x80000001 read \"%s\"", shown(value));
    free(value);
    CHECK(vantorel_registry_set_value((int)0x80000001u, KEY, "via hkey", "x") == 1,
          "store through 0x80000001");
    value = vantorel_registry_get_value(1, KEY, "via hkey");
    CHECK(same_text(value, "x"), "read through 1 what 0x80000001 stored: \"%s\"", shown(value));
    free(value);
    static const int unknown[] = {4, 6, 7, -1, 100, INT_MIN + 4, INT_MAX};
    for (size_t i = 0; i < sizeof unknown / sizeof unknown[0]; i++) {
        CHECK(vantorel_registry_set_value(unknown[i], KEY, "unknown root", "x") == 0,
              "root %d stored", unknown[i]);
        value = vantorel_registry_get_value(unknown[i], KEY, "plain");
        CHECK(value == NULL, "root %d read \"%s\"", unknown[i], shown(value));
        free(value);
        CHECK(vantorel_registry_delete_key(unknown[i], KEY) == 1,
              "root %d, which holds nothing, failed to delete", unknown[i]);
    }
    value = vantorel_registry_get_value(1, KEY, "unknown root");
    CHECK(value == NULL, "a store under an unknown root landed in HKCU: \"%s\"", shown(value));
    free(value);
    CHECK(key_exists(HKEY_CURRENT_USER, L"" KEY), "deleting under an unknown root deleted");

    /* Values that are not strings, or not UTF-16, or hold a NUL. */
    DWORD number = 7;
    put_raw(L"number", REG_DWORD, &number, sizeof number);
    value = vantorel_registry_get_value(1, KEY, "number");
    CHECK(value == NULL, "a REG_DWORD read as \"%s\"", shown(value));
    free(value);
    static const wchar_t lone[] = {L'x', 0xdc00, L'y', 0};
    put_raw(L"lone", REG_SZ, lone, sizeof lone);
    value = vantorel_registry_get_value(1, KEY, "lone");
    CHECK(same_text(value, "x\xef\xbf\xbdy"), "a lone surrogate read as \"%s\"", shown(value));
    free(value);
    static const wchar_t inner_nul[] = L"abc\0def";
    put_raw(L"inner nul", REG_SZ, inner_nul, sizeof inner_nul);
    value = vantorel_registry_get_value(1, KEY, "inner nul");
    CHECK(same_text(value, "abc"), "a value with a NUL inside read as \"%s\"", shown(value));
    free(value);
    static const wchar_t unterminated[] = {L'a', L'b'};
    put_raw(L"unterminated", REG_SZ, unterminated, sizeof unterminated);
    value = vantorel_registry_get_value(1, KEY, "unterminated");
    CHECK(same_text(value, "ab"), "an unterminated value read as \"%s\"", shown(value));
    free(value);

    /* A long value. */
    char *long_data = long_text(100000, 'A');
    CHECK(vantorel_registry_set_value(1, KEY, "long", long_data) == 1, "store a long value");
    value = vantorel_registry_get_value(1, KEY, "long");
    CHECK(same_text(value, long_data), "a long value read back with %zu bytes",
          value ? strlen(value) : 0);
    free(value);
    free(long_data);

    /* A store that cannot happen (a key name beyond the registry's 255 characters) reports 0,
       leaves no key behind, and a read finds nothing. */
    char too_long[400];
    memset(too_long, 'k', sizeof too_long - 1);
    too_long[sizeof too_long - 1] = '\0';
    char path[512];
    snprintf(path, sizeof path, "%s\\%s", KEY, too_long);
    CHECK(vantorel_registry_set_value(1, path, "v", "x") == 0, "a key name too long stored");
    value = vantorel_registry_get_value(1, path, "v");
    CHECK(value == NULL, "the refused store read \"%s\"", shown(value));
    free(value);
    CHECK(vantorel_registry_delete_key(1, path) == 1,
          "deleting a key that cannot exist reported a failure");

    /* Deletion takes the key with its whole tree; the hive itself is never emptied. */
    CHECK(vantorel_registry_set_value(1, KEY "\\child\\grandchild", "deep", "1") == 1,
          "store under a grandchild key");
    CHECK(vantorel_registry_set_value(1, "", "vantorel-tests sentinel", "kept") == 1,
          "store a value in the hive's own key");
    CHECK(vantorel_registry_delete_key(1, "") == 1 && vantorel_registry_delete_key(1, "\\") == 1,
          "deleting the hive, which deletes nothing by rule, reported a failure");
    value = vantorel_registry_get_value(1, "", "vantorel-tests sentinel");
    CHECK(same_text(value, "kept"), "deleting \"\" touched the hive: \"%s\"", shown(value));
    free(value);
    CHECK(key_exists(HKEY_CURRENT_USER, L"Software"), "deleting \"\" emptied the hive");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, NULL, L"vantorel-tests sentinel");

    CHECK(vantorel_registry_delete_key(1, KEY) == 1, "a deletion reported a failure");
    CHECK(!key_exists(HKEY_CURRENT_USER, L"" KEY), "the deleted key is still there");
    CHECK(key_exists(HKEY_CURRENT_USER, L"" PARENT), "its parent went too");
    value = vantorel_registry_get_value(1, KEY "\\child\\grandchild", "deep");
    CHECK(value == NULL, "a value under the deleted tree read \"%s\"", shown(value));
    free(value);
    CHECK(vantorel_registry_delete_key(1, KEY) == 1, "deleting what is gone reported a failure");
    vantorel_registry_delete_key(1, PARENT);
}

/* ---------------------------------------------------------------------------------------- */
/* Texts the system hands up, and the rest */

/* A text crosses into UTF-16 and back unchanged, through a service that stores it. */
#undef PARENT
#undef KEY
#define PARENT "Software\\vantorel-texts"
#define KEY PARENT "\\values"

static void check_texts(void) {
    /* Every length of UTF-8 sequence, at the edges of each. */
    static const char *const texts[] = {
        "\x7f",         "\xc2\x80",     "\xdf\xbf",         "\xe0\xa0\x80",     "\xef\xbf\xbf",
        "\xed\x9f\xbf", "\xee\x80\x80", "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf",
    };
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; i++) {
        CHECK(vantorel_registry_set_value(1, KEY, "text", texts[i]) == 1, "store text %zu", i);
        char *value = vantorel_registry_get_value(1, KEY, "text");
        CHECK(same_text(value, texts[i]), "text %zu came back as \"%s\"", i, shown(value));
        free(value);
    }
    vantorel_registry_delete_key(1, PARENT);
}

/* The temp folder follows TMP, including a name outside ASCII, and keeps its backslash. */
static void check_temp(void) {
    char *folder = vantorel_fileutils_get_temp_folder();
    size_t length = folder ? strlen(folder) : 0;
    CHECK(length > 3 && folder[length - 1] == '\\', "temp folder \"%s\"", shown(folder));
    wchar_t wide[MAX_PATH + 1];
    DWORD units = GetTempPathW(MAX_PATH + 1, wide);
    char *expected = units ? utf8_of(wide) : NULL;
    CHECK(same_text(folder, expected), "temp folder \"%s\", GetTempPathW \"%s\"", shown(folder),
          shown(expected));
    free(expected);
    char *second = vantorel_fileutils_get_temp_folder();
    CHECK(second != folder && same_text(second, folder), "a second call gave \"%s\"",
          shown(second));
    free(second);
    free(folder);

    static const wchar_t named[] = L"C:\\vantorel temp \u00e9\u2713";
    CreateDirectoryW(named, NULL);
    SetEnvironmentVariableW(L"TMP", named);
    folder = vantorel_fileutils_get_temp_folder();
    CHECK(same_text(folder, "C:\\vantorel temp \xc3\xa9\xe2\x9c\x93\\"), "with TMP set: \"%s\"",
          shown(folder));
    free(folder);

    /* GetTempPathW knows no folder longer than MAX_PATH: with such a TMP the answer is
       another whole folder, or none, never a cut one. */
    wchar_t deep[400] = L"\\\\?\\C:\\";
    for (int i = 0; i < 30; i++) {
        wcscat(deep, L"folder-of-ten");
        CreateDirectoryW(deep, NULL);
        wcscat(deep, L"\\");
    }
    SetEnvironmentVariableW(L"TMP", deep + 4);
    folder = vantorel_fileutils_get_temp_folder();
    length = folder ? strlen(folder) : 0;
    CHECK(folder == NULL || (folder[length - 1] == '\\' && strstr(folder, "folder-of-ten") == NULL),
          "a deep TMP gave \"%s\"", shown(folder));
    free(folder);
}

static void check_keys_range(void) {
    static const int codes[] = {0, -1, 255, 256, 0x10000 + 'A', INT_MIN, INT_MAX};
    for (size_t i = 0; i < sizeof codes / sizeof codes[0]; i++)
        CHECK(vantorel_misc_get_key_state(codes[i]) == 0, "key code %d", codes[i]);
    /* No key is down in a session no one types in. */
    for (int code = 1; code < 255; code++)
        CHECK(vantorel_misc_get_key_state(code) == 0, "key %d is down", code);
}

/* ---------------------------------------------------------------------------------------- */
/* Key state with a window of this program in the X focus */

static DWORD WINAPI answer_keys(LPVOID parameter) {
    (void)parameter;
    char line[64];
    while (fgets(line, sizeof line, stdin)) {
        /* Asked from this worker thread: any thread may ask. */
        printf("%d\n", vantorel_misc_get_key_state(atoi(line)));
        fflush(stdout);
    }
    ExitProcess(0);
}

static int run_keys(void) {
    HWND window = CreateWindowExW(0, L"STATIC", L"vantorel keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  100, 100, 400, 200, NULL, NULL, GetModuleHandleW(NULL), NULL);
    if (window == NULL)
        return 1;
    printf("ready\n");
    fflush(stdout);
    CloseHandle(CreateThread(NULL, 0, answer_keys, NULL, 0, NULL));
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

/* ---------------------------------------------------------------------------------------- */
/* URLs */

/* No spelling of a file: URL of any of the count named files of folder (a Windows path) is
   opened, through the primitive layer's rule as the library opens it: each names the file once
   the shell has resolved it, or nothing. */
static void check_refused(const char *folder, int count, char **names) {
    char folder_path[1024];
    CHECK(snprintf(folder_path, sizeof folder_path, "/%s", folder) < (int)sizeof folder_path,
          "a folder too long");
    for (char *c = folder_path; *c; c++)
        if (*c == '\\')
            *c = '/';
    for (int n = 0; n < count; n++)
        for (int form = 0; form < FILE_NAME_FORMS; form++)
            for (size_t i = 0; i < FILE_URL_SPELLINGS; i++) {
                char url[2048];
                if (!spelled_file_url(url, sizeof url, i, folder_path, names[n], form))
                    continue;
                CHECK(vantorel_url_open(url) == 0, "%s was opened", url);
            }
}

/* ---------------------------------------------------------------------------------------- */

/* The command has the given number of arguments after its name. */
#define IS(name, count) (strcmp(command, name) == 0 && argc == (count) + 2)

/* One of the single operations, whose answer services.sh reads from stdout; 2 for a command
   that is none. */
static int run_operation(const char *command, int argc, char **argv) {
    if (IS("keys", 0))
        return run_keys();
    if (IS("clipboard-set", 1))
        printf("%d\n", vantorel_clipboard_set_text(argv[2]));
    else if (IS("clipboard-get", 0))
        print_text(vantorel_clipboard_get_text());
    else if (IS("clipboard-clear", 0))
        vantorel_clipboard_clear();
    else if (IS("settings-set", 4))
        printf("%d\n", vantorel_registry_set_value(atoi(argv[2]), argv[3], argv[4], argv[5]));
    else if (IS("settings-get", 3))
        print_text(vantorel_registry_get_value(atoi(argv[2]), argv[3], argv[4]));
    else if (IS("settings-delete", 2))
        vantorel_registry_delete_key(atoi(argv[2]), argv[3]);
    else if (IS("browser", 1))
        printf("%d\n", vantorel_browser_launch(argv[2]));
    else if (IS("url", 1))
        printf("%d\n", vantorel_url_open(argv[2]));
    else if (IS("record", 2)) {
        FILE *file = fopen(argv[2], "ab");
        if (file == NULL)
            return 1;
        fprintf(file, "%s\n", argv[3]);
        fclose(file);
    } else {
        fprintf(stderr, "services_test: unknown command or wrong arguments: %s\n", command);
        return 2;
    }
    fflush(stdout);
    return 0;
}

int main(void) {
    int argc = 0;
    wchar_t **wide_argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    char **argv = calloc((size_t)argc + 1, sizeof *argv);
    for (int i = 0; i < argc; i++)
        argv[i] = utf8_of(wide_argv[i]);
    const char *command = argc > 1 ? argv[1] : "";

    if (IS("clipboard", 0))
        check_clipboard();
    else if (IS("settings", 0))
        check_settings();
    else if (IS("texts", 0))
        check_texts();
    else if (IS("temp", 0))
        check_temp();
    else if (IS("keys-range", 0))
        check_keys_range();
    else if (strcmp(command, "refused") == 0 && argc >= 4)
        check_refused(argv[2], argc - 3, argv + 3);
    else
        return run_operation(command, argc, argv);
    return report(command);
}
