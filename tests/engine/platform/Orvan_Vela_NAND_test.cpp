/*
 * Runs the save-file layer against a scratch folder on the host: whole-file reads, writes,
 * rewrites and deletes, the space check, the directory listing and the banner. Many cases run
 * twice. A synchronous call gives its outcome in the return value; an asynchronous one returns
 * whether it could start, and its outcome is the state that Finish reads once the chain is idle. A
 * fault hook sees the requests on their way: returning a result makes the request fail with it,
 * returning nothing lets it pass. The operation state is static, and one operation runs at a time.
 */
#include "engine/platform/Orvan_Vela_NAND.h"
#include "console/os/Console_OS.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <mutex>
#include <vector>

namespace NAND = Console::NAND;

namespace
{
// Differs from the 0xAB fill of the buffers, so a write past the end cannot pass for untouched
// memory.
constexpr u32 kGuard = 0xDEADBEEF;

// Every request the NAND layer sees, for tests that check what was asked.
std::mutex g_xSeenLock;
// Filled under the lock because a hook may run off the test's thread. The tests read it without
// the lock, after the chain has ended.
std::vector<NAND::Request> g_axSeen;

class VelaNAND : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs against another
        // directory.
        ASSERT_TRUE(NAND::SetHostDirectory(m_xFolder.Path().c_str(), false));
        g_axSeen.clear();
    }
    void TearDown() override
    {
        // Comes first, since a chain still running could call the hook or change the state after
        // they have been reset.
        NAND::WaitIdle();
        NAND::SetFaultHook(nullptr);
        Orvan_Vela_NAND::s_pfnNANDCorruptCallback = nullptr;
        // Synchronous operations keep the state a failed asynchronous one left.
        Orvan_Vela_NAND::s_eState = m_eState;
    }

    static void Watch()
    {
        // There is one hook at a time, so this replaces any hook set before. The lambda captures
        // nothing and has to work on globals.
        NAND::SetFaultHook([](const NAND::Request& request) -> std::optional<i32> {
            std::lock_guard<std::mutex> guard(g_xSeenLock);
            g_axSeen.push_back(request);
            return std::nullopt;
        });
    }

    static std::vector<u32> SeenLengths(NAND::Call call)
    {
        std::vector<u32> lengths;
        for (const NAND::Request& request : g_axSeen)
        {
            // An asynchronous request can reach the hook when it is issued and again when it is
            // carried out. Skipping the first keeps one length per transfer, so both modes can be
            // compared with the same list.
            if (request.call == call && !request.issue)
            {
                lengths.push_back(request.length);
            }
        }
        return lengths;
    }

    // Waits for the asynchronous chain to end and returns the final state.
    static Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE Finish()
    {
        // Waiting comes before the reading, otherwise the state could still be that of a running
        // operation.
        NAND::WaitIdle();
        return Orvan_Vela_NAND::GetState();
    }

    ScratchFolder m_xFolder;
    const Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE m_eState = Orvan_Vela_NAND::GetState();
};

// A buffer of `size` bytes at a chosen misalignment from 32, with a guard
// word right after it.
struct GuardedBuffer
{
    // The 64 spare bytes cover up to 31 lost to the alignment and 4 for the guard. A store at
    // 0x1005 gives a base of 0x1020, and a misalignment of 3 puts the data at 0x1023.
    GuardedBuffer(size_t size, size_t misalign) : m_uSize(size), m_xStore(size + misalign + 64, 0xAB)
    {
        uintptr_t base = reinterpret_cast<uintptr_t>(m_xStore.data());
        base = (base + 31) & ~static_cast<uintptr_t>(31);
        m_pucData = reinterpret_cast<u8*>(base) + misalign;
        // The guard may lie at an odd address, so it is copied and compared as bytes.
        std::memcpy(m_pucData + size, &kGuard, sizeof(kGuard));
    }
    u8* Data() { return m_pucData; }
    bool GuardIntact() const { return std::memcmp(m_pucData + m_uSize, &kGuard, sizeof(kGuard)) == 0; }

    size_t m_uSize;
    std::vector<u8> m_xStore;
    // Points into m_xStore, so a copy of the struct would still point into the original's store.
    u8* m_pucData;
};
} // namespace

TEST_F(VelaNAND, ReadsFilesIntoBuffersOfExactlyTheirLength)
{
    for (bool async : {false, true})
    {
        // The lengths sit on both sides of the 32-byte unit, at one full piece of 16384 bytes, and
        // at 40010, which needs three pieces when unaligned.
        for (u32 length : {0u, 1u, 31u, 32u, 33u, 16384u, 40010u})
        {
            for (size_t misalign : {0u, 1u, 4u})
            {
                const std::vector<u8> bytes = ScratchPattern(length, length);
                m_xFolder.Write("f", bytes);
                GuardedBuffer buffer(length, misalign);
                ASSERT_TRUE(Orvan_Vela_NAND::ReadFile("f", buffer.Data(), length, async))
                    << length << " " << misalign << " " << async;
                ASSERT_EQ(Finish(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_IDLE) << length << " " << misalign;
                // An empty vector may have a null data pointer, so the comparison is skipped for
                // length 0.
                EXPECT_TRUE(length == 0 || std::memcmp(buffer.Data(), bytes.data(), length) == 0) << length;
                // A transfer rounded up to 32 bytes straight into the buffer would overwrite the
                // guard: 33 bytes would become 64.
                EXPECT_TRUE(buffer.GuardIntact()) << length << " " << misalign << " " << async;
            }
        }
    }
}

TEST_F(VelaNAND, ReadIntoABufferOneByteShortFails)
{
    m_xFolder.Write("f", ScratchPattern(33, 1));
    GuardedBuffer buffer(32, 0);
    // The file has 33 bytes and the buffer 32. The read fails as a whole and does not deliver a
    // cut file.
    EXPECT_FALSE(Orvan_Vela_NAND::ReadFile("f", buffer.Data(), 32, false));
    EXPECT_TRUE(buffer.GuardIntact());
    // The asynchronous read fails the same way, and says so in its state.
    EXPECT_TRUE(Orvan_Vela_NAND::ReadFile("f", buffer.Data(), 32, true));
    EXPECT_EQ(Finish(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_FAILED);
    EXPECT_TRUE(buffer.GuardIntact());
    // A failed read does not block the next one.
    GuardedBuffer big(33, 0);
    EXPECT_TRUE(Orvan_Vela_NAND::ReadFile("f", big.Data(), 33, true));
    EXPECT_EQ(Finish(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_IDLE);
    EXPECT_FALSE(Orvan_Vela_NAND::ReadFile("missing", big.Data(), 33, false));
    // Opening is part of the chain, so a missing file still counts as started and shows up only in
    // the state.
    EXPECT_TRUE(Orvan_Vela_NAND::ReadFile("missing", big.Data(), 33, true));
    EXPECT_EQ(Finish(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_FAILED);
}

TEST_F(VelaNAND, UnalignedReadGoesThroughTheBounceBufferInPieces)
{
    m_xFolder.Write("f", ScratchPattern(40010, 5));
    for (bool async : {false, true})
    {
        GuardedBuffer buffer(40010, 3);
        // Cleared on each pass, or the second list would still hold the lengths of the first.
        g_axSeen.clear();
        Watch();
        ASSERT_TRUE(Orvan_Vela_NAND::ReadFile("f", buffer.Data(), 40010, async));
        ASSERT_EQ(Finish(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_IDLE);
        // Two pieces of 16384 leave 7242 bytes, and the last read is rounded up to a multiple of
        // 32, 7264. The guard check below shows that the 22 extra bytes stay out of the caller's
        // buffer.
        EXPECT_EQ(SeenLengths(NAND::Call::Read), (std::vector<u32>{16384, 16384, 7264})) << async;
        EXPECT_TRUE(buffer.GuardIntact());
    }
}

TEST_F(VelaNAND, WritesWholeFilesAlignedOrNot)
{
    for (bool async : {false, true})
    {
        for (size_t misalign : {0u, 7u})
        {
            // The seeds are 0, 7, 100 and 107, so the four writes to the same name differ and a
            // write that did nothing would be noticed.
            const std::vector<u8> bytes = ScratchPattern(40010, misalign + (async ? 100 : 0));
            GuardedBuffer source(bytes.size(), misalign);
            std::memcpy(source.Data(), bytes.data(), bytes.size());
            g_axSeen.clear();
            Watch();
            ASSERT_TRUE(Orvan_Vela_NAND::WriteFile("save.1", source.Data(), 40010, true, async));
            ASSERT_EQ(Finish(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_IDLE);
            std::vector<u8> written;
            ASSERT_TRUE(m_xFolder.Read("save.1", written));
            EXPECT_EQ(written, bytes) << misalign << " " << async;
            // An aligned source goes out in one request. An unaligned one goes in pieces, and the
            // last keeps its exact 7242 bytes: unlike a read, a rounded write would make the file
            // longer.
            const std::vector<u32> expected =
                misalign ? std::vector<u32>{16384, 16384, 7242} : std::vector<u32>{40010};
            EXPECT_EQ(SeenLengths(NAND::Call::Write), expected) << misalign << " " << async;
        }
    }
    EXPECT_EQ(Orvan_Vela_NAND::GetFileSize("save.1"), 40010);
    EXPECT_EQ(Orvan_Vela_NAND::GetFileSize("missing"), -1);
    // The name has 13 characters; it is answered like a missing file, with -1.
    EXPECT_EQ(Orvan_Vela_NAND::GetFileSize("name_too_long"), -1);
}

TEST_F(VelaNAND, WriteWithoutOverwriteRefusesAnExistingFile)
{
    m_xFolder.Write("f", {1, 2, 3});
    // Aligned to 32 so that the alignment of the source plays no part in the refusal.
    alignas(32) static const u8 s_acData[32] = {9};
    EXPECT_FALSE(Orvan_Vela_NAND::WriteFile("f", s_acData, 32, false, false));
    // The existing file is met only once the chain runs, so the call itself succeeds and the state
    // tells of the refusal.
    EXPECT_TRUE(Orvan_Vela_NAND::WriteFile("f", s_acData, 32, false, true));
    EXPECT_EQ(Finish(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_FAILED);
    std::vector<u8> bytes;
    ASSERT_TRUE(m_xFolder.Read("f", bytes));
    EXPECT_EQ(bytes, (std::vector<u8>{1, 2, 3}));
    EXPECT_TRUE(Orvan_Vela_NAND::WriteFile("new", s_acData, 32, false, false));
}

TEST_F(VelaNAND, AFailedWriteKeepsTheOldFileAndReportsTheFailure)
{
    const std::vector<u8> oldBytes = ScratchPattern(40010, 1);
    const std::vector<u8> newBytes = ScratchPattern(40010, 2);
    // Misaligned by 5 so that the write goes out in three pieces and can break off between them.
    GuardedBuffer source(newBytes.size(), 5);
    std::memcpy(source.Data(), newBytes.data(), newBytes.size());
    for (bool async : {false, true})
    {
        m_xFolder.Write("save.0", oldBytes);
        // The disc fills up at the second piece.
        static int s_iWrites;
        // The counter is static because the hook cannot capture, so it needs a reset for each
        // mode; otherwise the second pass would never meet a count of 2.
        s_iWrites = 0;
        NAND::SetFaultHook([](const NAND::Request& request) -> std::optional<i32> {
            // By the second piece the first 16384 new bytes have been accepted. The old file has
            // to survive all the same, which a write straight over it would not achieve.
            if (request.call == NAND::Call::Write && !request.issue && ++s_iWrites == 2)
            {
                return NAND::Result_MaxBlocks;
            }
            return std::nullopt;
        });
        const bool started = Orvan_Vela_NAND::WriteFile("save.0", source.Data(), 40010, true, async);
        // The synchronous write reports the failure here, the asynchronous one only that it
        // started.
        EXPECT_EQ(started, async);
        if (async)
        {
            EXPECT_EQ(Finish(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_FAILED);
        }
        std::vector<u8> bytes;
        ASSERT_TRUE(m_xFolder.Read("save.0", bytes));
        EXPECT_EQ(bytes, oldBytes) << async;
    }

    // A write that cannot even start fails in the state too.
    NAND::SetFaultHook([](const NAND::Request& request) -> std::optional<i32> {
        // Hits the request at its issue as well, so the asynchronous call returns false and sets
        // the failed state at once.
        return request.call == NAND::Call::Create ? std::optional<i32>(NAND::Result_Busy) : std::nullopt;
    });
    EXPECT_FALSE(Orvan_Vela_NAND::WriteFile("save.0", source.Data(), 40010, true, true));
    EXPECT_EQ(Finish(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_FAILED);
    // A failed commit is a failed write.
    NAND::SetFaultHook([](const NAND::Request& request) -> std::optional<i32> {
        // All the data has been written by now and only the closing step fails. The caller still
        // has to be told that the save did not happen.
        return request.call == NAND::Call::SafeClose ? std::optional<i32>(NAND::Result_Unknown) : std::nullopt;
    });
    EXPECT_FALSE(Orvan_Vela_NAND::WriteFile("save.0", source.Data(), 40010, true, false));
    EXPECT_TRUE(Orvan_Vela_NAND::WriteFile("save.0", source.Data(), 40010, true, true));
    EXPECT_EQ(Finish(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_FAILED);
}

// A whole file written leaves exactly its bytes: none of a longer file it
// replaces, and no file at all when the write fails on a file it made.
TEST_F(VelaNAND, AWriteLeavesExactlyItsBytesOrTheOldFileOrNone)
{
    // 40010 bytes are replaced by 100, so any tail left from the old file would show in the
    // comparison.
    const std::vector<u8> longer = ScratchPattern(40010, 3);
    const std::vector<u8> shorter = ScratchPattern(100, 4);
    for (bool async : {false, true})
    {
        for (size_t misalign : {0u, 5u})
        {
            m_xFolder.Write("f", longer);
            GuardedBuffer source(shorter.size(), misalign);
            std::memcpy(source.Data(), shorter.data(), shorter.size());
            ASSERT_TRUE(Orvan_Vela_NAND::WriteFile("f", source.Data(), 100, true, async));
            ASSERT_EQ(Finish(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_IDLE);
            std::vector<u8> bytes;
            ASSERT_TRUE(m_xFolder.Read("f", bytes));
            EXPECT_EQ(bytes, shorter) << async << " " << misalign;
        }
    }

    NAND::SetFaultHook([](const NAND::Request& request) -> std::optional<i32> {
        // Fails at the first write, when the new file may already have been made. The failing
        // write has to remove it, which the size, the listing and the folder confirm.
        return request.call == NAND::Call::Write && !request.issue ? std::optional<i32>(NAND::Result_MaxBlocks)
                                                                   : std::nullopt;
    });
    GuardedBuffer source(shorter.size(), 0);
    for (bool async : {false, true})
    {
        EXPECT_EQ(Orvan_Vela_NAND::WriteFile("new.0", source.Data(), 100, true, async), async);
        const Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE eState = Finish();
        EXPECT_TRUE(!async || eState == Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_FAILED);
        EXPECT_EQ(Orvan_Vela_NAND::GetLastError(), NAND::Result_MaxBlocks) << async;
        EXPECT_EQ(Orvan_Vela_NAND::GetFileSize("new.0"), -1) << async;
        EXPECT_EQ(Orvan_Vela_NAND::ReadHomeDir(), 1u) << "only f";
        EXPECT_FALSE(m_xFolder.Exists("new.0"));
    }
    // A cut that fails fails the write, and the old file stands.
    NAND::SetFaultHook([](const NAND::Request& request) -> std::optional<i32> {
        // Without the cut, the old file's tail would follow the new bytes, so this failure cannot
        // be ignored.
        return request.call == NAND::Call::Truncate ? std::optional<i32>(NAND::Result_EccCrit) : std::nullopt;
    });
    for (bool async : {false, true})
    {
        m_xFolder.Write("f", longer);
        EXPECT_EQ(Orvan_Vela_NAND::WriteFile("f", source.Data(), 100, true, async), async);
        // Needed before the folder is read: the asynchronous write may still be running.
        NAND::WaitIdle();
        std::vector<u8> bytes;
        ASSERT_TRUE(m_xFolder.Read("f", bytes));
        EXPECT_EQ(bytes, longer) << async;
        EXPECT_EQ(Orvan_Vela_NAND::GetLastError(), NAND::Result_EccCrit) << async;
    }
}

TEST_F(VelaNAND, AReadThatCannotStartFailsInTheState)
{
    m_xFolder.Write("f", {1});
    alignas(32) u8 buffer[32];
    // Set to idle by hand so that the failed state can only come from the call below and not from
    // an earlier test.
    Orvan_Vela_NAND::s_eState = Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_IDLE;
    // The name is refused before anything is issued. The call returns false, but code that watches
    // only the state must see the failure too.
    EXPECT_FALSE(Orvan_Vela_NAND::ReadFile("name.too.long", buffer, 32, true));
    EXPECT_EQ(Finish(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_FAILED);

    Orvan_Vela_NAND::s_eState = Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_IDLE;
    NAND::SetFaultHook([](const NAND::Request& request) -> std::optional<i32> {
        // Refuses only the issue of the open, so the chain never begins.
        return request.call == NAND::Call::Open && request.issue ? std::optional<i32>(NAND::Result_Busy)
                                                                 : std::nullopt;
    });
    EXPECT_FALSE(Orvan_Vela_NAND::ReadFile("f", buffer, 32, true));
    EXPECT_EQ(Finish(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_FAILED);
}

TEST_F(VelaNAND, CorruptResultsCallTheCorruptCallback)
{
    static int s_iCorrupt;
    s_iCorrupt = 0;
    // The callback takes no arguments and captures nothing, so it counts in a static that is reset
    // above.
    Orvan_Vela_NAND::s_pfnNANDCorruptCallback = [] { ++s_iCorrupt; };
    m_xFolder.Write("f", {1});
    NAND::SetFaultHook([](const NAND::Request& request) -> std::optional<i32> {
        // Between them the two calls cover the operations below: the reads and the size query meet
        // the first, the write the second.
        if (!request.issue && (request.call == NAND::Call::GetLength || request.call == NAND::Call::SafeOpen))
        {
            return NAND::Result_Corrupt;
        }
        return std::nullopt;
    });
    alignas(32) u8 buffer[32];
    EXPECT_FALSE(Orvan_Vela_NAND::ReadFile("f", buffer, 32, false));
    // The counter goes 1, 2, 3, 4 over a synchronous read, an asynchronous read, a write and a
    // size query, so one corrupt result calls back exactly once.
    EXPECT_EQ(s_iCorrupt, 1);
    EXPECT_TRUE(Orvan_Vela_NAND::ReadFile("f", buffer, 32, true));
    EXPECT_EQ(Finish(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_FAILED);
    EXPECT_EQ(s_iCorrupt, 2);
    EXPECT_TRUE(Orvan_Vela_NAND::WriteFile("f", buffer, 32, true, true));
    EXPECT_EQ(Finish(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_FAILED) << "a corrupt write does not hang in writing";
    EXPECT_EQ(s_iCorrupt, 3);
    EXPECT_EQ(Orvan_Vela_NAND::GetFileSize("f"), -1);
    EXPECT_EQ(s_iCorrupt, 4);
}

TEST_F(VelaNAND, OneOperationAtATime)
{
    m_xFolder.Write("f", {1});
    alignas(32) u8 buffer[32];
    for (auto busy : {Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_READING, Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_WRITING})
    {
        // The busy state is set by hand with no operation running, which tests the refusal without
        // depending on timing.
        Orvan_Vela_NAND::s_eState = busy;
        EXPECT_FALSE(Orvan_Vela_NAND::ReadFile("f", buffer, 32, false));
        EXPECT_FALSE(Orvan_Vela_NAND::ReadFile("f", buffer, 32, true));
        EXPECT_FALSE(Orvan_Vela_NAND::WriteFile("f", buffer, 32, true, false));
        EXPECT_FALSE(Orvan_Vela_NAND::DeleteFile("f"));
        EXPECT_FALSE(Orvan_Vela_NAND::WriteBanner(u"t", u"s", "/b.tpl", "/i.tpl", false));
        // A refused call must leave the state alone, or it would hide the operation that is still
        // under way.
        EXPECT_EQ(Orvan_Vela_NAND::GetState(), busy);
    }
    // Failed does not count as busy, so the next operation may start. The second delete fails
    // because the file is gone.
    Orvan_Vela_NAND::s_eState = Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_FAILED;
    EXPECT_TRUE(Orvan_Vela_NAND::DeleteFile("f"));
    EXPECT_FALSE(Orvan_Vela_NAND::DeleteFile("f"));
}

TEST_F(VelaNAND, SpaceCheckCountsTheBannerStillToWrite)
{
    Watch();
    EXPECT_EQ(Orvan_Vela_NAND::CheckAvailableSpaceBlocks(10, 1), 0u);
    m_xFolder.Write("banner.bin", ScratchPattern(Orvan_Vela_NAND::BANNER_FILE_SIZE, 1));
    EXPECT_TRUE(Orvan_Vela_NAND::DoesBannerExist());
    EXPECT_EQ(Orvan_Vela_NAND::CheckAvailableSpaceBlocks(10, 1), 0u);
    std::vector<std::pair<u32, u32>> asked;
    for (const NAND::Request& request : g_axSeen)
    {
        if (request.call == NAND::Call::Check)
        {
            asked.emplace_back(request.length, request.inodes);
        }
    }
    // Without a banner its 2 blocks and 1 inode are added, so a request for 10 and 1 becomes 12
    // and 2. Once the banner exists the request goes through unchanged.
    EXPECT_EQ(asked, (std::vector<std::pair<u32, u32>>{{12, 2}, {10, 1}}));

    // The banner on the NAND takes its 2 blocks from the room left.
    NAND::SetLimits(11, 64);
    // Of 11 blocks the banner uses 2, which leaves 9 for the 10 asked for.
    EXPECT_EQ(Orvan_Vela_NAND::CheckAvailableSpaceBlocks(10, 1), NAND::kCheckHomeBlocks);
    NAND::SetFaultHook([](const NAND::Request& request) -> std::optional<i32> {
        return request.call == NAND::Call::Check ? std::optional<i32>(NAND::Result_Unknown) : std::nullopt;
    });
    EXPECT_NE(Orvan_Vela_NAND::CheckAvailableSpaceBlocks(0, 0) & NAND::kCheckHomeBlocks, 0u) << "no answer is no room";
    // TearDown does not reset the limits, so later tests need them lifted here.
    NAND::SetLimits(NAND::kNoLimit, NAND::kNoLimit);
}

TEST_F(VelaNAND, HomeDirectoryListing)
{
    EXPECT_EQ(Orvan_Vela_NAND::ReadHomeDir(), 0u);
    // Written out of order on purpose. The listing is sorted by character code, so the capital P
    // comes before the small b and e.
    for (const char* name : {"empty1", "Pimm.0", "banner.bin"})
    {
        m_xFolder.Write(name, {1});
    }
    ASSERT_EQ(Orvan_Vela_NAND::ReadHomeDir(), 3u);
    EXPECT_STREQ(Orvan_Vela_NAND::GetFilenameInHomeDir(0), "Pimm.0");
    EXPECT_STREQ(Orvan_Vela_NAND::GetFilenameInHomeDir(1), "banner.bin");
    EXPECT_STREQ(Orvan_Vela_NAND::GetFilenameInHomeDir(2), "empty1");
    EXPECT_EQ(Orvan_Vela_NAND::GetFilenameInHomeDir(3), nullptr);

    // The 29 files and the 3 above fill the table of 32 exactly.
    for (int i = 0; i < 29; ++i)
    {
        m_xFolder.Write("file" + std::to_string(i), {1});
    }
    EXPECT_EQ(Orvan_Vela_NAND::ReadHomeDir(), 32u);
    m_xFolder.Write("one_more", {1});
    // One name too many gives 0 and not the first 32, and the names of the earlier listing are
    // gone as well.
    EXPECT_EQ(Orvan_Vela_NAND::ReadHomeDir(), 0u);
    for (u32 i = 0; i < 34; ++i)
    {
        EXPECT_EQ(Orvan_Vela_NAND::GetFilenameInHomeDir(i), nullptr);
    }
}

// The whole listing, however many names: one that grows while it is read is
// read again, and one that cannot be read fails, saying why.
TEST_F(VelaNAND, TheWholeListingOrNone)
{
    // The old entry must not survive: the list is emptied even when there is nothing to put in it.
    std::vector<std::string> names{"stale"};
    ASSERT_TRUE(Orvan_Vela_NAND::ListHomeDir(names));
    EXPECT_TRUE(names.empty());
    for (int i = 0; i < 100; ++i)
    {
        // Starting at 100 gives the names equal length, so sorting by character agrees with
        // sorting by number.
        m_xFolder.Write("file" + std::to_string(100 + i), {1});
    }
    ASSERT_TRUE(Orvan_Vela_NAND::ListHomeDir(names));
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names.front(), "file100");
    EXPECT_EQ(names.back(), "file199");

    // Another program adds two names between the count and the names.
    static ScratchFolder* s_pxFolder;
    static int s_iAdded;
    s_pxFolder = &m_xFolder;
    s_iAdded = 0;
    NAND::SetFaultHook([](const NAND::Request& request) -> std::optional<i32> {
        // Adds one file on each of the first two requests. Without the limit the directory would
        // grow at every attempt and the listing could never settle.
        if (request.call == NAND::Call::ReadDir && s_iAdded < 2)
            s_pxFolder->Write("added" + std::to_string(s_iAdded++), {1});
        return std::nullopt;
    });
    ASSERT_TRUE(Orvan_Vela_NAND::ListHomeDir(names));
    EXPECT_EQ(names.size(), 102u);
    EXPECT_EQ(names.front(), "added0");

    // The list still holds 102 names from the call before, and a failed listing must not leave
    // them there.
    NAND::SetFaultHook([](const NAND::Request& request) -> std::optional<i32> {
        return request.call == NAND::Call::ReadDir ? std::optional<i32>(NAND::Result_MaxFd) : std::nullopt;
    });
    EXPECT_FALSE(Orvan_Vela_NAND::ListHomeDir(names));
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(Orvan_Vela_NAND::GetLastError(), NAND::Result_MaxFd);
}

// A rewrite goes only over the file as the caller last knew it.
TEST_F(VelaNAND, ARewriteGoesOnlyOverTheFileAsItWas)
{
    for (const bool async : {false, true})
    {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        const std::vector<u8> was(5000, 1), now(5000, 2), other(5000, 3);
        m_xFolder.Write("save.1", was);
        // The third argument is what the caller believes is on the NAND. It matches the file here,
        // so the new bytes go in.
        EXPECT_TRUE(Orvan_Vela_NAND::RewriteFile("save.1", now.data(), was.data(), 5000, async) &&
                    (!async || Finish() == Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_IDLE));
        std::vector<u8> bytes;
        ASSERT_TRUE(m_xFolder.Read("save.1", bytes));
        EXPECT_EQ(bytes, now);
        m_xFolder.Write("save.1", other);
        // The file holds 3s while the caller expects 2s, so the rewrite is refused. The condition
        // accepts a failure in the return value or, for the asynchronous call, in the state.
        EXPECT_FALSE(Orvan_Vela_NAND::RewriteFile("save.1", was.data(), now.data(), 5000, async) &&
                     (!async || Finish() == Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_IDLE));
        ASSERT_TRUE(m_xFolder.Read("save.1", bytes));
        EXPECT_EQ(bytes, other) << "another program's bytes stay";
        EXPECT_EQ(Orvan_Vela_NAND::GetLastError(), NAND::Result_Exists);
    }
}

// --- The banner --------------------------------------------------------------

#include "console/tpl/Console_TPL.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_FileAccess.h"
#include "tests/support/TestDisc.h"
#include "tools/TPLWriter.h"

namespace
{
// Adds a disc with valid banner and icon textures to the NAND folder. The two use different solid
// colours, so a test can tell from one texel which image it lies in.
class VelaNANDBanner : public VelaNAND
{
protected:
    void SetUp() override
    {
        VelaNAND::SetUp();
        Orvan_FileAccess::Initialise();
        m_xDisc.Write("graphics/nand_banner.tpl", TPLWriter_Write({TPLWriter_SolidRGB5A3(192, 64, 0x8421)}));
        m_xDisc.Write("graphics/nand_icon.tpl", TPLWriter_Write({TPLWriter_SolidRGB5A3(48, 48, 0x1234)}));
    }
    void TearDown() override
    {
        Orvan_FileAccess::Shutdown();
        VelaNAND::TearDown();
    }

    bool Write(bool async)
    {
        // True only when the write both started and ended idle, so one check serves both modes.
        const bool started = Orvan_Vela_NAND::WriteBanner(u"Dosk", u"A long way from home",
                                                         "/graphics/nand_banner.tpl", "/graphics/nand_icon.tpl", async);
        return started && Finish() == Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_IDLE;
    }

    TestDisc m_xDisc;
};
} // namespace

TEST_F(VelaNANDBanner, BannerHoldsHeaderImageAndStillIcon)
{
    for (bool async : {false, true})
    {
        // Removed before each pass, or the second one would find the banner of the first.
        std::remove(m_xFolder.File("banner.bin").c_str());
        EXPECT_FALSE(Orvan_Vela_NAND::DoesBannerExist());
        ASSERT_TRUE(Write(async));
        EXPECT_TRUE(Orvan_Vela_NAND::DoesBannerExist());
        std::vector<u8> banner;
        ASSERT_TRUE(m_xFolder.Read("banner.bin", banner));
        // The header takes 160 bytes, the image 192 x 64 x 2 = 24576 and the icon 48 x 48 x 2 =
        // 4608, together 29344.
        ASSERT_EQ(banner.size(), 29344u);
        EXPECT_EQ(Orvan_BE_ReadU32(&banner[4]), 0x10u);
        EXPECT_EQ(Orvan_BE_ReadU16(&banner[8]) & 3u, 0u) << "icon 0 has no animation speed";
        // Text is stored as big-endian 16-bit units: the four letters of the title lie at 32, 34,
        // 36 and 38, and a zero follows at 40.
        EXPECT_EQ(Orvan_BE_ReadU16(&banner[32]), u'D');
        EXPECT_EQ(Orvan_BE_ReadU16(&banner[38]), u'k');
        EXPECT_EQ(Orvan_BE_ReadU16(&banner[40]), 0u);
        EXPECT_EQ(Orvan_BE_ReadU16(&banner[96]), u'A');
        EXPECT_EQ(Orvan_BE_ReadU16(&banner[160]), 0x8421);
        // Checks the last texel of the image, then the first and last of the icon, so a shift of
        // even one texel at the border would show.
        EXPECT_EQ(Orvan_BE_ReadU16(&banner[160 + 24574]), 0x8421);
        EXPECT_EQ(Orvan_BE_ReadU16(&banner[160 + 24576]), 0x1234);
        EXPECT_EQ(Orvan_BE_ReadU16(&banner[29342]), 0x1234);
    }
}

TEST_F(VelaNANDBanner, BadTexturesWriteNoBanner)
{
    const std::vector<u8> good = TPLWriter_Write({TPLWriter_SolidRGB5A3(48, 48, 0x1234)});
    TPLWriterImage wrongFormat = TPLWriter_SolidRGB5A3(48, 48, 0);
    wrongFormat.format = Console::TPL::Format_RGB565;
    std::vector<u8> badVersion = good;
    // Flips every bit of the first byte, so it differs from the good file whatever its value was.
    badVersion[0] ^= 0xFF;
    // In order: an empty file, one cut a byte short, a changed first byte, a height of 47, a width
    // of 64, another texel format, and a file with no image. The banner texture stays good, so the
    // icon alone causes each failure.
    const std::vector<std::vector<u8>> icons = {
        {},
        std::vector<u8>(good.begin(), good.end() - 1),
        badVersion,
        TPLWriter_Write({TPLWriter_SolidRGB5A3(48, 47, 0)}),
        TPLWriter_Write({TPLWriter_SolidRGB5A3(64, 48, 0)}),
        TPLWriter_Write({wrongFormat}),
        TPLWriter_Write({}),
    };
    for (size_t i = 0; i < icons.size(); ++i)
    {
        m_xDisc.Write("graphics/nand_icon.tpl", icons[i]);
        EXPECT_FALSE(Write(false)) << i;
        // The textures have to be checked before the file is made, or be cleaned up after: a
        // failure leaves no partial banner.
        EXPECT_FALSE(m_xFolder.Exists("banner.bin")) << i;
    }
    EXPECT_FALSE(Orvan_Vela_NAND::WriteBanner(u"t", u"s", "/graphics/missing.tpl", "/graphics/nand_icon.tpl", false));
    EXPECT_FALSE(m_xFolder.Exists("banner.bin"));
}

#include "tools/DemoDisc.h"
#include "tools/DemoDiscSaveAssets.h"

TEST_F(VelaNANDBanner, DemoDiscTexturesMakeABanner)
{
    // Writes the demo disc over the test's own disc root, so the textures used below are the
    // demo's and not the solid ones from SetUp.
    ASSERT_TRUE(DemoDisc_WriteWithLevelFirst(m_xDisc.Root()));
    ASSERT_TRUE(Orvan_Vela_NAND::WriteBanner(u"Dosk", u"Saved game", DEMO_DISC_BANNER_TEXTURE, DEMO_DISC_ICON_TEXTURE,
                                            true));
    EXPECT_EQ(Finish(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_IDLE);
    EXPECT_EQ(Orvan_Vela_NAND::GetFileSize("banner.bin"), 29344);
}

TEST_F(VelaNAND, AHeadlessFrameEndsWithTheSaveItAskedForWritten)
{
    // A save started in a frame has been written when the next headless
    // frame begins, however long the disk took, so that a run's frames do not
    // depend on it. A slow disk is a hook that waits.
    NAND::SetFaultHook([](const NAND::Request& request) -> std::optional<i32> {
        // Waits only when a request is carried out, not when it is issued, so the start of the
        // write is not slowed.
        if (!request.issue)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::nullopt;
    });
    const bool bHeadless = Orvan_Platform_CommandLine::s_bHeadless;
    const bool bManual = Console::OS::IsManualTime();
    Orvan_Platform_CommandLine::s_bHeadless = true;
    Console::OS::SetManualTime(true);
    // An asynchronous write may read its source after the call has returned, so the data is static
    // and outlives the test body.
    static u8 s_acData[64 * 1024] = {};
    ASSERT_TRUE(Orvan_Vela_NAND::WriteFile("slow.0", s_acData, sizeof s_acData, true, true));
    Orvan_Platform_CommandLine::EndFrame(false);
    // Read without Finish on purpose: waiting here would hide a frame end that did not wait
    // itself.
    EXPECT_EQ(Orvan_Vela_NAND::GetState(), Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_IDLE);
    EXPECT_EQ(Orvan_Vela_NAND::GetFileSize("slow.0"), static_cast<int>(sizeof s_acData));
    // Both settings belong to the whole process, so later tests need the old values back.
    Orvan_Platform_CommandLine::s_bHeadless = bHeadless;
    Console::OS::SetManualTime(bManual);
}
