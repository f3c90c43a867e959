// One dialog of the library as shipped, from a host: loads the ndll into the stand-in hxcpp host
// as hxcpp loads it, calls one dialog primitive with host values and prints the host value it
// gave back. e2e.sh answers the dialog meanwhile as a person would.
//
// Usage: dialog_runner [--mta | --host-window] <ndll> <dialog> <argument...>
//   message | question   <title> <message> <flag: 0 or 1>
//   save                 <title> <message> <initial folder> [<description> <pattern>]...
//   open                 <title> <message> [<description> <pattern>]...
//   folder               <title> <message>
// --mta: the host has put its main thread in COM's multithreaded apartment first.
// --host-window: the host has a window of its own, drawn from its main thread's loop, and calls
//   the dialog from a thread of its own; the answer is printed as ever, and the run fails
//   (status 5, why on stderr) unless the dialog belonged to that window, which was disabled
//   while it was up and enabled after, and the loop drew frames meanwhile.
// Prints null, true, false, "<text>" or ["<text>", ...]; texts as UTF-8, as they came.
#include "standin.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

using namespace standin;

namespace {

std::string utf8(const wchar_t *wide) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(bytes > 0 ? bytes - 1 : 0, '\0');
    if (bytes > 1)
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], bytes, nullptr, nullptr);
    return text;
}

std::string shown(value v) {
    if (!v)
        return "null";
    switch (v->type) {
    case type_bool:
        return v->bool_value ? "true" : "false";
    case type_string:
        return "\"" + v->bytes + "\"";
    case type_array: {
        std::string list = "[";
        for (size_t i = 0; i < v->elements.size(); i++)
            list += (i ? ", " : "") + shown(v->elements[i]);
        return list + "]";
    }
    default:
        return "<unexpected type " + std::to_string(v->type) + ">";
    }
}

// The filter object of the pairs of arguments from first on, or null when there are none.
value filters(const std::vector<std::string> &args, size_t first) {
    if (first >= args.size())
        return null();
    std::vector<value> descriptions, patterns;
    for (size_t i = first; i + 1 < args.size(); i += 2) {
        descriptions.push_back(string(args[i]));
        patterns.push_back(string(args[i + 1]));
    }
    return object({{"count", integer(static_cast<int>(descriptions.size()))},
                   {"descriptions", array(descriptions)},
                   {"extensions", array(patterns)}});
}

// Calls the dialog primitive that args (<ndll> <dialog> <argument...>) name with host values;
// false when they name none.
bool call_dialog(Library &library, const std::vector<std::string> &args, value &result) {
    const std::string &dialog = args[1];
    value title = string(args[2]), message = string(args[3]);
    if ((dialog == "message" || dialog == "question") && args.size() == 5) {
        value flag = standin::boolean(args[4] == "1");
        result = dialog == "message" ? library.call("dialogs_message_box", title, message, flag)
                                     : library.call("dialogs_dialog_box", title, message, flag);
    } else if (dialog == "save" && args.size() >= 5) {
        result =
            library.call("dialogs_save_file", title, message, string(args[4]), filters(args, 5));
    } else if (dialog == "open") {
        result = library.call("dialogs_open_file", title, message, filters(args, 4));
    } else if (dialog == "folder" && args.size() == 4) {
        result = library.call("dialogs_folder", title, message);
    } else {
        return false;
    }
    return true;
}

int usage() {
    fprintf(stderr, "usage: dialog_runner [--mta | --host-window] <ndll> <dialog> <argument...>\n");
    return 2;
}

// The host's window draws a frame at each tick of its timer, as a program's loop would: the count
// of frames, which the screenshots show.
volatile LONG frames = 0;

LRESULT CALLBACK host_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_TIMER) {
        InterlockedIncrement(&frames);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        wchar_t text[64];
        int length = swprintf(text, 64, L"Frame %ld", static_cast<long>(frames));
        TextOutW(dc, 20, 620, text, length);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

// What the host's loop saw of the dialog: a visible window it owns, the host disabled then, and
// the frames drawn while it was up.
struct Sighting {
    HWND host;
    HWND owned = nullptr;
    bool host_disabled = false;
    LONG first_frame = 0, last_frame = 0;
};

BOOL CALLBACK find_owned(HWND window, LPARAM parameter) {
    auto *sighting = reinterpret_cast<Sighting *>(parameter);
    if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == sighting->host) {
        if (!sighting->owned)
            sighting->first_frame = frames;
        sighting->owned = window;
        sighting->last_frame = frames;
        sighting->host_disabled = sighting->host_disabled || !IsWindowEnabled(sighting->host);
        return FALSE;
    }
    return TRUE;
}

// Runs call on a thread of its own while the main thread runs the host window's loop; the
// host's checks of the dialog go to stderr, and false when one failed.
template <typename Call> bool from_worker_over_window(Call call) {
    WNDCLASSW description = {};
    description.lpfnWndProc = host_procedure;
    description.hInstance = GetModuleHandleW(nullptr);
    description.lpszClassName = L"dialog runner host";
    description.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&description);
    HWND host = CreateWindowExW(0, L"dialog runner host", L"dialog runner host",
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 900, 700, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    SetTimer(host, 1, 15, nullptr);
    SetForegroundWindow(host);
    struct Worker {
        Call *call;
        static DWORD WINAPI run(LPVOID parameter) {
            (*static_cast<Worker *>(parameter)->call)();
            return 0;
        }
    } worker{&call};
    HANDLE thread = CreateThread(nullptr, 0, Worker::run, &worker, 0, nullptr);
    Sighting sighting;
    sighting.host = host;
    // The loop ends with the worker (the caller's timeout bounds it).
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        EnumWindows(find_owned, reinterpret_cast<LPARAM>(&sighting));
        // The sign e2e.sh waits for before it answers.
        if (sighting.owned && sighting.last_frame - sighting.first_frame >= 20)
            SetWindowTextW(host, L"dialog runner host: drew 20 frames under the dialog");
    }
    CloseHandle(thread);
    bool right = true;
    if (!sighting.owned) {
        fprintf(stderr, "no window owned by the host's came up\n");
        right = false;
    }
    if (sighting.owned && !sighting.host_disabled) {
        fprintf(stderr, "the host's window took input while the dialog was up\n");
        right = false;
    }
    if (!IsWindowEnabled(host)) {
        fprintf(stderr, "the host's window stayed disabled\n");
        right = false;
    }
    if (sighting.last_frame - sighting.first_frame < 20) {
        fprintf(stderr, "the host drew %ld frames while the dialog was up\n",
                static_cast<long>(sighting.last_frame - sighting.first_frame));
        right = false;
    }
    DestroyWindow(host);
    return right;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 1; i < argc; i++)
        args.push_back(utf8(wide[i]));
    bool host_window = false;
    if (!args.empty() && args[0] == "--mta") {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
            return 3;
        args.erase(args.begin());
    } else if (!args.empty() && args[0] == "--host-window") {
        host_window = true;
        args.erase(args.begin());
    }
    if (args.size() < 4)
        return usage();
    Library library(args[0]);
    value result;
    bool known = false, right = true;
    if (host_window)
        right = from_worker_over_window([&] { known = call_dialog(library, args, result); });
    else
        known = call_dialog(library, args, result);
    if (!known)
        return usage();
    printf("%s\n", shown(result).c_str());
    if (!right)
        return 5;
    return misuse_count() == 0 ? 0 : 4;
}
