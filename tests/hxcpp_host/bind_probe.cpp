// Loads the library into a host that cannot serve it, to show how binding fails: either with no
// host at all (this program exports no resolver and has no Neko VM), or, when linked with the
// stand-in host, with one API name withheld from its resolver.
#include "../common/host_os.h"

#include <stdio.h>

#ifdef WITH_STANDIN
#include "standin.h"
#endif

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s <ndll> [name to withhold]\n", argv[0]);
        return 2;
    }
#ifdef WITH_STANDIN
    if (argc > 2)
        standin::withhold(argv[2]);
#endif
    std::string error;
    void *library = host_os::open_library(argv[1], true, &error);
    if (!library) {
        fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    auto entry =
        reinterpret_cast<void *(*)()>(host_os::library_symbol(library, "__neko_entry_point"));
    if (!entry)
        return 2;
    reinterpret_cast<void (*)()>(entry())();
    puts("bound");
    return 0;
}
