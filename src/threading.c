/* The service groups' locks and the dialogs' turn, for each operating system. */
#include "threading.h"

#include "dialogs.h"

#include <stddef.h>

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

#endif

/* The dialogs' turn: tickets handed out in the order threads ask, the one served now, the thread
   that has the turn, how many dialogs are up, nested in one another, and how many of those the
   thread that runs the holder's dialog's loop asked for from that loop. turn_lock is held only to
   read or change them, never while a dialog is up. */
#if defined(_WIN32)
static SRWLOCK turn_lock = SRWLOCK_INIT;
static CONDITION_VARIABLE turn_given = CONDITION_VARIABLE_INIT;
static DWORD turn_holder, loop_thread;
#define LOCK_TURN() AcquireSRWLockExclusive(&turn_lock)
#define UNLOCK_TURN() ReleaseSRWLockExclusive(&turn_lock)
#define WAIT_FOR_TURN() SleepConditionVariableSRW(&turn_given, &turn_lock, INFINITE, 0)
#define TURN_GIVEN() WakeAllConditionVariable(&turn_given)
#define THIS_THREAD() GetCurrentThreadId()
#define IS_THIS_THREAD(thread) ((thread) == GetCurrentThreadId())
#else
static pthread_mutex_t turn_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t turn_given = PTHREAD_COND_INITIALIZER;
static pthread_t turn_holder, loop_thread;
#define LOCK_TURN() pthread_mutex_lock(&turn_lock)
#define UNLOCK_TURN() pthread_mutex_unlock(&turn_lock)
#define WAIT_FOR_TURN() pthread_cond_wait(&turn_given, &turn_lock)
#define TURN_GIVEN() pthread_cond_broadcast(&turn_given)
#define THIS_THREAD() pthread_self()
#define IS_THIS_THREAD(thread) pthread_equal(thread, pthread_self())
#endif
static unsigned long next_ticket, serving;
static int dialogs_up, loop_dialogs_up;

void vantorel_dialog_turn_take(void) {
    /* Asked before the lock: whether this thread runs the loop of the dialog up cannot change
       while it is here, away from that loop. */
    int loop_runs_here = vantorel_dialogs_loop_runs_here();
    LOCK_TURN();
    if (dialogs_up != 0 && !IS_THIS_THREAD(turn_holder) && loop_runs_here) {
        loop_thread = THIS_THREAD();
        loop_dialogs_up++;
    } else if (dialogs_up == 0 || !IS_THIS_THREAD(turn_holder)) {
        unsigned long ticket = next_ticket++;
        while (ticket != serving || dialogs_up != 0)
            WAIT_FOR_TURN();
        turn_holder = THIS_THREAD();
    }
    dialogs_up++;
    UNLOCK_TURN();
}

void vantorel_dialog_turn_give(void) {
    LOCK_TURN();
    if (loop_dialogs_up != 0 && IS_THIS_THREAD(loop_thread))
        loop_dialogs_up--;
    if (--dialogs_up == 0) {
        serving++;
        TURN_GIVEN();
    }
    UNLOCK_TURN();
}

#if !defined(_WIN32)
/* Unlike a group's lock, the turn is not waited for across a fork: a dialog is up as long as the
   user takes. Its state is copied at a moment no thread changes it, and the child, which has
   none of the threads that had the turn or waited for it, starts with no dialog up but the
   forking thread's own. */
static void before_fork(void) {
    take_all();
    pthread_mutex_lock(&turn_lock);
}

static void after_fork_in_parent(void) {
    pthread_mutex_unlock(&turn_lock);
    give_all();
}

static void after_fork_in_child(void) {
    /* The tickets of the threads that waited are dropped; the forking thread, when dialogs of
       its own are up, holds the turn with the ticket served now. */
    if (loop_dialogs_up != 0 && pthread_equal(loop_thread, pthread_self()))
        dialogs_up = loop_dialogs_up;
    else if (pthread_equal(turn_holder, pthread_self()))
        dialogs_up -= loop_dialogs_up;
    else
        dialogs_up = 0;
    loop_dialogs_up = 0;
    if (dialogs_up != 0) {
        turn_holder = pthread_self();
        next_ticket = serving + 1;
    } else {
        next_ticket = serving;
    }
    pthread_cond_init(&turn_given, NULL);
    pthread_mutex_unlock(&turn_lock);
    give_all();
}

__attribute__((constructor)) static void watch_forks(void) {
    pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
}

#endif
