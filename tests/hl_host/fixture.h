// What every stand-in HashLink test shares: the scripted-platform hdll, loaded once per process
// as hl loads it, a script of platform answers with the log of what reached it, and calls that
// give a native's result or what it threw.
#ifndef VANTOREL_HL_FIXTURE_H
#define VANTOREL_HL_FIXTURE_H

#include "hl_standin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using hl_standin::Value;

// The library under test, shared by the tests of one process; hashlink_init has shown it the
// stand-in program's String and Array classes.
const hl_standin::Library &library();

// Points the scripted platform at fresh answer and log files for one test, and checks at its
// end that the library kept every rule of the host.
class ScriptedTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void answer(const std::vector<std::string> &lines);
    std::vector<std::string> platform_calls() const;

    // The native's result; a throw fails the test.
    Value *call(const std::string &name, const std::vector<Value *> &arguments = {});
    // What the native threw; a native that threw nothing fails the test.
    std::string thrown(const std::string &name, const std::vector<Value *> &arguments);

    std::string folder_;
};

#endif
