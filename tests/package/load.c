/* Loads a library as a host does (every symbol bound at once) and finds its entry point: the
   library links against what this machine has, for the processor this program is built for. */
#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <library>\n", argv[0]);
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        printf("%s\n", dlerror());
        return 1;
    }
    if (!dlsym(library, "__neko_entry_point")) {
        printf("%s: no __neko_entry_point\n", argv[1]);
        return 1;
    }
    printf("loaded\n");
    return 0;
}
