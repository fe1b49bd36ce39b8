#include "engine/core/Orvan_PrimeSearch.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Every prime from 2 to 251, then a few larger ones; the last bounds n.
const i32 Orvan_PrimeSearch::s_aiPrimeArray[] = {
    2,   3,   5,   7,   11,  13,  17,  19,  23,  29,   31,   37,   41,   43,   47,   53,
    59,  61,  67,  71,  73,  79,  83,  89,  97,  101,  103,  107,  109,  113,  127,  131,
    137, 139, 149, 151, 157, 163, 167, 173, 179, 181,  191,  193,  197,  199,  211,  223,
    227, 229, 233, 239, 241, 251, 509, 1009, 2099, 5003, 7411, 9901, 13001};
const int Orvan_PrimeSearch::s_iNumPrimes = sizeof(s_aiPrimeArray) / sizeof(s_aiPrimeArray[0]);

static_assert(sizeof(Orvan_PrimeSearch::s_aiPrimeArray) / sizeof(i32) == 61);

Orvan_PrimeSearch::Orvan_PrimeSearch(int n)
    : m_iSkip(0), m_iCurrent(0), m_iCount(n < 1 ? 0 : (n > MaxCount ? MaxCount : n)),
      m_piPrime(&s_aiPrimeArray[0]), m_iSearches(0)
{
    // Counts come from sound and dialogue data.
    if (m_iCount != n)
        Orvan_CommandConsole::Printf("Orvan_PrimeSearch: %i entries is outside 1 to %i; using %i.", n, MaxCount,
                                     m_iCount);
    Regenerate();
}

void Orvan_PrimeSearch::Regenerate()
{
    if (m_iCount == 0)
    {
        // Nothing to visit: the search is done from the start.
        m_iSearches = *m_piPrime;
        return;
    }

    // 64-bit: n squared times 13 does not fit 32 bits for the larger n.
    const u64 n = static_cast<u64>(m_iCount);
    const u32 a = Orvan_Random::s_xSharedGenerator.GetRandom31();
    const u32 b = Orvan_Random::s_xSharedGenerator.GetRandom31();
    const u32 c = Orvan_Random::s_xSharedGenerator.GetRandom31();
    const u64 skip = (a % 13 + 1) * n * n + (b % 7 + 1) * n + c % 5 + 1;
    m_iSkip = static_cast<i32>(skip & 0x3FFFFFFFu);

    m_iCurrent = static_cast<i32>(Orvan_Random::s_xSharedGenerator.GetRandom31() % n);
    m_iSearches = 0;

    int i = 0;
    while (i < s_iNumPrimes - 1 && s_aiPrimeArray[i] < m_iCount)
        ++i;
    m_piPrime = &s_aiPrimeArray[i];

    // A stride that is a multiple of p would never leave the start.
    if (m_iSkip % *m_piPrime == 0)
        ++m_iSkip;
}

int Orvan_PrimeSearch::GetNext()
{
    const i32 p = *m_piPrime;
    while (m_iSearches < p)
    {
        const i32 x = static_cast<i32>((static_cast<i64>(m_iCurrent) + m_iSkip) % p);
        ++m_iSearches;
        m_iCurrent = x;
        if (x < m_iCount)
            return x;
    }
    return -1;
}
