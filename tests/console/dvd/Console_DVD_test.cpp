/*
 * Checks the disc layer through temporary discs: how names turn into files, which names are
 * refused, how reads complete, and what status the drive gives. Reads are asynchronous, so a
 * shared callback stores its outcome in two atomics, and a helper clears the flag, issues one
 * read, waits for the worker and hands back the result. Because those atomics are shared, only one
 * command may be outstanding at a time. Settings such as the run-at-once mode and the status
 * source belong to the layer, not to a test, so the tests that change them put them back.
 */
#include "console/dvd/Console_DVD.h"

#include "tests/support/TestDisc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace DVD = Console::DVD;

namespace
{
// Atomic because the callback normally runs on the worker thread while the test thread reads
// these.
std::atomic<int32_t> g_result{0};
std::atomic<bool> g_done{false};

void OnDone(int32_t result, DVD::FileInfo*)
{
    // The result goes in before the flag, so whoever sees the flag set also sees the result that
    // belongs to it.
    g_result = result;
    g_done = true;
}

int32_t ReadAndWait(DVD::FileInfo* info, void* dest, int32_t length, int32_t offset)
{
    // Cleared before the request, since the callback may already have run when the call returns.
    g_done = false;
    EXPECT_TRUE(DVD::ReadAsyncPrio(info, dest, length, offset, OnDone, 2));
    DVD::WaitIdle();
    EXPECT_TRUE(g_done.load());
    return g_result;
}
} // namespace

TEST(ConsoleDVD, NamesMatchWithoutCaseAndWithEitherSeparator)
{
    TestDisc disc;
    disc.Write("Graphics/Fonts/digi.ORVBE", {1, 2, 3});

    for (const char* name : {"Graphics/Fonts/digi.ORVBE", "graphics\\fonts\\Digi.orvBE", "GRAPHICS/fonts\\DIGI.ORVBE",
                             "./graphics//fonts/digi.orvbe"})
    {
        SCOPED_TRACE(name);
        DVD::FileInfo info;
        ASSERT_TRUE(DVD::Open(name, &info));
        EXPECT_EQ(info.length, 3u);
        EXPECT_TRUE(DVD::Close(&info));
    }
    EXPECT_EQ(DVD::ConvertPathToEntrynum("graphics\\FONTS\\digi.orvbe"), DVD::ConvertPathToEntrynum("Graphics/Fonts/digi.ORVBE"));
    EXPECT_GE(DVD::ConvertPathToEntrynum("graphics"), 0) << "folders are entries too";
    EXPECT_EQ(DVD::ConvertPathToEntrynum("graphics/fonts/missing.orvBE"), -1);

    DVD::FileInfo info;
    EXPECT_FALSE(DVD::Open("graphics", &info)) << "a folder is not a file";
}

TEST(ConsoleDVD, UnsafeNamesAreRefused)
{
    TestDisc disc;
    disc.Write("a/b.bin", {7});
    disc.Write("top.bin", {7});
    // With "d/" in front this makes 2 + 253 = 255 characters, the longest name accepted; the "y"
    // added below makes 256.
    const std::string longFolder(253, 'x');
    disc.Write("d/" + longFolder, {7});

    std::string host;
    EXPECT_TRUE(DVD::ResolvePath("a/b.bin", &host));
    EXPECT_TRUE(DVD::ResolvePath("d/" + longFolder, &host)) << "255 characters are allowed";

    // The explicit length of 9 keeps the NUL and the "x" after it; built from the literal alone,
    // the string would end at the NUL and name the valid a/b.bin.
    const std::string withNul("a/b.bin\0x", 9);
    const struct
    {
        std::string name;
        const char* why;
    } refused[] = {
        {"/top.bin", "absolute"},
        {"\\top.bin", "absolute with back-slash"},
        {"a/../top.bin", "parent component"},
        {"a\\..\\top.bin", "parent component, back-slashes"},
        {"..", "parent only"},
        {withNul, "embedded NUL"},
        {"d/" + longFolder + "y", "256 characters"},
        {"", "empty"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(DVD::ResolvePath(c.name, &host));
    }
    EXPECT_EQ(DVD::ConvertPathToEntrynum(nullptr), -1);
    EXPECT_EQ(DVD::ConvertPathToEntrynum(("d/" + longFolder + "y").c_str()), -1);
}

TEST(ConsoleDVD, NothingResolvesWithoutADiscRoot)
{
    TestDisc disc(false);
    disc.Write("a.bin", {1});
    EXPECT_FALSE(DVD::SetDiscRoot((disc.Root() + "/a.bin").c_str())) << "a file is no disc";
    std::string host;
    EXPECT_FALSE(DVD::ResolvePath("a.bin", &host));
    EXPECT_TRUE(DVD::SetDiscRoot(disc.Root().c_str()));
    EXPECT_TRUE(DVD::ResolvePath("a.bin", &host));
}

TEST(ConsoleDVD, ReadsCompleteOnTheWorkerWithPaddingToThirtyTwo)
{
    TestDisc disc;
    std::vector<uint8_t> bytes(40);
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // The values run from 1 to 40, so a zero in the buffer can't be file data.
        bytes[i] = static_cast<uint8_t>(i + 1);
    }
    disc.Write("f.bin", bytes);

    DVD::FileInfo info;
    ASSERT_TRUE(DVD::Open("F.BIN", &info));
    alignas(32) uint8_t buffer[64];
    // Filled with a non-zero value, so the zeros found after byte 40 must have been written by the
    // read.
    std::fill(std::begin(buffer), std::end(buffer), 0xAA);

    EXPECT_EQ(ReadAndWait(&info, buffer, 64, 0), 64);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer));
    for (size_t i = 40; i < 64; ++i)
    {
        EXPECT_EQ(buffer[i], 0) << "padding at " << i;
    }
    EXPECT_EQ(ReadAndWait(&info, buffer, 32, 32), 32);
    EXPECT_EQ(buffer[0], 33);
    // 40 bytes pad to 64, and 32 + 64 = 96 lies beyond that. The request is still accepted; the
    // error arrives as the callback's result.
    EXPECT_EQ(ReadAndWait(&info, buffer, 64, 32), DVD::kResultFatalError) << "beyond the padded length";

    g_done = false;
    EXPECT_TRUE(DVD::SeekAsyncPrio(&info, 32, OnDone, 2));
    DVD::WaitIdle();
    EXPECT_TRUE(g_done.load());
    EXPECT_EQ(g_result.load(), 0);

    EXPECT_FALSE(DVD::ReadAsyncPrio(&info, buffer, -1, 0, OnDone, 2));
    EXPECT_TRUE(DVD::Close(&info));
    EXPECT_FALSE(DVD::ReadAsyncPrio(&info, buffer, 32, 0, OnDone, 2)) << "closed";
}

TEST(ConsoleDVD, CommandsRunAtOnceOnTheCallersThreadWhenAsked)
{
    TestDisc disc;
    disc.Write("f.bin", {7, 8, 9});
    DVD::FileInfo info;
    ASSERT_TRUE(DVD::Open("f.bin", &info));
    alignas(32) uint8_t buffer[32] = {};
    static std::thread::id s_xCaller;
    s_xCaller = std::this_thread::get_id();
    static bool s_bOnCaller = false;
    DVD::RunCommandsAtOnce(true);
    g_done = false;
    EXPECT_TRUE(DVD::ReadAsyncPrio(&info, buffer, 32, 0, [](int32_t result, DVD::FileInfo*) {
        s_bOnCaller = std::this_thread::get_id() == s_xCaller;
        OnDone(result, nullptr);
    }, 2));
    EXPECT_TRUE(g_done.load()) << "done before the call returns";
    EXPECT_TRUE(s_bOnCaller);
    EXPECT_EQ(g_result.load(), 32);
    EXPECT_EQ(buffer[2], 9);
    DVD::RunCommandsAtOnce(false);
    EXPECT_EQ(ReadAndWait(&info, buffer, 32, 0), 32) << "and on the worker again";
    EXPECT_TRUE(DVD::Close(&info));
}

TEST(ConsoleDVD, DriveStatusCanBeInjected)
{
    TestDisc disc;
    EXPECT_EQ(DVD::GetDriveStatus(), DVD::kStateIdle);
    int polls = 0;
    // Polls 1 and 2 give no disc, poll 3 gives idle.
    DVD::SetDriveStatusSource([&polls] { return ++polls < 3 ? DVD::kStateNoDisc : DVD::kStateIdle; });
    EXPECT_EQ(DVD::GetDriveStatus(), DVD::kStateNoDisc);
    EXPECT_EQ(DVD::GetDriveStatus(), DVD::kStateNoDisc);
    EXPECT_EQ(DVD::GetDriveStatus(), DVD::kStateIdle);
    // Taken out before the test ends, because the lambda refers to the local counter.
    DVD::SetDriveStatusSource({});
    EXPECT_EQ(DVD::GetDriveStatus(), DVD::kStateIdle);
}
