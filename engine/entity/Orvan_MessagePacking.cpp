/*
 * Packs a message into a header of tightly packed bits followed by its payload bytes, and reads
 * such a header back. The order is type, classification, destination, sender, a fixed bit, time
 * and payload size, where fields that can be absent follow a presence bit. Counting, packing and
 * reading each spell out that order, so a change to one needs the same change in the others. The
 * header is rounded up to whole bytes, and unpacking returns a pointer to the payload behind it
 * without copying.
 */
#include "engine/entity/Orvan_MessagePacking.h"

#include "engine/core/Orvan_BitPacker.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"

#include <bit>
#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// The GUID value for nobody. It travels as a single 0 bit and is read back as 999.
constexpr u32 NONE = 999;
constexpr u32 TYPE_BITS = 8;
constexpr u32 CLASS_BITS = 7;
constexpr u32 RANGE_BITS = 2;
constexpr u32 TIME_BITS = 32;
constexpr u32 SIZE_BITS = 11;

// The limits are the largest values of 2, 11 and 18 bits, and the result indexes
// auGUID_RANGE_BITS. For example, 200000 is above 2047 but not above 262143, so it falls in range
// 2.
u32 GuidRange(u32 uValue)
{
    if (uValue <= 3)
        return 0;
    if (uValue <= 2047)
        return 1;
    if (uValue <= 262143)
        return 2;
    return 3;
}

// Shifts game types, from 0x8000 up, down into the 8-bit field. ReadHeader takes 144 and above for
// shifted ones, so engine types must stay below 144 and shifted types must land in 144 to 255.
// Classes work alike in 7 bits, split at 77.
u32 PackedType(u32 uType) { return uType >= 0x8000 ? uType - Orvan_MessagePacking::GAME_TYPE_OFFSET : uType; }
u32 PackedClass(u32 uClass) { return uClass >= 0x8000 ? uClass - Orvan_MessagePacking::GAME_CLASS_OFFSET : uClass; }

void PackGuid(Orvan_BitPacker& rxPacker, u32 uValue)
{
    rxPacker.Pack(uValue != NONE, 1);
    if (uValue == NONE)
        return;
    const u32 uRange = GuidRange(uValue);
    rxPacker.Pack(uRange, RANGE_BITS);
    rxPacker.Pack(uValue, Orvan_MessagePacking::auGUID_RANGE_BITS[uRange]);
}

// Counts the bits taken and notes a read past the end.
struct HeaderReader
{
    HeaderReader(const unsigned char* pucData, u32 uSize) : xReader(pucData, uSize) {}

    // A read that does not fit gives 0 and consumes nothing, and bFailed stays set. Later, smaller
    // reads may still succeed, so callers judge the header by the flag at the end.
    u32 Take(u32 uBits)
    {
        if (uBits > xReader.GetBitsLeft())
        {
            bFailed = true;
            return 0;
        }
        uBitsRead += uBits;
        return xReader.Unpack(uBits);
    }

    u32 TakeGuid()
    {
        if (!Take(1))
            return NONE;
        const u32 uRange = Take(RANGE_BITS);
        return Take(Orvan_MessagePacking::auGUID_RANGE_BITS[uRange & 3]);
    }

    Orvan_BitUnpacker xReader;
    u32 uBitsRead = 0;
    bool bFailed = false;
};

void ReadHeader(HeaderReader& rxReader, Orvan_MessageHeader& rxHeader)
{
    u32 uType = rxReader.Take(TYPE_BITS);
    if (uType >= 144)
        uType += Orvan_MessagePacking::GAME_TYPE_OFFSET;
    rxHeader.uType = static_cast<u16>(uType);
    u32 uClass = 0;
    if (rxReader.Take(1))
    {
        uClass = rxReader.Take(CLASS_BITS);
        if (uClass >= 77)
            uClass += Orvan_MessagePacking::GAME_CLASS_OFFSET;
    }
    rxHeader.uClassification = static_cast<u16>(uClass);
    rxHeader.uDestination = rxReader.TakeGuid();
    rxHeader.uSender = rxReader.TakeGuid();
    // The fixed bit that packing writes as 1. Its value is ignored, but it must be taken to keep
    // the time aligned.
    rxReader.Take(1);
    rxHeader.fTime = std::bit_cast<f32>(rxReader.Take(TIME_BITS));
    rxHeader.uDataSize = rxReader.Take(1) ? rxReader.Take(SIZE_BITS) : 0;
}
} // namespace

u32 Orvan_MessagePacking::CountHeaderBits(const Orvan_Message& rxMessage)
{
    // The 5 are the single bits: presence of classification, destination, sender and size, plus
    // the fixed one. The smallest header is 8 + 5 + 32 = 45 bits, which rounds up to 6 bytes.
    u32 uBits = TYPE_BITS + 5;
    if (rxMessage.uClassification)
        uBits += CLASS_BITS;
    if (rxMessage.uDestination != NONE)
        uBits += RANGE_BITS + auGUID_RANGE_BITS[GuidRange(rxMessage.uDestination)];
    if (rxMessage.uSender != NONE)
        uBits += RANGE_BITS + auGUID_RANGE_BITS[GuidRange(rxMessage.uSender)];
    uBits += TIME_BITS;
    if (rxMessage.uDataSize)
        uBits += SIZE_BITS;
    return uBits;
}

unsigned int Orvan_MessagePacking::PackMessageToBuffer(unsigned char* pucArea, unsigned int uRoom,
                                                       const Orvan_Message& rxMessage)
{
    const u32 uHeaderBytes = (CountHeaderBits(rxMessage) + 7) / 8;
    // Added in 64 bits, so that a huge uDataSize cannot wrap round and pass the room check.
    const u64 uLength = static_cast<u64>(uHeaderBytes) + rxMessage.uDataSize;
    // The 11-bit size field cannot carry more.
    if (!pucArea || uLength > uRoom || rxMessage.uDataSize >= (1u << SIZE_BITS) ||
        (rxMessage.uDataSize && !rxMessage.pData))
        return 0;

    Orvan_BitPacker xPacker(MAX_HEADER_BYTES);
    xPacker.Pack(PackedType(rxMessage.uType), TYPE_BITS);
    xPacker.Pack(rxMessage.uClassification != 0, 1);
    if (rxMessage.uClassification)
        xPacker.Pack(PackedClass(rxMessage.uClassification), CLASS_BITS);
    PackGuid(xPacker, rxMessage.uDestination);
    PackGuid(xPacker, rxMessage.uSender);
    xPacker.Pack(1, 1);
    xPacker.Pack(std::bit_cast<u32>(rxMessage.fTime), TIME_BITS);
    xPacker.Pack(rxMessage.uDataSize != 0, 1);
    if (rxMessage.uDataSize)
        xPacker.Pack(rxMessage.uDataSize, SIZE_BITS);

    const unsigned char* pucPacked = nullptr;
    unsigned int uPacked = 0;
    xPacker.GetResult(&pucPacked, &uPacked);
    // The room check relied on the counted size, so a packed header of another length is refused
    // before anything is written to pucArea.
    if (xPacker.HasOverflowed() || uPacked != uHeaderBytes)
        return 0;
    std::memcpy(pucArea, pucPacked, uPacked);
    if (rxMessage.uDataSize)
        std::memcpy(pucArea + uPacked, rxMessage.pData, rxMessage.uDataSize);
    return static_cast<unsigned int>(uLength);
}

// Takes no buffer size and reports no failure: the caller must know that a complete header is
// there.
const void* Orvan_MessagePacking::UnpackBufferToMessageHeader(const void* pBuffer, Orvan_MessageHeader& rxHeader)
{
    // Reads only the bits the header has, never more than 15 bytes.
    const unsigned char* pucData = static_cast<const unsigned char*>(pBuffer);
    HeaderReader xReader(pucData, MAX_HEADER_BYTES);
    ReadHeader(xReader, rxHeader);
    return pucData + (xReader.uBitsRead + 7) / 8;
}

const void* Orvan_MessagePacking::UnpackBufferToMessageHeader(const void* pBuffer, unsigned int uSize,
                                                              Orvan_MessageHeader& rxHeader)
{
    const unsigned char* pucData = static_cast<const unsigned char*>(pBuffer);
    HeaderReader xReader(pucData, uSize < MAX_HEADER_BYTES ? uSize : MAX_HEADER_BYTES);
    ReadHeader(xReader, rxHeader);
    const u32 uHeaderBytes = (xReader.uBitsRead + 7) / 8;
    // Refuses a header that was cut short or a payload that runs past the buffer: a 6-byte header
    // announcing 10 bytes needs uSize of at least 16. rxHeader has already been written by then,
    // so it means nothing after a null result.
    if (xReader.bFailed || static_cast<u64>(uHeaderBytes) + rxHeader.uDataSize > uSize)
        return nullptr;
    return pucData + uHeaderBytes;
}
