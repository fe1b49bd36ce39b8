/*
 * Feeds entity records to ProcessEntity and checks which server and client halves then stand in
 * the entity lists, which factories were asked, and what a live entity writes back. Refusals are
 * seen as a missing live entity under the record's GUID, so GUIDs are reused only where nothing
 * live is left under them. The factory log and the entity lists are static state: the fixture
 * empties the log before each test, and reading it through Calls empties it again. Factory
 * registration comes midway through one test, because its first checks need the engine's table
 * alone.
 */
#include "engine/entity/Orvan_Chunk_Entity.h"

#include "ai/core/Rulk_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "engine/sound/Orvan_ServerEntity_StreamingBackgroundSoundController.h"
#include "game/core/Dosk_ClientEntity_CameraVolume.h"
#include "game/core/Dosk_EntityFactories.h"
#include "tests/engine/entity/LevelEntityTestSupport.h"
#include "tools/GamesceneChunkWriter.h"
#include "tools/LevelLogicWriter.h"
#include "tools/ObjectChunkWriter.h"
#include "tools/SoundChunkWriter.h"

#include <string>

using namespace LevelTest;

namespace
{
class EntityChunk : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The log is static, so calls left by an earlier test would turn up in the first Calls()
        // of this one.
        Orvan_EntityFactoryLog::Clear();
    }
    // The factories called so far, "name:guid" or "name:guid:class".
    static std::vector<std::string> Calls()
    {
        std::vector<std::string> x;
        for (u32 i = 0; i < Orvan_EntityFactoryLog::GetCount(); ++i)
        {
            const Orvan_EntityFactoryLog::Call& c = Orvan_EntityFactoryLog::GetCall(i);
            std::string s = std::string(c.pszFactory) + ":" + std::to_string(c.uGUID);
            // A class id of 0 is left out. With one, class 0x800B and GUID 10 give a text ending
            // in ":10:32779", the id in decimal.
            if (c.uClassId)
                s += ":" + std::to_string(c.uClassId);
            x.push_back(s);
        }
        // Emptying the log here makes each read cover only the calls since the read before it. A
        // second read in the same step would come back empty, so the result has to be compared or
        // kept at once.
        Orvan_EntityFactoryLog::Clear();
        return x;
    }
};

} // namespace

TEST_F(EntityChunk, FlagsChooseTheHalves)
{
    struct Case
    {
        u32 uFlags;
        bool bServer, bClient;
    };
    // Bit 1 leaves out the server half and bit 2 the client half, so 3 makes neither.
    // ProcessEntity still returns 1 for it: making nothing on request is not a failure.
    for (const Case& c : {Case{0, true, true}, Case{1, false, true}, Case{2, true, false}, Case{3, false, false}})
    {
        SCOPED_TRACE(c.uFlags);
        // A GUID per case, 3000 to 3003, keeps a half made by one case from being found by the
        // next.
        const u32 uGUID = 3000 + c.uFlags;
        ASSERT_EQ(ProcessEntity(c.uFlags, uGUID, 14, SoundChunkWriter::SoundControllerBuffer(true, 1)), 1);
        EXPECT_EQ(Orvan_Entity_Server::s_xList.FindLive(uGUID) != nullptr, c.bServer);
        EXPECT_EQ(Orvan_Entity_Client::s_xList.FindLive(uGUID) != nullptr, c.bClient);
    }
    // Without a client side only the server half is made.
    Orvan_Network::Initialise(false, true, EntityTest::GameServerHandler, nullptr, 2, 2, 1, nullptr);
    // The flags are 0 and ask for both halves. It is the network set-up that holds the client half
    // back here.
    ProcessEntity(0, 3100, 14, SoundChunkWriter::SoundControllerBuffer(true, 1));
    EXPECT_NE(Orvan_Entity_Server::s_xList.FindLive(3100), nullptr);
    EXPECT_EQ(Orvan_Entity_Client::s_xList.FindLive(3100), nullptr);
    EXPECT_EQ(Orvan_Entity_System::NextClientGuid, 999u);
}

TEST_F(EntityChunk, TheGamesFactoryIsAskedFirst)
{
    struct Case
    {
        u16 uClass;
        const char* pszExpected;
    };
    const Case axCases[] = {
        // Pimm, Dorb and Trune are made, and refuse a record of version 0.
        {0x8009, nullptr},
        {0x800A, nullptr},
        {0x800B, "Dosk_ServerEntity_Player::CreateFromChunkBuffer:10:32779"},
        {0x800D, nullptr},
        {0x802A, "Dosk_ServerActor_Parachute::CreateFromChunkBuffer:10"},
    };
    // Without the game's and the AI library's factories only the engine's
    // table answers.
    for (u16 uClass : {7, 58, 0x8001})
    {
        ProcessEntity(2, 10, uClass, {0, 0, 0, 0});
        EXPECT_TRUE(Calls().empty()) << uClass;
    }
    // This has to come after the loop above, which expects the same kind of ids to reach no logged
    // factory while only the engine's table is there.
    Dosk_EntityFactories::Register();
    Rulk_System::Initialise();
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uClass);
        ProcessEntity(2, 10, c.uClass, {0, 0, 0, 0});
        // A null expectation means that no call is logged. Either way no entity may be left, which
        // is also what lets every case use GUID 10.
        EXPECT_EQ(Calls(), c.pszExpected != nullptr ? std::vector<std::string>{c.pszExpected} : std::vector<std::string>{});
        EXPECT_EQ(Orvan_Entity_Server::s_xList.FindLive(10), nullptr);
    }
    // Built classes: the game's and the AI library's make the entity the
    // class names from a record of it.
    Dosk_ServerNode_OrientedNode::Record xOriented;
    Dosk_ServerNode_GuardZone::Record xGameZone;
    Orvan_ServerNode_GamesceneAttractor::Record xAttractor;
    struct Built
    {
        u16 uClass;
        std::vector<u8> xRecord;
        u16 uMade;
    };
    // Several class ids can lead to one type: 54 and 0x801D both make the oriented node. The
    // expected value is therefore the classification of the type made, not the id in the record.
    const Built axBuilt[] = {
        {9, ObjectChunkWriter::DestructibleLightBuffer({}), Orvan_ServerEntity_DestructibleLight::CLASSIFICATION},
        {54, GamesceneChunkWriter::GameOrientedNodeBuffer(xOriented), Dosk_ServerNode_OrientedNode::CLASS_ID},
        {0x801D, GamesceneChunkWriter::GameOrientedNodeBuffer(xOriented), Dosk_ServerNode_OrientedNode::CLASS_ID},
        {57, GamesceneChunkWriter::GameGuardZoneBuffer(xGameZone), Dosk_ServerNode_GuardZone::CLASS_ID},
        {58, GamesceneChunkWriter::AttractorBuffer(xAttractor), Orvan_ServerNode_GamesceneAttractor::CLASS_ID},
        {76, SoundChunkWriter::AmbienceControllerBuffer(1),
         Orvan_ServerEntity_StreamingBackgroundSoundController::CLASS_ID},
    };
    u32 uGUID = 20;
    for (const Built& c : axBuilt)
    {
        SCOPED_TRACE(c.uClass);
        // The GUID moves on, 21 to 26, because these entities stay alive and a live half would
        // keep its place against the next record.
        ProcessEntity(2, ++uGUID, c.uClass, c.xRecord);
        EXPECT_TRUE(Calls().empty());
        const Orvan_Entity_Server* pxMade = Orvan_Entity_Server::s_xList.FindLive(uGUID);
        ASSERT_NE(pxMade, nullptr);
        EXPECT_EQ(pxMade->GetClassification(), c.uMade);
    }
    // Ids that name nothing, engine or game.
    for (u16 uClass : {0, 2, 8, 77, 0x8002, 0x8008, 0x800C, 0x800F, 0x801C, 0x802B, 0xFFFF})
    {
        // Flags 2 ask for the server half alone, and the ids include both ends of the range, 0 and
        // 0xFFFF. An unknown id must not reach a logged factory.
        ProcessEntity(2, 10, uClass, {});
        EXPECT_TRUE(Calls().empty()) << uClass;
    }
    // The client factories: the game's first, then the engine's.
    ProcessEntity(1, 11, 33, {});
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Dosk_ClientEntity_PFX_Effect:11"}));
    // The game's camera volume: the engine's volume, then its camera data
    // (here the empty block).
    std::vector<u8> xCameraVolume = LevelLogicWriter::CameraVolumeBuffer(true, {}, 50);
    // The four zero bytes follow the engine's part of the record and form the camera data that the
    // game's class reads after it.
    xCameraVolume.insert(xCameraVolume.end(), 4, 0);
    ProcessEntity(1, 12, 51, xCameraVolume);
    EXPECT_TRUE(Calls().empty());
    // The lookup goes through the engine class's list, so finding something is not enough. The
    // cast gives null if a plain engine volume was made instead of the game's.
    EXPECT_NE(dynamic_cast<Dosk_ClientEntity_CameraVolume*>(Orvan_ClientEntity_CameraVolume::s_xList.FindLive(12)),
              nullptr);
}

TEST_F(EntityChunk, RunTimeGuidsAndLiveHalves)
{
    // Registered even when no half is made.
    ProcessEntity(3, 250000, 1, {});
    // The counter ends one past the GUID in the record, 250000 + 1, so that the next GUID given
    // out at run time does not collide with it.
    EXPECT_EQ(Orvan_Entity_System::GetCreatedByGameGuid(), 250001u);

    // A live half of the GUID keeps its place; a destroyed one does not.
    Recorder* pxLive = new Recorder(4000);
    // The call reports success although the record is not used. The check on the next line, that
    // the old pointer is still the one found, shows that nothing replaced it.
    ASSERT_EQ(ProcessEntity(2, 4000, 1, EntityChunkWriter::TimeTriggerBuffer(true, 65535, 65535, 1.0f, 0)), 1);
    EXPECT_EQ(Orvan_Entity_Server::s_xList.FindLive(4000), pxLive);
    pxLive->SetAsDestroyed();
    ProcessEntity(2, 4000, 1, EntityChunkWriter::TimeTriggerBuffer(true, 65535, 65535, 1.0f, 0));
    EXPECT_NE(dynamic_cast<Orvan_ServerEntity_TimeTrigger*>(Orvan_Entity_Server::s_xList.FindLive(4000)), nullptr);
}

TEST_F(EntityChunk, ABrokenRecordCreatesNoHalf)
{
    const std::vector<u8> xGood = EntityChunkWriter::TimeTriggerBuffer(true, 65535, 65535, 1.0f, 0);
    // Tries every cut of a good record, from no bytes at all to one byte short. No cut may leave
    // an entity behind, so all of them can share GUID 4100.
    for (size_t n = 0; n < xGood.size(); ++n)
    {
        ProcessEntity(2, 4100, 1, std::vector<u8>(xGood.begin(), xGood.begin() + static_cast<long>(n)));
        EXPECT_EQ(Orvan_Entity_Server::s_xList.FindLive(4100), nullptr) << n;
    }
    // An event table claiming more entries than the record holds.
    std::vector<u8> xBad = xGood;
    // Numbers are stored with the high byte first, and byte 11 is the low byte of the event count.
    // The record now claims 200 events without growing.
    xBad[11] = 200;
    ProcessEntity(2, 4100, 1, xBad);
    EXPECT_EQ(Orvan_Entity_Server::s_xList.FindLive(4100), nullptr);
    // The untouched record works under the same GUID, which shows that the refusals above came
    // from the damage and not from the GUID or the class.
    ProcessEntity(2, 4100, 1, xGood);
    EXPECT_NE(Orvan_Entity_Server::s_xList.FindLive(4100), nullptr);

    // A header smaller than itself.
    Orvan_Chunk_Entity xChunk;
    // The size field counts the 24-byte header as well, so 20 cannot be right and Process has to
    // refuse before it looks at the body.
    xChunk.m_uSize = 20;
    EXPECT_EQ(xChunk.Process(""), 0);
    EXPECT_EQ(Orvan_Chunk_Entity_ToolsData().Process(0), 0);
}

TEST_F(EntityChunk, CreateWritesALiveEntityBack)
{
    ProcessEntity(2, 4200, 1, EntityChunkWriter::TimeTriggerBuffer(false, 65535, 7, 2.5f, 0));
    Orvan_Entity_Server* pxTrigger = Orvan_Entity_Server::s_xList.FindLive(4200);
    ASSERT_NE(pxTrigger, nullptr);
    Orvan_StaticSaveBlock xSave(1024);
    // The time trigger saves through its stream form.
    const u32 uStart = xSave.GetUsed();
    ASSERT_EQ(Orvan_Chunk_Entity::Create(pxTrigger, xSave), 1);
    const std::vector<u8> xChunk(xSave.GetStart() + uStart, xSave.GetStart() + xSave.GetUsed());
    std::vector<char> xBody;
    const Orvan_Chunk_Entity xHeader = HeaderOf<Orvan_Chunk_Entity>(xChunk, 24, xBody);
    EXPECT_EQ(xHeader.m_uID, Orvan_Chunk_Entity::ID);
    // The size covers header and body together, 24 bytes plus whatever HeaderOf left in xBody.
    EXPECT_EQ(xHeader.m_uSize, xChunk.size());
    EXPECT_EQ(xHeader.GetGUID(), 4200u);
    EXPECT_EQ(xHeader.GetClassId(), 1);

    // Read back after the level is gone: the same state.
    Orvan_Entity_System::Reset();
    ASSERT_EQ(xHeader.Process(xBody.data()), 1);
    auto* pxBack = dynamic_cast<Orvan_ServerEntity_TimeTrigger*>(Orvan_Entity_Server::s_xList.FindLive(4200));
    ASSERT_NE(pxBack, nullptr);
    EXPECT_FALSE(pxBack->IsActive());
    EXPECT_EQ(pxBack->GetDuration(), 2.5f);
    EXPECT_EQ(pxBack->GetBlocks().uTrigger, 7);

    // A class that fills its chunk buffer, server-only: flags 2, its buffer.
    struct Placed : Orvan_ServerEntity_ActivatableWithPosition
    {
        // The classification set here is what Create writes as the class id of the header, checked
        // as 72 below.
        explicit Placed(u32 uGUID) : Orvan_ServerEntity_ActivatableWithPosition(uGUID) { SetClassification(72); }
        // Create turns this answer into flags 2, so reading the chunk back would make no client
        // half.
        bool IsChunkBufferServerOnly() const override { return true; }
    };
    Placed* pxPlaced = new Placed(4400);
    pxPlaced->m_xPosition = {1.0f, 2.0f, 3.0f};
    const u32 uPlacedStart = xSave.GetUsed();
    ASSERT_EQ(Orvan_Chunk_Entity::Create(pxPlaced, xSave), 1);
    const std::vector<u8> xPlaced(xSave.GetStart() + uPlacedStart, xSave.GetStart() + xSave.GetUsed());
    std::vector<char> xPlacedBody;
    const Orvan_Chunk_Entity xPlacedHeader = HeaderOf<Orvan_Chunk_Entity>(xPlaced, 24, xPlacedBody);
    EXPECT_EQ(xPlacedHeader.m_uFlags, 2u);
    EXPECT_EQ(xPlacedHeader.GetClassId(), 72);
    ASSERT_EQ(xPlacedBody.size(), pxPlaced->GetChunkBufferSize());
    EXPECT_EQ(xPlacedBody.size(), 8u + 60u);
    EXPECT_EQ(Orvan_ServerEntity_ActivatableWithPosition::s_xList.Find(4400), pxPlaced);
    const char* pcRead = xPlacedBody.data();
    // A GUID of its own keeps the copy apart from 4400, which is still in the list after being
    // saved.
    Placed xCopy(4401);
    EXPECT_TRUE(xCopy.InitialiseFromChunkBuffer(pcRead, xPlacedBody.data() + xPlacedBody.size()));
    // The read pointer is moved along by the call. Ending exactly at the end of the body shows
    // that the reader takes as many bytes as the writer put there, no more and no fewer.
    EXPECT_EQ(pcRead, xPlacedBody.data() + xPlacedBody.size());
    EXPECT_EQ(xCopy.m_xPosition, (Orvan_Vector_3{1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(xCopy.IsActive());

    // Entities that cannot be saved write nothing.
    Recorder xPlain(4300);
    EXPECT_EQ(Orvan_Chunk_Entity::Create(&xPlain, xSave), 0);
}
