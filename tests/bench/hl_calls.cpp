// One call from HashLink, in the tests' stand-in HashLink host (tests/hl_host), whose runtime is
// a libhl of ours: each of the library's typed natives, as the typed API calls it, against the raw
// native of raw_hashlink.c doing the same work, both on the scripted platform; and what loading
// the library costs in a fresh process, against loading the raw hdll. Instructions are counted
// under callgrind between marks; wall times are the fastest of five runs.
//   hl_calls calls <vantorel.hdll> <rawhashlink.hdll> <calls>
//       "time <case> <calls> <seconds>" lines, and a callgrind mark "<case> <calls>" each
//   hl_calls load <bridged|raw> <hdll>
//       "load <case> <seconds>": opening the hdll and resolving its natives as hl does, and for
//       the library the two calls the typed API makes first (hashlink_init, vantorel_init)
#include "hl_standin.h"
#include "primitives.h"

#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace hl_standin;

extern "C" Value *hl_alloc_obj(Type *t); // the stand-in runtime's

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The String the set_text cases put on the clipboard, made anew after each collection.
Value *text_value;

// Runs call calls times, five times, and prints the fastest; the collector frees what each run
// made. Under callgrind the second run is counted, between its marks: the first leaves the
// stand-in's heap (malloc's) as the case itself leaves it, so that what its allocations cost does
// not depend on the case before.
template <typename Call> void measure(const char *name, int calls, Call call) {
    double best = 1e300;
    for (int run = 0; run < 5; run++) {
        bool counted = RUNNING_ON_VALGRIND && run == 1;
        if (counted)
            CALLGRIND_ZERO_STATS;
        double started = now();
        for (int i = 0; i < calls; i++)
            call();
        double seconds = now() - started;
        if (counted) {
            std::string mark = std::string(name) + " " + std::to_string(calls);
            CALLGRIND_DUMP_STATS_AT(mark.c_str());
        }
        best = std::min(best, seconds);
        collect();
        text_value = text("short");
        if (counted)
            break; // that run is the count
    }
    printf("time %s %d %.9g\n", name, calls, best);
}

// The raw native's text as the program takes it: a String of its units (String.fromUCS2).
Value *string_of(const char16_t *units) {
    if (!units)
        return nullptr;
    String *s = reinterpret_cast<String *>(hl_alloc_obj(&string_class));
    s->units = const_cast<char16_t *>(units);
    s->length = static_cast<int>(std::char_traits<char16_t>::length(units));
    return reinterpret_cast<Value *>(s);
}

void calls(const char *path, const char *raw_path, int calls) {
    Library library(path), raw(raw_path);
    library.call("hashlink_init", {text(""), array({text("")})});
    auto init = reinterpret_cast<void (*)()>(library.native("vantorel_init_typed", "P_v"));
    auto key_state =
        reinterpret_cast<int (*)(int)>(library.native("misc_get_key_state_typed", "Pi_i"));
    auto set_text =
        reinterpret_cast<int (*)(Value *)>(library.native("clipboard_set_text_typed", "POBi__i"));
    auto temp_folder =
        reinterpret_cast<Value *(*)()>(library.native("fileutils_get_temp_folder_typed", "P_OBi_"));
    auto screen_size =
        reinterpret_cast<Value *(*)()>(library.native("display_get_screen_size_typed", "P_D"));
    auto raw_nothing = reinterpret_cast<void (*)()>(raw.native("raw_nothing", "P_v"));
    auto raw_init = reinterpret_cast<void (*)()>(raw.native("raw_initialize", "P_v"));
    auto raw_key_state = reinterpret_cast<int (*)(int)>(raw.native("raw_key_state", "Pi_i"));
    auto raw_set_text = reinterpret_cast<int (*)(Value *)>(raw.native("raw_set_text", "POBi__i"));
    auto raw_temp_folder = reinterpret_cast<char16_t *(*)()>(raw.native("raw_temp_folder", "P_B"));
    auto raw_screen_size = reinterpret_cast<Value *(*)()>(raw.native("raw_screen_size", "P_D"));

    // Each answer is checked once, so that a case that does other work than its pair shows; the
    // first calls also load what a backend loads at its first call of a group.
    init();
    raw_init();
    text_value = text("short");
    if (key_state(65) != raw_key_state(65) || set_text(text_value) != raw_set_text(text_value) ||
        units_of(temp_folder()) != units_of(string_of(raw_temp_folder())) ||
        field_names(screen_size()) != field_names(raw_screen_size())) {
        fprintf(stderr, "hl_calls: a typed native and its raw pair answer differently\n");
        exit(1);
    }
    volatile int sink = 0;
    // Bridged and raw alternate, so that both see the same state of the machine.
    measure("empty_raw", calls, [&] { raw_nothing(); });
    measure("init_bridged", calls, [&] { init(); });
    measure("init_raw", calls, [&] { raw_init(); });
    measure("key_state_bridged", calls, [&] { sink = sink + key_state(65); });
    measure("key_state_raw", calls, [&] { sink = sink + raw_key_state(65); });
    measure("set_text_bridged", calls, [&] { sink = sink + set_text(text_value); });
    measure("set_text_raw", calls, [&] { sink = sink + raw_set_text(text_value); });
    measure("temp_folder_bridged", calls, [&] { temp_folder(); });
    measure("temp_folder_raw", calls, [&] { string_of(raw_temp_folder()); });
    measure("screen_size_bridged", calls, [&] { screen_size(); });
    measure("screen_size_raw", calls, [&] { raw_screen_size(); });
}

// hl's module loader: the library opened by its path, then each native the program declares
// looked up by its hlp_ entry and its signature compared.
void load(const char *which, const char *path) {
    bool bridged = strcmp(which, "bridged") == 0;
    // What the typed API's program declares: both forms of every primitive, and hashlink_init;
    // or the raw hdll's four.
    std::vector<std::string> names;
    if (bridged) {
        names.push_back("hashlink_init");
#define NATIVES(name, arity, lock, region, thread_line, result)                                    \
    names.push_back(#name);                                                                        \
    names.push_back(#name "_typed");
        VANTOREL_PRIMITIVES(NATIVES)
#undef NATIVES
    } else {
        names = {"raw_nothing",  "raw_initialize",  "raw_key_state",
                 "raw_set_text", "raw_temp_folder", "raw_screen_size"};
    }
    Value *string = text(""), *strings = array({text("")});
    CALLGRIND_ZERO_STATS;
    double started = now();
    Library *library = new Library(path); // left open: closing it is no part of loading
    for (auto &name : names) {
        std::string signature;
        library->entry(name, &signature);
        library->native(name, signature);
    }
    if (bridged) {
        library->call("hashlink_init", {string, strings});
        library->call("vantorel_init", {});
    }
    double seconds = now() - started;
    CALLGRIND_DUMP_STATS_AT(bridged ? "load_bridged 1" : "load_raw 1");
    printf("load %s %.9g\n", which, seconds);
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 5 && strcmp(argv[1], "calls") == 0) {
        calls(argv[2], argv[3], atoi(argv[4]));
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "load") == 0) {
        load(argv[2], argv[3]);
        return 0;
    }
    fprintf(stderr, "usage: hl_calls calls <vantorel.hdll> <rawhashlink.hdll> <calls>\n"
                    "       hl_calls load <bridged|raw> <hdll>\n");
    return 2;
}
