#pragma once
// Visits 0 .. n-1 once each in a random order without storing a permutation:
// steps through the residues of the smallest tabled prime p >= n with a random
// stride and skips the residues of n and above.
#include "engine/core/Orvan_Types.h"

class Orvan_PrimeSearch
{
public:
    static constexpr int MaxCount = 13001;

    // n is held to 1 .. MaxCount; n below 1 gives a search that is always done.
    explicit Orvan_PrimeSearch(int n);

    void Regenerate();

    // The next index, or -1 once all n have come since the last (re)generation.
    int GetNext();

    static const i32 s_aiPrimeArray[];
    static const int s_iNumPrimes;

private:
    i32 m_iSkip;
    i32 m_iCurrent;
    i32 m_iCount;
    const i32* m_piPrime;
    i32 m_iSearches;
};
