// One dialog of the library as shipped, from a host: loads the ndll into the stand-in hxcpp host
// as hxcpp loads it, calls one dialog primitive with host values and prints the host value it
// gave back. e2e.sh answers the dialog meanwhile as a person would.
//
// Usage: dialog_runner [--mta] <ndll> <dialog> <argument...>
//   message | question   <title> <message> <flag: 0 or 1>
//   save                 <title> <message> <initial folder> [<description> <pattern>]...
//   open                 <title> <message> [<description> <pattern>]...
//   folder               <title> <message>
// --mta: the host has put its main thread in COM's multithreaded apartment first.
// Prints null, true, false, "<text>" or ["<text>", ...]; texts as UTF-8, as they came.
#include "standin.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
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

int usage() {
    fprintf(stderr, "usage: dialog_runner [--mta] <ndll> <dialog> <argument...>\n");
    return 2;
}

} // namespace

int main() {
    int argc = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 1; i < argc; i++)
        args.push_back(utf8(wide[i]));
    if (!args.empty() && args[0] == "--mta") {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
            return 3;
        args.erase(args.begin());
    }
    if (args.size() < 4)
        return usage();
    Library library(args[0]);
    const std::string &dialog = args[1];
    value title = string(args[2]), message = string(args[3]);
    value result;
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
        return usage();
    }
    printf("%s\n", shown(result).c_str());
    return misuse_count() == 0 ? 0 : 4;
}
