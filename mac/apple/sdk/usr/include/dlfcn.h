/* Darwin's dynamic loader interface (dyld, through libSystem), as far as the library uses it:
   the modes and pseudo-handles with their Darwin values. */
#ifndef VANTOREL_APPLE_DLFCN_H
#define VANTOREL_APPLE_DLFCN_H

#ifdef __cplusplus
extern "C" {
#endif

#define RTLD_LAZY 0x1
#define RTLD_NOW 0x2
#define RTLD_LOCAL 0x4
#define RTLD_GLOBAL 0x8
#define RTLD_NOLOAD 0x10

/* Every image of the process, in the order they were loaded. */
#define RTLD_DEFAULT ((void *)-2)

void *dlopen(const char *path, int mode);
void *dlsym(void *__restrict handle, const char *__restrict symbol);

#ifdef __cplusplus
}
#endif

#endif
