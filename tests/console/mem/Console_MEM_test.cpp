/*
 * Exercises two allocators over memory that the tests own. The first heap is laid over a byte
 * block: the fixture makes a new one for each of its tests and notes its free size, and most of
 * those tests end by giving everything back and comparing with that figure. The second heap gets
 * its memory by calling a hook, here a function that hands out one array and then refuses. That
 * hook's array, flag and counters are file-level variables which nothing resets, so the counts
 * expected of it hold for one run per process.
 */
#include "console/mem/Console_MEM.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace MEM = Console::MEM;

namespace
{
// The heap lives inside m_xBlock, so the vector must not be resized once SetUp has passed its
// address on. TearDown destroys the heap while the vector still exists.
class ExpHeapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_xBlock.resize(64 * 1024);
        m_hHeap = MEM::CreateExpHeapEx(m_xBlock.data(), m_xBlock.size(), 0);
        ASSERT_NE(m_hHeap, nullptr);
        // Asked of the heap rather than taken as 64 KiB, so the tests need not know how much of
        // the block the heap keeps for itself.
        m_uFreeAtStart = MEM::GetTotalFreeSize(m_hHeap);
    }
    void TearDown() override { MEM::DestroyExpHeap(m_hHeap); }

    bool InHeap(void* p, std::size_t uSize) const
    {
        auto u = reinterpret_cast<std::uintptr_t>(p);
        auto uLo = reinterpret_cast<std::uintptr_t>(m_xBlock.data());
        return u >= uLo && u + uSize <= uLo + m_xBlock.size();
    }

    std::vector<unsigned char> m_xBlock;
    MEM::HeapHandle m_hHeap = nullptr;
    std::size_t m_uFreeAtStart = 0;
};
} // namespace

TEST(ExpHeapCreate, RefusesBlocksTooSmallOrMissing)
{
    unsigned char aucTiny[64];
    // Here the pointer is good and the size is too small; the next call has ample size and no
    // pointer, so each refusal has one cause.
    EXPECT_EQ(MEM::CreateExpHeapEx(aucTiny, sizeof(aucTiny), 0), nullptr);
    EXPECT_EQ(MEM::CreateExpHeapEx(nullptr, 1 << 20, 0), nullptr);
}

TEST_F(ExpHeapTest, BlocksHaveTheAskedAlignmentAndDoNotOverlap)
{
    std::vector<std::pair<unsigned char*, std::size_t>> xBlocks;
    for (int iAlign : {4, 16, 32, 64, 256, 4096})
    {
        for (std::size_t uSize : {1u, 31u, 32u, 100u, 777u})
        {
            auto* p = static_cast<unsigned char*>(MEM::AllocFromExpHeapEx(m_hHeap, uSize, iAlign));
            ASSERT_NE(p, nullptr);
            // No block may be aligned to less than 16: a request for 4 is checked against 16, one
            // for 4096 against 4096.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % std::uintptr_t(iAlign < 16 ? 16 : iAlign), 0u);
            EXPECT_TRUE(InHeap(p, uSize));
            // Fills the whole asked size. If that reached the heap's own records, the frees and
            // totals below would go wrong.
            std::memset(p, 0xAB, uSize);
            xBlocks.emplace_back(p, uSize);
        }
    }
    for (std::size_t i = 0; i < xBlocks.size(); ++i)
    {
        for (std::size_t j = i + 1; j < xBlocks.size(); ++j)
        {
            // Ranges are half-open, so blocks may touch: 32 bytes at offset 0 and a block at
            // offset 32 count as apart.
            bool bApart = xBlocks[i].first + xBlocks[i].second <= xBlocks[j].first ||
                          xBlocks[j].first + xBlocks[j].second <= xBlocks[i].first;
            EXPECT_TRUE(bApart);
        }
    }
    for (auto& xBlock : xBlocks)
    {
        MEM::FreeToExpHeap(m_hHeap, xBlock.first);
    }
    EXPECT_EQ(MEM::GetTotalFreeSize(m_hHeap), m_uFreeAtStart) << "freed blocks merge back into one";
    EXPECT_EQ(MEM::GetAllocatedSize(m_hHeap), 0u);
}

TEST_F(ExpHeapTest, FullHeapGivesNullAndRecoversAfterFree)
{
    void* pBig = MEM::AllocFromExpHeapEx(m_hHeap, m_uFreeAtStart - 64, 16);
    ASSERT_NE(pBig, nullptr);
    EXPECT_EQ(MEM::AllocFromExpHeapEx(m_hHeap, 4096, 16), nullptr);
    // A size that wraps if anything is added to it: SIZE_MAX + 16 is 15, which would pass for a
    // small request.
    EXPECT_EQ(MEM::AllocFromExpHeapEx(m_hHeap, SIZE_MAX, 16), nullptr);
    EXPECT_EQ(MEM::AllocFromExpHeapEx(m_hHeap, 16, 24), nullptr) << "alignment not a power of two";
    MEM::FreeToExpHeap(m_hHeap, pBig);
    EXPECT_NE(MEM::AllocFromExpHeapEx(m_hHeap, 4096, 16), nullptr);
}

TEST_F(ExpHeapTest, AHoleIsFoundWhenItIsTheOnlyFreeBlockThatFits)
{
    // Equal blocks up to the end of the heap, small ones in what is left,
    // then one freed in the middle.
    std::vector<void*> xBlocks;
    while (void* p = MEM::AllocFromExpHeapEx(m_hHeap, 1024, 32))
        xBlocks.push_back(p);
    // Makes indices 5 and 6 valid below and leaves live neighbours on both sides of the hole.
    ASSERT_GT(xBlocks.size(), 10u);
    std::vector<void*> xSmall;
    // Uses up the scraps, so that the later requests cannot be met anywhere but in the hole.
    while (void* p = MEM::AllocFromExpHeapEx(m_hHeap, 1, 4))
        xSmall.push_back(p);
    void* pHole = xBlocks[5];
    MEM::FreeToExpHeap(m_hHeap, pHole);
    EXPECT_EQ(MEM::AllocFromExpHeapEx(m_hHeap, 1025, 32), nullptr);
    struct
    {
        std::size_t uSize;
        int iAlign;
    } const axFits[] = {{1024, 32}, {1024, 4}, {992, 64}, {1, 512}};
    // The last two need room to move up to their boundary. A 32-aligned hole is at most 32 bytes
    // short of a multiple of 64, and 32 + 992 = 1024; a multiple of 512 is at most 480 bytes in.
    for (const auto& xFit : axFits)
    {
        void* p = MEM::AllocFromExpHeapEx(m_hHeap, xFit.uSize, xFit.iAlign);
        ASSERT_NE(p, nullptr) << xFit.uSize << " aligned to " << xFit.iAlign;
        EXPECT_GE(p, pHole);
        EXPECT_LT(p, xBlocks[6]);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % std::uintptr_t(xFit.iAlign), 0u);
        MEM::FreeToExpHeap(m_hHeap, p);
    }
    // The list still holds pHole, already freed above, so this loop relies on the heap ignoring a
    // repeated free.
    for (void* p : xBlocks)
        MEM::FreeToExpHeap(m_hHeap, p);
    for (void* p : xSmall)
        MEM::FreeToExpHeap(m_hHeap, p);
    EXPECT_EQ(MEM::GetTotalFreeSize(m_hHeap), m_uFreeAtStart);
}

TEST_F(ExpHeapTest, ForeignAndRepeatedFreesAreIgnored)
{
    void* p = MEM::AllocFromExpHeapEx(m_hHeap, 100, 32);
    ASSERT_NE(p, nullptr);
    int iOutside = 0;
    MEM::FreeToExpHeap(m_hHeap, &iOutside);
    // Inside a live block but not at its start. The size check below shows that the block is still
    // held.
    MEM::FreeToExpHeap(m_hHeap, static_cast<char*>(p) + 16);
    MEM::FreeToExpHeap(m_hHeap, nullptr);
    EXPECT_NE(MEM::GetAllocatedSize(m_hHeap), 0u);
    MEM::FreeToExpHeap(m_hHeap, p);
    MEM::FreeToExpHeap(m_hHeap, p);
    EXPECT_EQ(MEM::GetTotalFreeSize(m_hHeap), m_uFreeAtStart);
}

TEST_F(ExpHeapTest, RandomAllocationAndFreeKeepsTheHeapWhole)
{
    std::mt19937 xRandom(1234);
    std::vector<std::pair<unsigned char*, unsigned char>> xLive;
    for (int i = 0; i < 3000; ++i)
    {
        // Allocates about two times in three while fewer than 40 blocks live, and frees at 40. An
        // empty list always allocates, which keeps the modulo below from dividing by zero.
        if (xLive.size() < 40 && (xRandom() % 3 != 0 || xLive.empty()))
        {
            std::size_t uSize = 1 + xRandom() % 900;
            auto* p = static_cast<unsigned char*>(MEM::AllocFromExpHeapEx(m_hHeap, uSize, 1 << (xRandom() % 8)));
            if (!p)
            {
                continue;
            }
            unsigned char ucTag = static_cast<unsigned char>(xRandom());
            std::memset(p, ucTag, uSize);
            p[uSize - 1] = ucTag;
            xLive.emplace_back(p, ucTag);
            ASSERT_EQ(p[0], ucTag);
        }
        else
        {
            std::size_t uIndex = xRandom() % xLive.size();
            EXPECT_EQ(xLive[uIndex].first[0], xLive[uIndex].second) << "a block was overwritten";
            MEM::FreeToExpHeap(m_hHeap, xLive[uIndex].first);
            xLive.erase(xLive.begin() + long(uIndex));
        }
        // The sum must match exactly, so padding and per-block records have to be counted on one
        // side or the other.
        ASSERT_EQ(MEM::GetTotalFreeSize(m_hHeap) + MEM::GetAllocatedSize(m_hHeap), m_uFreeAtStart)
            << "every byte is either free or in a live block";
    }
    for (auto& xBlock : xLive)
    {
        MEM::FreeToExpHeap(m_hHeap, xBlock.first);
    }
    EXPECT_EQ(MEM::GetTotalFreeSize(m_hHeap), m_uFreeAtStart);
}

TEST_F(ExpHeapTest, AllocatorRecordKeepsItsAlignment)
{
    MEM::Allocator xAllocator;
    MEM::InitAllocatorForExpHeap(&xAllocator, m_hHeap, 32);
    for (int i = 0; i < 10; ++i)
    {
        void* p = MEM::AllocFromAllocator(&xAllocator, 1 + i * 7);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 32, 0u);
        MEM::FreeToAllocator(&xAllocator, p);
    }
}

namespace
{
std::vector<unsigned char> g_xCore;
bool g_bCoreGiven = false;
int g_iMoreCoreCalls = 0;
int g_iOutOfMemory = 0;

// Follows the manner of sbrk: an increment of 0 asks where the memory ends, any other asks for
// more, and -1 as a pointer means refusal. The first growth gets the start of the array whatever
// its size.
void* GiveCore(int iIncrement)
{
    ++g_iMoreCoreCalls;
    if (iIncrement == 0)
    {
        return g_bCoreGiven ? g_xCore.data() + g_xCore.size() : nullptr;
    }
    if (g_bCoreGiven)
    {
        return reinterpret_cast<void*>(-1);
    }
    g_bCoreGiven = true;
    return g_xCore.data();
}
} // namespace

TEST(GrowingHeap, TakesItsMemoryOnceThroughTheGrowHook)
{
    MEM::GrowingHeap xHeap;
    EXPECT_EQ(xHeap.Alloc(16, 16), nullptr) << "no hook, no memory";
    EXPECT_EQ(xHeap.GetAllocatedSize(), 0u);
    g_xCore.resize(32 * 1024);
    xHeap.SetMoreCoreHook(GiveCore);
    xHeap.SetOutOfMemoryHook([] { ++g_iOutOfMemory; });

    // Alignment comes first here and size second, the reverse of AllocFromExpHeapEx.
    void* pA = xHeap.Alloc(16, 1000);
    void* pB = xHeap.Alloc(256, 1000);
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pB, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pB) % 256, 0u);
    EXPECT_EQ(g_iMoreCoreCalls, 2) << "one growth and one look at the end";
    auto uLo = reinterpret_cast<std::uintptr_t>(g_xCore.data());
    EXPECT_GE(reinterpret_cast<std::uintptr_t>(pA), uLo);
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(pA), uLo + g_xCore.size());

    EXPECT_EQ(xHeap.Alloc(16, 64 * 1024), nullptr);
    EXPECT_EQ(g_iOutOfMemory, 1);
    EXPECT_EQ(g_iMoreCoreCalls, 2) << "the heap never asks for more";
    EXPECT_EQ(xHeap.Alloc(3, 16), nullptr);
    // What it has given out, and back to nothing once all is returned.
    EXPECT_GE(xHeap.GetAllocatedSize(), 2000u);
    xHeap.Free(pA);
    xHeap.Free(pB);
    xHeap.Free(nullptr);
    EXPECT_EQ(xHeap.GetAllocatedSize(), 0u);
    // 30 of the 32 KiB fit only if the two freed blocks have joined up again.
    EXPECT_NE(xHeap.Alloc(16, 30 * 1024), nullptr);
}
