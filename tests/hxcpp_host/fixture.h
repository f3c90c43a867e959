// What every stand-in host test shares: the scripted-platform library, loaded once per process
// the way hxcpp loads it, and a script of platform answers with the log of what reached it.
#ifndef VANTOREL_FIXTURE_H
#define VANTOREL_FIXTURE_H

#include "standin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using standin::value;

// The library under test, shared by the tests of one process.
const standin::Library &library();

// Points the scripted platform at fresh answer and log files for one test, and cleans up.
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

// Calls a primitive and returns the failure it raised; fails the test when it raised none.
template <typename Call> standin::Failure failure_of(Call call) {
    try {
        call();
    } catch (const standin::Failure &failure) {
        return failure;
    }
    ADD_FAILURE() << "the call raised no failure";
    return {"", "", 0};
}

std::string text_of(value v); // the bytes of a host string; "<null>" or "<not a string>"

using standin::logged;

#endif
