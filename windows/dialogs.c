/* The five modal dialogs: MessageBoxW for the message box and the OK/Cancel question, and the
   shell's common item dialogs (IFileSaveDialog, IFileOpenDialog, and IFileOpenDialog picking
   folders) for the rest. Each call, from any thread, builds its own dialog, owned by the
   program's window (program_window) and modal to it, else modal to the calling thread's windows,
   and keeps nothing afterwards. Without a desktop to show it on, a dialog gives its empty
   answer. */
#define COBJMACROS
#include "dialogs.h"
#include "common.h"

#include <limits.h>
#include <wctype.h>
#include <shobjidl.h>

/* The threads showing one of the library's dialogs at this moment, one a slot (0 a free one):
   their windows are the library's, never a dialog's owner. Slots are taken and given back with
   interlocked calls, so that no caller waits for another. */
static volatile LONG dialog_threads[16];

/* Notes the calling thread as showing a dialog; the slot to give back, or -1 when all are taken
   (the thread then goes unnoted: more than that many dialogs at once are not expected). */
static int note_dialog_thread(void) {
    LONG self = (LONG)GetCurrentThreadId();
    for (int i = 0; i < (int)(sizeof dialog_threads / sizeof dialog_threads[0]); i++)
        if (InterlockedCompareExchange(&dialog_threads[i], self, 0) == 0)
            return i;
    return -1;
}

static void forget_dialog_thread(int slot) {
    if (slot >= 0)
        InterlockedExchange(&dialog_threads[slot], 0);
}

static int shows_dialog(DWORD thread) {
    for (size_t i = 0; i < sizeof dialog_threads / sizeof dialog_threads[0]; i++)
        if ((DWORD)dialog_threads[i] == thread)
            return 1;
    return 0;
}

/* Whether window is one of the program's own that a dialog may belong to: a visible top-level
   window of this process that takes input (a disabled one is under a modal window already) and
   is not the library's. */
static int may_own(HWND window) {
    DWORD process = 0, thread = GetWindowThreadProcessId(window, &process);
    return thread != 0 && process == GetCurrentProcessId() && IsWindowVisible(window) &&
           IsWindowEnabled(window) && !shows_dialog(thread);
}

static BOOL CALLBACK find_program_window(HWND window, LPARAM found) {
    if (!may_own(window))
        return TRUE;
    *(HWND *)found = window;
    return FALSE;
}

/* The program's window that a dialog belongs to: the calling thread's active window; else, as
   from a thread without windows, the foreground window when it is the program's; else the
   program's topmost (EnumWindows goes from the top down). A window of another thread only if
   that thread answers messages (a second at most): the dialog disables its owner and shares its
   thread's input, and would wait on a thread that does not. Null when there is none. */
static HWND program_window(void) {
    HWND window = GetActiveWindow();
    if (window != NULL)
        return window;
    window = GetForegroundWindow();
    if (window == NULL || !may_own(window)) {
        window = NULL;
        EnumWindows(find_program_window, (LPARAM)&window);
    }
    DWORD_PTR ignored;
    if (window != NULL &&
        !SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored))
        window = NULL;
    return window;
}

/* The height text takes in dc when wrapped at width, as a message box draws it. */
static LONG text_height(HDC dc, const wchar_t *text, int length, LONG width) {
    RECT rect = {0, 0, width, 0};
    DrawTextW(dc, text, length, &rect,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL);
    return rect.bottom;
}

/* A copy of text (length units) in which each word wider than width in dc is broken onto lines
   that are not: a message box wraps between words only, and widens itself for a longer one.
   Room is left for an ellipsis line after it. Null when there is no memory. */
static wchar_t *break_words(HDC dc, const wchar_t *text, int length, LONG width, int *units) {
    wchar_t *broken = malloc(((size_t)length * 2 + 3) * sizeof *broken);
    if (broken == NULL)
        return NULL;
    int out = 0;
    for (int i = 0; i < length;) {
        if (iswspace(text[i])) {
            broken[out++] = text[i++];
            continue;
        }
        int end = i;
        while (end < length && !iswspace(text[end]))
            end++;
        while (i < end) {
            int fit = 0;
            SIZE size;
            if (!GetTextExtentExPointW(dc, text + i, end - i, width, &fit, NULL, &size) ||
                fit >= end - i)
                fit = end - i;
            /* At least one character a line, and never half of a surrogate pair. */
            if (fit > 1 && IS_HIGH_SURROGATE(text[i + fit - 1]))
                fit--;
            if (fit < 1)
                fit = IS_HIGH_SURROGATE(text[i]) && i + 1 < end ? 2 : 1;
            memcpy(broken + out, text + i, (size_t)fit * sizeof *broken);
            out += fit;
            i += fit;
            if (i < end)
                broken[out++] = L'\n';
        }
    }
    broken[out] = L'\0';
    *units = out;
    return broken;
}

/* The first bytes of text (UTF-8) as a malloc'd UTF-16 text; null when there is no memory. */
static wchar_t *wide_start(const char *text, size_t bytes) {
    int units = bytes > 0 && bytes <= INT_MAX
                    ? MultiByteToWideChar(CP_UTF8, 0, text, (int)bytes, NULL, 0)
                    : 0;
    wchar_t *wide = units >= 0 ? malloc(((size_t)units + 1) * sizeof *wide) : NULL;
    if (wide != NULL && units > 0 &&
        MultiByteToWideChar(CP_UTF8, 0, text, (int)bytes, wide, units) != units) {
        free(wide);
        return NULL;
    }
    if (wide != NULL)
        wide[units] = L'\0';
    return wide;
}

/* A title as shown, cut as include/dialogs.h says; null when there is no memory. */
static wchar_t *wide_title(const char *title) {
    return wide_start(title, vantorel_dialog_title_kept(title));
}

/* A message box grows with its text, past the screen's edges (its buttons with it). So text is
   measured wrapped narrower than a message box wraps, so that the measure errs on the safe side:
   a word wider than that is broken, and a text taller than half the work area is cut to the
   longest start that fits, followed by an ellipsis on a line of its own. Only the start of text
   that could fill those lines were each character a pixel wide is measured: measuring costs
   more than the text's length (a megabyte took 36 s), and what follows could never show.
   Returns a malloc'd copy of what fits, or null when text could not be measured or there is no
   memory (it is then shown as it is). */
static wchar_t *fit_message(const char *message) {
    RECT work;
    NONCLIENTMETRICSW metrics = {.cbSize = sizeof metrics};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) ||
        !SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return NULL;
    HDC dc = GetDC(NULL);
    if (dc == NULL)
        return NULL;
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    HGDIOBJ old = font != NULL ? SelectObject(dc, font) : NULL;
    /* A message box measures its text at a width of its own (Wine's: its template's, narrower
       than it then draws), and a line wider than that counts twice: so the text is measured,
       and its words broken, at 40 average characters, or half the work area if less. */
    TEXTMETRICW font_metrics = {0};
    LONG width = (work.right - work.left) / 2, budget = (work.bottom - work.top) / 2;
    if (GetTextMetricsW(dc, &font_metrics) && font_metrics.tmAveCharWidth > 0 &&
        font_metrics.tmAveCharWidth * 40 < width)
        width = font_metrics.tmAveCharWidth * 40;
    LONG line = font_metrics.tmHeight > 0 ? font_metrics.tmHeight : 1;
    size_t kept = vantorel_dialog_text_kept(message, (int)(budget / line) + 1, (int)width);
    wchar_t *text = wide_start(message, kept);
    int length = 0;
    wchar_t *fitted =
        text != NULL ? break_words(dc, text, (int)wcslen(text), width, &length) : NULL;
    free(text);
    wchar_t *cut = NULL;
    /* A text cut short before it was measured is taller than the budget, whatever it measures. */
    if (fitted != NULL &&
        (message[kept] != '\0' || text_height(dc, fitted, length, width) > budget))
        cut = malloc(((size_t)length + 3) * sizeof *cut);
    if (cut != NULL) {
        /* The longest start that fits with the ellipsis, by halving: fits(low), not fits(high). */
        int low = 0, high = length;
        while (high - low > 1) {
            int middle = low + (high - low) / 2;
            memcpy(cut, fitted, (size_t)middle * sizeof *cut);
            memcpy(cut + middle, L"\n\u2026", 3 * sizeof *cut);
            if (text_height(dc, cut, middle + 2, width) <= budget)
                low = middle;
            else
                high = middle;
        }
        if (low > 0 && IS_HIGH_SURROGATE(fitted[low - 1]))
            low--;
        memcpy(fitted + low, L"\n\u2026", 3 * sizeof *fitted);
        free(cut);
    }
    if (old != NULL)
        SelectObject(dc, old);
    if (font != NULL)
        DeleteObject(font);
    ReleaseDC(NULL, dc);
    return fitted;
}

/* Shows a message box of style; the button that closed it (IDOK, IDCANCEL), or 0 when none
   could be shown. */
static int show_message(const char *title, const char *message, UINT style) {
    wchar_t *shown_title = wide_title(title);
    wchar_t *shown_message = fit_message(message);
    if (shown_message == NULL)
        shown_message = wide_copy(message);
    int answer = 0;
    if (shown_title != NULL && shown_message != NULL) {
        HWND owner = program_window();
        int slot = note_dialog_thread();
        /* Without an owner, task-modal disables the thread's other windows meanwhile. */
        style |= MB_SETFOREGROUND | (owner != NULL ? 0 : MB_TASKMODAL);
        answer = MessageBoxW(owner, shown_message, shown_title, style);
        forget_dialog_thread(slot);
    }
    free(shown_title);
    free(shown_message);
    return answer;
}

/* Shows title in the title bar and message as the text, with one OK button; flag marks it a
   warning (the warning icon) rather than information. */
void vantorel_dialogs_message_box(const char *title, const char *message, int flag) {
    show_message(title, message, MB_OK | (flag ? MB_ICONWARNING : MB_ICONINFORMATION));
}

/* Asks with OK and Cancel; 1 when OK closed it (Cancel, Escape or the close box give 0). flag
   marks it a warning (the warning icon) rather than a question. */
int vantorel_dialogs_dialog_box(const char *title, const char *message, int flag) {
    return show_message(title, message, MB_OKCANCEL | (flag ? MB_ICONWARNING : MB_ICONQUESTION)) ==
           IDOK;
}

/* One common item dialog, described by its caller and answered by run_file_dialog. */
struct file_dialog {
    const CLSID *kind; /* CLSID_FileSaveDialog or CLSID_FileOpenDialog */
    FILEOPENDIALOGOPTIONS options;
    const char *title, *message, *initial_folder; /* initial_folder may be null: none */
    const struct dialog_filters *filters;         /* may be null */
    HWND owner;
    /* The answer: the chosen path (save, folder) or paths (open). */
    char *path;
    struct dialog_paths *chosen;
};

/* The UTF-8 file-system path of item as a heap string, or null when it has none. */
static char *item_path(IShellItem *item) {
    wchar_t *wide = NULL;
    char *path = NULL;
    if (SUCCEEDED(IShellItem_GetDisplayName(item, SIGDN_FILESYSPATH, &wide))) {
        path = heap_utf8(wide, -1);
        CoTaskMemFree(wide);
    }
    return path;
}

/* Fills chosen from a confirmed open dialog: entry i the path of item i, in the dialog's order.
   Without memory for the array nothing is chosen. */
static void copy_results(IFileDialog *dialog, struct dialog_paths *chosen) {
    IFileOpenDialog *open = NULL;
    IShellItemArray *items = NULL;
    DWORD count = 0;
    if (SUCCEEDED(IFileDialog_QueryInterface(dialog, &IID_IFileOpenDialog, (void **)&open)) &&
        SUCCEEDED(IFileOpenDialog_GetResults(open, &items)) &&
        SUCCEEDED(IShellItemArray_GetCount(items, &count)) && count > 0 && count <= INT_MAX) {
        char **paths = calloc(count, sizeof *paths);
        if (paths != NULL) {
            for (DWORD i = 0; i < count; i++) {
                IShellItem *item = NULL;
                if (SUCCEEDED(IShellItemArray_GetItemAt(items, i, &item))) {
                    paths[i] = item_path(item);
                    IShellItem_Release(item);
                }
            }
            chosen->paths = paths;
            chosen->count = (int)count;
        }
    }
    if (items != NULL)
        IShellItemArray_Release(items);
    if (open != NULL)
        IFileOpenDialog_Release(open);
}

/* The extension of a pattern of the form "*.ext" (up to a ";" that starts the next one), which
   the save dialog appends to a name typed without one; null for any other pattern. */
static wchar_t *default_extension(const wchar_t *pattern) {
    if (pattern[0] != L'*' || pattern[1] != L'.')
        return NULL;
    size_t length = wcscspn(pattern + 2, L";");
    if (length == 0 || wcscspn(pattern + 2, L"*?") < length)
        return NULL;
    wchar_t *extension = malloc((length + 1) * sizeof *extension);
    if (extension != NULL) {
        memcpy(extension, pattern + 2, length * sizeof *extension);
        extension[length] = L'\0';
    }
    return extension;
}

/* The patterns of entry as Windows writes them, as include/dialogs.h defines them: those
   separated by ';', blanks around each dropped, joined by ';' ("*.jpg;*.jpeg"); null when there
   is none, or no memory. Windows matches "*.<ext>" in any case and takes "*" and "*.*" for every
   file by itself. */
static wchar_t *pattern_list(const char *entry) {
    wchar_t *wide = wide_copy(entry);
    if (wide == NULL)
        return NULL;
    wchar_t *end = wide;
    for (wchar_t *part = wide; part != NULL;) {
        wchar_t *next = wcschr(part, L';');
        size_t length = next != NULL ? (size_t)(next - part) : wcslen(part);
        while (length > 0 && iswspace(*part)) {
            part++;
            length--;
        }
        while (length > 0 && iswspace(part[length - 1]))
            length--;
        if (length > 0) {
            if (end != wide)
                *end++ = L';';
            memmove(end, part, length * sizeof *end);
            end += length;
        }
        part = next != NULL ? next + 1 : NULL;
    }
    *end = L'\0';
    if (end == wide) {
        free(wide);
        return NULL;
    }
    return wide;
}

/* Offers the filters as the dialog's file types, in their order: the description as the
   name, the patterns as pattern_list writes them. A filter whose texts cannot be converted, or
   that has no pattern, is left out. The save dialog also appends the first filter's extension
   to a name typed without one. */
static void set_file_types(IFileDialog *dialog, const struct dialog_filters *filters, int save) {
    COMDLG_FILTERSPEC *types = calloc((size_t)filters->count, sizeof *types);
    UINT used = 0;
    if (types == NULL)
        return;
    for (int i = 0; i < filters->count; i++) {
        wchar_t *name = wide_copy(filters->descriptions[i]);
        wchar_t *pattern = pattern_list(filters->extensions[i]);
        if (name != NULL && pattern != NULL) {
            types[used].pszName = name;
            types[used].pszSpec = pattern;
            used++;
        } else {
            free(name);
            free(pattern);
        }
    }
    if (used > 0 && SUCCEEDED(IFileDialog_SetFileTypes(dialog, used, types))) {
        IFileDialog_SetFileTypeIndex(dialog, 1);
        wchar_t *extension = save ? default_extension(types[0].pszSpec) : NULL;
        if (extension != NULL)
            IFileDialog_SetDefaultExtension(dialog, extension);
        free(extension);
    }
    for (UINT i = 0; i < used; i++) {
        free((wchar_t *)types[i].pszName);
        free((wchar_t *)types[i].pszSpec);
    }
    free(types);
}

/* The longest path Windows takes, in UTF-16 units, its terminator counted. */
#define LONGEST_PATH 32767

static int is_folder(const wchar_t *path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

/* Starts the dialog where include/dialogs.h says for path, given as Windows writes it or with
   forward slashes: a folder, a file's folder with its name suggested (save only), or the nearest
   folder above that exists (a relative path is taken from the current folder). The shell given
   a file as the folder, or one that does not exist, starts where it will. */
static void set_start(IFileDialog *dialog, const char *path, int save) {
    wchar_t *given = wide_copy(path);
    DWORD units = given != NULL ? GetFullPathNameW(given, 0, NULL, NULL) : 0;
    wchar_t *folder = units > 0 ? malloc((size_t)units * sizeof *folder) : NULL;
    if (folder != NULL && GetFullPathNameW(given, units, folder, NULL) + 1 == units) {
        /* No file has a path longer than Windows takes: such a path starts from the folder of
           its longest start that might be one, so that the walk up to a folder that exists goes
           over a path of bounded length (each step costs its length). */
        int too_long = units > LONGEST_PATH;
        if (too_long) {
            folder[LONGEST_PATH] = L'\0';
            wchar_t *last = wcsrchr(folder, L'\\');
            if (last == folder + 2 && folder[1] == L':')
                last[1] = L'\0'; /* "C:\" */
            else if (last != NULL)
                *last = L'\0';
        }
        wchar_t *cut = wcsrchr(folder, L'\\');
        DWORD attributes = GetFileAttributesW(folder);
        if (save && !too_long && cut != NULL && cut[1] != L'\0' &&
            attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            IFileDialog_SetFileName(dialog, cut + 1);
        /* Up one folder at a time; "C:\" is the last a drive has. */
        while (cut != NULL && !is_folder(folder)) {
            if (cut == folder + 2 && folder[1] == L':' && cut[1] != L'\0')
                cut[1] = L'\0';
            else
                *cut = L'\0';
            cut = wcsrchr(folder, L'\\');
        }
        IShellItem *item = NULL;
        if (is_folder(folder) &&
            SUCCEEDED(SHCreateItemFromParsingName(folder, NULL, &IID_IShellItem, (void **)&item))) {
            IFileDialog_SetFolder(dialog, item);
            IShellItem_Release(item);
        }
    }
    free(folder);
    free(given);
}

/* Shows message as a line of text inside the dialog; a dialog that cannot add controls shows
   its title alone. */
static void set_message(IFileDialog *dialog, const char *message) {
    IFileDialogCustomize *customize = NULL;
    wchar_t *text = *message ? wide_copy(message) : NULL;
    if (text != NULL && SUCCEEDED(IFileDialog_QueryInterface(dialog, &IID_IFileDialogCustomize,
                                                             (void **)&customize))) {
        IFileDialogCustomize_AddText(customize, 1, text);
        IFileDialogCustomize_Release(customize);
    }
    free(text);
}

/* Builds, shows and reads one common item dialog; runs in a single-threaded apartment. */
static void run_file_dialog(struct file_dialog *call) {
    IFileDialog *dialog = NULL;
    if (FAILED(CoCreateInstance(call->kind, NULL, CLSCTX_INPROC_SERVER, &IID_IFileDialog,
                                (void **)&dialog)))
        return;
    int slot = note_dialog_thread();
    FILEOPENDIALOGOPTIONS options = 0;
    IFileDialog_GetOptions(dialog, &options);
    IFileDialog_SetOptions(dialog, options | call->options);
    wchar_t *title = wide_title(call->title);
    if (title != NULL)
        IFileDialog_SetTitle(dialog, title);
    free(title);
    set_message(dialog, call->message);
    if (call->filters != NULL)
        set_file_types(dialog, call->filters, call->kind == &CLSID_FileSaveDialog);
    if (call->initial_folder != NULL && *call->initial_folder)
        set_start(dialog, call->initial_folder, call->kind == &CLSID_FileSaveDialog);
    /* Cancel gives HRESULT_FROM_WIN32(ERROR_CANCELLED): no answer, like any other failure. */
    if (IFileDialog_Show(dialog, call->owner) == S_OK) {
        if (call->chosen != NULL) {
            copy_results(dialog, call->chosen);
        } else {
            IShellItem *item = NULL;
            if (SUCCEEDED(IFileDialog_GetResult(dialog, &item))) {
                call->path = item_path(item);
                IShellItem_Release(item);
            }
        }
    }
    IFileDialog_Release(dialog);
    forget_dialog_thread(slot);
}

static DWORD WINAPI apartment_thread(LPVOID parameter) {
    HRESULT entered = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (SUCCEEDED(entered)) {
        run_file_dialog(parameter);
        CoUninitialize();
    }
    return 0;
}

/* Runs the dialog in a single-threaded apartment, where the shell's objects live, leaving the
   calling thread's COM as the host had it. A thread that is not yet in COM joins an apartment
   for the call and leaves it again; one already in a single-threaded apartment stays in it.
   A thread the host put in the multithreaded apartment cannot change: the dialog then runs on
   a thread of its own while this one waits and keeps its own windows answering. */
static void show_file_dialog(struct file_dialog *call) {
    call->owner = program_window();
    HRESULT entered = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (entered != RPC_E_CHANGED_MODE) {
        if (SUCCEEDED(entered)) {
            run_file_dialog(call);
            CoUninitialize();
        }
        return;
    }
    HANDLE thread = CreateThread(NULL, 0, apartment_thread, call, 0, NULL);
    if (thread == NULL)
        return;
    int quit = 0;
    WPARAM quit_code = 0;
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                /* Kept for the host's own loop, as a modal loop does. */
                quit = 1;
                quit_code = msg.wParam;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    CloseHandle(thread);
    if (quit)
        PostQuitMessage((int)quit_code);
}

/* Asks for a name to save under, starting as include/dialogs.h says for initial_folder,
   offering the filters' types; the chosen path as a heap string, or null. The
   dialog asks before a file is replaced. */
char *vantorel_dialogs_save_file(const char *title, const char *message, const char *initial_folder,
                                 const struct dialog_filters *filters) {
    struct file_dialog call = {
        .kind = &CLSID_FileSaveDialog,
        .options =
            FOS_OVERWRITEPROMPT | FOS_PATHMUSTEXIST | FOS_NOREADONLYRETURN | FOS_FORCEFILESYSTEM,
        .title = title,
        .message = message,
        .initial_folder = initial_folder,
        .filters = filters,
    };
    show_file_dialog(&call);
    return call.path;
}

/* Asks for one or more existing files, offering the filters' types; the answer goes into
   chosen, whose count is 0 (and paths untouched) unless the user confirmed a choice. */
void vantorel_dialogs_open_file(const char *title, const char *message,
                                const struct dialog_filters *filters, struct dialog_paths *chosen) {
    struct file_dialog call = {
        .kind = &CLSID_FileOpenDialog,
        .options =
            FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST | FOS_FORCEFILESYSTEM,
        .title = title,
        .message = message,
        .filters = filters,
        .chosen = chosen,
    };
    chosen->count = 0;
    show_file_dialog(&call);
}

/* Asks for one existing folder; its path as a heap string, or null. */
char *vantorel_dialogs_folder(const char *title, const char *message) {
    struct file_dialog call = {
        .kind = &CLSID_FileOpenDialog,
        .options = FOS_PICKFOLDERS | FOS_PATHMUSTEXIST | FOS_FORCEFILESYSTEM,
        .title = title,
        .message = message,
    };
    show_file_dialog(&call);
    return call.path;
}

/* A dialog runs its modal loop on the thread that asked for it, which the turn lets through
   already. */
int vantorel_dialogs_loop_runs_here(void) {
    return 0;
}
