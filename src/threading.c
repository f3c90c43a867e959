/* The main-thread test and the service groups' locks, for each operating system. */
#include "threading.h"

/* The lock that serves a group: its own, or the one lock of a backend that needs one. */
#if defined(VANTOREL_ONE_SERVICES_LOCK)
#define SERVED_BY(lock) ((void)(lock), 0)
#else
#define SERVED_BY(lock) (lock)
#endif

#if defined(_WIN32)

#include <windows.h>
#include <tlhelp32.h>

static SRWLOCK services[vantorel_service_locks] = {SRWLOCK_INIT, SRWLOCK_INIT, SRWLOCK_INIT};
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

void vantorel_lock(enum vantorel_service_lock lock) {
    AcquireSRWLockExclusive(&services[SERVED_BY(lock)]);
}

void vantorel_unlock(enum vantorel_service_lock lock) {
    ReleaseSRWLockExclusive(&services[SERVED_BY(lock)]);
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

static pthread_mutex_t services[vantorel_service_locks] = {
    PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER};

void vantorel_lock(enum vantorel_service_lock lock) {
    pthread_mutex_lock(&services[SERVED_BY(lock)]);
}

void vantorel_unlock(enum vantorel_service_lock lock) {
    pthread_mutex_unlock(&services[SERVED_BY(lock)]);
}

#endif
