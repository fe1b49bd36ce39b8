// The NPC spawner: its record, the respawn timing and choice, interval
// changes, and NPCs made on request as copies of a template.
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/npc/Dosk_ServerEntity_NPCSpawner.h"
#include "tests/game/actors/ActorTestSupport.h"
#include "tools/NPCChunkWriter.h"

#include <memory>

namespace
{
// Feeds chunk records built by NPCChunkWriter to the NPC spawner and checks what it does with
// them. A test fills in a writer record, turns it into bytes and reads those into a live spawner,
// then drives it with messages and Update calls. The spawner and its NPCs are tied together only
// by GUID, so NPCs a test wants respawned or copied must exist before the message or update that
// needs them. Orvan_Timers::s_fGameTime is shared state that acts as the time step of an update,
// so it has to be set before Update is called.
typedef Dosk_ServerEntity_NPCSpawner S;
typedef Dosk_ServerActor_NPC N;

std::vector<u8> Count(u32 u) { return ObjectTest::Payload().U32(u); }

class SpawnerFixture : public ActorTest::Fixture
{
protected:
    void TearDown() override
    {
        // The NPCs have to go while the base fixture is still set up; left to the member's own
        // destructor they would outlive the base TearDown.
        m_apxNPCs.clear();
        ActorTest::Fixture::TearDown();
    }
    // The fixture keeps ownership and hands out a plain pointer. Growth of the vector moves the
    // unique_ptrs, not the NPCs, so earlier pointers stay valid until TearDown.
    N* NewNPC(u32 uGUID, bool bActive)
    {
        m_apxNPCs.emplace_back(new N(uGUID));
        m_apxNPCs.back()->SetActive(bActive, false);
        return m_apxNPCs.back().get();
    }
    // uLength is separate from the vector's size so that a test can present a cut record without
    // copying it; it must not exceed xBytes.size(). A refused record comes back as null.
    static std::unique_ptr<S> Read(const std::vector<u8>& xBytes, size_t uLength)
    {
        Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xBytes.data(), xBytes.data() + uLength);
        return std::unique_ptr<S>(S::CreateFromChunkBuffer(7000, xReader));
    }
    std::vector<std::unique_ptr<N>> m_apxNPCs;
};

TEST_F(SpawnerFixture, TheRecordRoundTripsAndOlderVersionsKeepTheirDefaults)
{
    NPCChunkWriter::Spawner x;
    x.xPosition = {4, 5, 6};
    x.uTemplate = 5000;
    x.auGUIDs = {5001, 999, 5002};
    x.fIntervalMax = 8.0f;
    x.fIntervalMin = 2.0f;
    x.uFlags = S::FLAG_HELD_OFF;
    const std::vector<u8> xBytes = NPCChunkWriter::SpawnerBuffer(x);
    std::unique_ptr<S> pxSpawner = Read(xBytes, xBytes.size());
    ASSERT_NE(pxSpawner, nullptr);
    EXPECT_EQ(pxSpawner->GetSpawnPosition(), Orvan_Vector_3(4, 5, 6));
    ASSERT_EQ(pxSpawner->GetCount(), 3u);
    // No NPC exists in this test, so the list is kept as read, without dropping GUIDs that match
    // nobody.
    EXPECT_EQ(pxSpawner->GetNPCGUID(1), 999u);
    EXPECT_EQ(pxSpawner->GetNPCGUID(2), 5002u);
    EXPECT_EQ(pxSpawner->GetFlags(), S::FLAG_HELD_OFF);
    EXPECT_GE(pxSpawner->GetInterval(), 2.0f);
    EXPECT_LT(pxSpawner->GetInterval(), 8.0f);
    // Equal bytes also show that the record carries the limits 8 and 2, not the interval drawn
    // between them.
    const std::vector<u8> xAgain =
        Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { pxSpawner->DescribeRecord(c); });
    EXPECT_EQ(xAgain, xBytes);

    // Version 0 has no flags word: the spawner stays active; version 1 reads it.
    for (i32 iVersion : {0, 1})
    {
        x.iVersion = iVersion;
        const std::vector<u8> xOld = NPCChunkWriter::SpawnerBuffer(x);
        std::unique_ptr<S> pxOld = Read(xOld, xOld.size());
        ASSERT_NE(pxOld, nullptr) << iVersion;
        EXPECT_EQ(pxOld->GetFlags(), iVersion == 0 ? S::FLAG_ACTIVE : S::FLAG_HELD_OFF) << iVersion;
        EXPECT_EQ(pxOld->GetCount(), 3u);
    }

    // Newer versions, cut records and a count past the record's end are refused.
    std::vector<u8> xNewer = xBytes;
    Orvan_BE_WriteU32(xNewer.data(), 3);
    EXPECT_EQ(Read(xNewer, xNewer.size()), nullptr);
    // The count word starts at offset 64, so a cut at 60 ends before it, while the other two cuts
    // lose only the tail of the record.
    for (size_t uCut : {xBytes.size() - 1, xBytes.size() - 4, size_t(60)})
        EXPECT_EQ(Read(xBytes, uCut), nullptr) << uCut;
    std::vector<u8> xHuge = xBytes;
    // The offsets add up to 64, where the count is stored. With four bytes per GUID, 0x40000000
    // entries need 2^32 bytes, which wraps to 0 in 32 bits, so a size check done in 32 bits would
    // let it through.
    Orvan_BE_WriteU32(xHuge.data() + 4 + 8 + 36 + 12 + 4, 0x40000000u);
    EXPECT_EQ(Read(xHuge, xHuge.size()), nullptr);
}

TEST_F(SpawnerFixture, ActivationRespawnsTheFirstInactiveNPCAtTheNextUpdateAtTheSpawnersPlace)
{
    NewNPC(5001, true);
    N* pxDown = NewNPC(5002, false);
    N* pxLater = NewNPC(5003, false);
    NPCChunkWriter::Spawner x;
    x.xPosition = {10, 0, -3};
    // 999 and 4999 match no NPC and 5001 is active, so the search must pass over three entries
    // before it settles on 5002.
    x.auGUIDs = {999, 4999, 5001, 5002, 5003};
    x.uFlags = 0;
    const std::vector<u8> xBytes = NPCChunkWriter::SpawnerBuffer(x);
    std::unique_ptr<S> pxSpawner = Read(xBytes, xBytes.size());
    ASSERT_NE(pxSpawner, nullptr);

    // Not active: time does not count.
    Orvan_Timers::s_fGameTime = 100.0f;
    pxSpawner->Update();
    EXPECT_EQ(pxSpawner->GetTimer(), 0.0f);

    // A step of 0.01 is far below the shortest interval of 3, so a respawn in this update can only
    // come from the activation, not from elapsed time.
    Orvan_Timers::s_fGameTime = 0.01f;
    EXPECT_TRUE(Deliver(*pxSpawner, S::MSG_ACTIVATE));
    pxSpawner->Update();
    EXPECT_EQ(pxDown->GetPosition(), Orvan_Vector_3(10, 0, -3));
    EXPECT_NE(pxLater->GetPosition(), Orvan_Vector_3(10, 0, -3));
    EXPECT_EQ(pxSpawner->GetTimer(), 0.0f);
    EXPECT_GE(pxSpawner->GetInterval(), 3.0f);
    EXPECT_LT(pxSpawner->GetInterval(), 5.0f);

    // Message 5 respawns at once; the first inactive one in list order is taken.
    pxDown->SetActive(true, false);
    // With 5002 now marked active, 5003 is the first inactive entry left. No Update follows, so
    // the message itself must do the respawn.
    EXPECT_TRUE(Deliver(*pxSpawner, S::MSG_SPAWN));
    EXPECT_EQ(pxLater->GetPosition(), Orvan_Vector_3(10, 0, -3));
}

TEST_F(SpawnerFixture, TheTimerRunsOnlyWhileActiveAndNotHeldOffAndIntervalLimitsWaitForTheNextDraw)
{
    N* pxUp = NewNPC(5001, true);
    NPCChunkWriter::Spawner x;
    x.auGUIDs = {5001};
    // Equal limits leave the draw a single outcome, which makes the interval exactly 2.
    x.fIntervalMax = 2.0f;
    x.fIntervalMin = 2.0f;
    const std::vector<u8> xBytes = NPCChunkWriter::SpawnerBuffer(x);
    std::unique_ptr<S> pxSpawner = Read(xBytes, xBytes.size());
    ASSERT_NE(pxSpawner, nullptr);
    EXPECT_EQ(pxSpawner->GetInterval(), 2.0f);

    Orvan_Timers::s_fGameTime = 1.5f;
    pxSpawner->Update();
    EXPECT_EQ(pxSpawner->GetTimer(), 1.5f);
    // New limits restart the timer but keep the interval until the next draw.
    EXPECT_TRUE(Deliver(*pxSpawner, S::MSG_SET_INTERVAL, ObjectTest::Payload().F32(9.0f).F32(7.0f)));
    // The payload holds the maximum first, then the minimum: 9, then 7.
    EXPECT_EQ(pxSpawner->GetTimer(), 0.0f);
    EXPECT_EQ(pxSpawner->GetInterval(), 2.0f);
    // The step is still 1.5, so the timer goes to 1.5 and then 3.0. Only the second update passes
    // the old interval of 2, and that is when the new limits are first used.
    pxSpawner->Update();
    pxSpawner->Update();
    // Everyone active: the check only restarts the timer with a new interval.
    EXPECT_EQ(pxSpawner->GetTimer(), 0.0f);
    EXPECT_GE(pxSpawner->GetInterval(), 7.0f);
    EXPECT_LT(pxSpawner->GetInterval(), 9.0f);
    EXPECT_NE(pxUp->GetPosition(), Orvan_Vector_3(1, 1, 1));

    EXPECT_TRUE(Deliver(*pxSpawner, S::MSG_DEACTIVATE));
    // Had this update counted, the timer would read 1.5, still short of the new interval of at
    // least 7.
    pxSpawner->Update();
    EXPECT_EQ(pxSpawner->GetTimer(), 0.0f);
}

TEST_F(SpawnerFixture, MakingNPCsCopiesTheTemplateAndRefusesRepeatsAndHugeCounts)
{
    N* pxTemplate = NewNPC(5000, true);
    pxTemplate->SetIsMobable(true);
    NPCChunkWriter::Spawner x;
    x.uTemplate = 5000;
    const std::vector<u8> xBytes = NPCChunkWriter::SpawnerBuffer(x);
    std::unique_ptr<S> pxSpawner = Read(xBytes, xBytes.size());
    ASSERT_NE(pxSpawner, nullptr);

    EXPECT_TRUE(Deliver(*pxSpawner, S::MSG_MAKE_NPCS, Count(2)));
    ASSERT_EQ(pxSpawner->GetCount(), 2u);
    for (u32 i = 0; i < 2; ++i)
    {
        N* pxMade = N::s_xList.FindLive(pxSpawner->GetNPCGUID(i));
        ASSERT_NE(pxMade, nullptr) << i;
        // The fixture takes over the NPCs the spawner made, so TearDown deletes them along with
        // the others.
        m_apxNPCs.emplace_back(pxMade);
        EXPECT_TRUE(pxMade->IsActive());
        EXPECT_TRUE(pxMade->GetStateFlags() & N::STATE_MOBABLE);
    }
    EXPECT_NE(pxSpawner->GetNPCGUID(0), pxSpawner->GetNPCGUID(1));
    const u32 uFirst = pxSpawner->GetNPCGUID(0);

    struct Case
    {
        std::vector<u8> xPayload;
        const char* pszWhy;
    };
    for (const Case& c : {Case{Count(2), "the count it has"}, Case{{}, "no payload"},
                          Case{Count(S::MAX_MADE + 1), "more than the cap"}})
    {
        // A refused request still counts as handled, so Deliver returns true and only the list
        // shows the refusal. The count alone would not reveal a remake of two NPCs, hence the
        // check on the first GUID.
        EXPECT_TRUE(Deliver(*pxSpawner, S::MSG_MAKE_NPCS, c.xPayload));
        EXPECT_EQ(pxSpawner->GetCount(), 2u) << c.pszWhy;
        EXPECT_EQ(pxSpawner->GetNPCGUID(0), uFirst) << c.pszWhy;
    }

    // Without the template every entry is empty.
    NPCChunkWriter::Spawner y;
    y.uTemplate = 4321;
    const std::vector<u8> xNone = NPCChunkWriter::SpawnerBuffer(y);
    std::unique_ptr<S> pxOrphan = Read(xNone, xNone.size());
    ASSERT_NE(pxOrphan, nullptr);
    // No NPC has GUID 4321, yet the list still grows to the requested three entries, each holding
    // NO_NPC. Code that walks the list must expect that value.
    EXPECT_TRUE(Deliver(*pxOrphan, S::MSG_MAKE_NPCS, Count(3)));
    ASSERT_EQ(pxOrphan->GetCount(), 3u);
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(pxOrphan->GetNPCGUID(i), S::NO_NPC);
}
} // namespace
