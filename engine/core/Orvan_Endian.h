#pragma once
// Big-endian access to file, chunk-buffer, save-block and message bytes.
// Every multi-byte value of those layouts goes through these helpers; floats
// travel as their 32-bit patterns.
#include "engine/core/Orvan_Types.h"

#include <bit>

inline u16 Orvan_BE_ReadU16(const void* p)
{
    const u8* b = static_cast<const u8*>(p);
    return static_cast<u16>((b[0] << 8) | b[1]);
}

inline u32 Orvan_BE_ReadU32(const void* p)
{
    const u8* b = static_cast<const u8*>(p);
    return (static_cast<u32>(b[0]) << 24) | (static_cast<u32>(b[1]) << 16) | (static_cast<u32>(b[2]) << 8) |
           static_cast<u32>(b[3]);
}

inline u64 Orvan_BE_ReadU64(const void* p)
{
    const u8* b = static_cast<const u8*>(p);
    return (static_cast<u64>(Orvan_BE_ReadU32(b)) << 32) | Orvan_BE_ReadU32(b + 4);
}

inline i16 Orvan_BE_ReadI16(const void* p) { return static_cast<i16>(Orvan_BE_ReadU16(p)); }
inline i32 Orvan_BE_ReadI32(const void* p) { return static_cast<i32>(Orvan_BE_ReadU32(p)); }
inline f32 Orvan_BE_ReadF32(const void* p) { return std::bit_cast<f32>(Orvan_BE_ReadU32(p)); }

inline void Orvan_BE_WriteU16(void* p, u16 v)
{
    u8* b = static_cast<u8*>(p);
    b[0] = static_cast<u8>(v >> 8);
    b[1] = static_cast<u8>(v);
}

inline void Orvan_BE_WriteU32(void* p, u32 v)
{
    u8* b = static_cast<u8*>(p);
    b[0] = static_cast<u8>(v >> 24);
    b[1] = static_cast<u8>(v >> 16);
    b[2] = static_cast<u8>(v >> 8);
    b[3] = static_cast<u8>(v);
}

inline void Orvan_BE_WriteU64(void* p, u64 v)
{
    u8* b = static_cast<u8*>(p);
    Orvan_BE_WriteU32(b, static_cast<u32>(v >> 32));
    Orvan_BE_WriteU32(b + 4, static_cast<u32>(v));
}

inline void Orvan_BE_WriteI16(void* p, i16 v) { Orvan_BE_WriteU16(p, static_cast<u16>(v)); }
inline void Orvan_BE_WriteI32(void* p, i32 v) { Orvan_BE_WriteU32(p, static_cast<u32>(v)); }
inline void Orvan_BE_WriteF32(void* p, f32 v) { Orvan_BE_WriteU32(p, std::bit_cast<u32>(v)); }

// A chunk id as the engine compares it: the file's four bytes read big-endian.
// "ENTI" is stored as the bytes "ITNE" and reads as 0x49544E45.
constexpr u32 Orvan_ChunkID(const char (&name)[5])
{
    return (static_cast<u32>(static_cast<u8>(name[3])) << 24) | (static_cast<u32>(static_cast<u8>(name[2])) << 16) |
           (static_cast<u32>(static_cast<u8>(name[1])) << 8) | static_cast<u32>(static_cast<u8>(name[0]));
}
