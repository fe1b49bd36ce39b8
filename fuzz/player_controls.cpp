// A local player's control data, arbitrary each frame, read by a player
// character with the airborne move graph (it has no body here, so the moves
// are offered but none can start) and taken as commands by its server half:
// each frame is one record of two button words and thirteen axis bytes (0xFF
// is not a number, any other byte a value in [-1, 1]). No heading, speed or
// place that is not a number comes out of it, and every command message goes
// back to the pool.
#include "fuzz/driver/DoskFuzz.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Player.h"
#include "game/actors/Dosk_ServerEntity_Player.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
constexpr size_t AXES = 13;
constexpr size_t RECORD = 8 + AXES;

class FuzzClient : public Dosk_ClientEntity_Player
{
public:
    FuzzClient()
    {
        m_pxMovementSystem = new Dosk_Movement_System(this);
        SetupDefaultMoves();
        SetOwnerGuid(1000);
    }
    void UpdateCommandData() override { UpdatePlayerCommandData(false); }
};

class FuzzServer : public Dosk_ServerEntity_Player
{
public:
    FuzzServer()
        : Orvan_Entity_Server(2000), Orvan_ServerEntity_PhysicalObject(2000, 0),
          Dosk_ServerEntity_Player(2000, CLASS_YELA)
    {
    }
};

// Messages to no entity go nowhere; the handlers make this machine both sides.
void Unrouted(const Orvan_Message*) {}

bool Finite(const Orvan_Vector_3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

float Axis(u8 ucByte)
{
    if (ucByte == 0xFF)
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(ucByte) / 127.0f - 1.0f;
}

struct World
{
    Dosk_Player* pxLocal;
    FuzzServer* pxServer;
    FuzzClient* pxClient;
};

World& MakeWorld()
{
    static World s_xWorld = [] {
        Orvan_ClassifiedList_System::Initialise();
        Orvan_Entity_System::Initialise();
        Orvan_Physics_System::Initialise();
        Orvan_Network::Initialise(false, true, Unrouted, Unrouted, 2, 2, 1, nullptr);
        Orvan_Timers::s_fGameTime = 1.0f / 60.0f;
        Orvan_Timers::s_fSmoothedFrameRate = 60.0f;
        World x;
        x.pxLocal = new Dosk_Player(1000);
        x.pxServer = new FuzzServer();
        Orvan_Entity_System::NextClientGuid = 2000;
        x.pxClient = new FuzzClient();
        // The server's first update reaches the client half.
        x.pxServer->MakeClientUpdateMessage();
        std::atexit([] {
            delete s_xWorld.pxClient;
            delete s_xWorld.pxServer;
            delete s_xWorld.pxLocal;
        });
        return x;
    }();
    return s_xWorld;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > RECORD * 10000)
        return 0;
    World& w = MakeWorld();
    w.pxClient->GetMovementSystem()->AbortCurrentMove(true);
    const u32 uFreeMessages = Orvan_Network::s_pxMessagePool->uFreeCount;
    for (size_t i = 0; i + RECORD <= size; i += RECORD)
    {
        Dosk_Player_ControlData& d = *w.pxLocal->GetControlData();
        d.m_uButtons = Orvan_BE_ReadU32(data + i);
        d.m_uButtons2 = Orvan_BE_ReadU32(data + i + 4);
        float* apfAxes[AXES] = {&d.m_fLookVertical, &d.m_fLookHorizontal, &d.m_fMoveX,       &d.m_fMoveY,
                                &d.m_fMoveCopyX,    &d.m_fMoveCopyY,      &d.m_fPreviousMoveX, &d.m_fPreviousMoveY,
                                &d.m_fTilt1,        &d.m_fTilt2,          &d.m_fStickX,      &d.m_fStickY,
                                &d.m_fDPadX};
        for (size_t a = 0; a < AXES; ++a)
            *apfAxes[a] = Axis(data[i + 8 + a]);
        w.pxClient->Update();
        w.pxServer->Update();
        if (!std::isfinite(w.pxClient->GetMovementHeading()) || !std::isfinite(w.pxClient->GetMovementSpeed()) ||
            !Finite(w.pxClient->GetCurrentPosition()) || !Finite(w.pxServer->GetPosition()))
            std::abort();
    }
    if (Orvan_Network::s_pxMessagePool->uFreeCount != uFreeMessages)
        std::abort();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    const auto Frame = [](std::vector<uint8_t>& x, u32 uButtons, u32 uButtons2, std::vector<u8> xAxes) {
        xAxes.resize(AXES, 127);
        for (int s = 24; s >= 0; s -= 8)
            x.push_back(static_cast<u8>(uButtons >> s));
        for (int s = 24; s >= 0; s -= 8)
            x.push_back(static_cast<u8>(uButtons2 >> s));
        x.insert(x.end(), xAxes.begin(), xAxes.end());
    };
    std::vector<std::vector<uint8_t>> xSeeds;
    // Standing, then a jump press held over frames, then a double press.
    std::vector<uint8_t> xJump;
    for (int i = 0; i < 40; ++i)
        Frame(xJump, (i < 3 || (i > 10 && i < 13)) ? Dosk_Player::BUTTON_JUMP : 0u, 0, {});
    xSeeds.push_back(xJump);
    // Running in a circle with the stick while punching and locking.
    std::vector<uint8_t> xRun;
    for (int i = 0; i < 60; ++i)
    {
        const u8 ucX = static_cast<u8>(127.0f + 127.0f * std::cos(i * 0.2f));
        const u8 ucY = static_cast<u8>(127.0f + 127.0f * std::sin(i * 0.2f));
        Frame(xRun, i % 7 == 0 ? (Dosk_Player::BUTTON_PUNCH | (1u << 16)) : 0u, 0,
              {127, 127, ucX, ucY, ucX, ucY, 127, 127, 127, 127, ucX, ucY, 127});
    }
    xSeeds.push_back(xRun);
    // Every bit and every axis not a number, then everything at its extremes.
    std::vector<uint8_t> xWild;
    Frame(xWild, 0xFFFFFFFFu, 0xFFFFFFFFu, std::vector<u8>(AXES, 0xFF));
    Frame(xWild, 0xFFFFFFFFu, 0xFFFFFFFFu, std::vector<u8>(AXES, 0xFE));
    Frame(xWild, 0u, 0u, std::vector<u8>(AXES, 0));
    Frame(xWild, 0x80000000u, 0u, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    xSeeds.push_back(xWild);
    xSeeds.push_back({});
    return xSeeds;
}
