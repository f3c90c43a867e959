/* The part of Darwin's C library (libSystem) that the library uses from <stdlib.h>. */
#ifndef VANTOREL_APPLE_STDLIB_H
#define VANTOREL_APPLE_STDLIB_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void *malloc(size_t size);
void *calloc(size_t count, size_t size);
void free(void *pointer);
__attribute__((noreturn)) void abort(void);
__attribute__((noreturn)) void exit(int status);

#ifdef __cplusplus
}
#endif

#endif
