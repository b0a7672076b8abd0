#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace testsupport {

// True under CI, which must make every fixture a test needs.
inline bool underCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

} // namespace testsupport

// A fixture that cannot be made here skips the test, except under CI, where
// it fails it. In a test body only.
#define MOKRAN_FIXTURE_MISSING(why)                                                                                    \
    do {                                                                                                               \
        if (testsupport::underCi())                                                                                    \
            FAIL() << (why);                                                                                           \
        else                                                                                                           \
            GTEST_SKIP() << (why);                                                                                     \
    } while (false)
