#pragma once
// Drives a decoder with requests that cycle through the given sizes until one
// comes back short or `uLimit` bytes have been delivered.
#include <cstddef>
#include <cstdint>

template <typename Decoder, size_t N>
void DecodeInRequests(Decoder& xDecoder, uint8_t* pucOut, const uint32_t (&auSteps)[N], uint64_t uLimit)
{
    uint64_t uTotal = 0;
    for (size_t i = 0; uTotal < uLimit; ++i)
    {
        const uint32_t uStep = auSteps[i % N];
        const uint32_t uGot = xDecoder.Decompress(pucOut, uStep);
        uTotal += uGot;
        if (uGot != uStep)
        {
            break;
        }
    }
}
