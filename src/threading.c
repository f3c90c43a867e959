/* The service groups' locks, for each operating system. */
#include "threading.h"

/* The lock that serves a group: its own, or the one lock of a backend that needs one. */
#if defined(VANTOREL_ONE_SERVICES_LOCK)
#define SERVED_BY(lock) ((void)(lock), 0)
#else
#define SERVED_BY(lock) (lock)
#endif

#if defined(_WIN32)

#include <windows.h>

static SRWLOCK services[vantorel_service_locks] = {SRWLOCK_INIT, SRWLOCK_INIT, SRWLOCK_INIT};

void vantorel_lock(enum vantorel_service_lock lock) {
    AcquireSRWLockExclusive(&services[SERVED_BY(lock)]);
}

void vantorel_unlock(enum vantorel_service_lock lock) {
    ReleaseSRWLockExclusive(&services[SERVED_BY(lock)]);
}

#else

#include <pthread.h>

static pthread_mutex_t services[vantorel_service_locks] = {
    PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER};

void vantorel_lock(enum vantorel_service_lock lock) {
    pthread_mutex_lock(&services[SERVED_BY(lock)]);
}

void vantorel_unlock(enum vantorel_service_lock lock) {
    pthread_mutex_unlock(&services[SERVED_BY(lock)]);
}

#endif
