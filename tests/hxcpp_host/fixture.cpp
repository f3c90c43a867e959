#include "fixture.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <unistd.h>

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

void ScriptedTest::SetUp() {
    folder_ = host_os::make_temp_folder();
    ASSERT_NE(folder_, "");
    host_os::set_environment("VANTOREL_SCRIPTED_ANSWERS", folder_ + "/answers");
    host_os::set_environment("VANTOREL_SCRIPTED_LOG", folder_ + "/log");
    library();
    standin::collect();
}

void ScriptedTest::TearDown() {
    EXPECT_EQ(standin::misuse_count(), 0) << standin::misuse_log();
    standin::collect();
    unlink((folder_ + "/answers").c_str());
    unlink((folder_ + "/log").c_str());
    rmdir(folder_.c_str());
    host_os::unset_environment("VANTOREL_SCRIPTED_ANSWERS");
    host_os::unset_environment("VANTOREL_SCRIPTED_LOG");
}

void ScriptedTest::answer(const std::vector<std::string> &lines) {
    // Binary: the platform reads the lines as they are written, on Windows too.
    std::ofstream file(folder_ + "/answers", std::ios::trunc | std::ios::binary);
    for (auto &line : lines)
        file << line << "\n";
}

std::vector<std::string> ScriptedTest::platform_calls() const {
    std::vector<std::string> lines;
    std::ifstream file(folder_ + "/log");
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

void ScriptedTest::clear_platform_calls() {
    unlink((folder_ + "/log").c_str());
}

std::string text_of(value v) {
    if (!v)
        return "<null>";
    if (v->type != standin::type_string)
        return "<not a string>";
    return v->bytes;
}
