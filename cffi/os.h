// What our CFFI layer asks of the operating system to find its host in the process: the hxcpp
// executable's resolver, the Neko VM's library and its exports, or HashLink's runtime, and a way to
// bind only once. Each has a POSIX and a Windows body in os.cpp; nothing else in cffi/ depends on
// the OS.
#ifndef VANTOREL_CFFI_OS_H
#define VANTOREL_CFFI_OS_H

namespace cffi_os {

// The address of the hx_cffi resolver an hxcpp executable exports, or null when the process
// has none.
void *hxcpp_resolver();

// The Neko VM's library when the VM is already running in this process (it is never loaded
// here), or null.
void *neko_library();

// The address of an export of that library (a function or a data symbol), or null.
void *neko_symbol(void *library, const char *name);

// What the library is called where the VM keeps it, for messages.
const char *neko_library_name();

// The address of an export of the HashLink runtime (libhl) in this process, or null when the
// process has none.
void *hashlink_symbol(const char *name);

// hxcpp's hx_fail as the library calls it: the host's own function, or on 32-bit Windows one
// that raises the host's failure so that the host's unwinder can follow it (see os.cpp).
typedef void (*fail_function)(const char *message, const char *source, int line);
fail_function hxcpp_fail(fail_function host_fail);

// Runs function once per process, however many threads ask at once; every caller returns only
// after it has run.
void run_once(void (*function)());

} // namespace cffi_os

#endif
