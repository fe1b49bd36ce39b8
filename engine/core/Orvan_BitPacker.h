#pragma once
// Bit streams without gaps between fields, most significant bit first: bit p
// of the stream is bit 7 - (p % 8) of byte p / 8.
#include "engine/core/Orvan_Types.h"

class Orvan_BitPacker
{
public:
    explicit Orvan_BitPacker(unsigned int capacity);
    ~Orvan_BitPacker();

    Orvan_BitPacker(const Orvan_BitPacker&) = delete;
    Orvan_BitPacker& operator=(const Orvan_BitPacker&) = delete;

    // Appends the low `bits` bits of value (0 to 32). A field that would not
    // fit in the capacity is refused, and so is every field after it, so the
    // result never holds a stream with a hole in it.
    bool Pack(unsigned int value, unsigned int bits);

    // The buffer and the bytes used, (bit count + 7) / 8.
    void GetResult(const unsigned char** data, unsigned int* size) const;

    bool HasOverflowed() const { return m_bOverflowed; }

private:
    u32 m_uBitCount;
    u32 m_uCapacity;
    u8* m_pucBuffer;
    bool m_bOverflowed;
};

class Orvan_BitUnpacker
{
public:
    Orvan_BitUnpacker(const unsigned char* data, unsigned int size);

    // The next `bits` bits (0 to 32), first bit read most significant. Asking
    // for more than is left returns 0 and exhausts the reader for good.
    u32 Unpack(unsigned int bits);

    u32 GetBitsLeft() const { return m_uBitsLeft; }

private:
    u32 m_uBitsLeft;
    u32 m_uBitPosition;
    const unsigned char* m_pucData;
};
