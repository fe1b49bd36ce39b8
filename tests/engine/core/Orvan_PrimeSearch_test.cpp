#include "engine/core/Orvan_PrimeSearch.h"
#include "engine/core/Orvan_Random.h"

#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Runs one full pass and checks that it is a permutation of 0 .. n-1 ending
// at -1; returns the order.
std::vector<int> CheckedPass(Orvan_PrimeSearch& search, int n)
{
    std::vector<int> order;
    std::vector<bool> seen(n, false);
    for (int i = 0; i < n; ++i)
    {
        int x = search.GetNext();
        EXPECT_GE(x, 0);
        EXPECT_LT(x, n);
        if (x < 0 || x >= n)
            break;
        EXPECT_FALSE(seen[x]) << "index " << x << " came twice";
        seen[x] = true;
        order.push_back(x);
    }
    EXPECT_EQ(search.GetNext(), -1);
    EXPECT_EQ(search.GetNext(), -1);
    return order;
}
} // namespace

TEST(PrimeSearch, TheTableHoldsTheListedPrimesAscending)
{
    ASSERT_EQ(Orvan_PrimeSearch::s_iNumPrimes, 61);
    EXPECT_EQ(Orvan_PrimeSearch::s_aiPrimeArray[0], 2);
    EXPECT_EQ(Orvan_PrimeSearch::s_aiPrimeArray[53], 251);
    EXPECT_EQ(Orvan_PrimeSearch::s_aiPrimeArray[54], 509);
    EXPECT_EQ(Orvan_PrimeSearch::s_aiPrimeArray[60], 13001);
    for (int i = 0; i < 61; ++i)
    {
        int p = Orvan_PrimeSearch::s_aiPrimeArray[i];
        if (i > 0)
        {
            EXPECT_GT(p, Orvan_PrimeSearch::s_aiPrimeArray[i - 1]);
        }
        for (int d = 2; d * d <= p; ++d)
            EXPECT_NE(p % d, 0) << p;
    }
}

TEST(PrimeSearch, EveryIndexComesOnceAndTheSearchRegenerates)
{
    // Primes, skipped residues (252 walks 509), the table's edges and its top.
    for (int n : {1, 2, 7, 8, 251, 252, 509, 510, 5004, 13001})
    {
        SCOPED_TRACE(n);
        Orvan_PrimeSearch search(n);
        CheckedPass(search, n);
        search.Regenerate();
        CheckedPass(search, n);
    }
}

TEST(PrimeSearch, TheOrderFollowsTheSharedGenerator)
{
    // From the generator's starting state, n = 7: skip 191 (2 mod 7) from
    // start 5, which comes last.
    Orvan_Random::Initialise();
    Orvan_PrimeSearch seven(7);
    EXPECT_EQ(CheckedPass(seven, 7), (std::vector<int>{0, 2, 4, 6, 1, 3, 5}));

    // n = 252 walks the residues of 509 with skip 192026 from start 243.
    Orvan_Random::Initialise();
    Orvan_PrimeSearch search(252);
    const std::vector<int> order = CheckedPass(search, 252);
    ASSERT_EQ(order.size(), 252u);
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 4), (std::vector<int>{0, 133, 23, 156}));
    EXPECT_EQ(order.back(), 243);
}

TEST(PrimeSearch, OneIndexWalksBothResiduesOfTwo)
{
    Orvan_PrimeSearch search(1);
    EXPECT_EQ(search.GetNext(), 0);
    EXPECT_EQ(search.GetNext(), -1);
}

TEST(PrimeSearch, CountsOutsideTheTableAreHeldInRange)
{
    for (int n : {0, -5})
    {
        Orvan_PrimeSearch empty(n);
        EXPECT_EQ(empty.GetNext(), -1);
        empty.Regenerate();
        EXPECT_EQ(empty.GetNext(), -1);
    }
    // Above the largest prime: the first 13001 indices, each once.
    NewConsoleLines();
    Orvan_PrimeSearch big(100000);
    CheckedPass(big, Orvan_PrimeSearch::MaxCount);
    EXPECT_EQ(NewConsoleLines(),
              std::vector<std::string>{"Orvan_PrimeSearch: 100000 entries is outside 1 to 13001; using 13001."});
}
