// Messages of any type, destination and payload size sent to live halves of
// every engine entity class and to every routing code, then a frame: no
// handler may read past its payload. Payloads are given as exact-size heap
// blocks so that any read beyond them is caught.
//
// Input: records of { u16 type, u8 destination, u8 sender, u8 classification,
// u16 size } followed by size payload bytes (cut short at the input's end).
#include "engine/core/Orvan_Endian.h"
#include "engine/cutscene/Orvan_ClientEntity_CutsceneController.h"
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_ClientEntity_LookAtTrigger.h"
#include "engine/entity/Orvan_Entity_Renderable.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/input/Orvan_Entity_Player.h"
#include "fuzz/driver/DoskFuzz.h"

#include <vector>

namespace
{
// GUIDs with live halves, then routing codes and GUIDs that name nothing.
const u32 g_auTargets[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 999, 1000, 1001, 1002, 5000, 5001, 5002, 5003,
                           5004, 5005, 200000, 200001, 0xFFFFFFFFu};
constexpr size_t TARGET_COUNT = sizeof(g_auTargets) / sizeof(g_auTargets[0]);
const u16 g_auClassifications[] = {0, 3, 10, 33, 35, 36, 0x8000};

struct Shown : Orvan_Entity_Renderable
{
    void Render() override {}
};

struct Seat : Orvan_Entity_Player
{
    explicit Seat(u32 uGUID) : Orvan_Entity_Player(uGUID, true) {}
    void Render() override {}
    void SetCamera() override {}
    void MakeCommandMessageForServer() override {}
};

struct Plain : Orvan_Entity_Server
{
    Plain(u32 uGUID, u16 uClassification) : Orvan_Entity_Server(uGUID) { SetClassification(uClassification); }
};

struct PlainClient : Orvan_Entity_Client
{
    PlainClient(u32 uGUID, u16 uClassification) : Orvan_Entity_Client(uGUID)
    {
        SetClassification(uClassification);
        AddToUpdateableList();
    }
    ~PlainClient() override { RemoveFromUpdateableList(false); }
};

struct Physical : Orvan_ServerEntity_PhysicalObject
{
    explicit Physical(u32 uGUID) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0)
    {
        SetClassification(50);
    }
};

void Handler(const Orvan_Message*) {}

void BuildWorld()
{
    new Plain(5000, 20);
    new PlainClient(5000, 20);
    new Physical(5001);
    Orvan_Entity_System::NextClientGuid = 5002;
    (new Shown)->SetClassification(4);
    Orvan_Entity_System::NextClientGuid = 5003;
    new Orvan_ClientEntity_CutsceneController;
    Orvan_ClientEntity_LookAtTrigger::Create(5004);
    new Plain(5005, 3);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Orvan_ClassifiedList_System::Initialise();
    Orvan_Entity_System::Initialise();
    Orvan_Network::Initialise(false, true, Handler, Handler, 2, 2, 1, nullptr);
    new Seat(999);
    new Seat(999);
    BuildWorld();

    // Each message runs a frame; thirty-two of them reach every handler and
    // bound what one input costs.
    size_t uAt = 0;
    for (int iMessage = 0; iMessage < 32 && size - uAt >= 7; ++iMessage)
    {
        const u16 uType = Orvan_BE_ReadU16(data + uAt);
        const u32 uDestination = g_auTargets[data[uAt + 2] % TARGET_COUNT];
        const u32 uSender = g_auTargets[data[uAt + 3] % TARGET_COUNT];
        const u16 uClassification = g_auClassifications[data[uAt + 4] % 7];
        u32 uSize = Orvan_BE_ReadU16(data + uAt + 5) % 2048;
        uAt += 7;
        if (uSize > size - uAt)
            uSize = static_cast<u32>(size - uAt);
        std::vector<uint8_t> aucPayload(data + uAt, data + uAt + uSize);
        uAt += uSize;

        Orvan_Message* pxMessage =
            Orvan_Network::CreateMessage(uType, uSize, uClassification, uSize ? aucPayload.data() : nullptr);
        if (!pxMessage)
            continue;
        pxMessage->uDestination = uDestination;
        pxMessage->uSender = uSender;
        Orvan_Network::Send(pxMessage, true, true);
        // Frame by frame, as the game runs it.
        Orvan_Network::Update();
        Orvan_Entity_System::Update();
        Orvan_Network::EndOfFrameUpdate();
    }

    Orvan_Entity_System::Shutdown();
    // A destroy message may have taken a player already.
    std::vector<Orvan_Entity_Player*> apxSeats;
    Orvan_Entity_Player::s_xList.ForEach([&apxSeats](Orvan_Entity_Player* p) { apxSeats.push_back(p); });
    for (Orvan_Entity_Player* p : apxSeats)
        delete p;
    Orvan_Network::Shutdown();
    Orvan_ClassifiedList_System::Shutdown();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    auto Record = [](std::vector<uint8_t>& seed, u16 uType, u8 ucDestination, u8 ucSender, u8 ucClass,
                     const std::vector<uint8_t>& payload) {
        const size_t uAt = seed.size();
        seed.resize(uAt + 7);
        Orvan_BE_WriteU16(seed.data() + uAt, uType);
        seed[uAt + 2] = ucDestination;
        seed[uAt + 3] = ucSender;
        seed[uAt + 4] = ucClass;
        Orvan_BE_WriteU16(seed.data() + uAt + 5, static_cast<u16>(payload.size()));
        seed.insert(seed.end(), payload.begin(), payload.end());
    };
    std::vector<std::vector<uint8_t>> seeds;
    // Every engine type the client handler reads, full and cut short, to the
    // client handler (code 1).
    for (u16 uType : {40, 95, 97, 114, 113, 126, 128, 137, 141, 143})
    {
        std::vector<uint8_t> seed;
        Record(seed, uType, 1, 12, 0, {0x3F, 0x80, 0, 0, 3, 1, 64, 0});
        Record(seed, uType, 1, 12, 0, {0x3F, 0x80});
        Record(seed, uType, 7, 13, 0, {});
        seeds.push_back(seed);
    }
    // Destroy, activate and client updates to every half and code, ten
    // targets to a seed.
    for (u8 uFirst = 0; uFirst < TARGET_COUNT; uFirst += 10)
    {
        std::vector<uint8_t> seed;
        for (u8 i = uFirst; i < TARGET_COUNT && i < uFirst + 10; ++i)
        {
            Record(seed, 91, 2, i, static_cast<u8>(i % 7), {1});
            Record(seed, 3, i, 16, 2, {});
            Record(seed, 2, i, i, 0, {});
        }
        seeds.push_back(seed);
    }
    seeds.push_back({});
    return seeds;
}
