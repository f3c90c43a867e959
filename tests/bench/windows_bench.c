/* The benchmark of a Windows build, run by run.sh under Wine: one call of the key state, a short
   clipboard text and the screen size, each bridged against the raw Neko primitive doing the same
   work (raw_neko.c, built for Windows on Neko's own header), both in a Neko process whose VM is
   the stand-in neko.dll of tests/windows and both against the scripted platform. Calls are made
   as the VM makes them, through the address a getter gave. Wall time only: nothing counts
   instructions under Wine.

   Usage: windows_bench <vantorel-debug.ndll> <rawneko.ndll> <calls> <repeats>
   Prints "time <case> <calls> <seconds>" for each case, the fastest of the repeats. */
#include "neko_standin.h"

#include "windows_harness.h"

typedef value (*prim5)(value, value, value, value, value);

int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: windows_bench <vantorel-debug.ndll> <rawneko.ndll> <calls> "
                        "<repeats>\n");
        return 2;
    }
    HMODULE bridged = load(argv[1]), raw = load(argv[2]);
    int calls = atoi(argv[3]), repeats = atoi(argv[4]);
    ((prim5)primitive(bridged, "neko_init__5"))(neko_standin_string_constructor(),
                                                neko_standin_array_constructor(), val_null,
                                                val_true, val_false);
    /* The arguments are kept for good; what the calls make is freed between batches. */
    value key = neko_standin_int(65);
    value text = neko_standin_haxe_string("short");
    neko_standin_mark();

    struct bench_case cases[] = {
        {"empty_raw", primitive(raw, "raw_nothing__0"), 0, NULL},
        {"key_state_bridged", primitive(bridged, "misc_get_key_state__1"), 1, key},
        {"key_state_raw", primitive(raw, "raw_get_key_state__1"), 1, key},
        {"set_text_bridged", primitive(bridged, "clipboard_set_text__1"), 1, text},
        {"set_text_raw", primitive(raw, "raw_set_text__1"), 1, text},
        {"screen_size_bridged", primitive(bridged, "display_get_screen_size__0"), 0, NULL},
        {"screen_size_raw", primitive(raw, "raw_get_screen_size__0"), 0, NULL},
    };
    print_fastest(cases, sizeof cases / sizeof cases[0], calls, repeats, neko_standin_release);
    return 0;
}
