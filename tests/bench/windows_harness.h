/* What the benchmarks of the Windows builds share: a library loaded and entered as a host loads
   one, its primitives found by their getters, and each case timed in batches, the fastest of a
   few runs printed as "time <case> <calls> <seconds>". Included after the program's own value
   type, which the cases' arguments have. */
#ifndef VANTOREL_WINDOWS_HARNESS_H
#define VANTOREL_WINDOWS_HARNESS_H

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

typedef value (*prim0)(void);
typedef value (*prim1)(value);

/* Loads a library as the host does, enters it and returns it. */
static HMODULE load(const char *path) {
    HMODULE library = LoadLibraryA(path);
    if (library == NULL) {
        fprintf(stderr, "could not load %s\n", path);
        exit(1);
    }
    void *(*entry)(void) =
        (void *(*)(void))(void (*)(void))GetProcAddress(library, "__neko_entry_point");
    if (entry) {
        void (*main_function)(void) = (void (*)(void))entry();
        if (main_function)
            main_function();
    }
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

/* Seconds for calls calls of c, made in batches after each of which between() frees what they
   made, outside the time. */
static double run(const struct bench_case *c, int calls, void (*between)(void)) {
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
        between();
    }
    return (double)ticks / (double)frequency.QuadPart;
}

/* Runs every case repeats times, the cases in turn, so that bridged and raw ones alternate and
   see the same state of the machine, and prints the fastest run of each. */
static void print_fastest(const struct bench_case *cases, int count, int calls, int repeats,
                          void (*between)(void)) {
    double *best = malloc(sizeof *best * (size_t)count);
    if (best == NULL)
        exit(1);
    for (int i = 0; i < count; i++)
        best[i] = 1e300;
    for (int r = 0; r < repeats; r++)
        for (int i = 0; i < count; i++) {
            double seconds = run(&cases[i], calls, between);
            if (seconds < best[i])
                best[i] = seconds;
        }
    for (int i = 0; i < count; i++)
        printf("time %s %d %.9f\n", cases[i].name, calls, best[i]);
    free(best);
}

#endif
