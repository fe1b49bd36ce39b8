#pragma once
// Appends big-endian values to a byte vector, for the writers that build
// records and files by hand.
#include "engine/core/Orvan_Endian.h"

#include <vector>

namespace BigEndianBytes
{
inline void PutU16(std::vector<u8>& rx, u16 u)
{
    const size_t uAt = rx.size();
    rx.resize(uAt + 2);
    Orvan_BE_WriteU16(&rx[uAt], u);
}

inline void PutU32(std::vector<u8>& rx, u32 u)
{
    const size_t uAt = rx.size();
    rx.resize(uAt + 4);
    Orvan_BE_WriteU32(&rx[uAt], u);
}

inline void PutF32(std::vector<u8>& rx, f32 f)
{
    const size_t uAt = rx.size();
    rx.resize(uAt + 4);
    Orvan_BE_WriteF32(&rx[uAt], f);
}
} // namespace BigEndianBytes
