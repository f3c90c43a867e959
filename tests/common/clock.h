/* The time a call takes, as the platform tests on POSIX measure it against the call's bound. */
#ifndef VANTOREL_TEST_CLOCK_H
#define VANTOREL_TEST_CLOCK_H

#include <time.h>

/* Seconds on the monotonic clock. */
static inline double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

#endif
