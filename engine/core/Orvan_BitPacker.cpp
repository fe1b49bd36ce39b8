/*
 * Writes and reads fields of up to 32 bits with no gaps between them, the first bit going to the
 * top of the first byte. The packer owns a zeroed buffer and moves a bit count forward, and one
 * refused field shuts it for good; the unpacker walks bytes it does not own, with a position and a
 * count of bits left.
 */
#include "engine/core/Orvan_BitPacker.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_BitPacker::Orvan_BitPacker(unsigned int capacity)
    : m_uBitCount(0), m_uCapacity(capacity), m_pucBuffer(nullptr), m_bOverflowed(false)
{
    if (capacity > 0)
        m_pucBuffer = new (std::nothrow) u8[capacity]();
    // Without a buffer the capacity is 0, so Pack refuses a field before it could reach the null
    // pointer.
    if (!m_pucBuffer)
        m_uCapacity = 0;
}

Orvan_BitPacker::~Orvan_BitPacker() { delete[] m_pucBuffer; }

bool Orvan_BitPacker::Pack(unsigned int value, unsigned int bits)
{
    if (bits > 32 || m_bOverflowed)
    {
        m_bOverflowed = true;
        return false;
    }
    if (bits == 0)
        return true;
    // 64-bit arithmetic: the capacity can be near 2^32 bytes.
    if (static_cast<u64>(m_uBitCount) + bits > static_cast<u64>(m_uCapacity) * 8)
    {
        m_bOverflowed = true;
        return false;
    }

    // Moves the field to the top of the word and drops the bits above it: 5 in 3 bits becomes
    // 0xA0000000.
    u32 uShifted = value << (32 - bits);
    u32 uPosition = m_uBitCount;
    m_uBitCount += bits;

    u32 uByte = uPosition / 8;
    // Bits still open in the current byte: position 3 leaves 5, position 8 leaves 0.
    u32 uFree = (8 - uPosition % 8) % 8;
    if (uFree > 0)
    {
        m_pucBuffer[uByte] |= static_cast<u8>(uShifted >> (32 - uFree));
        u32 uUsed = uFree < bits ? uFree : bits;
        uShifted = uUsed < 32 ? uShifted << uUsed : 0;
        ++uByte;
    }
    // The buffer starts zeroed, so trailing zero bytes need no store.
    while (uShifted != 0)
    {
        m_pucBuffer[uByte++] = static_cast<u8>(uShifted >> 24);
        uShifted <<= 8;
    }
    return true;
}

void Orvan_BitPacker::GetResult(const unsigned char** data, unsigned int* size) const
{
    if (data)
        *data = m_pucBuffer;
    if (size)
        *size = static_cast<unsigned int>((static_cast<u64>(m_uBitCount) + 7) / 8);
}

Orvan_BitUnpacker::Orvan_BitUnpacker(const unsigned char* data, unsigned int size)
    : m_uBitsLeft(0), m_uBitPosition(0), m_pucData(data)
{
    // A size whose bit count does not fit 32 bits is held to the largest that does.
    if (data)
        m_uBitsLeft = size > 0x1FFFFFFFu ? 0xFFFFFFF8u : size * 8;
}

u32 Orvan_BitUnpacker::Unpack(unsigned int bits)
{
    if (bits > 32 || bits > m_uBitsLeft)
    {
        m_uBitsLeft = 0;
        return 0;
    }
    m_uBitsLeft -= bits;
    u32 uResult = 0;
    for (u32 i = 0; i < bits; ++i)
    {
        u32 uPosition = m_uBitPosition + i;
        u32 uBit = (m_pucData[uPosition / 8] >> (7 - uPosition % 8)) & 1u;
        uResult = (uResult << 1) | uBit;
    }
    m_uBitPosition += bits;
    return uResult;
}
