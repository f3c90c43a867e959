/*
 * Loads the library once for the process and gives each test a temporary folder holding the
 * platform's answers and its log. A test writes its answers after SetUp has made the folder, calls
 * natives through the shared library, and then reads the log back. The two call helpers turn a
 * Thrown into a test failure or into the text to compare.
 */
#include "fixture.h"

#include "../hxcpp_host/host_os.h"

#include <fstream>
#include <unistd.h>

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

void ScriptedTest::SetUp() {
    folder_ = host_os::make_temp_folder();
    // The assertion leaves SetUp on an empty name, before paths such as "/answers" in the root
    // folder could be set.
    ASSERT_NE(folder_, "");
    host_os::set_environment("VANTOREL_SCRIPTED_ANSWERS", folder_ + "/answers");
    host_os::set_environment("VANTOREL_SCRIPTED_LOG", folder_ + "/log");
    library();
    collect();
}

void ScriptedTest::TearDown() {
    // Must come before collect(), which sets the count to zero and empties the text.
    EXPECT_EQ(misuse_count(), 0) << misuse_log();
    collect();
    unlink((folder_ + "/answers").c_str());
    unlink((folder_ + "/log").c_str());
    rmdir(folder_.c_str());
    host_os::unset_environment("VANTOREL_SCRIPTED_ANSWERS");
    host_os::unset_environment("VANTOREL_SCRIPTED_LOG");
}

void ScriptedTest::answer(const std::vector<std::string> &lines) {
    // Truncating means that a second answer() in a test replaces the first script instead of
    // adding to it.
    std::ofstream file(folder_ + "/answers", std::ios::trunc | std::ios::binary);
    for (auto &line : lines)
        file << line << "\n";
}

std::vector<std::string> ScriptedTest::platform_calls() const {
    std::vector<std::string> lines;
    // When no log was written the stream fails to open, and the result is an empty list.
    std::ifstream file(folder_ + "/log");
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

Value *ScriptedTest::call(const std::string &name, const std::vector<Value *> &arguments) {
    try {
        return library().call(name, arguments);
    } catch (const Thrown &t) {
        ADD_FAILURE() << name << " threw " << t.text;
        return nullptr;
    }
}

std::string ScriptedTest::thrown(const std::string &name, const std::vector<Value *> &arguments) {
    try {
        library().call(name, arguments);
    } catch (const Thrown &t) {
        return t.text;
    }
    ADD_FAILURE() << name << " threw nothing";
    return "";
}
