#pragma once
// A test that cannot run on this machine (no virtual X server, a GL driver
// without program binaries) skips with a line saying why. With
// DOSK_NO_SKIPS=1 in the environment, as ./build.sh test sets it, it fails
// instead: a green run there has run every test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

inline bool DoskSkipsFail()
{
    const char* sz = std::getenv("DOSK_NO_SKIPS");
    return sz != nullptr && std::strcmp(sz, "1") == 0;
}

#define DOSK_SKIP_OR_FAIL(why)                                                                                         \
    do                                                                                                                 \
    {                                                                                                                  \
        if (DoskSkipsFail())                                                                                           \
            GTEST_FAIL() << why << " (a skip fails with DOSK_NO_SKIPS=1)";                                             \
        GTEST_SKIP() << why;                                                                                           \
    } while (false)

// For the tests of a skip: runs this test program on one test alone
// (whichever shard the caller is), with environment settings put before
// it ("NAME=VALUE ..."). Its output; its exit status in riStatus (-1 when
// it did not exit).
inline std::string RunThisTestAlone(const std::string& szTest, const std::string& szSettings, int& riStatus)
{
    riStatus = -1;
    char acProgram[4096];
    const ssize_t iLength = readlink("/proc/self/exe", acProgram, sizeof(acProgram) - 1);
    if (iLength <= 0)
        return "this program cannot be found";
    acProgram[iLength] = '\0';
    const std::string szCommand = "env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS " + szSettings + " " + acProgram +
                                  " --gtest_filter=" + szTest + " 2>&1";
    FILE* pxPipe = popen(szCommand.c_str(), "r");
    if (pxPipe == nullptr)
        return "cannot run " + szCommand;
    std::string szOutput;
    char acBlock[4096];
    for (std::size_t n; (n = std::fread(acBlock, 1, sizeof(acBlock), pxPipe)) > 0;)
        szOutput.append(acBlock, n);
    const int iStatus = pclose(pxPipe);
    riStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
    return szOutput;
}

// A test run alone with the settings that keep it from running: skipped
// with its reason, or failed with DOSK_NO_SKIPS=1.
inline void ExpectSkippedOrFailed(const std::string& szTest, const std::string& szSettings, const std::string& szWhy)
{
    for (const bool bNoSkips : {false, true})
    {
        int iStatus = -1;
        const std::string szOutput =
            RunThisTestAlone(szTest, std::string(bNoSkips ? "DOSK_NO_SKIPS=1 " : "DOSK_NO_SKIPS=0 ") + szSettings, iStatus);
        EXPECT_NE(szOutput.find(szWhy), std::string::npos) << szOutput;
        EXPECT_EQ(iStatus == 0, !bNoSkips) << szOutput;
        EXPECT_EQ(szOutput.find("[  SKIPPED ] " + szTest) != std::string::npos, !bNoSkips) << szOutput;
    }
}
