// One call from an hxcpp host, the stand-in host of the tests (tests/hxcpp_host), which loads
// and enters the library as an hxcpp executable does: the library's primitive against a raw one
// written on the host's own CFFI functions, both on the scripted platform, each doing the same
// argument test and the same platform call, in the host's blocking region and under the
// clipboard's lock where the library's does. The executable exports hx_cffi alone, so the
// scripted platform finds no host to report its calls to, as in a real hxcpp program.
//   standin_calls <library> <calls>   prints "<case> <calls> <instructions>" under callgrind
#include "clipboard.h"
#include "misc.h"
#include "standin.h"
#include "texts.h"
#include "threading.h"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace standin;

namespace {

// hxcpp's CFFI functions, as an ndll built on hxcpp's header resolves them.
template <typename F> F api(const char *name) {
    return reinterpret_cast<F>(hx_cffi(name));
}
const auto val_type = api<int (*)(value)>("val_type");
const auto val_int = api<int (*)(value)>("val_int");
const auto val_string = api<const char *(*)(value)>("val_string");
const auto val_strlen = api<int (*)(value)>("val_strlen");
const auto alloc_int = api<value (*)(int)>("alloc_int");
const auto hx_fail = api<void (*)(const char *, const char *, int)>("hx_fail");
const auto enter_blocking = api<void (*)()>("gc_enter_blocking");
const auto exit_blocking = api<void (*)()>("gc_exit_blocking");

value raw_get_key_state(value key_code) {
    if (val_type(key_code) != 0xff)
        hx_fail("type not int", "raw", 1);
    return alloc_int(vantorel_misc_get_key_state(val_int(key_code)));
}

// The text is copied before anything else, as hxcpp may free what val_string gave at its next
// allocation, and tested as the library tests it: a text with a NUL (shorter than the string) or
// bytes that are not UTF-8 leaves the clipboard alone, with the status -1.
value raw_set_text(value text) {
    if (val_type(text) != 3)
        hx_fail("type not string", "raw", 2);
    int units = val_strlen(text);
    std::string bytes = val_string(text);
    text_scan scan;
    vantorel_text_scan(bytes.c_str(), bytes.size(), &scan);
    int status = -1;
    if (scan.valid && scan.utf16_length == static_cast<size_t>(units)) {
        enter_blocking();
        vantorel_lock(vantorel_clipboard_lock);
        status = vantorel_clipboard_set_text(bytes.c_str());
        vantorel_unlock(vantorel_clipboard_lock);
        exit_blocking();
    }
    return alloc_int(status);
}

value raw_nothing(value) {
    return alloc_int(0);
}

// The results stay in the host's pool until the process ends, as nothing collects them.
template <typename Call> void measure(const char *name, int calls, Call call) {
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < calls; i++)
        call();
    std::string mark = std::string(name) + " " + std::to_string(calls);
    CALLGRIND_DUMP_STATS_AT(mark.c_str());
}

void run(const char *path, int calls) {
    Library library(path);
    auto key_state = reinterpret_cast<value (*)(value)>(library.primitive("misc_get_key_state", 1));
    auto set_text = reinterpret_cast<value (*)(value)>(library.primitive("clipboard_set_text", 1));
    value key = integer(65), text = string("short");
    measure("empty_raw", calls, [&] { raw_nothing(key); });
    measure("key_state_bridged", calls, [&] { key_state(key); });
    measure("key_state_raw", calls, [&] { raw_get_key_state(key); });
    measure("set_text_bridged", calls, [&] { set_text(text); });
    measure("set_text_raw", calls, [&] { raw_set_text(text); });
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: standin_calls <library> <calls>\n");
        return 2;
    }
    try {
        run(argv[1], atoi(argv[2]));
    } catch (const Failure &failure) {
        fprintf(stderr, "standin_calls: %s %s:%d\n", failure.message.c_str(),
                failure.source.c_str(), failure.line);
        return 1;
    }
    return 0;
}
