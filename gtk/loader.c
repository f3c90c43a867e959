/* The platform functions of the modules as the library itself has them on the gtk/ backend: each
   hands its call to the module that does the work (module.h), loaded from the library's own
   folder at the first call that needs it. A module that cannot be loaded leaves its calls their
   empty answers; when the fault is the module file's own (missing, cut short, not a library for
   this machine), the install is broken, and the primitive layer raises what
   vantorel_misc_install_fault says. When the file is sound but a library it needs is not on the
   machine (GTK 3), nothing is raised: those calls answer as on a machine without a display. */
#define _GNU_SOURCE /* dladdr */
#include "module.h"
#include "module_file.h"

#include "browser.h"
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"
#include "misc.h"
#include "primitives.h"
#include "texts.h"

#include <dlfcn.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The library's folder, with its final '/', its file's name and its ELF header, found when the
   library is loaded: the path the host loaded it by may be relative to a working folder that
   changes later. */
static char *folder;
static const char *own_name;
static const void *own_header;

__attribute__((constructor)) static void find_folder(void) {
    Dl_info self;
    if (!dladdr((void *)find_folder, &self) || self.dli_fname == NULL)
        return;
    char *path = realpath(self.dli_fname, NULL);
    char *slash = path != NULL ? strrchr(path, '/') : NULL;
    if (slash == NULL) {
        free(path);
        return;
    }
    const char *name = strrchr(self.dli_fname, '/');
    own_name = name != NULL ? name + 1 : self.dli_fname; /* the loader's, kept while loaded */
    own_header = self.dli_fbase;
    slash[1] = '\0';
    folder = path;
}

/* A module: its file and entry point, and once it has been loaded, the table its entry point
   hands out, or why the install is at fault when the file itself cannot be loaded. */
struct module {
    const char *file;
    const char *entry;
    const void *table;
    const char *fault;
};

static struct module glib_module = {VANTOREL_GLIB_MODULE, VANTOREL_GLIB_ENTRY, NULL, NULL};
static struct module gtk_module = {VANTOREL_GTK_MODULE, VANTOREL_GTK_ENTRY, NULL, NULL};

/* The table's message for a module that cannot be loaded, which begins its text. */
#define FAILURE_MESSAGE(name, message, line)                                                       \
    static const char failure_##name[] __attribute__((unused)) = message;
VANTOREL_FAILURES(FAILURE_MESSAGE)
#undef FAILURE_MESSAGE

/* The failure's text for a module file that cannot be loaded for the reason why, built once and
   kept: "module not loaded: <folder><file> <why>; put the package's copy beside <library>",
   each name as valid UTF-8. Without memory for it, the table's message alone. */
static const char *fault_text(const char *file, const char *why) {
    char *shown_folder = vantorel_heap_utf8(folder != NULL ? folder : "");
    char *shown_name = vantorel_heap_utf8(own_name != NULL ? own_name : "the library");
    char *text = NULL;
    if (shown_folder != NULL && shown_name != NULL) {
        static const char form[] = "%s: %s%s %s; put the package's copy beside %s";
        int length =
            snprintf(NULL, 0, form, failure_not_loaded, shown_folder, file, why, shown_name);
        text = length > 0 ? malloc((size_t)length + 1) : NULL;
        if (text != NULL)
            snprintf(text, (size_t)length + 1, form, failure_not_loaded, shown_folder, file, why,
                     shown_name);
    }
    free(shown_folder);
    free(shown_name);
    return text != NULL ? text : failure_not_loaded;
}

/* Loads the module from the library's folder, once the file has passed its check, and keeps the
   table its entry point hands out, or the fault of the install. A file that passed and still
   does not load lacks a library it needs: that is the machine's, not the install's. */
static void load(struct module *module) {
    const char *why = "is missing";
    char *path = NULL;
    if (folder != NULL && own_header != NULL) {
        size_t length = strlen(folder);
        path = malloc(length + strlen(module->file) + 1);
        if (path == NULL)
            return;
        memcpy(path, folder, length);
        strcpy(path + length, module->file);
        why = vantorel_module_file_fault(path, own_header);
    }
    if (why == NULL) {
        /* Never unloaded: GTK keeps threads and handlers that cannot be taken back. */
        void *loaded = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        const void *(*entry)(void) =
            loaded != NULL ? (const void *(*)(void))dlsym(loaded, module->entry) : NULL;
        if (entry != NULL)
            __atomic_store_n(&module->table, entry(), __ATOMIC_RELEASE);
        else if (loaded != NULL)
            why = "is not this library's module";
    }
    free(path);
    if (why != NULL)
        __atomic_store_n(&module->fault, fault_text(module->file, why), __ATOMIC_RELEASE);
}

static pthread_once_t glib_loaded = PTHREAD_ONCE_INIT, gtk_loaded = PTHREAD_ONCE_INIT;

static void load_glib(void) {
    load(&glib_module);
}

static void load_gtk(void) {
    load(&gtk_module);
}

static const struct vantorel_glib_module *glib(void) {
    pthread_once(&glib_loaded, load_glib);
    return glib_module.table;
}

static const struct vantorel_gtk_module *gtk(void) {
    pthread_once(&gtk_loaded, load_gtk);
    return gtk_module.table;
}

/* The GTK module's table when it has been loaded, without loading it. */
static const struct vantorel_gtk_module *gtk_if_loaded(void) {
    return __atomic_load_n(&gtk_module.table, __ATOMIC_ACQUIRE);
}

/* Nothing is loaded in advance: a program pays for GIO and GTK at the first call that needs
   them, and one that never shows a window never loads GTK. */
void vantorel_misc_initialize(void) {}

/* The module each primitive's platform function is in, from the modules' lists; none for a
   function of the library's own. */
enum row {
#define ROW(name, arity, lock, region, thread_line, result) row_##name,
    VANTOREL_PRIMITIVES(ROW)
#undef ROW
        rows
};
#define ANSWER_IN(module, result, name, params, args, empty) [row_##name] = &module##_module,
#define ACT_IN(module, name, params, args, empty) [row_##name] = &module##_module,
#define GLIB_ANSWER_IN(...) ANSWER_IN(glib, __VA_ARGS__)
#define GLIB_ACT_IN(...) ACT_IN(glib, __VA_ARGS__)
#define GTK_ANSWER_IN(...) ANSWER_IN(gtk, __VA_ARGS__)
#define GTK_ACT_IN(...) ACT_IN(gtk, __VA_ARGS__)
/* A question the turn asks the module is none of the primitives'. */
#define NOT_A_PRIMITIVE(...)
// clang-format off
static struct module *const module_of[rows] = {
    VANTOREL_GLIB_CALLS(GLIB_ANSWER_IN, GLIB_ACT_IN)
    VANTOREL_GTK_CALLS(GTK_ANSWER_IN, GTK_ACT_IN, NOT_A_PRIMITIVE)};
// clang-format on

const char *vantorel_misc_install_fault(int primitive) {
    const struct module *module = module_of[primitive];
    return module != NULL ? __atomic_load_n(&module->fault, __ATOMIC_ACQUIRE) : NULL;
}

/* The library's platform functions, made from the modules' lists (module.h): each hands its call
   to its module's function, or gives its empty answer when the module cannot be loaded. */
#define FORWARD_ANSWER(module, result, name, params, args, empty)                                  \
    result vantorel_##name params {                                                                \
        const struct vantorel_##module##_module *calls = module();                                 \
        return calls != NULL ? calls->name args : (empty);                                         \
    }
#define FORWARD_ACT(module, name, params, args, empty)                                             \
    void vantorel_##name params {                                                                  \
        const struct vantorel_##module##_module *calls = module();                                 \
        empty;                                                                                     \
        if (calls != NULL)                                                                         \
            calls->name args;                                                                      \
    }
#define FORWARD_PEEK(module, result, name, params, args, empty)                                    \
    result vantorel_##name params {                                                                \
        const struct vantorel_##module##_module *calls = module##_if_loaded();                     \
        return calls != NULL ? calls->name args : (empty);                                         \
    }
#define GLIB_ANSWER(...) FORWARD_ANSWER(glib, __VA_ARGS__)
#define GLIB_ACT(...) FORWARD_ACT(glib, __VA_ARGS__)
#define GTK_ANSWER(...) FORWARD_ANSWER(gtk, __VA_ARGS__)
#define GTK_ACT(...) FORWARD_ACT(gtk, __VA_ARGS__)
#define GTK_PEEK(...) FORWARD_PEEK(gtk, __VA_ARGS__)

VANTOREL_GLIB_CALLS(GLIB_ANSWER, GLIB_ACT)
VANTOREL_GTK_CALLS(GTK_ANSWER, GTK_ACT, GTK_PEEK)
