#include "tools/NameWithHash.h"

#include "engine/core/Orvan_GetHashID.h"

std::string NameWithHash(const std::string& xPrefix, u32 uHash)
{
    // The hash is h * 31 + c per character, modulo 2^32: with seven suffix
    // characters c = LOW + d (d from 0 to 30) the suffix adds
    // LOW * (31^6 + ... + 1) + the base-31 number of the digits, and 31^7
    // exceeds 2^32, so every remainder has its digits. LOW .. LOW + 30 is
    // "]" to "{": no capital letter and no backslash, which the hash folds.
    constexpr u32 LOW = ']';
    constexpr u32 DIGITS = 7;
    u32 uPower = 1, uOnes = 0;
    for (u32 i = 0; i < DIGITS; ++i)
    {
        uOnes += uPower;
        uPower *= 31u;
    }
    const u32 uNeeded = uHash - Orvan_GetHashID(xPrefix.c_str()) * uPower - LOW * uOnes;
    u64 uRest = uNeeded;
    std::string xSuffix(DIGITS, ' ');
    for (u32 i = DIGITS; i-- > 0;)
    {
        xSuffix[i] = static_cast<char>(LOW + uRest % 31u);
        uRest /= 31u;
    }
    return xPrefix + xSuffix;
}
