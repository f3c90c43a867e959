/* The part of Darwin's C library (libSystem) that the library uses from <string.h>. */
#ifndef VANTOREL_APPLE_STRING_H
#define VANTOREL_APPLE_STRING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

size_t strlen(const char *string);
char *strdup(const char *string);
char *strchr(const char *string, int character);
char *strrchr(const char *string, int character);
void *memcpy(void *__restrict destination, const void *__restrict source, size_t size);

#ifdef __cplusplus
}
#endif

#endif
