/* Plain text on the system clipboard, as CF_UNICODETEXT. The clipboard is one for the whole
   desktop and other programs open it too: each call waits a little for it to be free, never
   for long. */
#include "clipboard.h"
#include "common.h"

/* Opens the clipboard for this thread, trying for about a tenth of a second while another
   program holds it; non-zero when it is open. owner becomes its owner once it is emptied. */
static int open_clipboard(HWND owner) {
    for (int attempt = 0; attempt < 10; attempt++) {
        if (OpenClipboard(owner))
            return 1;
        Sleep(10);
    }
    return 0;
}

/* A window for nothing but owning the clipboard's new contents: text is set with an owner, as
   SetClipboardData expects. It is destroyed right after; the text stays on the clipboard. */
static HWND make_owner(void) {
    return CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                           GetModuleHandleW(NULL), NULL);
}

/* Replaces the clipboard's contents with text. 0 when the clipboard holds it afterwards; -1
   when it does not (the clipboard could not be opened, which leaves it as it was, or the text
   could not be placed, which leaves it empty). */
int vantorel_clipboard_set_text(const char *text) {
    wchar_t *wide = wide_copy(text);
    if (wide == NULL)
        return -1;
    size_t size = (wcslen(wide) + 1) * sizeof *wide;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block != NULL) {
        void *bytes = GlobalLock(block);
        if (bytes != NULL) {
            memcpy(bytes, wide, size);
            GlobalUnlock(block);
        } else {
            GlobalFree(block);
            block = NULL;
        }
    }
    free(wide);
    if (block == NULL)
        return -1;
    int status = -1;
    HWND owner = make_owner();
    if (open_clipboard(owner)) {
        /* Once placed, the block is the system's. */
        if (EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, block) != NULL) {
            block = NULL;
            status = 0;
        }
        CloseClipboard();
    }
    if (owner != NULL)
        DestroyWindow(owner);
    if (block != NULL)
        GlobalFree(block);
    return status;
}

/* Returns the clipboard's text as a heap string, or null when it holds no text (or cannot be
   opened). An empty text is "". The text ends at its first NUL, and never reads past the
   block another program placed, terminated or not. */
char *vantorel_clipboard_get_text(void) {
    char *text = NULL;
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !open_clipboard(NULL))
        return NULL;
    HANDLE block = GetClipboardData(CF_UNICODETEXT);
    const wchar_t *wide = block != NULL ? GlobalLock(block) : NULL;
    if (wide != NULL) {
        SIZE_T units = GlobalSize(block) / sizeof *wide;
        text = heap_utf8(wide, units > INT_MAX ? INT_MAX : (int)units);
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

/* Empties the clipboard. */
void vantorel_clipboard_clear(void) {
    if (open_clipboard(NULL)) {
        EmptyClipboard();
        CloseClipboard();
    }
}
