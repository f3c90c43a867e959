// The calls of the install test (e2e/install.sh) made in a stand-in host, hxcpp's or, built with
// INSTALL_CALLS_HL, HashLink's, on the library at the path given: one line per call, its answer
// or the failure it raised as the host shows it, as e2e/Install.hx prints them on Neko. The host
// then counts no breach of its rules (a host value touched in a blocking region, a failure raised
// inside one, ...); a breach is a line of its own and the status 1.
//
// Usage: install_calls <library> <call...>, the calls named as in Install.hx; or
//        install_calls <library> every: each primitive of the table but vantorel_init, with
//        arguments of the kinds its rows give, printed as "<primitive> <the module file it
//        needs, from the modules' lists, or ->: <answer>".
#if defined(INSTALL_CALLS_HL)
#include "hl_standin.h"
#else
#include "standin.h"
#endif

#include "../common/argument_rows.h"
#include "module.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

#if defined(INSTALL_CALLS_HL)
using namespace hl_standin;
using value = Value *;

value text_of(const std::string &utf8) {
    return text(utf8);
}

// What the library answered, as Install.hx prints it.
std::string shown(value v) {
    if (!v)
        return "null";
    if (v->type->kind == kind_i32)
        return std::to_string(v->v.i);
    if (v->type->kind == kind_bool)
        return v->v.b ? "true" : "false";
    if (v->type == &string_class)
        return utf8_of(v);
    if (v->type->kind == kind_dynamic_object)
        return shown(field(v, "w")) + "x" + shown(field(v, "h"));
    return "<" + std::to_string(v->type->kind) + ">";
}

struct Host {
    Library library;
    explicit Host(const char *path) : library(path) {
        library.call("hashlink_init", {text(""), array({text("")})});
    }
    // The call's answer, or "failure <text>" as hl shows what a native threw.
    std::string call(const std::string &name, const std::vector<value> &arguments) {
        try {
            return shown(library.call(name, arguments));
        } catch (const Thrown &thrown) {
            return "failure " + thrown.text;
        }
    }
};
#else
using namespace standin;

value text_of(const std::string &utf8) {
    return string(utf8);
}

std::string shown(value v) {
    if (!v)
        return "null";
    switch (v->type) {
    case type_int:
        return std::to_string(v->int_value);
    case type_bool:
        return v->bool_value ? "true" : "false";
    case type_string:
        return v->bytes;
    case type_object:
        return shown(field(v, "w")) + "x" + shown(field(v, "h"));
    case type_array: {
        std::string joined;
        for (value element : v->elements)
            joined += (joined.empty() ? "" : ",") + shown(element);
        return joined;
    }
    default:
        return "<" + std::to_string(v->type) + ">";
    }
}

struct Host {
    Library library;
    explicit Host(const char *path) : library(path) {}
    // The call's answer, or "failure <text>" as hxcpp shows what hx_fail threw.
    std::string call(const std::string &name, const std::vector<value> &a) {
        try {
            switch (a.size()) {
            case 0:
                return shown(library.call(name));
            case 1:
                return shown(library.call(name, a[0]));
            case 2:
                return shown(library.call(name, a[0], a[1]));
            case 3:
                return shown(library.call(name, a[0], a[1], a[2]));
            default:
                return shown(library.call(name, a[0], a[1], a[2], a[3]));
            }
        } catch (const Failure &f) {
            return "failure Failure " + f.message + " @ " + f.source + ":" + std::to_string(f.line);
        }
    }
};
#endif

// A call of the test: its primitive and arguments.
struct Call {
    const char *name;
    const char *primitive;
    std::vector<value> (*arguments)();
};

const Call calls[] = {
    {"temp", "fileutils_get_temp_folder", [] { return std::vector<value>{}; }},
    {"screen", "display_get_screen_size", [] { return std::vector<value>{}; }},
    {"key", "misc_get_key_state", [] { return std::vector<value>{integer(0x61)}; }},
    {"clipboard-set", "clipboard_set_text", [] { return std::vector<value>{text_of("x")}; }},
    {"clipboard-get", "clipboard_get_text", [] { return std::vector<value>{}; }},
    {"clear", "clipboard_clear", [] { return std::vector<value>{}; }},
    {"question", "dialogs_dialog_box",
     [] {
         return std::vector<value>{text_of("Install"), text_of("Shown?"), boolean(false)};
     }},
    {"message", "dialogs_message_box",
     [] {
         return std::vector<value>{text_of("Install"), text_of("Shown?"), boolean(false)};
     }},
    {"open", "dialogs_open_file",
     [] {
         return std::vector<value>{text_of("Install"), text_of("Open"), null()};
     }},
    {"save", "dialogs_save_file",
     [] {
         return std::vector<value>{text_of("Install"), text_of("Save"), text_of(""), null()};
     }},
    {"folder", "dialogs_folder",
     [] {
         return std::vector<value>{text_of("Install"), text_of("Folder")};
     }},
    {"settings", "registry_get_value",
     [] {
         return std::vector<value>{integer(1), text_of("Software\\Install"), text_of("kept")};
     }},
    {"url", "browser_launch",
     [] { return std::vector<value>{text_of("https://example.org/install")}; }},
};

// The module file each primitive's platform function is in, from the modules' lists.
std::map<std::string, std::string> modules() {
    std::map<std::string, std::string> in;
#define GLIB_ANSWER(result, name, params, args, empty) in[#name] = VANTOREL_GLIB_MODULE;
#define GLIB_ACT(name, params, args, empty) in[#name] = VANTOREL_GLIB_MODULE;
#define GTK_ANSWER(result, name, params, args, empty) in[#name] = VANTOREL_GTK_MODULE;
#define GTK_ACT(name, params, args, empty) in[#name] = VANTOREL_GTK_MODULE;
    VANTOREL_GLIB_CALLS(GLIB_ANSWER, GLIB_ACT)
#define NOT_A_PRIMITIVE(...)
    VANTOREL_GTK_CALLS(GTK_ANSWER, GTK_ACT, NOT_A_PRIMITIVE)
#undef GLIB_ANSWER
#undef GLIB_ACT
#undef GTK_ANSWER
#undef GTK_ACT
#undef NOT_A_PRIMITIVE
    return in;
}

// Calls every primitive of the table but the set-up, each with arguments its tests pass and
// its platform function is handed: every text a URL the library opens.
void every(Host &host) {
    auto kinds = argument_rows::table_kinds();
    auto in = modules();
    std::vector<std::string> names;
#define NAME(name, arity, lock, region, thread_line, result) names.push_back(#name);
    VANTOREL_PRIMITIVES(NAME)
#undef NAME
    for (const std::string &name : names) {
        if (name == "vantorel_init")
            continue;
        std::vector<value> arguments;
        for (argument_rows::Kind kind : kinds[name])
            arguments.push_back(kind == argument_rows::Kind::string
                                    ? text_of("https://example.org/install")
                                : kind == argument_rows::Kind::integer ? integer(1)
                                : kind == argument_rows::Kind::boolean ? boolean(false)
                                                                       : null());
        std::string module = in.count(name) ? in[name] : "-";
        printf("%s %s: %s\n", name.c_str(), module.c_str(), host.call(name, arguments).c_str());
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: install_calls <library> <call...>\n");
        return 2;
    }
    Host host(argv[1]);
    host.call("vantorel_init", {});
    bool all = argc == 3 && argv[2] == std::string("every");
    if (all)
        every(host);
    for (int i = 2; !all && i < argc; i++) {
        const Call *call = nullptr;
        for (const Call &c : calls)
            if (argv[i] == std::string(c.name))
                call = &c;
        if (!call) {
            fprintf(stderr, "install_calls: no call %s\n", argv[i]);
            return 2;
        }
        std::string answer = host.call(call->primitive, call->arguments());
        // The temp folder is the session's: what matters is that there is one.
        if (call->name == std::string("temp") && !answer.empty() && answer.back() == '/')
            answer = "folder";
        printf("%s: %s\n", call->name, answer.c_str());
    }
    if (misuse_count() != 0) {
        printf("the host's rules broken: %s\n", misuse_log().c_str());
        return 1;
    }
    return 0;
}
