// What the stand-in hxcpp host's tests share: the scripted-platform library, loaded once per
// process the way hxcpp loads it, the fixture of every stand-in host (tests/common/), and the
// failure a call raised.
#ifndef VANTOREL_FIXTURE_H
#define VANTOREL_FIXTURE_H

#include "standin.h"

#include "../common/scripted_test.h"

#include <gtest/gtest.h>

#include <string>

using standin::value;

// The library under test, shared by the tests of one process.
const standin::Library &library();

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
