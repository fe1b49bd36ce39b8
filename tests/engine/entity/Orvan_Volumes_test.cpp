/*
 * Tests volume triggers, camera volumes found by position, and damage volumes. The layout tests
 * build a record, read it into an entity and compare fields, and several write it back and compare
 * bytes. The logic tests change occupancy or camera positions, run frames and look at Fired(),
 * whose expected values hold only the blocks sent since its last call. Entities are found by GUID
 * and 7000 is used again and again, so an earlier entity is deleted before the next one is made
 * within a test.
 */
#include "engine/entity/Orvan_ClientEntity_CameraVolume.h"
#include "engine/entity/Orvan_ClientEntity_ClientVolumeTrigger.h"
#include "engine/entity/Orvan_ServerEntity_AdvancedVolumeTrigger.h"
#include "engine/entity/Orvan_ServerEntity_CameraVolume.h"
#include "engine/entity/Orvan_ServerEntity_ClientVolumeTrigger.h"
#include "engine/entity/Orvan_ServerEntity_DamageVolume.h"
#include "engine/render/Orvan_Camera.h"
#include "tests/engine/entity/LevelLogicTestSupport.h"

using namespace LevelLogicTest;
using LevelLogicWriter::Volume;

namespace
{
// A GUID here, not a block index; expected blocks are written as plain numbers.
constexpr u32 TRIGGER = 7000;
using VolumeData = Orvan_VolumeTriggerData;

// The two boxes lie apart, so the point 0.5, 0.5, 0.5 is in this one only. Tests that put FAR_BOX
// first therefore also check that the search goes on to the second volume.
const Volume UNIT_BOX = {{0, 1, 0, 1, 0, 1}, {0, 0, 0, 1}};
const Volume FAR_BOX = {{10, 11, 10, 11, 10, 11}, {0, 0, 0, 1}};

// The engine's volume trigger with an occupancy the test sets.
class TestVolumeTrigger : public Orvan_ServerEntity_AdvancedVolumeTrigger
{
public:
    using Orvan_ServerEntity_AdvancedVolumeTrigger::Orvan_ServerEntity_AdvancedVolumeTrigger;
    // Only the occupancy answer is replaced; the edge logic and the settings still run in the
    // engine class.
    bool IsVolumeOccupied() override { return m_bOccupied; }
    bool m_bOccupied = false;
};

class TestDamageVolume : public Orvan_ServerEntity_DamageVolume
{
public:
    using Orvan_ServerEntity_DamageVolume::Orvan_ServerEntity_DamageVolume;
    // Keeps the base class update out, so the test covers reading, writing and messages alone.
    void Update() override {}
};

class Volumes : public LogicFixture
{
protected:
    void SetUp() override
    {
        LogicFixture::SetUp();
        // The boxes span 0 to 1 and 10 to 11, so a camera at -5 is outside both until a test moves
        // it in.
        for (int i = 0; i < Orvan_Camera::GetNumberOfCameras(); ++i)
            Camera(i, {-5, -5, -5});
    }
    static TestVolumeTrigger* MakeTrigger(const std::vector<u8>& x)
    {
        const char* p = reinterpret_cast<const char*>(x.data());
        TestVolumeTrigger* t = new TestVolumeTrigger(TRIGGER);
        EXPECT_TRUE(t->InitialiseFromChunkBuffer(p, p + x.size()));
        EXPECT_EQ(p, reinterpret_cast<const char*>(x.data()) + x.size());
        return t;
    }
    // Block n sits in place n, so the numbers from Fired() read directly: 1 activation, 2
    // deactivation, 3 trigger, 5 untrigger.
    static LevelLogicWriter::Blocks AllBlocks() { return {1, 2, 3, 4, 5}; }
    static void Camera(int i, Orvan_Vector_3 xAt)
    {
        // The position goes to the selected camera, and camera i stays selected after the call,
        // which matters to later calls that ask the selected one.
        Orvan_Camera::SetCameraIndex(i);
        Orvan_Camera::SetPosition(xAt);
    }
};
} // namespace

TEST_F(Volumes, EveryVersionReads)
{
    const std::vector<u8> xTrigger = LevelLogicWriter::TriggerPart(true, {});
    const auto Box = [](Bytes& x) {
        for (f32 f : {0.f, 1.f, 0.f, 1.f, 0.f, 1.f})
            x.F32(f);
    };
    Bytes x0(xTrigger), x1(xTrigger), x5(xTrigger), x2(xTrigger), x3(xTrigger);
    // Versions 0, 1 and 5 hold a single box in place, low and high bound for each axis; versions 2
    // and 3 hold a count followed by that many volumes. Versions 0 and 5 carry no target, so 999
    // is expected for them.
    Box(x0.U32(0));
    x0.U32(7).U32(0xE0000001);
    Box(x1.U32(1));
    x1.U32(7).U32(0xE0000001).U32(1234);
    Box(x5.U32(5));
    x5.U32(7).U32(0xE0000001);
    x2.U32(2).U32(7).U32(0xE0000001).U32(1234).I32(0);
    x3.U32(3).U32(7).U32(0xE0000001).U32(1234).I32(2);
    LevelLogicWriter::PutVolume(x3, UNIT_BOX);
    LevelLogicWriter::PutVolume(x3, FAR_BOX);
    struct Case
    {
        std::vector<u8> x;
        u32 uTarget;
        i32 iCount;
        u32 uSettings;
    };
    // The records hold 0xE0000001, which is bits 31, 30, 29 and 0. Versions 0, 1 and 3 lose bit 29
    // and give 0xC0000001, version 2 loses bit 30 as well and gives 0x80000001, and version 5
    // keeps all four.
    const Case axCases[] = {
        {x0, 999, 1, 0xC0000001}, {x1, 1234, 1, 0xC0000001}, {x5, 999, 1, 0xE0000001},
        {x2, 1234, 0, 0x80000001}, {x3, 1234, 2, 0xC0000001},
    };
    for (const Case& c : axCases)
    {
        TestVolumeTrigger* t = MakeTrigger(c.x);
        EXPECT_EQ(t->GetVolume().m_uOccupantMask, 7u);
        EXPECT_EQ(t->GetVolume().m_uTargetGUID, c.uTarget);
        EXPECT_EQ(t->GetVolume().GetVolumeCount(), c.iCount);
        EXPECT_EQ(t->GetVolume().m_uSettings, c.uSettings);
        // With a count of 0 there is no box, so the trigger contains nothing, not even a point
        // that the other cases hold.
        EXPECT_EQ(t->Contains({0.5f, 0.5f, 0.5f}), c.iCount > 0);
        // The next case makes a trigger with the same GUID, so this one has to go first.
        delete t;
    }
    // The newest form goes back byte for byte, in the buffer and the stream.
    const std::vector<u8> xNewest =
        LevelLogicWriter::VolumeTriggerBuffer(false, AllBlocks(), 3, 0xA0000000, 55, {UNIT_BOX, FAR_BOX});
    TestVolumeTrigger* t = MakeTrigger(xNewest);
    EXPECT_EQ(Filled(t), xNewest);
    EXPECT_EQ(Streamed(t), xNewest);
    delete t;
}

TEST_F(Volumes, EdgeLogic)
{
    TestVolumeTrigger* t = MakeTrigger(LevelLogicWriter::VolumeTriggerBuffer(true, AllBlocks(), 0, 0, 999, {UNIT_BOX}));
    Frame();
    EXPECT_TRUE(Fired().empty());
    // Fires once while occupied, again only after an untrigger.
    t->m_bOccupied = true;
    Frame();
    Frame();
    t->m_bOccupied = false;
    Frame();
    t->m_bOccupied = true;
    Frame();
    // The first occupied frame sends 3, the second nothing because the trigger is still set, the
    // empty one 5, and the next occupied one 3 again.
    EXPECT_EQ(Fired(), (std::vector<u16>{3, 5, 3}));
    delete t;

    // Trigger when empty, deactivate on untrigger.
    t = MakeTrigger(LevelLogicWriter::VolumeTriggerBuffer(true, AllBlocks(), 0, VolumeData::SETTING_TRIGGER_WHEN_EMPTY |
                                                                            VolumeData::SETTING_DEACTIVATE_ON_UNTRIGGER,
                                                   999, {UNIT_BOX}));
    // Being empty is the condition now, so this frame sends 3. The occupied frame sends 5 and then
    // 2, as the trigger switches itself off, and the two empty frames after it stay silent.
    Frame();
    t->m_bOccupied = true;
    Frame();
    t->m_bOccupied = false;
    Frame();
    Frame();
    EXPECT_EQ(Fired(), (std::vector<u16>{3, 5, 2}));
    EXPECT_FALSE(t->IsActive());
    // Activation starts a new round: it sends 1, and as the volume is still empty the next frame
    // sends 3.
    Post(TRIGGER, 3);
    Frame();
    EXPECT_EQ(Fired(), (std::vector<u16>{1, 3}));
}

TEST_F(Volumes, ClientVolumeTriggerWatchesTheCameras)
{
    const std::vector<u8> xBuffer = LevelLogicWriter::ClientVolumeTriggerBuffer(true, AllBlocks(), 0, {FAR_BOX, UNIT_BOX});
    // One call has to make both halves from the same bytes, so both are fetched and checked before
    // any frame runs.
    ProcessEntity(0, TRIGGER, 40, xBuffer);
    auto* s = Server<Orvan_ServerEntity_ClientVolumeTrigger>(TRIGGER);
    auto* c = Client<Orvan_ClientEntity_ClientVolumeTrigger>(TRIGGER);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Filled(s), xBuffer);
    EXPECT_TRUE(c->IsActive());
    // An inactive camera inside is ignored; an active one inside fires,
    // whichever slot it is.
    Orvan_Camera::SetNumberOfCameras(2);
    Orvan_Camera::s_axCameraStorage[1].m_bActive = false;
    Camera(1, {0.5f, 0.5f, 0.5f});
    // IsCameraActive asks the selected camera, so slot 1 must be selected to confirm that the flag
    // written into the storage is the one being read.
    Orvan_Camera::SetCameraIndex(1);
    ASSERT_FALSE(Orvan_Camera::IsCameraActive());
    // Camera 0 ends up selected and outside both boxes, so a later shot can only come from slot 1,
    // which is not selected.
    Camera(0, {20, 20, 20});
    Frame();
    EXPECT_TRUE(Fired().empty());
    Orvan_Camera::s_axCameraStorage[1].m_bActive = true;
    Frame();
    Frame();
    EXPECT_EQ(Fired(), std::vector<u16>{3});
    // Deactivated while triggered: the deactivation block, then the untrigger block.
    Post(TRIGGER, 4);
    Frame();
    // The order is the reverse of the one with SETTING_DEACTIVATE_ON_UNTRIGGER, where 5 comes
    // before 2.
    EXPECT_EQ(Fired(), (std::vector<u16>{2, 5}));
}

TEST_F(Volumes, ClientHalfReadsOldLayoutsAndRefusesBadCounts)
{
    Bytes x(LevelLogicWriter::TriggerPart(true, {}));
    x.U32(1);
    for (f32 f : {0.f, 1.f, 0.f, 1.f, 0.f, 1.f})
        x.F32(f);
    // One more word follows the target here than in version 1 of the plain volume trigger.
    x.U32(0).U32(0).U32(999).U32(0);
    ProcessEntity(0, TRIGGER, 40, x);
    auto* c = Client<Orvan_ClientEntity_ClientVolumeTrigger>(TRIGGER);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetVolume().GetVolumeCount(), 1);
    // The point is a corner of the box, so the bounds themselves count as inside.
    EXPECT_TRUE(c->Contains({1, 1, 1}));
    delete c;
    delete Server<Orvan_ServerEntity_ClientVolumeTrigger>(TRIGGER);
    // Bit 30 of a version-2 block means nothing only to the server half.
    ProcessEntity(0, TRIGGER, 40,
                  Bytes(LevelLogicWriter::TriggerPart(true, {})).U32(2).U32(0).U32(0x60000000).U32(999).I32(0).U32(0));
    // 0x60000000 is bits 30 and 29. The server half drops both and ends at 0; the client half
    // drops only bit 29 and keeps 0x40000000.
    EXPECT_EQ(Server<Orvan_ServerEntity_ClientVolumeTrigger>(TRIGGER)->GetVolume().m_uSettings, 0u);
    EXPECT_EQ(Client<Orvan_ClientEntity_ClientVolumeTrigger>(TRIGGER)->GetVolume().m_uSettings, 0x40000000u);
    delete Client<Orvan_ClientEntity_ClientVolumeTrigger>(TRIGGER);
    delete Server<Orvan_ServerEntity_ClientVolumeTrigger>(TRIGGER);
    // -1 is no usable count, and 2 promises volumes the record does not have, since it ends right
    // after the count. In both cases neither half may remain.
    for (i32 iCount : {-1, 2})
    {
        ProcessEntity(0, TRIGGER, 40, Bytes(LevelLogicWriter::TriggerPart(true, {})).U32(4).U32(0).U32(0).U32(999).I32(iCount));
        EXPECT_EQ(Server<Orvan_ServerEntity_ClientVolumeTrigger>(TRIGGER), nullptr);
        EXPECT_EQ(Client<Orvan_ClientEntity_ClientVolumeTrigger>(TRIGGER), nullptr);
    }
}

TEST_F(Volumes, SaveWithMoreVolumesReallocates)
{
    // Starts with no volumes, so the read has to make room for two. The point tested below lies in
    // the second, which shows that the whole list arrived.
    TestVolumeTrigger* t = MakeTrigger(LevelLogicWriter::VolumeTriggerBuffer(true, {}, 0, 0, 999, {}));
    const std::vector<u8> xSaved = LevelLogicWriter::VolumeTriggerBuffer(true, {}, 0, 0, 999, {FAR_BOX, UNIT_BOX});
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xSaved.data()), static_cast<u32>(xSaved.size()));
    t->ReadFromChunkStream(xStream);
    EXPECT_EQ(t->GetVolume().GetVolumeCount(), 2);
    EXPECT_TRUE(t->Contains({0.5f, 0.5f, 0.5f}));
    // A count far beyond the volumes the save holds changes nothing.
    std::vector<u8> xLying = LevelLogicWriter::VolumeTriggerBuffer(true, {}, 0, 0x20000000, 999, {FAR_BOX});
    // One volume is ten 4-byte floats, 40 bytes, and the count before it takes 4, so the count
    // begins 44 bytes from the end.
    Orvan_BE_WriteI32(xLying.data() + xLying.size() - 44, 0x7FFFFFFF);
    Orvan_Chunk_Memory_Stream xLyingStream(static_cast<const void*>(xLying.data()), static_cast<u32>(xLying.size()));
    t->ReadFromChunkStream(xLyingStream);
    EXPECT_EQ(t->GetVolume().GetVolumeCount(), 2);
    // The refused save carried 0x20000000, so a 0 here shows that fields in front of the bad count
    // were not applied either.
    EXPECT_EQ(t->GetVolume().m_uSettings, 0u);
    EXPECT_TRUE(t->Contains({0.5f, 0.5f, 0.5f}));
    delete t;
}

TEST_F(Volumes, CameraVolumesPickByPriorityPreferenceAndOwner)
{
    struct Made
    {
        u32 uGUID;
        std::vector<Volume> xVolumes;
        i32 iPriority;
        u32 uOwner;
    };
    // Volumes with owner 999 are found for other owners too, as the searches for owner 1 show,
    // while 103 is tied to owner 1000.
    const Made axMade[] = {{100, {UNIT_BOX}, 50, 999}, {101, {UNIT_BOX}, 60, 999}, {102, {UNIT_BOX}, 50, 999},
                           {103, {}, 55, 1000},        {104, {UNIT_BOX}, -1, 999}};
    for (const Made& m : axMade)
    {
        const std::vector<u8> x = LevelLogicWriter::CameraVolumeBuffer(true, m.xVolumes, m.iPriority);
        auto* c = EntityTest::MakeFromRecord<Orvan_ClientEntity_CameraVolume>(m.uGUID, x);
        c->SetOwnerGuid(m.uOwner);
        auto* s = new Orvan_ServerEntity_CameraVolume(m.uGUID);
        const char* q = reinterpret_cast<const char*>(x.data());
        EXPECT_TRUE(s->InitialiseFromChunkBuffer(q, q + x.size()));
        EXPECT_EQ(q, reinterpret_cast<const char*>(x.data()) + x.size());
        // The server half takes the volume block from the client half with the same GUID, so the
        // client has to exist when the buffer is filled.
        EXPECT_EQ(Filled(s), x);
    }
    const Orvan_Vector_3 IN = {0.5f, 0.5f, 0.5f}, OUT = {5, 5, 5};
    const auto Find = [](Orvan_Vector_3 xAt, u32 uPreferred, u32 uOwner) {
        Orvan_ClientEntity_CameraVolume* c = Orvan_ClientEntity_CameraVolume::FindVolume(xAt, uPreferred, uOwner);
        return c ? c->GetGUID() : 0u;
    };
    EXPECT_EQ(Find(IN, 999, 1), 101u);
    // Preference only settles ties: 100 is asked for, but its priority of 50 loses to the 60 of
    // 101.
    EXPECT_EQ(Find(IN, 100, 1), 101u);
    // Owner 1000 only: the box-less volume matches everywhere.
    EXPECT_EQ(Find(OUT, 999, 1000), 103u);
    EXPECT_EQ(Find(OUT, 999, 1001), 0u);
    // Equal priorities: the preferred one keeps its place.
    Post(101, 4);
    EXPECT_EQ(Find(IN, 102, 1), 102u);
    EXPECT_EQ(Find(IN, 100, 1), 100u);
    // 777 is neither of the tied volumes, so the test accepts either one and fixes no order
    // between them.
    EXPECT_EQ(Find(IN, 777, 1) == 100u || Find(IN, 777, 1) == 102u, true);
    Post(101, 3);
    EXPECT_EQ(Find(IN, 999, 1), 101u);
    // The server half's buffer falls back to an empty block without its client.
    delete Client<Orvan_ClientEntity_CameraVolume>(101);
    auto* s = Server<Orvan_ServerEntity_CameraVolume>(101);
    EXPECT_EQ(Filled(s), Bytes(EntityChunkWriter::ActivatablePart(true)).U32(0).Get());
}

TEST_F(Volumes, CameraVolumeBlockVersions)
{
    struct Case
    {
        std::vector<u8> x;
        i32 iCount;
        i32 iPriority;
    };
    Bytes x1;
    x1.U32(1).I32(1);
    LevelLogicWriter::PutVolume(x1, UNIT_BOX);
    // Versions 0 and 9 hold nothing after the version word, so the count is 0 and the priority its
    // default of 50. In version 2 a count of -3 is read as no volumes and reading goes on to the
    // priority, 70, whereas the client volume trigger refuses a negative count.
    const Case axCases[] = {{Bytes().U32(0), 0, 50}, {x1, 1, 50}, {Bytes().U32(2).I32(-3).I32(70), 0, 70},
                            {Bytes().U32(9), 0, 50}};
    for (const Case& c : axCases)
    {
        Orvan_CameraMultiVolume v;
        Orvan_RecordCodec xRecord = Orvan_RecordCodec::Reader(c.x.data(), c.x.data() + c.x.size());
        v.DescribeBlock(xRecord);
        EXPECT_TRUE(xRecord.Ok());
        EXPECT_EQ(xRecord.GetPosition(), c.x.size());
        EXPECT_EQ(v.GetVolumeCount(), c.iCount);
        EXPECT_EQ(v.m_iPriority, c.iPriority);
    }
}

TEST_F(Volumes, DamageVolume)
{
    TestDamageVolume d(TRIGGER);
    // Before a read the box is empty: its low X is not below or equal to its high X, so no point
    // can lie between them.
    EXPECT_FALSE(d.m_xBox.fMinX <= d.m_xBox.fMaxX);
    struct Case
    {
        u32 uVersion;
        u32 uFlags;
    };
    // Bit 29 comes only from version 3 on; the other bits keep their values.
    for (const Case& c : {Case{2, 0xC0000001}, Case{3, 0xE0000001}, Case{4, 0xE0000001}})
    {
        // The object starts with bit 0 alone and the record has all 32 bits set. Version 2 takes
        // bits 31 and 30, giving 0xC0000001, and later versions add bit 29. Bits 1 to 28 of the
        // record are left out.
        d.m_uFlags32 = 1;
        Bytes x;
        x.U32(c.uVersion);
        // Version 4 puts two more words between the version and the box.
        if (c.uVersion >= 4)
            x.U32(0).U32(0);
        for (f32 f : {0.f, 1.f, 2.f, 3.f, 4.f, 5.f})
            x.F32(f);
        x.F32(2.5f).U32(0xFFFFFFFF).U32(6).U32(8);
        const char* p = reinterpret_cast<const char*>(x.Get().data());
        EXPECT_TRUE(d.InitialiseFromChunkBuffer(p, p + x.Get().size()));
        EXPECT_EQ(p, reinterpret_cast<const char*>(x.Get().data()) + x.Get().size());
        EXPECT_EQ(d.m_uFlags32, c.uFlags);
        EXPECT_EQ(d.m_xBox.fMaxZ, 5.0f);
        EXPECT_EQ(d.m_uDamageTypes, 8u);
    }
    const f32 afBox[6] = {0, 1, 2, 3, 4, 5};
    // Bit 0 stays with the object and is not written: it holds 0xE0000001, while the expected
    // bytes are made from 0xE0000000.
    EXPECT_EQ(Filled(&d), LevelLogicWriter::DamageVolumeBuffer(afBox, 2.5f, 0xE0000000, 6, 8));
    EXPECT_EQ(Streamed(&d), Filled(&d));
    Post(TRIGGER, 4);
    EXPECT_FALSE(d.IsActive());
    Post(TRIGGER, 3);
    // The second activation must leave the volume active, not toggle it.
    Post(TRIGGER, 3);
    EXPECT_TRUE(d.IsActive());
    Orvan_Message* m = Make(5, TRIGGER, 999);
    // Message 5 fires a trigger, but a damage volume refuses it, so the result is false.
    EXPECT_FALSE(d.HandleMessage(m));
    Orvan_Network::DestroyMessage(m);
}
