#include "fixture.h"

using namespace hl_standin;

// What the scripted platform reports of each of its calls; it looks the function up in the
// executable.
extern "C" STANDIN_EXPORT void standin_platform_call(const char *function, const char *problem) {
    platform_call(function, problem);
}

const Library &library() {
    // The pointer is static and never deleted, so the library stays open until the process ends.
    static Library *loaded = [] {
        Library *l = new Library(VANTOREL_HDLL);
        l->call("hashlink_init", {text(""), array({text("")})});
        return l;
    }();
    return *loaded;
}

Value *call(const std::string &name, const std::vector<Value *> &arguments) {
    try {
        return library().call(name, arguments);
    } catch (const Thrown &t) {
        ADD_FAILURE() << name << " threw " << t.text;
        return nullptr;
    }
}

std::string thrown(const std::string &name, const std::vector<Value *> &arguments) {
    try {
        library().call(name, arguments);
    } catch (const Thrown &t) {
        return t.text;
    }
    ADD_FAILURE() << name << " threw nothing";
    return "";
}
