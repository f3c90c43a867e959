/* Which thread is the process's main thread, for each operating system. */
#include "main_thread.h"

#if defined(_WIN32)

#include <windows.h>
#include <tlhelp32.h>

static INIT_ONCE main_thread_found = INIT_ONCE_STATIC_INIT;
static DWORD main_thread_id;

/* Windows names no main thread: it is the process's oldest thread, the one that ran its entry
   point, whichever thread loaded the library. */
static BOOL CALLBACK find_main_thread(PINIT_ONCE once, PVOID parameter, PVOID *context) {
    (void)once;
    (void)parameter;
    (void)context;
    DWORD process = GetCurrentProcessId();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    ULONGLONG oldest = ~0ull;
    main_thread_id = GetCurrentThreadId();
    if (snapshot == INVALID_HANDLE_VALUE)
        return TRUE;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != process)
            continue;
        HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
        if (!thread)
            continue;
        FILETIME created, exited, kernel, user;
        if (GetThreadTimes(thread, &created, &exited, &kernel, &user)) {
            ULONGLONG when = ((ULONGLONG)created.dwHighDateTime << 32) | created.dwLowDateTime;
            if (when < oldest) {
                oldest = when;
                main_thread_id = entry.th32ThreadID;
            }
        }
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return TRUE;
}

int vantorel_on_main_thread(void) {
    InitOnceExecuteOnce(&main_thread_found, find_main_thread, NULL, NULL);
    return GetCurrentThreadId() == main_thread_id;
}

#else

#include <pthread.h>

#if defined(__APPLE__)
int vantorel_on_main_thread(void) {
    return pthread_main_np() != 0;
}
#else
#include <sys/syscall.h>
#include <unistd.h>

/* On Linux the main thread is the one whose thread id is the process id. */
int vantorel_on_main_thread(void) {
    return syscall(SYS_gettid) == getpid();
}
#endif

#endif
