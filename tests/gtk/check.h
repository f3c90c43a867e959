/* The check of the GTK test programs: a failed condition is counted and told on stderr with its
   place and the values that explain it; main ends with report(). */
#ifndef VANTOREL_GTK_CHECK_H
#define VANTOREL_GTK_CHECK_H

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
    return a == b || (a != NULL && b != NULL && strcmp(a, b) == 0);
}

#define SHOW(text) ((text) != NULL ? (text) : "(null)")

/* Ends a test program: how many checks failed, and the exit status that says it. */
static inline int report(const char *what) {
    if (failures)
        fprintf(stderr, "%s: %d check(s) failed\n", what, failures);
    else
        printf("%s: all checks passed\n", what);
    return failures ? 1 : 0;
}

#endif
