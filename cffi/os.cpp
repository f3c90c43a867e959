// The operating system side of our CFFI layer (see os.h), for POSIX systems and for Windows.
#include "os.h"

#if defined(_WIN32)

#include <windows.h>

#include <stdint.h>
#include <stdlib.h>

#if defined(__i386__) && defined(__GNUC__) && !defined(__USING_SJLJ_EXCEPTIONS__)
#include <unwind.h>
#define VANTOREL_DWARF2_FAILURES 1
#endif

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

#if VANTOREL_DWARF2_FAILURES

// hxcpp raises a failure as a C++ exception, which its unwinder walks up the stack from hx_fail,
// frame by frame, to the program's catch. A 32-bit program built with mingw-w64 links its C++
// runtime in statically (hxcpp does so when it cross-builds), and that unwinder knows the unwind
// tables of the executable only: it stops at the library's first frame and the program ends in
// "terminate". Where it finds no tables it still takes one kind of frame: one that holds a saved
// processor context, as the frames Windows makes when it calls an exception filter. So the
// library reads the host's registers at the host's call of the primitive with the unwinder that
// holds the library's tables, and calls hx_fail from a frame of that kind with them: the host's
// unwinder steps from hx_fail straight back into the host's frame, past the library's.
//
// The library's tables are held by its own unwinder, linked in, unless the shared runtime
// (libgcc_s_dw2-1.dll) was in the process when the library was loaded: then by that one.
namespace {

fail_function host_fail_function;

extern "C" IMAGE_DOS_HEADER __ImageBase;

bool in_this_library(uintptr_t address) {
    uintptr_t base = reinterpret_cast<uintptr_t>(&__ImageBase);
    auto headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + __ImageBase.e_lfanew);
    return address - base < headers->OptionalHeader.SizeOfImage;
}

// libgcc's lookup of the unwind tables its unwinder holds for an address.
struct dwarf_eh_bases {
    void *tbase;
    void *dbase;
    void *func;
};
extern "C" const void *_Unwind_Find_FDE(void *pc, dwarf_eh_bases *bases);

// The functions of one of libgcc's unwinders.
struct Unwinder {
    decltype(&_Unwind_Find_FDE) find_fde;
    decltype(&_Unwind_Backtrace) backtrace;
    decltype(&_Unwind_GetGR) get_gr;
    decltype(&_Unwind_GetCFA) get_cfa;
    decltype(&_Unwind_GetIP) get_ip;
};

template <typename F> void shared(HMODULE runtime, F &function, const char *name) {
    function = reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(runtime, name)));
}

// The unwinder that holds the library's tables, or false when none does.
bool library_unwinder(Unwinder *unwinder) {
    *unwinder = {_Unwind_Find_FDE, _Unwind_Backtrace, _Unwind_GetGR, _Unwind_GetCFA, _Unwind_GetIP};
    dwarf_eh_bases bases;
    void *here = reinterpret_cast<void *>(&library_unwinder);
    if (unwinder->find_fde(here, &bases))
        return true;
    HMODULE runtime = GetModuleHandleA("libgcc_s_dw2-1.dll");
    if (!runtime)
        return false;
    shared(runtime, unwinder->find_fde, "_Unwind_Find_FDE");
    shared(runtime, unwinder->backtrace, "_Unwind_Backtrace");
    shared(runtime, unwinder->get_gr, "_Unwind_GetGR");
    shared(runtime, unwinder->get_cfa, "_Unwind_GetCFA");
    shared(runtime, unwinder->get_ip, "_Unwind_GetIP");
    return unwinder->find_fde && unwinder->backtrace && unwinder->get_gr && unwinder->get_cfa &&
           unwinder->get_ip && unwinder->find_fde(here, &bases);
}

struct HostFrame {
    Unwinder unwinder;
    CONTEXT registers;
    bool found;
};

// Called for each frame from the caller of the backtrace outwards; the first frame outside the
// library is the host's, and its registers are those it had when it made the call.
_Unwind_Reason_Code find_host_frame(_Unwind_Context *context, void *argument) {
    auto *frame = static_cast<HostFrame *>(argument);
    const Unwinder &u = frame->unwinder;
    uintptr_t ip = u.get_ip(context);
    if (in_this_library(ip))
        return _URC_NO_REASON;
    // DWARF numbers of the i386 registers: ebx 3, ebp 5, esi 6, edi 7.
    frame->registers.Ebx = u.get_gr(context, 3);
    frame->registers.Ebp = u.get_gr(context, 5);
    frame->registers.Esi = u.get_gr(context, 6);
    frame->registers.Edi = u.get_gr(context, 7);
    frame->registers.Esp = u.get_cfa(context);
    // The host's unwinder takes a saved context's Eip as the address of the instruction it was
    // at: the host's call, which ends just before the return address.
    frame->registers.Eip = ip - 1;
    frame->found = true;
    return _URC_NORMAL_STOP;
}

} // namespace

// fail_in_host_frame(fail, message, source, line, registers) calls fail(message, source, line)
// from a frame that libgcc's unwinder reads as one of Windows' exception-filter frames: a
// direct call followed by "add $imm8, %esp" and "mov $imm32, %eax", with the address of the
// saved context 0x38 bytes above the call's arguments. It returns only if fail does.
extern "C" void fail_in_host_frame(fail_function, const char *, const char *, int,
                                   CONTEXT *) __asm__("vantorel_fail_in_host_frame");
__asm__(".text\n"
        "vantorel_fail_in_host_frame:\n"
        "    pushl %ebp\n"
        "    movl %esp, %ebp\n"
        "    subl $0x40, %esp\n"
        "    movl 12(%ebp), %eax\n" // message
        "    movl %eax, 0(%esp)\n"
        "    movl 16(%ebp), %eax\n" // source
        "    movl %eax, 4(%esp)\n"
        "    movl 20(%ebp), %eax\n" // line
        "    movl %eax, 8(%esp)\n"
        "    movl 24(%ebp), %eax\n" // registers
        "    movl %eax, 0x38(%esp)\n"
        "    movl 8(%ebp), %eax\n" // fail
        "    call 1f\n"
        "    addl $0x40, %esp\n"
        "    movl $0, %eax\n"
        "    leave\n"
        "    ret\n"
        "1:  jmp *%eax\n");

namespace {

void fail_from_host_frame(const char *message, const char *source, int line) {
    HostFrame frame = {};
    if (library_unwinder(&frame.unwinder))
        frame.unwinder.backtrace(find_host_frame, &frame);
    // Without a frame of the host's (no unwinder holds the library's tables), the host's own
    // function is all there is.
    if (frame.found)
        fail_in_host_frame(host_fail_function, message, source, line, &frame.registers);
    else
        host_fail_function(message, source, line);
    abort(); // hx_fail does not return
}

} // namespace

fail_function hxcpp_fail(fail_function host_fail) {
    host_fail_function = host_fail;
    return fail_from_host_frame;
}

#else

fail_function hxcpp_fail(fail_function host_fail) {
    return host_fail;
}

#endif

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

fail_function hxcpp_fail(fail_function host_fail) {
    return host_fail;
}

namespace {
pthread_once_t once = PTHREAD_ONCE_INIT;
} // namespace

void run_once(void (*function)()) {
    pthread_once(&once, function);
}

} // namespace cffi_os

#endif
