/* The part of Darwin's C library (libSystem) that the library uses from <stdio.h>: formatted
   output to a buffer and to the standard error stream, which Darwin names __stderrp. FILE is
   only ever pointed at. */
#ifndef VANTOREL_APPLE_STDIO_H
#define VANTOREL_APPLE_STDIO_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __sFILE FILE;

extern FILE *__stderrp;
#define stderr __stderrp

__attribute__((format(printf, 2, 3))) int fprintf(FILE *__restrict stream,
                                                  const char *__restrict format, ...);
__attribute__((format(printf, 3, 4))) int snprintf(char *__restrict buffer, size_t size,
                                                   const char *__restrict format, ...);

#ifdef __cplusplus
}
#endif

#endif
