// The game's server and client message handlers over arbitrary payloads: the
// first byte picks the handler, the next two the type, the rest is the
// payload. No handler reads past the payload it was given.
#include "fuzz/driver/DoskFuzz.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Message.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"
#include "game/characters/Dosk_ServerEntity_Trune.h"
#include "game/core/Dosk_Client.h"
#include "game/core/Dosk_Server.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 4096)
        return 0;
    // Characters for the handlers to act on, made once, gone at exit.
    static bool s_bMade = [] {
        new Dosk_ServerEntity_Dorb(2000);
        new Dosk_ServerEntity_Trune(2001);
        std::atexit([] {
            delete Dosk_ServerEntity_Dorb::s_xList.Find(2000);
            delete Dosk_ServerEntity_Trune::s_xList.Find(2001);
        });
        return true;
    }();
    (void)s_bMade;

    // An exact-size copy, so that any read past the payload is caught.
    std::vector<u8> xPayload(data + 3, data + size);
    Orvan_Message xMessage{};
    xMessage.uType = Orvan_BE_ReadU16(data + 1);
    xMessage.uSender = 3000;
    xMessage.uDataSize = static_cast<u32>(xPayload.size());
    xMessage.pData = xPayload.empty() ? nullptr : xPayload.data();
    if (data[0] & 1)
        Dosk_Client::MessageHandler(&xMessage);
    else
        Dosk_Server::MessageHandler(&xMessage);
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    struct Seed
    {
        u8 ucSide;
        u16 uType;
        u32 uWords;
    };
    const Seed axSeeds[] = {{0, 0x60, 1},   {0, 0x61, 2},   {0, 0x8003, 0}, {0, 0x8004, 0}, {0, 0x8007, 2},
                            {0, 0x800D, 3}, {0, 0x800F, 0}, {0, 0x8015, 5}, {0, 0x8019, 1}, {0, 0x801D, 1},
                            {0, 0x801F, 2}, {0, 0x8026, 1}, {0, 0x8027, 3}, {0, 0x802C, 1}, {0, 0x802D, 1},
                            {0, 0x8030, 0}, {0, 0x8033, 1}, {0, 0x8037, 0}, {0, 0x8038, 0}, {0, 0x803A, 0},
                            {0, 0x8056, 1}, {1, 0x8023, 3}, {1, 0x8025, 6}, {1, 0x802B, 2}, {1, 0x802F, 2},
                            {1, 0x8031, 4}, {0, 0x801F, 1}, {1, 0x8025, 5}};
    std::vector<std::vector<uint8_t>> xSeeds;
    for (const Seed& s : axSeeds)
    {
        std::vector<uint8_t> x(3 + 4 * s.uWords, 0);
        x[0] = s.ucSide;
        Orvan_BE_WriteU16(&x[1], s.uType);
        for (u32 i = 0; i < s.uWords; ++i)
            Orvan_BE_WriteU32(&x[3 + 4 * i], 0x42480000u + i); // 50.0f and neighbours
        xSeeds.push_back(x);
    }
    return xSeeds;
}
