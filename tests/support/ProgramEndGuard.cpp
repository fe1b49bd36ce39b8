// A test program runs to its end. Code under test that would end the process
// (the normal end, a restart, a return to the system menu, a fatal error)
// fails the running test instead of ending the run early, perhaps with
// success. Death tests, which check those ends in a child process, keep them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "console/os/Console_OS.h"

namespace
{
void RefuseToEndTheProgram(const char* szMessage, bool bFatal)
{
    if (::testing::internal::InDeathTestChild())
    {
        return;
    }
    throw std::runtime_error(std::string("the code under test ended the program (") + (bFatal ? "fatal" : "panic") +
                             "): " + (szMessage ? szMessage : ""));
}

class ProgramEndGuard : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Console::OS::SetPanicHook(&RefuseToEndTheProgram);
        // Earlier tests leave the engine's threads running, and a forked child
        // that ends through exit can wait on them for ever: each death test
        // runs in a fresh copy of the program instead.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

const ::testing::Environment* const s_pxGuard = ::testing::AddGlobalTestEnvironment(new ProgramEndGuard);
} // namespace
