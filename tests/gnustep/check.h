/* The check of the GNUstep test programs: a failed condition is counted and told on stderr with
   its place and the values that explain it; the program ends with the count. */
#ifndef VANTOREL_GNUSTEP_CHECK_H
#define VANTOREL_GNUSTEP_CHECK_H

#include <stdio.h>

static int failures;

#define CHECK(condition, ...)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            failures++;                                                                            \
            fprintf(stderr, "%s:%d: failed: %s: ", __FILE__, __LINE__, #condition);                \
            fprintf(stderr, __VA_ARGS__);                                                          \
            fputc('\n', stderr);                                                                   \
        }                                                                                          \
    } while (0)

#endif
