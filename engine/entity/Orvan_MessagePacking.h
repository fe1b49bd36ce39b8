#pragma once
// The packed wire form of a message for an external network: a bit-packed
// header (at most 15 bytes) padded to a whole byte, then the payload bytes.
#include "engine/core/Orvan_Types.h"

struct Orvan_Message;

struct Orvan_MessageHeader
{
    u16 uType;
    u16 uClassification;
    u32 uDestination;
    u32 uSender;
    f32 fTime;
    u32 uDataSize;
};

class Orvan_MessagePacking
{
public:
    static constexpr u32 MAX_HEADER_BYTES = 15;
    static constexpr u32 GAME_TYPE_OFFSET = 32624;
    static constexpr u32 GAME_CLASS_OFFSET = 32691;
    static constexpr u32 auGUID_RANGE_BITS[4] = {2, 12, 18, 24};

    // The packed length, or 0 when it exceeds the room (nothing written).
    static unsigned int PackMessageToBuffer(unsigned char* pucArea, unsigned int uRoom, const Orvan_Message& rxMessage);
    // Reads a packed header; returns the address of the payload behind it.
    static const void* UnpackBufferToMessageHeader(const void* pBuffer, Orvan_MessageHeader& rxHeader);
    // As above over uSize bytes: null when the header or its payload does
    // not fit in them.
    static const void* UnpackBufferToMessageHeader(const void* pBuffer, unsigned int uSize,
                                                   Orvan_MessageHeader& rxHeader);
    // Bits of the header of a message.
    static u32 CountHeaderBits(const Orvan_Message& rxMessage);
};
