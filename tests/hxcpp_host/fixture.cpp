#include "fixture.h"

#include <cstdlib>
#include <stdexcept>

namespace {

// The library, loaded after the DLLs named in STANDIN_LOAD_FIRST (separated by ';', each after
// the ones it needs) when a test names some, as DLLs the program depends on are loaded before it
// (the shared mingw runtime, for one).
const char *load_first() {
#if defined(_WIN32)
    if (const char *first = getenv("STANDIN_LOAD_FIRST")) {
        std::string list = first;
        for (size_t start = 0; start < list.size();) {
            size_t end = list.find(';', start);
            std::string path = list.substr(start, end == std::string::npos ? end : end - start);
            if (!LoadLibraryA(path.c_str()))
                throw std::runtime_error("could not load " + path);
            start = end == std::string::npos ? list.size() : end + 1;
        }
    }
#endif
    return VANTOREL_NDLL;
}

} // namespace

const standin::Library &library() {
    static standin::Library loaded(load_first());
    return loaded;
}

std::string text_of(value v) {
    if (!v)
        return "<null>";
    if (v->type != standin::type_string)
        return "<not a string>";
    return v->bytes;
}
