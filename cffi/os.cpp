// The operating system side of our CFFI layer (see os.h), for POSIX systems and for Windows.
#include "os.h"

#if defined(_WIN32)

#include <windows.h>

namespace cffi_os {

// An hxcpp executable exports its resolver from the executable module itself.
void *hxcpp_resolver() {
    return reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA(nullptr), "hx_cffi"));
}

// neko.exe runs the VM from neko.dll. GetModuleHandle finds it only when it is loaded already,
// and takes no reference, so nothing needs giving back.
void *neko_library() {
    return reinterpret_cast<void *>(GetModuleHandleA("neko.dll"));
}

void *neko_symbol(void *library, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

const char *neko_library_name() {
    return "neko.dll";
}

// hl.exe runs the VM from libhl.dll (libhl64.dll in some 64-bit builds).
void *hashlink_symbol(const char *name) {
    static const char *const libraries[] = {"libhl.dll", "libhl64.dll"};
    for (const char *library : libraries)
        if (HMODULE module = GetModuleHandleA(library))
            return reinterpret_cast<void *>(GetProcAddress(module, name));
    return nullptr;
}

namespace {
INIT_ONCE once = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK call(PINIT_ONCE, PVOID function, PVOID *) {
    reinterpret_cast<void (*)()>(function)();
    return TRUE;
}
} // namespace

void run_once(void (*function)()) {
    InitOnceExecuteOnce(&once, call, reinterpret_cast<PVOID>(function), nullptr);
}

} // namespace cffi_os

#else

#include <dlfcn.h>
#include <pthread.h>

namespace cffi_os {

void *hxcpp_resolver() {
    return dlsym(RTLD_DEFAULT, "hx_cffi");
}

namespace {
// Names libneko goes by once the VM has loaded it.
const char *const library_names[] = {"libneko.so.2", "libneko.so", "libneko.dylib",
                                     "libneko.2.dylib"};
} // namespace

void *neko_library() {
    for (const char *name : library_names) {
        // RTLD_NOLOAD: bind only to a VM that is really running in this process.
        if (void *library = dlopen(name, RTLD_LAZY | RTLD_NOLOAD))
            return library;
    }
    return nullptr;
}

void *neko_symbol(void *library, const char *name) {
    return dlsym(library, name);
}

const char *neko_library_name() {
    return "libneko";
}

// hl links libhl, so its exports are in the process's global scope.
void *hashlink_symbol(const char *name) {
    return dlsym(RTLD_DEFAULT, name);
}

namespace {
pthread_once_t once = PTHREAD_ONCE_INIT;
} // namespace

void run_once(void (*function)()) {
    pthread_once(&once, function);
}

} // namespace cffi_os

#endif
