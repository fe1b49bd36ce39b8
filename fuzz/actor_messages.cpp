// A client actor with a small move graph and a player's server half under a
// run of arbitrary messages and frames: each record is one byte of kind (a
// frame when odd; bit 1 sends to the server half), two of type, one of
// size, then that many payload bytes. Short payloads are ignored, at most
// one move runs, no place that is not a number is taken, and no handler
// reads past its payload.
#include "fuzz/driver/DoskFuzz.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "game/actors/Dosk_Actor_Message.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_ServerEntity_Player.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
class FuzzActor : public Dosk_ClientEntity_Actor
{
public:
    FuzzActor()
    {
        m_pxMovementSystem = new Dosk_Movement_System(this);
        Dosk_Move* pxA = new Dosk_Move(m_pxMovementSystem, 1);
        Dosk_Move* pxB = new Dosk_Move(m_pxMovementSystem, 2);
        Dosk_Move* pxC = new Dosk_Move(m_pxMovementSystem, 3);
        pxB->SetFlags(Dosk_Move::FLAG_HOLD);
        pxC->SetFlags(Dosk_Move::FLAG_ALWAYS_CHECK_NEXT_MOVES | Dosk_Move::FLAG_LOOP_ANIM);
        pxA->SetNextMoves({pxB, nullptr, pxC});
        pxC->SetNextMoves({pxA});
        m_pxMovementSystem->AddInitialMove(pxC);
    }
};

class FuzzPlayer : public Dosk_ServerEntity_Player
{
public:
    FuzzPlayer()
        : Orvan_Entity_Server(2000), Orvan_ServerEntity_PhysicalObject(2000, 0),
          Dosk_ServerEntity_Player(2000, CLASS_YELA)
    {
    }
};

FuzzActor* MakeActor()
{
    Orvan_ClassifiedList_System::Initialise();
    Orvan_Entity_System::Initialise();
    Orvan_Network::Initialise(false, true, nullptr, nullptr, 2, 2, 1, nullptr);
    Orvan_Timers::s_fGameTime = 1.0f / 60.0f;
    Orvan_Timers::s_fSmoothedFrameRate = 60.0f;
    Orvan_Entity_System::NextClientGuid = 3000;
    return new FuzzActor();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    static FuzzActor* s_pxActor = [] {
        FuzzActor* pxActor = MakeActor();
        // The actor, the player and what their messages made (projectiles
        // among them) all go with the entity lists.
        std::atexit([] { Orvan_Entity_System::Shutdown(); });
        return pxActor;
    }();
    static FuzzPlayer* s_pxPlayer = new FuzzPlayer();
    s_pxActor->GetMovementSystem()->AbortCurrentMove(true);
    size_t i = 0;
    while (i + 4 <= size)
    {
        const u8 ucKind = data[i];
        const u16 uType = Orvan_BE_ReadU16(data + i + 1);
        const size_t uSize = data[i + 3];
        i += 4;
        if (ucKind & 1)
        {
            s_pxActor->Update();
            s_pxPlayer->Update();
            continue;
        }
        if (i + uSize > size)
            break;
        // An exact-size copy, so that any read past the payload is caught.
        std::vector<u8> xPayload(data + i, data + i + uSize);
        i += uSize;
        Orvan_Message xMessage{};
        xMessage.uType = uType;
        xMessage.uDataSize = static_cast<u32>(xPayload.size());
        xMessage.pData = xPayload.empty() ? nullptr : xPayload.data();
        if (ucKind & 2)
        {
            xMessage.uSender = xMessage.uDestination = 2000;
            s_pxPlayer->HandleMessage(&xMessage);
            const Orvan_Vector_3& p = s_pxPlayer->GetPosition();
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                std::abort();
            continue;
        }
        xMessage.uSender = 3000;
        xMessage.uDestination = 3000;
        s_pxActor->HandleMessage(&xMessage);
    }
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    const auto Record = [](std::vector<uint8_t>& x, u8 ucKind, u16 uType, const std::vector<u8>& xPayload) {
        x.push_back(ucKind);
        x.push_back(static_cast<u8>(uType >> 8));
        x.push_back(static_cast<u8>(uType));
        x.push_back(static_cast<u8>(xPayload.size()));
        x.insert(x.end(), xPayload.begin(), xPayload.end());
    };
    const auto Start = [](u32 uHash, bool bForce, u32 uSize) {
        std::vector<u8> x(uSize < 12 ? 12 : uSize, 0);
        Dosk_Msg_Move_Start::Write(x.data(), uHash, false, bForce, nullptr);
        x.resize(uSize);
        return x;
    };
    std::vector<u8> xUpdate(Dosk_Message_Actor_ClientUpdate::SIZE, 0);
    Dosk_Message_Actor_ClientUpdate xFields;
    xFields.uAllegiance = 3;
    xFields.uPacked = Dosk_Message_Actor_ClientUpdate::BIT_TARGETABLE;
    xFields.Write(xUpdate.data());

    std::vector<u8> xCommand(36, 0);
    Orvan_BE_WriteF32(&xCommand[0], 1.0f);
    Orvan_BE_WriteU32(&xCommand[28], 999);
    Orvan_BE_WriteU32(&xCommand[32], 0xE0000000u);
    std::vector<std::vector<uint8_t>> xSeeds(4);
    Record(xSeeds[3], 2, 0x8051, xCommand);
    Record(xSeeds[3], 1, 0, {});
    Record(xSeeds[3], 2, 0x8060, std::vector<u8>(40, 0x3F));
    Record(xSeeds[3], 2, 0x805F, {0x80, 0, 0, 0});
    Record(xSeeds[3], 2, 4, {});
    Record(xSeeds[0], 0, 0x8040, Start(1, false, 36));
    Record(xSeeds[0], 1, 0, {});
    Record(xSeeds[0], 0, 0x8040, Start(2, true, 44));
    Record(xSeeds[0], 1, 0, {});
    Record(xSeeds[0], 0, 0x8041, {0, 0, 0, 0});
    Record(xSeeds[1], 0, 0x5B, xUpdate);
    Record(xSeeds[1], 0, 0x8040, Start(3, false, 35));
    Record(xSeeds[1], 0, 8, std::vector<u8>(16, 1));
    Record(xSeeds[1], 0, 0x3D, std::vector<u8>(24, 0xFF));
    Record(xSeeds[2], 1, 0, {});
    Record(xSeeds[2], 0, 0x805A, {});
    Record(xSeeds[2], 0, 4, {});
    Record(xSeeds[2], 0, 3, {});
    Record(xSeeds[2], 0, 0x8023, std::vector<u8>(12, 2));
    return xSeeds;
}
