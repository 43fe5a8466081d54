// The program ends itself with status 0 when its input runs out. Inside a
// test that would end the whole test program as a pass; make it a failure
// unless the test expected it (a death test's child).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

void failWhenATestEndsTheProgram()
{
    if (testing::UnitTest::GetInstance()->current_test_info() && !testing::internal::InDeathTestChild()) {
        std::fflush(stdout);
        std::fprintf(stderr, "the test program ended inside a test\n");
        std::_Exit(1);
    }
}

// GoogleTest's instance is made first, so that it is destroyed only after the
// check has run (at-exit calls and static destructors run in reverse order);
// on Windows its destroyed lock would otherwise spin for ever.
const int registered = (testing::UnitTest::GetInstance(), std::atexit(failWhenATestEndsTheProgram));

} // namespace
