// What the stand-in HashLink host's tests share: the scripted-platform hdll, loaded once per
// process as hl loads it, the fixture of every stand-in host (tests/common/), and calls that give
// a native's result or what it threw.
#ifndef VANTOREL_HL_FIXTURE_H
#define VANTOREL_HL_FIXTURE_H

#include "hl_standin.h"

#include "../common/scripted_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using hl_standin::Value;

// The library under test, shared by the tests of one process; hashlink_init has shown it the
// stand-in program's String and Array classes.
const hl_standin::Library &library();

// The native's result; a throw fails the test.
Value *call(const std::string &name, const std::vector<Value *> &arguments = {});
// What the native threw; a native that threw nothing fails the test.
std::string thrown(const std::string &name, const std::vector<Value *> &arguments);

#endif
