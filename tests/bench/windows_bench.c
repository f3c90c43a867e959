/* The benchmark of a Windows build, run by run.sh under Wine: one call of each primitive that
   returns at once, and of a short clipboard text, each bridged against the raw Neko primitive
   doing the same work (raw_neko.c, built for Windows on Neko's own header), both in a Neko
   process whose VM is the stand-in neko.dll of tests/windows and both on the same platform, the
   scripted one or windows/. Calls are made as the VM makes them, through the address a getter
   gave; the raw primitive's text is made a String as the program makes one, with the String
   constructor. Wall time only: nothing counts instructions under Wine.

   Usage: windows_bench <vantorel-debug.ndll> <rawneko.ndll> <calls> <repeats> [at-once]
   Prints "time <case> <calls> <seconds>" for each case, the fastest of the repeats; with
   at-once, the primitives that return at once alone (windows/'s clipboard is the system's). */
#include "neko_standin.h"

#include "windows_harness.h"

#include <string.h>

typedef value (*prim5)(value, value, value, value, value);

static value string_constructor;
static prim0 raw_temp_folder;

/* The raw primitive's folder as the program takes it: a String of its raw string. */
static value raw_temp_folder_string(void) {
    value raw = raw_temp_folder();
    return raw == val_null ? raw : neko_val_call1(string_constructor, raw);
}

int main(int argc, char **argv) {
    if (argc != 5 && !(argc == 6 && strcmp(argv[5], "at-once") == 0)) {
        fprintf(stderr, "usage: windows_bench <vantorel-debug.ndll> <rawneko.ndll> <calls> "
                        "<repeats> [at-once]\n");
        return 2;
    }
    HMODULE bridged = load(argv[1]), raw = load(argv[2]);
    int calls = atoi(argv[3]), repeats = atoi(argv[4]);
    string_constructor = neko_standin_string_constructor();
    ((prim5)primitive(bridged, "neko_init__5"))(
        string_constructor, neko_standin_array_constructor(), val_null, val_true, val_false);
    raw_temp_folder = (prim0)primitive(raw, "raw_get_temp_folder__0");
    /* The arguments are kept for good; what the calls make is freed between batches. */
    value key = neko_standin_int(65);
    value text = neko_standin_haxe_string("short");
    neko_standin_mark();

    struct bench_case cases[] = {
        {"empty_raw", primitive(raw, "raw_nothing__0"), 0, NULL},
        {"init_bridged", primitive(bridged, "vantorel_init__0"), 0, NULL},
        {"init_raw", primitive(raw, "raw_initialize__0"), 0, NULL},
        {"key_state_bridged", primitive(bridged, "misc_get_key_state__1"), 1, key},
        {"key_state_raw", primitive(raw, "raw_get_key_state__1"), 1, key},
        {"temp_folder_bridged", primitive(bridged, "fileutils_get_temp_folder__0"), 0, NULL},
        {"temp_folder_raw", (void *)raw_temp_folder_string, 0, NULL},
        {"screen_size_bridged", primitive(bridged, "display_get_screen_size__0"), 0, NULL},
        {"screen_size_raw", primitive(raw, "raw_get_screen_size__0"), 0, NULL},
        {"set_text_bridged", primitive(bridged, "clipboard_set_text__1"), 1, text},
        {"set_text_raw", primitive(raw, "raw_set_text__1"), 1, text},
    };
    int count = sizeof cases / sizeof cases[0];
    if (argc == 6)
        count -= 2; /* the clipboard's two, last */
    print_fastest(cases, count, calls, repeats, neko_standin_release);
    return 0;
}
