/* The check of the platform test programs (GNUstep, GTK, Windows): a failed condition is counted
   and told on stderr with its place and the values that explain it; a program ends by telling
   the count (report() tells it and gives the exit status). */
#ifndef VANTOREL_TEST_CHECK_H
#define VANTOREL_TEST_CHECK_H

#include <stdio.h>
#include <string.h>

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

/* Two texts, either of which may be null, are the same. */
static inline int same_text(const char *a, const char *b) {
    if (a == NULL || b == NULL)
        return a == b;
    return strcmp(a, b) == 0;
}

/* A text to print, which may be null. */
static inline const char *shown(const char *text) {
    return text != NULL ? text : "(null)";
}

/* Ends a test program: how many checks failed, and the exit status that says it. */
static inline int report(const char *what) {
    if (failures)
        fprintf(stderr, "%s: %d check(s) failed\n", what, failures);
    else
        printf("%s: all checks passed\n", what);
    return failures ? 1 : 0;
}

#endif
