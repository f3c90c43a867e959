/* The benchmark of a Windows build, run by run.sh under Wine: one call of the key state, a short
   clipboard text and the screen size, each bridged against the raw Neko primitive doing the same
   work (raw_neko.c, built for Windows on Neko's own header), both in a Neko process whose VM is
   the stand-in neko.dll of tests/windows and both against the scripted platform. Calls are made
   as the VM makes them, through the address a getter gave. Wall time only: nothing counts
   instructions under Wine.

   Usage: windows_bench <vantorel-debug.ndll> <rawneko.ndll> <calls> <repeats>
   Prints "time <case> <calls> <seconds>" for each case, the fastest of the repeats. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "neko_standin.h"

typedef value (*prim0)(void);
typedef value (*prim1)(value);
typedef value (*prim5)(value, value, value, value, value);

/* Loads a library as the VM does, enters it and returns it. */
static HMODULE load(const char *path) {
    HMODULE library = LoadLibraryA(path);
    if (library == NULL) {
        fprintf(stderr, "could not load %s\n", path);
        exit(1);
    }
    void *(*entry)(void) =
        (void *(*)(void))(void (*)(void))GetProcAddress(library, "__neko_entry_point");
    if (entry)
        ((void (*)(void))entry())();
    return library;
}

static void *primitive(HMODULE library, const char *getter) {
    void *(*get)(void) = (void *(*)(void))(void (*)(void))GetProcAddress(library, getter);
    if (get == NULL) {
        fprintf(stderr, "no getter %s\n", getter);
        exit(1);
    }
    return get();
}

/* One case: a primitive and its argument (or none). */
struct bench_case {
    const char *name;
    void *function;
    int arity;
    value argument;
};

/* Seconds for calls calls of c, made in batches between which the stand-in VM frees what they
   made (outside the time). */
static double run(const struct bench_case *c, int calls) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    LONGLONG ticks = 0;
    const int batch = 10000;
    for (int done = 0; done < calls; done += batch) {
        int n = calls - done < batch ? calls - done : batch;
        QueryPerformanceCounter(&start);
        if (c->arity == 0)
            for (int i = 0; i < n; i++)
                ((prim0)c->function)();
        else
            for (int i = 0; i < n; i++)
                ((prim1)c->function)(c->argument);
        QueryPerformanceCounter(&end);
        ticks += end.QuadPart - start.QuadPart;
        neko_standin_release();
    }
    return (double)ticks / (double)frequency.QuadPart;
}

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

    /* Bridged and raw alternate, so that both see the same state of the machine. */
    struct bench_case cases[] = {
        {"empty_raw", primitive(raw, "raw_nothing__0"), 0, NULL},
        {"key_state_bridged", primitive(bridged, "misc_get_key_state__1"), 1, key},
        {"key_state_raw", primitive(raw, "raw_get_key_state__1"), 1, key},
        {"set_text_bridged", primitive(bridged, "clipboard_set_text__1"), 1, text},
        {"set_text_raw", primitive(raw, "raw_set_text__1"), 1, text},
        {"screen_size_bridged", primitive(bridged, "display_get_screen_size__0"), 0, NULL},
        {"screen_size_raw", primitive(raw, "raw_get_screen_size__0"), 0, NULL},
    };
    const int count = sizeof cases / sizeof cases[0];
    double best[sizeof cases / sizeof cases[0]];
    for (int i = 0; i < count; i++)
        best[i] = 1e300;
    for (int r = 0; r < repeats; r++)
        for (int i = 0; i < count; i++) {
            double seconds = run(&cases[i], calls);
            if (seconds < best[i])
                best[i] = seconds;
        }
    for (int i = 0; i < count; i++)
        printf("time %s %d %.9f\n", cases[i].name, calls, best[i]);
    return 0;
}
