#include "scripted_test.h"

#include "host.h"
#include "host_os.h"

#include <fstream>
#include <unistd.h>

void ScriptedTest::SetUp() {
    folder_ = host_os::make_temp_folder();
    ASSERT_NE(folder_, "");
    host_os::set_environment("VANTOREL_SCRIPTED_ANSWERS", folder_ + "/answers");
    host_os::set_environment("VANTOREL_SCRIPTED_LOG", folder_ + "/log");
    host::load_library();
    host::collect();
}

void ScriptedTest::TearDown() {
    EXPECT_EQ(host::misuse_count(), 0) << host::misuse_log();
    host::collect();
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
