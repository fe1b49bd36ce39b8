#pragma once
// Shared declarations of the fuzz entry points.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Each target returns its seed inputs, written by the same code that writes
// the test fixtures.
std::vector<std::vector<uint8_t>> DoskFuzzSeeds();

// The bytes of an input a campaign found, written as hex digits, for a
// target's seeds: the finding is then replayed with them.
inline std::vector<uint8_t> DoskFuzzFinding(const char* pszHex)
{
    const auto Nibble = [](char c) { return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10); };
    std::vector<uint8_t> xBytes(std::strlen(pszHex) / 2);
    for (size_t i = 0; i < xBytes.size(); ++i)
        xBytes[i] = static_cast<uint8_t>(Nibble(pszHex[2 * i]) << 4 | Nibble(pszHex[2 * i + 1]));
    return xBytes;
}
