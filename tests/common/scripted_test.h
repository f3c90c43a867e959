// The fixture every test of a stand-in host shares: the scripted platform pointed at fresh answer
// and log files for one test, and at its end the host's check that the library kept every rule
// of the host. Each stand-in host gives it its library and its collector by the names in the
// host.h of its folder.
#ifndef VANTOREL_TEST_SCRIPTED_TEST_H
#define VANTOREL_TEST_SCRIPTED_TEST_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ScriptedTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the platform's answers, one "<function> <answer>" line each.
    void answer(const std::vector<std::string> &lines);
    // The calls that reached the platform since the test began or the last
    // clear_platform_calls(), one line each.
    std::vector<std::string> platform_calls() const;
    void clear_platform_calls();

    std::string folder_;
};

#endif
