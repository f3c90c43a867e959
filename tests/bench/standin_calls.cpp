// One call from an hxcpp host, the stand-in host of the tests (tests/hxcpp_host), which loads
// and enters the library as an hxcpp executable does: the library's primitive against the raw
// one of raw_hxcpp.cpp, an ndll written on the host's own CFFI doing the same work on the same
// platform. The executable exports hx_cffi alone, so the scripted platform finds no host to
// report its calls to, as in a real hxcpp program.
//   standin_calls <library> <raw library> <calls>   prints a callgrind mark "<case> <calls>"
//                                                   for each case, under callgrind
#include "standin.h"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace standin;

namespace {

// The results stay in the host's pool until the process ends, as nothing collects them.
template <typename Call> void measure(const char *name, int calls, Call call) {
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < calls; i++)
        call();
    std::string mark = std::string(name) + " " + std::to_string(calls);
    CALLGRIND_DUMP_STATS_AT(mark.c_str());
}

typedef value (*prim0)();
typedef value (*prim1)(value);

void run(const char *path, const char *raw_path, int calls) {
    Library library(path), raw(raw_path);
    auto found = [](const Library &from, const char *name, int arity) {
        void *address = from.primitive(name, arity);
        if (!address) {
            fprintf(stderr, "standin_calls: no primitive %s\n", name);
            exit(1);
        }
        return address;
    };
    auto bridged0 = [&](const char *name) {
        return reinterpret_cast<prim0>(found(library, name, 0));
    };
    auto bridged1 = [&](const char *name) {
        return reinterpret_cast<prim1>(found(library, name, 1));
    };
    auto raw0 = [&](const char *name) { return reinterpret_cast<prim0>(found(raw, name, 0)); };
    auto raw1 = [&](const char *name) { return reinterpret_cast<prim1>(found(raw, name, 1)); };
    prim0 init = bridged0("vantorel_init"), raw_init = raw0("raw_initialize");
    prim1 key_state = bridged1("misc_get_key_state"), raw_key_state = raw1("raw_get_key_state");
    prim1 set_text = bridged1("clipboard_set_text"), raw_set_text = raw1("raw_set_text");
    prim0 temp_folder = bridged0("fileutils_get_temp_folder");
    prim0 raw_temp_folder = raw0("raw_get_temp_folder");
    prim0 screen_size = bridged0("display_get_screen_size");
    prim0 raw_screen_size = raw0("raw_get_screen_size");
    prim0 nothing = raw0("raw_nothing");
    value key = integer(65), text = string("short");
    // Each answer is compared once, so that a case that does other work than its pair shows; the
    // first calls also load what a backend loads at its first call of a group.
    auto same = [](value a, value b) {
        return a == b || (a && b && a->type == b->type && a->int_value == b->int_value &&
                          a->bytes == b->bytes);
    };
    init();
    raw_init();
    if (!same(key_state(key), raw_key_state(key)) || !same(set_text(text), raw_set_text(text)) ||
        !same(temp_folder(), raw_temp_folder()) ||
        !same(field(screen_size(), "w"), field(raw_screen_size(), "w"))) {
        fprintf(stderr, "standin_calls: a primitive and its raw pair answer differently\n");
        exit(1);
    }
    // Bridged and raw alternate, so that both see the same state of the machine.
    measure("empty_raw", calls, [&] { nothing(); });
    measure("init_bridged", calls, [&] { init(); });
    measure("init_raw", calls, [&] { raw_init(); });
    measure("key_state_bridged", calls, [&] { key_state(key); });
    measure("key_state_raw", calls, [&] { raw_key_state(key); });
    measure("set_text_bridged", calls, [&] { set_text(text); });
    measure("set_text_raw", calls, [&] { raw_set_text(text); });
    measure("temp_folder_bridged", calls, [&] { temp_folder(); });
    measure("temp_folder_raw", calls, [&] { raw_temp_folder(); });
    measure("screen_size_bridged", calls, [&] { screen_size(); });
    measure("screen_size_raw", calls, [&] { raw_screen_size(); });
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: standin_calls <library> <raw library> <calls>\n");
        return 2;
    }
    try {
        run(argv[1], argv[2], atoi(argv[3]));
    } catch (const Failure &failure) {
        fprintf(stderr, "standin_calls: %s %s:%d\n", failure.message.c_str(),
                failure.source.c_str(), failure.line);
        return 1;
    }
    return 0;
}
