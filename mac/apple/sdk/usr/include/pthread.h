/* The part of Darwin's POSIX threads (libSystem) that the library uses, with the Darwin ABI's
   sizes: a mutex, a condition variable and a once-control are a signature word and opaque bytes,
   and their static initialisers set the signature that libpthread checks. */
#ifndef VANTOREL_APPLE_PTHREAD_H
#define VANTOREL_APPLE_PTHREAD_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__LP64__)
#define VANTOREL_PTHREAD_MUTEX_OPAQUE 56
#define VANTOREL_PTHREAD_COND_OPAQUE 40
#define VANTOREL_PTHREAD_ONCE_OPAQUE 8
#else
#define VANTOREL_PTHREAD_MUTEX_OPAQUE 40
#define VANTOREL_PTHREAD_COND_OPAQUE 24
#define VANTOREL_PTHREAD_ONCE_OPAQUE 4
#endif

typedef struct _opaque_pthread_mutex_t {
    long __sig;
    char __opaque[VANTOREL_PTHREAD_MUTEX_OPAQUE];
} pthread_mutex_t;

typedef struct _opaque_pthread_cond_t {
    long __sig;
    char __opaque[VANTOREL_PTHREAD_COND_OPAQUE];
} pthread_cond_t;

/* Only ever passed as null, for the default attributes. */
typedef struct _opaque_pthread_condattr_t pthread_condattr_t;

typedef struct _opaque_pthread_once_t {
    long __sig;
    char __opaque[VANTOREL_PTHREAD_ONCE_OPAQUE];
} pthread_once_t;

#define PTHREAD_MUTEX_INITIALIZER                                                                  \
    {                                                                                              \
        0x32AAABA7, {                                                                              \
            0                                                                                      \
        }                                                                                          \
    }
#define PTHREAD_COND_INITIALIZER                                                                   \
    {                                                                                              \
        0x3CB0B1BB, {                                                                              \
            0                                                                                      \
        }                                                                                          \
    }
#define PTHREAD_ONCE_INIT                                                                          \
    {                                                                                              \
        0x30B1BCBA, {                                                                              \
            0                                                                                      \
        }                                                                                          \
    }

/* A thread, as pthread_self names it. */
typedef struct _opaque_pthread_t *pthread_t;

pthread_t pthread_self(void);
int pthread_equal(pthread_t a, pthread_t b);
int pthread_atfork(void (*prepare)(void), void (*parent)(void), void (*child)(void));

int pthread_mutex_lock(pthread_mutex_t *mutex);
int pthread_mutex_unlock(pthread_mutex_t *mutex);
int pthread_once(pthread_once_t *once, void (*routine)(void));

int pthread_cond_init(pthread_cond_t *cond, const pthread_condattr_t *attributes);
int pthread_cond_wait(pthread_cond_t *cond, pthread_mutex_t *mutex);
int pthread_cond_broadcast(pthread_cond_t *cond);

/* Non-zero on the process's main thread (Darwin's own call). */
int pthread_main_np(void);

#ifdef __cplusplus
}
#endif

#endif
