/* The benchmark of a Windows build in an hxcpp process, run by run.sh under Wine: one call of a
   primitive whose platform call returns at once, through the library and through a raw hxcpp
   primitive written as a user writes one (the interface resolved and field ids looked up once)
   doing the same work (the same argument test, platform call and kind of result) on the same
   platform as the library's, the scripted one or windows/, without the CFFI layer or anything
   else in between.

   The program is the host: it exports hx_cffi, whose values are plain records in an arena
   emptied between batches (as a collector's nursery), and whose blocking region does what
   hxcpp's does on Windows: entering sets the thread's event for the collector, leaving takes
   the lock of thread states and resets it. Under Wine both are server round trips.

   Usage: windows_hxcpp_bench <vantorel-debug.ndll> <calls> <repeats>
   Prints "time <case> <calls> <seconds>" for each case, the fastest of the repeats. */
#include <windows.h>

#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "display.h"
#include "fileutils.h"
#include "misc.h"

/* ---- the host's values: null is a null pointer, as in hxcpp */

enum { type_null = 0, type_bool = 2, type_string = 3, type_object = 4, type_int = 0xff };

typedef struct record {
    int type;
    int number; /* int, bool */
    const char *bytes;
    int length;
    int field_ids[2];
    struct record *fields[2];
} record;
typedef record *value;

static char arena[64 << 20];
static size_t arena_used;

static void *allocate(size_t size) {
    size = (size + 15) & ~(size_t)15;
    if (arena_used + size > sizeof arena) {
        fprintf(stderr, "arena full\n");
        exit(1);
    }
    void *block = arena + arena_used;
    arena_used += size;
    return block;
}

static value make(int type) {
    value v = allocate(sizeof *v);
    memset(v, 0, sizeof *v);
    v->type = type;
    return v;
}

static int api_val_type(value v) {
    return v ? v->type : type_null;
}
static void api_hx_fail(const char *message, const char *source, int line) {
    fprintf(stderr, "failure %s @ %s:%d\n", message, source, line);
    exit(1);
}
static const char *api_val_string(value v) {
    return v && v->type == type_string ? v->bytes : "";
}
static int api_val_strlen(value v) {
    return v && v->type == type_string ? v->length : 0;
}
static int api_val_int(value v) {
    return v ? v->number : 0;
}
static bool api_val_bool(value v) {
    return v && v->number;
}
static int api_val_id(const char *name) {
    return name[0]; /* the only fields are w and h */
}
static value api_val_field(value object, int id) {
    for (int i = 0; object && i < 2; i++)
        if (object->fields[i] && object->field_ids[i] == id)
            return object->fields[i];
    return NULL;
}
static int api_val_array_size(value array) {
    (void)array;
    return 0;
}
static value api_val_array_i(value array, int index) {
    (void)array, (void)index;
    return NULL;
}
static value api_alloc_null(void) {
    return NULL;
}
static value api_alloc_bool(bool b) {
    value v = make(type_bool);
    v->number = b;
    return v;
}
static value api_alloc_int(int i) {
    value v = make(type_int);
    v->number = i;
    return v;
}
static value api_alloc_string_len(const char *bytes, int length) {
    value v = make(type_string);
    char *copy = allocate((size_t)length + 1);
    memcpy(copy, bytes, (size_t)length);
    copy[length] = '\0';
    v->bytes = copy;
    v->length = length;
    return v;
}
static value api_alloc_array(int length) {
    (void)length;
    return NULL;
}
static void api_val_array_set_i(value array, int index, value element) {
    (void)array, (void)index, (void)element;
}
static value api_alloc_empty_object(void) {
    return make(type_object);
}
static void api_alloc_field(value object, int id, value element) {
    for (int i = 0; i < 2; i++)
        if (!object->fields[i] || object->field_ids[i] == id) {
            object->field_ids[i] = id;
            object->fields[i] = element;
            return;
        }
}

/* hxcpp's blocking region on Windows: the thread's "ready for collect" event (an auto-reset
   event) and the lock of thread state changes (a critical section). */
static HANDLE ready_for_collect;
static CRITICAL_SECTION thread_state_change_lock;
static volatile bool in_free_zone;

static void api_gc_enter_blocking(void) {
    in_free_zone = true;
    SetEvent(ready_for_collect);
}
static void api_gc_exit_blocking(void) {
    EnterCriticalSection(&thread_state_change_lock);
    ResetEvent(ready_for_collect);
    in_free_zone = false;
    LeaveCriticalSection(&thread_state_change_lock);
}
static void api_gc_safe_point(void) {}

static const struct {
    const char *name;
    void (*function)(void);
} api[] = {
#define API(name)                                                                                  \
    { #name, (void (*)(void))api_##name }
    API(val_type),
    API(hx_fail),
    API(val_string),
    API(val_strlen),
    API(val_int),
    API(val_bool),
    API(val_id),
    API(val_field),
    API(val_array_size),
    API(val_array_i),
    API(alloc_null),
    API(alloc_bool),
    API(alloc_int),
    API(alloc_string_len),
    API(alloc_array),
    API(val_array_set_i),
    API(alloc_empty_object),
    API(alloc_field),
    API(gc_enter_blocking),
    API(gc_exit_blocking),
    API(gc_safe_point),
#undef API
};

__declspec(dllexport) void *hx_cffi(const char *name) {
    for (size_t i = 0; i < sizeof api / sizeof api[0]; i++)
        if (strcmp(api[i].name, name) == 0)
            return (void *)api[i].function;
    return NULL;
}

/* ---- raw hxcpp primitives: what a primitive written on hxcpp's interface does for the same
   work, calling the interface through the resolver as an ndll does. */

static int (*val_type)(value);
static int (*val_int)(value);
static void (*hx_fail)(const char *, const char *, int);
static value (*alloc_int)(int);
static value (*alloc_string_len)(const char *, int);
static value (*alloc_empty_object)(void);
static void (*alloc_field)(value, int, value);
static int (*val_id)(const char *);
static value (*alloc_null)(void);
static void (*gc_enter_blocking)(void);
static void (*gc_exit_blocking)(void);
static int id_w, id_h;

static void bind_raw(void) {
#define BIND(name) *(void **)&name = hx_cffi(#name)
    BIND(val_type), BIND(val_int), BIND(hx_fail), BIND(alloc_int), BIND(alloc_string_len);
    BIND(alloc_empty_object), BIND(alloc_field), BIND(val_id), BIND(alloc_null);
    BIND(gc_enter_blocking), BIND(gc_exit_blocking);
#undef BIND
    id_w = val_id("w");
    id_h = val_id("h");
}

static value raw_nothing(void) {
    return NULL;
}

/* Only the blocking region, entered and left. */
static value raw_region(void) {
    gc_enter_blocking();
    gc_exit_blocking();
    return NULL;
}

static value raw_initialize(void) {
    vantorel_misc_initialize();
    return alloc_null();
}

static value raw_get_key_state(value key_code) {
    if (val_type(key_code) != type_int)
        hx_fail("type not int", "raw", 1);
    return alloc_int(vantorel_misc_get_key_state(val_int(key_code)));
}

static value raw_get_screen_size(void) {
    struct screen_size size;
    vantorel_display_get_screen_size(&size);
    value result = alloc_empty_object();
    value width = alloc_int(size.width), height = alloc_int(size.height);
    alloc_field(result, id_w, width);
    alloc_field(result, id_h, height);
    return result;
}

#if defined(BENCH_WINDOWS_PLATFORM)
/* With windows/: what a user writes with the Win32 calls themselves, the path and its UTF-8 on
   the stack (windows/ hands its platform's answer back as a heap string). */
static value raw_get_temp_folder(void) {
    wchar_t wide[MAX_PATH + 1];
    char utf8[3 * (MAX_PATH + 1)];
    DWORD length = GetTempPathW(MAX_PATH + 1, wide);
    if (length == 0 || length > MAX_PATH)
        return NULL;
    int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide, (int)length, utf8, (int)sizeof utf8, NULL, NULL);
    return bytes > 0 ? alloc_string_len(utf8, bytes) : NULL;
}
#else
static value raw_get_temp_folder(void) {
    char *folder = vantorel_fileutils_get_temp_folder();
    if (!folder)
        return NULL;
    value result = alloc_string_len(folder, (int)strlen(folder));
    free(folder);
    return result;
}
#endif

/* ---- the harness */

#include "windows_harness.h"

/* What the cases keep for good, at the start of the arena. */
static size_t kept;

static void empty_arena(void) {
    arena_used = kept;
}

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: windows_hxcpp_bench <vantorel-debug.ndll> <calls> <repeats>\n");
        return 2;
    }
    ready_for_collect = CreateEvent(NULL, FALSE, FALSE, NULL);
    InitializeCriticalSection(&thread_state_change_lock);
    bind_raw();
    HMODULE bridged = load(argv[1]);
    int calls = atoi(argv[2]), repeats = atoi(argv[3]);
    value key = api_alloc_int(65);
    kept = arena_used;

    struct bench_case cases[] = {
        {"empty_raw", (void *)raw_nothing, 0, NULL},
        {"region_raw", (void *)raw_region, 0, NULL},
        {"init_bridged", primitive(bridged, "vantorel_init__0"), 0, NULL},
        {"init_raw", (void *)raw_initialize, 0, NULL},
        {"key_state_bridged", primitive(bridged, "misc_get_key_state__1"), 1, key},
        {"key_state_raw", (void *)raw_get_key_state, 1, key},
        {"screen_size_bridged", primitive(bridged, "display_get_screen_size__0"), 0, NULL},
        {"screen_size_raw", (void *)raw_get_screen_size, 0, NULL},
        {"temp_folder_bridged", primitive(bridged, "fileutils_get_temp_folder__0"), 0, NULL},
        {"temp_folder_raw", (void *)raw_get_temp_folder, 0, NULL},
    };
    print_fastest(cases, sizeof cases / sizeof cases[0], calls, repeats, empty_arena);
    return 0;
}
