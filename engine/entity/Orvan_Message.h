#pragma once
// The pooled message. Its payload is a big-endian byte layout: creators and
// handlers read and write it through the engine's big-endian helpers.
#include "engine/core/Orvan_Types.h"

struct Orvan_Message
{
    static constexpr u32 FLAG_GUARANTEED = 0x80000000u;
    static constexpr u32 FLAG_FORWARDED = 0x40000000u;
    static constexpr u32 FLAG_OWNS_DATA = 0x20000000u;

    // Routing codes; any destination above the last is a server half's GUID.
    enum
    {
        TO_SERVER = 0,
        TO_CLIENT_HANDLER = 1,
        TO_SENDERS_CLIENT = 2,
        TO_PLAYER = 3,
        TO_LOCAL_PLAYER = 4,
        TO_ALL_PLAYERS = 5,
        TO_OTHER_PLAYERS = 6,
        TO_SERVER_AND_ALL_CLIENTS = 7,
        TO_ALL_CLIENTS = 8,
        TO_REMOTE_CLIENTS = 9,
        TO_CLIENTS_BUT_SENDERS = 10,
        TO_SENDERS_MACHINE = 11,
        LAST_ROUTING_CODE = 11,
    };

    void UseGuaranteedDelivery() { uFlags |= FLAG_GUARANTEED; }
    bool IsGuaranteed() const { return (uFlags & FLAG_GUARANTEED) != 0; }
    bool IsForwarded() const { return (uFlags & FLAG_FORWARDED) != 0; }
    bool OwnsData() const { return (uFlags & FLAG_OWNS_DATA) != 0; }

    u8* GetData() const { return static_cast<u8*>(pData); }
    // True when the payload holds at least uBytes.
    bool HasData(u32 uBytes) const { return pData != nullptr && uDataSize >= uBytes; }

    u32 uDestination;
    u32 uSender;
    f32 fTime;
    u16 uType;
    u16 uClassification;
    u32 uDataSize;
    void* pData;
    u32 uFlags;
};
