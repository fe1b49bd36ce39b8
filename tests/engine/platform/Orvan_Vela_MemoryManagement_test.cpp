/*
 * Checks the main heap's set-up and grow hook, the resource allocator's blocks and tag stack, the
 * MEM2 heap, and aligned heap calls made from two threads at once. The heaps and arenas belong to
 * the whole process, so the tests that lay them again use fixtures that note the state when built
 * and put it back in TearDown. Text printed during set-up is caught by a report hook that appends
 * to a shared string, which has to be cleared before each capture. The allocator tests need no
 * fixture because they free or pop what they take.
 */
#include "engine/platform/Orvan_Vela_MemoryManagement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "console/os/Console_OS.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/platform/Orvan_Vela_MEM2.h"
#include "tests/support/VerboseOutput.h"

namespace
{
std::string g_szReport;
void Capture(const char* szText)
{
    g_szReport += szText;
}

// Runs the main heap's set-up again over a fresh arena of the given size.
std::string SetUpHeapOver(std::size_t uArenaSize)
{
    // The arenas must be laid before the set-up runs, because it measures the main arena and then
    // takes all of it.
    Console::OS::ResetArenas(uArenaSize, Console::OS::DEFAULT_MEM2_ARENA_SIZE);
    g_szReport.clear();
    const VerboseOutput xVerbose;
    Console::OS::SetReportHook(Capture);
    Orvan_MemoryManagement_System::Platform_Initialise();
    // The hook is removed before returning so that later reports do not end up in the string.
    Console::OS::SetReportHook(nullptr);
    return g_szReport;
}

// For tests that lay the arenas or the main heap again. The allocator takes
// its heap on its first call (outside a sanitizer build); one that has keeps
// it, the old arena staying mapped, and the grow hook is left spent as it
// was. One that has not gets a heap of the usual size laid again: the test's
// arena is used up or too small, or its hook spent.
class MainHeapPutBack : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (!m_bTaken)
        {
            Console::OS::ResetArenas(Console::OS::DEFAULT_MEM1_ARENA_SIZE, Console::OS::DEFAULT_MEM2_ARENA_SIZE);
            Orvan_MemoryManagement_System::Platform_Initialise();
            return;
        }
        // The test may have laid a new heap and so armed the hook again; this growth spends it. It
        // also sets the end of main memory, so the saved values can only go back after it.
        Orvan_Vela_GetHeapMem(1);
        g_uHeapSize = m_uHeapSize;
        g_uEndOfMainMem = m_uEndOfMainMem;
    }

private:
    // A request for 0 bytes gives null until the first growth, which tells whether the allocator
    // already has its heap without taking it. The three members are read before the test body
    // touches anything.
    const bool m_bTaken = Orvan_Vela_GetHeapMem(0) != nullptr;
    const u32 m_uHeapSize = g_uHeapSize;
    const std::uintptr_t m_uEndOfMainMem = g_uEndOfMainMem;
};

using HeapSetUp = MainHeapPutBack;
} // namespace

TEST_F(HeapSetUp, ReportsTheBankSizeAndTheHeapLeftAfterTheOSReserve)
{
    struct Case
    {
        std::size_t uArena;
        const char* szReport;
        u32 uHeapSize;
    };
    // The executable's size is the bank less the arena: 24 Mb is 25165824 bytes, and 24000000 of
    // arena leaves 1165824. The heap is the arena less 5000, cut to a multiple of 32: 23995000
    // becomes 23994976. One 32-byte step past 24000000 the bank is taken to be 48 Mb, so the
    // executable's size jumps while the heap grows by just 32.
    const Case axCases[] = {
        {24000000, "Detected 24Mb. Executable takes 1165824 bytes.\nReserving 5000 bytes for OS.\n"
                   "Initial heap size: 23994976\n", 23994976},
        // The high end is aligned down to 32 bytes before the size is taken.
        {24000031, "Detected 24Mb. Executable takes 1165824 bytes.\nReserving 5000 bytes for OS.\n"
                   "Initial heap size: 23994976\n", 23994976},
        {24000032, "Detected 48Mb. Executable takes 26331616 bytes.\nReserving 5000 bytes for OS.\n"
                   "Initial heap size: 23995008\n", 23995008},
        {20971520, "Detected 24Mb. Executable takes 4194304 bytes.\nReserving 5000 bytes for OS.\n"
                   "Initial heap size: 20966496\n", 20966496},
    };
    for (const Case& xCase : axCases)
    {
        EXPECT_EQ(SetUpHeapOver(xCase.uArena), xCase.szReport) << xCase.uArena;
        EXPECT_EQ(g_uHeapSize, xCase.uHeapSize);
        EXPECT_EQ(g_uHeapSize % 32, 0u);
        EXPECT_EQ(Console::OS::GetArenaLo(), Console::OS::GetArenaHi()) << "the heap owns the whole arena";
    }
}

TEST_F(HeapSetUp, RunsOnceWhateverTheNumberOfGuards)
{
    EXPECT_TRUE(Orvan_MemoryManagement_System::IsHeapSetUp());
    g_szReport.clear();
    Console::OS::SetReportHook(Capture);
    Orvan_MemoryManagement_System xAnother;
    Console::OS::SetReportHook(nullptr);
    EXPECT_EQ(g_szReport, "");
}

TEST_F(HeapSetUp, GrowHookHandsOverTheWholeHeapOnce)
{
    SetUpHeapOver(1 << 20);
    EXPECT_EQ(Orvan_Vela_GetHeapMem(0), nullptr) << "the end is unknown before the first growth";
    void* pStart = Orvan_Vela_GetHeapMem(16);
    ASSERT_NE(pStart, nullptr);
    // A failed growth returns -1 and not null, so both values have to be ruled out.
    ASSERT_NE(pStart, reinterpret_cast<void*>(-1));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pStart) % 4096, 0u);
    // After the growth the same request for 0 bytes returns the end of the heap.
    auto uEnd = reinterpret_cast<std::uintptr_t>(Orvan_Vela_GetHeapMem(0));
    EXPECT_EQ(uEnd, g_uEndOfMainMem);
    EXPECT_GT(uEnd, reinterpret_cast<std::uintptr_t>(pStart));
    // The start is aligned to a 4096-byte page, so the range handed over may be smaller than the
    // heap but never larger.
    EXPECT_LE(uEnd - reinterpret_cast<std::uintptr_t>(pStart), g_uHeapSize);
    // The request for 16 bytes already took everything, so a further growth fails, and so does
    // giving memory back.
    EXPECT_EQ(Orvan_Vela_GetHeapMem(16), reinterpret_cast<void*>(-1));
    EXPECT_EQ(Orvan_Vela_GetHeapMem(-16), reinterpret_cast<void*>(-1));
}

TEST(ResourceAllocator, ZeroOrOverflowingSizesGiveNullButSucceed)
{
    // The pointer starts as 1 so that a null afterwards shows the call wrote it.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_TRUE(Orvan_ResourceAllocator::AllocateMemoryBlock(p, 0, 16, 4));
    EXPECT_EQ(p, nullptr);
    p = reinterpret_cast<void*>(1);
    EXPECT_TRUE(Orvan_ResourceAllocator::AllocateMemoryBlock(p, 16, 0, 4));
    EXPECT_EQ(p, nullptr);
    p = reinterpret_cast<void*>(1);
    // The product is 0x100010000, whose low 32 bits are 0x10000. A wrapped product would pass as a
    // block of 64 KB.
    EXPECT_TRUE(Orvan_ResourceAllocator::AllocateMemoryBlock(p, 0x10000, 0x10001, 4));
    EXPECT_EQ(p, nullptr) << "a product past 32 bits must not wrap to a small block";
    EXPECT_FALSE(Orvan_ResourceAllocator::DeallocateMemoryBlock(p));
}

TEST(ResourceAllocator, BlocksAreAlignedAndFreedOnce)
{
    void* p = nullptr;
    EXPECT_TRUE(Orvan_ResourceAllocator::AllocateMemoryBlock(p, 10, 12, 4));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 4, 0u);
    // Ten times twelve is 120 bytes, so index 119 is the last one the block has to hold.
    static_cast<unsigned char*>(p)[119] = 1;
    // Freeing sets the pointer to null, which is what makes the second call return false instead
    // of freeing twice.
    EXPECT_TRUE(Orvan_ResourceAllocator::DeallocateMemoryBlock(p));
    EXPECT_EQ(p, nullptr);
    EXPECT_FALSE(Orvan_ResourceAllocator::DeallocateMemoryBlock(p));
}

TEST(ResourceAllocator, TagStackHoldsSixteenEntries)
{
    EXPECT_EQ(Orvan_ResourceAllocator::PopResource(), 0u);
    EXPECT_EQ(Orvan_ResourceAllocator::s_iResourceStackIndex, -1);
    // The 17th push finds the stack full and is dropped: the pops start at 16 and the older
    // entries are untouched.
    for (u32 u = 1; u <= 17; ++u)
    {
        Orvan_ResourceAllocator::PushResource(u);
    }
    for (u32 u = 16; u >= 1; --u)
    {
        EXPECT_EQ(Orvan_ResourceAllocator::PopResource(), u);
    }
    EXPECT_EQ(Orvan_ResourceAllocator::PopResource(), 0u);
    EXPECT_EQ(Orvan_ResourceAllocator::s_iResourceStackIndex, -1);
}

TEST(ResourceAllocator, EachThreadHasItsOwnTagStack)
{
    Orvan_ResourceAllocator::PushResource(1);
    std::vector<u32> auPopped;
    // Sixteen pushes fill this thread's own stack. On a stack shared with the entry pushed above,
    // the last push would be lost and the final pop would give 1 instead of 0.
    std::thread xLoader([&auPopped] {
        for (u32 u = 100; u < 116; ++u)
            Orvan_ResourceAllocator::PushResource(u);
        for (int i = 0; i < 17; ++i)
            auPopped.push_back(Orvan_ResourceAllocator::PopResource());
    });
    xLoader.join();
    std::vector<u32> auExpected;
    // The test and the decrement are one expression, so u runs from 115 down to 100, the order in
    // which a stack gives the tags back.
    for (u32 u = 116; u-- > 100;)
        auExpected.push_back(u);
    auExpected.push_back(0);
    EXPECT_EQ(auPopped, auExpected);
    EXPECT_EQ(Orvan_ResourceAllocator::PopResource(), 1u);
}

namespace
{
// The heap is made once for the process, on its first use: these tests start
// without it and leave the one they found in place for the tests after.
class MEM2 : public MainHeapPutBack
{
protected:
    void SetUp() override
    {
        // Makes the next allocation create the heap again, whatever earlier tests did.
        Orvan_Vela_MEM2::s_bInitialised = false;
        Orvan_Vela_MEM2::s_uNumAllocations = 0;
    }
    void TearDown() override
    {
        Orvan_Vela_MEM2::s_bInitialised = m_bInitialised;
        Orvan_Vela_MEM2::s_uNumAllocations = m_uNumAllocations;
        Orvan_Vela_MEM2::s_hHeap = m_hHeap;
        Orvan_Vela_MEM2::s_xAllocator = m_xAllocator;
        // The test's arenas are used up or too small: a heap still to be
        // made on first use gets whole ones of the usual size.
        if (!m_bInitialised)
            Console::OS::ResetArenas(Console::OS::DEFAULT_MEM1_ARENA_SIZE, Console::OS::DEFAULT_MEM2_ARENA_SIZE);
        // Has to come last: it may set the main heap up over fresh arenas, and laying the arenas
        // again after that would take the memory away from under it.
        MainHeapPutBack::TearDown();
    }

    const bool m_bInitialised = Orvan_Vela_MEM2::s_bInitialised;
    const u32 m_uNumAllocations = Orvan_Vela_MEM2::s_uNumAllocations;
    const Console::MEM::HeapHandle m_hHeap = Orvan_Vela_MEM2::s_hHeap;
    const Console::MEM::Allocator m_xAllocator = Orvan_Vela_MEM2::s_xAllocator;
};
} // namespace

TEST_F(MEM2, CreatedOnFirstUseWithAlignedCountedBlocks)
{
    // 2000000 is a multiple of 32, so the size in the report is the whole arena.
    Console::OS::ResetArenas(1 << 20, 2000000);
    g_szReport.clear();
    const VerboseOutput xVerbose;
    Console::OS::SetReportHook(Capture);
    void* pA = Orvan_Vela_MEM2::Allocate(100, false);
    // The heap exists by now, so this call adds no second line to the report. Even a block of one
    // byte is aligned to 32.
    void* pB = Orvan_Vela_MEM2::Allocate(1, true);
    Console::OS::SetReportHook(nullptr);
    EXPECT_EQ(g_szReport, "Creating MEM2 heap: 2000000 bytes\n");
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pB, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pA) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pB) % 32, 0u);
    EXPECT_TRUE(Orvan_Vela_MEM2::s_bInitialised);
    EXPECT_EQ(Orvan_Vela_MEM2::s_uNumAllocations, 2u);
    EXPECT_EQ(Console::OS::GetMEM2ArenaLo(), Console::OS::GetMEM2ArenaHi());
    Orvan_Vela_MEM2::Free(pA);
    Orvan_Vela_MEM2::Free(pB);
    EXPECT_EQ(Orvan_Vela_MEM2::s_uNumAllocations, 0u);
}

TEST_F(MEM2, AnArenaTooSmallForTheHeapIsFatal)
{
    Console::OS::ResetArenas(1 << 20, 64);
    // The statement runs in a child process, so its exit leaves this process alive to run
    // TearDown.
    EXPECT_EXIT(Orvan_Vela_MEM2::Allocate(16, false), ::testing::ExitedWithCode(1),
                "MEM2 heap allocation error.");
}

TEST(MainHeap, EngineHeapCallsServeAlignedBlocksFromBothThreads)
{
    std::vector<void*> xBlocks;
    std::thread xOther([] {
        for (int i = 0; i < 200; ++i)
        {
            void* p = Orvan_Memalign(32, 64 + i);
            ASSERT_NE(p, nullptr);
            Orvan_Free(p);
        }
    });
    // These blocks stay allocated while the other thread allocates and frees, so the two keep
    // meeting in the same heap.
    for (int i = 0; i < 200; ++i)
    {
        void* p = Orvan_Memalign(64, 48 + i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
        xBlocks.push_back(p);
    }
    xOther.join();
    for (void* p : xBlocks)
    {
        Orvan_Free(p);
    }
    // An alignment has to be a power of two; 3 is refused with null.
    EXPECT_EQ(Orvan_Memalign(3, 16), nullptr);
}
