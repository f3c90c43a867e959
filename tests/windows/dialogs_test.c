/* The windows/ dialogs against Wine's real windows, from inside the process: a watcher thread
   waits for each dialog, reads what it shows (title, text, icon, buttons, owner), checks that
   the host's window is disabled while it is up and still answers messages, and then answers it
   through the dialog's own controls. The file dialogs run with the calling thread outside COM,
   in a single-threaded apartment and in the multithreaded apartment, as a host may have left
   it; afterwards the thread must be in COM exactly as before. With "owners", the dialogs are
   called from the main thread and from threads of their own, over a window of the host's whose
   loop keeps drawing, and without one. Run inside a Wine session of
   scripts/headless/session.sh.

   Usage: dialogs_test [owners] */
#define COBJMACROS
#include "dialogs.h"

#include <shobjidl.h>

#include <windows.h>
#include <objbase.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "check.h"

/* ---------------------------------------------------------------------------------------- */
/* The watcher */

/* What the watcher is told to look for and do, and what it saw. */
struct watch {
    const wchar_t *title; /* the dialog's window title */
    const wchar_t *text;  /* a text one of its controls must show, or null */
    const wchar_t *typed; /* typed into its file name field before answering, or null */
    UINT answer;          /* IDOK, IDCANCEL, or 0 for WM_CLOSE */
    HWND host;            /* the host window that must be disabled meanwhile, or null */
    /* Called once the dialog is up and looked at, before it is answered; may be null. */
    void (*meanwhile)(struct watch *watch);
    void *context; /* for meanwhile */
    /* Seen: */
    HWND dialog;
    int text_found;
    int icon_warning, icon_information, icon_question;
    wchar_t buttons[8][32];
    int button_count;
    HWND owner, root_owner;
    int host_enabled, host_answered;
};

/* The system icons a message box shows: IDI_WARNING, IDI_INFORMATION and IDI_QUESTION. */
static BOOL CALLBACK look_at_child(HWND child, LPARAM parameter) {
    struct watch *watch = (struct watch *)parameter;
    wchar_t class_name[64], text[512];
    GetClassNameW(child, class_name, 64);
    GetWindowTextW(child, text, 512);
    if (watch->text && wcscmp(text, watch->text) == 0)
        watch->text_found = 1;
    LONG style = GetWindowLongW(child, GWL_STYLE);
    if (_wcsicmp(class_name, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
        HICON icon = (HICON)SendMessageW(child, STM_GETICON, 0, 0);
        watch->icon_warning |= icon && icon == LoadIconW(NULL, MAKEINTRESOURCEW(32515));
        watch->icon_information |= icon && icon == LoadIconW(NULL, MAKEINTRESOURCEW(32516));
        watch->icon_question |= icon && icon == LoadIconW(NULL, MAKEINTRESOURCEW(32514));
    }
    if (_wcsicmp(class_name, L"Button") == 0 && IsWindowVisible(child) &&
        (style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON && watch->button_count < 8)
        wcsncpy(watch->buttons[watch->button_count++], text, 31);
    return TRUE;
}

/* The first visible edit control of the dialog whose text a person types the file name into:
   the one inside the file name combo box, or a plain one. */
static BOOL CALLBACK find_edit(HWND child, LPARAM parameter) {
    wchar_t class_name[64];
    GetClassNameW(child, class_name, 64);
    if (_wcsicmp(class_name, L"Edit") == 0 && IsWindowVisible(child)) {
        *(HWND *)parameter = child;
        return FALSE;
    }
    return TRUE;
}

static DWORD WINAPI watcher(LPVOID parameter) {
    struct watch *watch = parameter;
    for (int i = 0; i < 400 && watch->dialog == NULL; i++) {
        HWND found = FindWindowW(NULL, watch->title);
        if (found && IsWindowVisible(found))
            watch->dialog = found;
        else
            Sleep(50);
    }
    if (watch->dialog == NULL)
        return 0;
    /* Once its thread answers a message it is in its modal loop, its controls laid out (half a
       minute at most, a safety limit). */
    DWORD_PTR answered;
    SendMessageTimeoutW(watch->dialog, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answered);
    EnumChildWindows(watch->dialog, look_at_child, (LPARAM)watch);
    watch->owner = GetWindow(watch->dialog, GW_OWNER);
    watch->root_owner = GetAncestor(watch->dialog, GA_ROOTOWNER);
    if (watch->host) {
        watch->host_enabled = IsWindowEnabled(watch->host);
        DWORD_PTR result;
        watch->host_answered =
            SendMessageTimeoutW(watch->host, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 3000, &result) != 0;
    }
    if (watch->meanwhile)
        watch->meanwhile(watch);
    if (watch->typed) {
        HWND edit = NULL;
        EnumChildWindows(watch->dialog, find_edit, (LPARAM)&edit);
        if (edit)
            SendMessageW(edit, WM_SETTEXT, 0, (LPARAM)watch->typed);
    }
    if (watch->answer)
        PostMessageW(watch->dialog, WM_COMMAND, MAKEWPARAM(watch->answer, BN_CLICKED), 0);
    else
        PostMessageW(watch->dialog, WM_CLOSE, 0, 0);
    return 0;
}

static HANDLE start_watching(struct watch *watch) {
    return CreateThread(NULL, 0, watcher, watch, 0, NULL);
}

static void finish_watching(HANDLE thread, struct watch *watch) {
    CHECK(WaitForSingleObject(thread, 30000) == WAIT_OBJECT_0, "the watcher hung");
    CloseHandle(thread);
    CHECK(watch->dialog != NULL, "no window titled \"%ls\" came up", watch->title);
}

/* ---------------------------------------------------------------------------------------- */
/* Message boxes */

static void check_message_boxes(void) {
    /* flag: warning icon; without it information for the message, a question mark for the
       question. */
    static const struct {
        int flag, question;
        UINT answer;
        int expected;
    } cases[] = {
        {0, 0, IDOK, 0}, {1, 0, IDOK, 0},     {0, 1, IDOK, 1},
        {1, 1, IDOK, 1}, {0, 1, IDCANCEL, 0}, {0, 1, 0, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        struct watch watch = {.title = L"Box \u2713 title",
                              .text = L"The message, \u00e9t\u00e9",
                              .answer = cases[i].answer};
        HANDLE thread = start_watching(&watch);
        int answer = 0;
        if (cases[i].question)
            answer = vantorel_dialogs_dialog_box("Box \xe2\x9c\x93 title",
                                                 "The message, \xc3\xa9t\xc3\xa9", cases[i].flag);
        else
            vantorel_dialogs_message_box("Box \xe2\x9c\x93 title", "The message, \xc3\xa9t\xc3\xa9",
                                         cases[i].flag);
        finish_watching(thread, &watch);
        CHECK(watch.text_found, "case %zu: the message is not shown", i);
        CHECK(answer == cases[i].expected, "case %zu: answered %d", i, answer);
        CHECK(watch.icon_warning == cases[i].flag, "case %zu: warning icon %d", i,
              watch.icon_warning);
        CHECK(cases[i].flag || watch.icon_information == !cases[i].question,
              "case %zu: information icon %d", i, watch.icon_information);
        CHECK(cases[i].flag || watch.icon_question == cases[i].question,
              "case %zu: question icon %d", i, watch.icon_question);
        if (cases[i].question)
            CHECK(watch.button_count == 2 && wcscmp(watch.buttons[0], L"OK") == 0 &&
                      wcscmp(watch.buttons[1], L"Cancel") == 0,
                  "case %zu: %d buttons, \"%ls\" \"%ls\"", i, watch.button_count, watch.buttons[0],
                  watch.buttons[1]);
        else
            CHECK(watch.button_count == 1 && wcscmp(watch.buttons[0], L"OK") == 0,
                  "case %zu: %d buttons, \"%ls\"", i, watch.button_count, watch.buttons[0]);
    }
}

/* ---------------------------------------------------------------------------------------- */
/* Huge texts: what is laid out is a start of bounded length, whatever the input's */

/* The longest text of the dialog's static controls, as a malloc'd copy in the watch's context. */
static BOOL CALLBACK keep_longest_text(HWND child, LPARAM parameter) {
    wchar_t **longest = (wchar_t **)parameter, class_name[64];
    GetClassNameW(child, class_name, 64);
    int length = GetWindowTextLengthW(child);
    if (_wcsicmp(class_name, L"Static") == 0 &&
        (*longest == NULL || length > (int)wcslen(*longest))) {
        wchar_t *text = malloc(((size_t)length + 1) * sizeof *text);
        if (text != NULL && GetWindowTextW(child, text, length + 1) >= 0) {
            free(*longest);
            *longest = text;
        }
    }
    return TRUE;
}

static void read_longest_text(struct watch *watch) {
    EnumChildWindows(watch->dialog, keep_longest_text, (LPARAM)watch->context);
}

/* bytes of "Huge 0 lorem ipsum 1 lorem ipsum 2 ...": words, as a long log or report has them. */
static char *huge_text(size_t bytes) {
    char *text = malloc(bytes + 1);
    size_t used = 0;
    for (int word = 0; text != NULL && used < bytes; word++)
        used += (size_t)snprintf(text + used, bytes + 1 - used, "%s%d lorem ipsum ",
                                 word == 0 ? "Huge " : "", word);
    return text;
}

/* A message box with a title and a message of a megabyte, then of two: it comes up with the
   title's first 1,000 characters and the message's start followed by an ellipsis, the same for
   both (what a message box measures and lays out stopped growing with the input: it took
   36 s for one megabyte when the whole was measured). */
static void check_huge_texts(void) {
    wchar_t *shown[2] = {NULL, NULL};
    for (int i = 0; i < 2; i++) {
        char *text = huge_text((size_t)(i + 1) << 20);
        wchar_t title[1001];
        MultiByteToWideChar(CP_UTF8, 0, text, 1000, title, 1000);
        title[1000] = L'\0';
        struct watch watch = {
            .title = title, .answer = IDOK, .meanwhile = read_longest_text, .context = &shown[i]};
        HANDLE thread = start_watching(&watch);
        vantorel_dialogs_message_box(text, text, 0);
        finish_watching(thread, &watch);
        wchar_t start[200];
        MultiByteToWideChar(CP_UTF8, 0, text, 199, start, 199);
        start[199] = L'\0';
        size_t length = shown[i] != NULL ? wcslen(shown[i]) : 0;
        CHECK(length > 200 && wcsncmp(shown[i], start, 199) == 0 &&
                  wcscmp(shown[i] + length - 2, L"\n\u2026") == 0,
              "%d MB: the message shows \"%.60ls...\" (%zu units)", i + 1,
              shown[i] != NULL ? shown[i] : L"", length);
        free(text);
    }
    CHECK(shown[0] != NULL && shown[1] != NULL && wcscmp(shown[0], shown[1]) == 0,
          "two megabytes show more than one: %zu and %zu units", shown[0] ? wcslen(shown[0]) : 0,
          shown[1] ? wcslen(shown[1]) : 0);
    free(shown[0]);
    free(shown[1]);
}

/* ---------------------------------------------------------------------------------------- */
/* File dialogs in each state of COM a host may leave its thread in */

enum com_state { com_none, com_sta, com_mta };
static const char *const com_names[] = {"outside COM", "in an STA", "in the MTA"};

static void enter(enum com_state state) {
    if (state == com_sta)
        CHECK(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED) == S_OK, "enter an STA");
    if (state == com_mta)
        CHECK(CoInitializeEx(NULL, COINIT_MULTITHREADED) == S_OK, "enter the MTA");
}

/* How deep the calling thread is in an apartment of the kind mode enters: the number of
   CoInitializeEx it made there and has not undone; -1 when it is in the other kind. Counted by
   undoing them all, which leaves the thread outside COM. */
static int drain_com(DWORD mode) {
    for (int depth = 0;; depth++) {
        HRESULT entered = CoInitializeEx(NULL, mode);
        if (entered == S_OK) {
            CoUninitialize();
            return depth;
        }
        if (entered != S_FALSE)
            return -1;
        CoUninitialize();
        CoUninitialize();
    }
}

/* What Wine's own file dialog leaves behind: its Show enters COM on the calling thread and
   does not leave it (measured here on a dialog of its own, closed at once), so a thread is in
   COM that much deeper after any file dialog, whoever shows it. */
static int wine_depth;

/* The thread must be in COM as the host had it before the dialog, give or take what Wine's
   dialog itself leaves when it runs on this thread: outside COM, in its STA or in the MTA, as
   deep as before. */
static void check_left_as_it_was(enum com_state state, const char *what) {
    switch (state) {
    case com_none: {
        int depth = drain_com(COINIT_APARTMENTTHREADED);
        CHECK(depth == wine_depth, "%s outside COM: left %d deep in an STA", what, depth);
        break;
    }
    case com_sta: {
        int depth = drain_com(COINIT_APARTMENTTHREADED);
        CHECK(depth == 1 + wine_depth, "%s in an STA: left %d deep in it", what, depth);
        break;
    }
    case com_mta: {
        /* The dialog ran on a thread of its own, so Wine left nothing here. */
        int depth = drain_com(COINIT_MULTITHREADED);
        CHECK(depth == 1, "%s in the MTA: left %d deep in it", what, depth);
        break;
    }
    }
}

static void measure_wine_depth(void) {
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    IFileDialog *dialog = NULL;
    CHECK(SUCCEEDED(CoCreateInstance(&CLSID_FileOpenDialog, NULL, CLSCTX_INPROC_SERVER,
                                     &IID_IFileDialog, (void **)&dialog)),
          "create a file dialog");
    if (dialog) {
        struct watch watch = {.title = L"Wine's own"};
        IFileDialog_SetTitle(dialog, L"Wine's own");
        HANDLE thread = start_watching(&watch);
        IFileDialog_Show(dialog, NULL);
        finish_watching(thread, &watch);
        IFileDialog_Release(dialog);
    }
    CoUninitialize();
    wine_depth = drain_com(COINIT_APARTMENTTHREADED);
    printf("Wine's file dialog leaves its thread %d deep in COM\n", wine_depth);
}

/* The frames the host's windows have drawn: each tick of a window's timer is one, as in a
   program that draws its own window from its loop. */
static volatile LONG frames;

static LRESULT CALLBACK host_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_TIMER) {
        InterlockedIncrement(&frames);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

/* A window of the host's main thread, shown and active, for the dialogs to be modal to; it
   draws a frame every 15 ms while its thread runs a message loop. */
static HWND host_window(const wchar_t *title) {
    static ATOM host_class;
    if (!host_class) {
        WNDCLASSW description = {.lpfnWndProc = host_procedure,
                                 .hInstance = GetModuleHandleW(NULL),
                                 .lpszClassName = L"vantorel host"};
        host_class = RegisterClassW(&description);
    }
    HWND window = CreateWindowExW(0, L"vantorel host", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50,
                                  50, 300, 200, NULL, NULL, GetModuleHandleW(NULL), NULL);
    SetTimer(window, 1, 15, NULL);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    return window;
}

static void make_file(const wchar_t *path) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    CloseHandle(file);
}

static void check_file_dialogs(const wchar_t *folder_w, const char *folder) {
    wchar_t picked_w[MAX_PATH];
    char picked[MAX_PATH];
    swprintf(picked_w, MAX_PATH, L"%ls\\picked.txt", folder_w);
    snprintf(picked, MAX_PATH, "%s\\picked.txt", folder);
    make_file(picked_w);
    wchar_t saved_w[MAX_PATH];
    char saved[MAX_PATH];
    swprintf(saved_w, MAX_PATH, L"%ls\\saved.txt", folder_w);
    snprintf(saved, MAX_PATH, "%s\\saved.txt", folder);

    CHECK(drain_com(COINIT_APARTMENTTHREADED) == 0, "in COM before any file dialog");
    measure_wine_depth();
    HWND host = host_window(L"vantorel host");
    for (int state = com_none; state <= com_mta; state++) {
        const char *mode = com_names[state];
        enter(state);
        if (state == com_mta)
            /* A quit the host is sent meanwhile stays for its own loop. */
            PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 7, 0);

        struct watch watch = {.title = L"Open \u2713",
                              .text = L"Pick one, \u00e9",
                              .typed = picked_w,
                              .answer = IDOK,
                              .host = host};
        HANDLE thread = start_watching(&watch);
        struct dialog_paths chosen = {-1, NULL};
        vantorel_dialogs_open_file("Open \xe2\x9c\x93", "Pick one, \xc3\xa9", NULL, &chosen);
        finish_watching(thread, &watch);
        CHECK(chosen.count == 1 && strcmp(shown(chosen.paths[0]), picked) == 0,
              "open %s: %d paths, the first \"%s\"", mode, chosen.count,
              chosen.count > 0 ? shown(chosen.paths[0]) : "");
        for (int i = 0; i < chosen.count; i++)
            free(chosen.paths[i]);
        if (chosen.count > 0)
            free(chosen.paths);
        CHECK(watch.text_found, "open %s: the message is not shown", mode);
        CHECK(watch.owner == host, "open %s: owned by %p, not the host's window", mode,
              (void *)watch.owner);
        CHECK(!watch.host_enabled, "open %s: the host's window took input meanwhile", mode);
        CHECK(watch.host_answered, "open %s: the host's window did not answer meanwhile", mode);
        check_left_as_it_was(state, "open");
        if (state == com_mta) {
            MSG msg;
            CHECK(PeekMessageW(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE) && msg.wParam == 7,
                  "open in the MTA: the host's quit message was lost");
        }

        enter(state);
        watch = (struct watch){.title = L"Save", .typed = saved_w, .answer = IDOK, .host = host};
        thread = start_watching(&watch);
        char *path = vantorel_dialogs_save_file("Save", "", "", NULL);
        finish_watching(thread, &watch);
        CHECK(path && strcmp(path, saved) == 0, "save %s: \"%s\"", mode, shown(path));
        free(path);
        check_left_as_it_was(state, "save");

        enter(state);
        watch = (struct watch){.title = L"Folder",
                               .text = L"Where to",
                               .typed = folder_w,
                               .answer = IDOK,
                               .host = host};
        thread = start_watching(&watch);
        path = vantorel_dialogs_folder("Folder", "Where to");
        finish_watching(thread, &watch);
        CHECK(path && strcmp(path, folder) == 0, "folder %s: \"%s\"", mode, shown(path));
        free(path);
        check_left_as_it_was(state, "folder");

        /* Cancelled, by the close box: no answer, nothing allocated. */
        enter(state);
        watch = (struct watch){.title = L"Open to cancel", .answer = 0};
        thread = start_watching(&watch);
        chosen = (struct dialog_paths){-1, (char **)&chosen};
        vantorel_dialogs_open_file("Open to cancel", "", NULL, &chosen);
        finish_watching(thread, &watch);
        CHECK(chosen.count == 0 && chosen.paths == (char **)&chosen, "open cancelled %s: count %d",
              mode, chosen.count);
        check_left_as_it_was(state, "cancelled open");
    }

    /* The current document as the folder: the dialog starts in its folder, with its name in the
       name field. */
    struct watch watch = {.title = L"Save as",
                          .text = L"picked.txt",
                          .typed = L"renamed.txt",
                          .answer = IDOK,
                          .host = host};
    HANDLE thread = start_watching(&watch);
    char *path = vantorel_dialogs_save_file("Save as", "", picked, NULL);
    finish_watching(thread, &watch);
    char renamed[MAX_PATH];
    snprintf(renamed, MAX_PATH, "%s\\renamed.txt", folder);
    CHECK(watch.text_found, "save as: the document's name is not suggested");
    CHECK(path && strcmp(path, renamed) == 0, "save as: \"%s\"", shown(path));
    free(path);

    /* A start far longer than any path Windows takes, of folders that do not exist: the dialog
       starts in the nearest that does (the walk up to it once took seconds, growing with the
       square of the path's length). */
    size_t deep_size = strlen(folder) + 200000;
    char *deep = malloc(deep_size + sizeof "\\missing");
    char *end = deep + strlen(folder);
    memcpy(deep, folder, strlen(folder));
    for (; (size_t)(end - deep) < deep_size; end += strlen("\\missing"))
        memcpy(end, "\\missing", strlen("\\missing"));
    *end = '\0';
    watch = (struct watch){
        .title = L"Save from far below", .typed = L"below.txt", .answer = IDOK, .host = host};
    thread = start_watching(&watch);
    path = vantorel_dialogs_save_file("Save from far below", "", deep, NULL);
    finish_watching(thread, &watch);
    char below[MAX_PATH];
    snprintf(below, MAX_PATH, "%s\\below.txt", folder);
    CHECK(path && strcmp(path, below) == 0, "save from far below: \"%s\"", shown(path));
    free(path);
    free(deep);
    drain_com(COINIT_APARTMENTTHREADED);
    DestroyWindow(host);
}

/* ---------------------------------------------------------------------------------------- */
/* Owners and threads: each dialog belongs to the program's window, from whichever thread it is
   called, and the host's own loop goes on meanwhile */

enum dialog_kind { kind_message, kind_question, kind_open, kind_save, kind_folder };

/* Shows one dialog of kind titled title and throws its answer away. */
static void show_dialog(enum dialog_kind kind, const char *title) {
    struct dialog_paths chosen = {0, NULL};
    switch (kind) {
    case kind_message:
        vantorel_dialogs_message_box(title, "Over the host", 0);
        break;
    case kind_question:
        vantorel_dialogs_dialog_box(title, "Over the host?", 1);
        break;
    case kind_open:
        vantorel_dialogs_open_file(title, "", NULL, &chosen);
        for (int i = 0; i < chosen.count; i++)
            free(chosen.paths[i]);
        if (chosen.count > 0)
            free(chosen.paths);
        break;
    case kind_save:
        free(vantorel_dialogs_save_file(title, "", "", NULL));
        break;
    case kind_folder:
        free(vantorel_dialogs_folder(title, ""));
        break;
    }
}

/* A dialog called in the COM state given, which a file dialog must leave as it was (a message
   box has nothing to do with COM), on a thread of its own or the host's main thread. */
struct worker_call {
    enum dialog_kind kind;
    const char *title;
    enum com_state com;
};

static DWORD WINAPI worker(LPVOID parameter) {
    struct worker_call *call = parameter;
    enter(call->com);
    show_dialog(call->kind, call->title);
    if (call->kind >= kind_open)
        check_left_as_it_was(call->com, call->title);
    else
        drain_com(COINIT_APARTMENTTHREADED);
    return 0;
}

/* Runs the host's message loop until thread ends; false when it did not within a minute (a
   safety limit). */
static int pump_until(HANDLE thread) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 60000) {
        DWORD woken = MsgWaitForMultipleObjects(1, &thread, FALSE, 60000, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0)
            return 1;
        if (woken != WAIT_OBJECT_0 + 1)
            return 0;
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return 0;
}

/* Pumps the host's messages until the host's window is the foreground one again; false when it
   was not within ten seconds (a safety limit). */
static int pump_until_foreground(HWND window) {
    DWORD start = GetTickCount();
    while (GetForegroundWindow() != window && GetTickCount() - start < 10000) {
        MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return GetForegroundWindow() == window;
}

/* While the dialog is up: the host's frames must go on, twenty of them (a minute at most, a
   safety limit); context receives whether they did. */
static void wait_for_frames(struct watch *watch) {
    LONG start = frames;
    DWORD began = GetTickCount();
    while (frames - start < 20 && GetTickCount() - began < 60000)
        Sleep(10);
    *(int *)watch->context = frames - start >= 20;
}

/* While a first dialog is up, with no window of the host's: a second, from another thread, must
   not belong to the first, which is the library's; context receives the second's watch. */
static void second_dialog(struct watch *first) {
    (void)first;
    struct watch *second = first->context;
    struct worker_call call = {kind_message, "Second", com_none};
    *second = (struct watch){.title = L"Second", .answer = IDOK};
    HANDLE watching = start_watching(second);
    HANDLE thread = CreateThread(NULL, 0, worker, &call, 0, NULL);
    CHECK(WaitForSingleObject(thread, 60000) == WAIT_OBJECT_0, "the second dialog hung");
    CloseHandle(thread);
    finish_watching(watching, second);
}

/* The host's windows as a case sets them up. */
enum host_state {
    host_none,       /* no window of the host's */
    host_active,     /* its window, active and in front, its loop running */
    host_hidden,     /* its window, hidden */
    host_behind,     /* its window in front is disabled: the one behind it is the owner */
    host_not_pumping /* its window, but its thread runs no loop meanwhile */
};

static void check_owners(void) {
    static const struct {
        enum dialog_kind kind;
        int on_worker;
        enum host_state host;
        enum com_state com;
    } cases[] = {
        {kind_message, 0, host_active, com_none},
        {kind_message, 1, host_active, com_none},
        {kind_question, 1, host_active, com_none},
        {kind_open, 1, host_active, com_none},
        {kind_save, 1, host_active, com_mta},
        {kind_folder, 1, host_active, com_sta},
        {kind_folder, 0, host_active, com_none},
        {kind_message, 1, host_none, com_none},
        {kind_open, 1, host_none, com_none},
        {kind_message, 1, host_hidden, com_none},
        {kind_message, 1, host_behind, com_none},
        {kind_save, 1, host_behind, com_none},
        {kind_question, 1, host_not_pumping, com_none},
    };
    static const char *const kinds[] = {"message", "question", "open", "save", "folder"};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        enum host_state state = cases[i].host;
        HWND host = state != host_none ? host_window(L"vantorel host") : NULL;
        HWND in_front = NULL;
        if (state == host_hidden)
            ShowWindow(host, SW_HIDE);
        if (state == host_behind) {
            in_front = host_window(L"vantorel host, disabled");
            EnableWindow(in_front, FALSE);
        }
        HWND expected = state == host_active || state == host_behind ? host : NULL;
        char title[64];
        snprintf(title, sizeof title, "Owned %s %zu", kinds[cases[i].kind], i);
        wchar_t wide_title[64];
        MultiByteToWideChar(CP_UTF8, 0, title, -1, wide_title, 64);
        int framed = 0;
        int pumped = state == host_active || state == host_behind;
        struct watch watch = {.title = wide_title,
                              .answer = cases[i].kind == kind_message ? IDOK : 0,
                              .host = pumped ? host : NULL,
                              .meanwhile = pumped ? wait_for_frames : NULL,
                              .context = &framed};
        HANDLE watching = start_watching(&watch);
        struct worker_call call = {cases[i].kind, title, cases[i].com};
        if (cases[i].on_worker) {
            HANDLE thread = CreateThread(NULL, 0, worker, &call, 0, NULL);
            if (state == host_not_pumping)
                CHECK(WaitForSingleObject(thread, 60000) == WAIT_OBJECT_0,
                      "case %zu: the dialog waited on the host's stopped loop", i);
            else
                CHECK(pump_until(thread), "case %zu: the dialog's thread did not end", i);
            CloseHandle(thread);
        } else {
            worker(&call);
        }
        finish_watching(watching, &watch);
        CHECK(watch.owner == expected && watch.root_owner == (expected ? expected : watch.dialog),
              "case %zu: owned by %p (root %p), not %p", i, (void *)watch.owner,
              (void *)watch.root_owner, (void *)expected);
        if (pumped) {
            CHECK(!watch.host_enabled, "case %zu: the host's window took input meanwhile", i);
            CHECK(framed, "case %zu: the host's loop stalled meanwhile", i);
            CHECK(IsWindowEnabled(host), "case %zu: the host's window stayed disabled", i);
            CHECK(pump_until_foreground(host), "case %zu: the host's window is not in front again",
                  i);
        }
        if (in_front)
            DestroyWindow(in_front);
        if (host)
            DestroyWindow(host);
    }

    /* A dialog up, no window of the host's: the next is not the first's. */
    struct watch second = {0};
    struct watch first = {
        .title = L"First", .answer = IDOK, .meanwhile = second_dialog, .context = &second};
    HANDLE watching = start_watching(&first);
    struct worker_call call = {kind_message, "First", com_none};
    HANDLE thread = CreateThread(NULL, 0, worker, &call, 0, NULL);
    CHECK(WaitForSingleObject(thread, 60000) == WAIT_OBJECT_0, "the first dialog hung");
    CloseHandle(thread);
    finish_watching(watching, &first);
    CHECK(first.owner == NULL, "the first dialog is owned by %p", (void *)first.owner);
    CHECK(second.owner == NULL, "the second dialog is owned by %p, the first is %p",
          (void *)second.owner, (void *)first.dialog);
}

int main(int argc, char **argv) {
    wchar_t folder_w[MAX_PATH];
    GetTempPathW(MAX_PATH, folder_w);
    wcscat(folder_w, L"vantorel dialogs \u00e9");
    CreateDirectoryW(folder_w, NULL);
    char folder[MAX_PATH];
    WideCharToMultiByte(CP_UTF8, 0, folder_w, -1, folder, MAX_PATH, NULL, NULL);

    if (argc > 1 && strcmp(argv[1], "owners") == 0) {
        measure_wine_depth();
        check_owners();
        return report("dialog owners");
    }
    check_message_boxes();
    check_huge_texts();
    check_file_dialogs(folder_w, folder);
    return report("dialogs");
}
