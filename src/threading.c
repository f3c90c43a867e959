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

/* Which thread holds each lock, while one does; read by a thread about to fork. */
static pthread_t holders[vantorel_service_locks];
static int held[vantorel_service_locks];
/* The locks a forking thread took before the fork, to give back in parent and child. */
static unsigned taken_for_fork;

void vantorel_lock(enum vantorel_service_lock lock) {
    pthread_mutex_lock(&services[SERVED_BY(lock)]);
    __atomic_store_n(&holders[SERVED_BY(lock)], pthread_self(), __ATOMIC_RELAXED);
    __atomic_store_n(&held[SERVED_BY(lock)], 1, __ATOMIC_RELEASE);
}

void vantorel_unlock(enum vantorel_service_lock lock) {
    __atomic_store_n(&held[SERVED_BY(lock)], 0, __ATOMIC_RELAXED);
    pthread_mutex_unlock(&services[SERVED_BY(lock)]);
}

/* A process forked while another thread holds a group's lock would find it held for good: the
   child has no such thread to let it go. So fork waits for every lock another thread holds (a call
   under one returns within its bounds), and parent and child each let those go afterwards. A lock
   the forking thread holds itself (a platform call that starts a program) is its own in the child
   too. */
static void take_all(void) {
    for (int i = 0; i < vantorel_service_locks; i++)
        if (!__atomic_load_n(&held[i], __ATOMIC_ACQUIRE) ||
            !pthread_equal(__atomic_load_n(&holders[i], __ATOMIC_RELAXED), pthread_self())) {
            pthread_mutex_lock(&services[i]);
            taken_for_fork |= 1u << i;
        }
}

static void give_all(void) {
    for (int i = vantorel_service_locks - 1; i >= 0; i--)
        if (taken_for_fork & (1u << i))
            pthread_mutex_unlock(&services[i]);
    taken_for_fork = 0;
}

__attribute__((constructor)) static void watch_forks(void) {
    pthread_atfork(take_all, give_all, give_all);
}

#endif
