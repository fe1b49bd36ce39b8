// Shovers pushing characters out of their box, and the rising air of
// updrafts, as the level's records make them.
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_Moves.h"
#include "game/objects/Dosk_ServerEntity_Shover.h"
#include "game/objects/Dosk_ServerEntity_Updraft.h"
#include "tests/game/objects/MoverTestSupport.h"
#include "tools/ObjectChunkWriter.h"

#include <cmath>
#include <numbers>

namespace
{
using namespace GameObjectTest;
typedef Dosk_ServerEntity_Shover SH;
typedef Dosk_ServerEntity_Updraft UD;

const Orvan_Collision_Box UNIT_BOX(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);

typedef Mover Target;

class ShoverUpdraft : public Fixture
{
protected:
    // Sends a body through the level's own entity loading and looks the result up by GUID. Null
    // means that nothing was registered under the GUID or that it is of another class, which is
    // how the refusal checks recognise a record that was turned down.
    template <class T> static T* Load(u32 uGUID, u16 uClass, const std::vector<u8>& xBody)
    {
        LevelTest::ProcessEntity(0, uGUID, uClass, xBody);
        return dynamic_cast<T*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
    }
    static Target* Place(u32 uGUID, const Orvan_Vector_3& xPosition)
    {
        Target* pxTarget = new Target(uGUID);
        pxTarget->GiveBody(UNIT_BOX, ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
        pxTarget->SetPosition(xPosition);
        return pxTarget;
    }
    // The index counts big-endian 32-bit words, not bytes, so word 9 is bytes 36 to 39. Nothing
    // here checks the length; the index must lie within the message.
    static u32 Word(const std::vector<u8>& x, u32 uWord) { return Orvan_BE_ReadU32(x.data() + 4 * uWord); }
    static float Float(const std::vector<u8>& x, u32 uWord) { return Orvan_BE_ReadF32(x.data() + 4 * uWord); }
};
} // namespace

TEST_F(ShoverUpdraft, ShoverRecordsOfEveryVersionKeepWhatTheyHold)
{
    // The box, angle and exempt GUID differ from a shover's defaults, so each check below can tell
    // a value that was read from one that was left alone.
    ObjectChunkWriter::Shover x;
    x.xOwn.uFlags = SH::FLAG_ACTIVE | SH::FLAG_HEAVY_FLINCH;
    x.xOwn.xVolume = {-1, 2, -3, 4, -5, 6};
    x.xOwn.fPushSpeed = 7;
    x.xOwn.fLiftSpeed = 8;
    x.xOwn.fPushAngle = 0.5f;
    x.xOwn.uExemptGUID = 4242;
    const SH::Own xDefault;
    struct Case
    {
        i32 iVersion;
        bool bOwn, bExempt;
    };
    u32 uGUID = 5000;
    // The fullest layout is version 1, not the highest number. Version 0 has everything but the
    // exempt GUID, and for version 2 the shover loads but keeps its defaults.
    for (const Case& c : {Case{0, true, false}, Case{1, true, true}, Case{2, false, false}})
    {
        SCOPED_TRACE(c.iVersion);
        x.iVersion = c.iVersion;
        // Also the source of the cut bodies below, which run from empty in steps of 7 bytes and
        // stay shorter than the whole. They can share GUID 6000 because none of them may leave an
        // entity behind.
        const std::vector<u8> xBody = ObjectChunkWriter::ShoverBuffer(x);
        SH* pxShover = Load<SH>(uGUID++, SH::CLASS_ID, xBody);
        ASSERT_NE(pxShover, nullptr);
        const SH::Own& o = pxShover->GetOwn();
        EXPECT_EQ(pxShover->GetClassification(), SH::CLASS_ID);
        EXPECT_EQ(o.uFlags, c.bOwn ? x.xOwn.uFlags : xDefault.uFlags);
        EXPECT_EQ(o.xVolume.fMaxZ, c.bOwn ? 6.0f : 0.5f);
        EXPECT_EQ(o.fPushAngle, c.bOwn ? 0.5f : 0.0f);
        // 999 is the exempt GUID a shover keeps when its record supplies none.
        EXPECT_EQ(o.uExemptGUID, c.bExempt ? 4242u : 999u);
        if (c.iVersion == 1)
        {
            // The newest record is written back as it was read.
            const std::vector<u8> xBack = Orvan_EntityRecord::Build(
                [&](Orvan_RecordCodec& rxCodec) { pxShover->DescribeRecord(rxCodec); });
            EXPECT_EQ(xBack, xBody);
        }
        // Every shorter body is refused without a shover.
        for (size_t n = 0; n < xBody.size(); n += 7)
            EXPECT_EQ(Load<SH>(6000, SH::CLASS_ID, std::vector<u8>(xBody.begin(), xBody.begin() + n)), nullptr) << n;
    }
}

TEST_F(ShoverUpdraft, ShoversPushWhomTheirBoxMeets)
{
    ObjectChunkWriter::Shover x;
    // Names the target placed at the very centre of the box, so only the exemption can keep it
    // from being pushed.
    x.xOwn.uExemptGUID = 5003;
    // Each pair is an event and the script block it runs: event 0, switching on, runs block 0 and
    // event 1, switching off, runs block 1.
    x.xObject.xEvents = {{0, 0}, {1, 1}};
    SH* pxShover = Load<SH>(5100, SH::CLASS_ID, ObjectChunkWriter::ShoverBuffer(x));
    ASSERT_NE(pxShover, nullptr);
    Target* pxInside = Place(5001, {0.2f, 0, 0});
    Target* pxTouching = Place(5002, {0, 0, 0.99f});
    Target* pxExempt = Place(5003, {0, 0, 0});
    Target* pxAway = Place(5004, {0, 0, 1.2f});
    pxShover->Update();
    for (Target* p : {pxInside, pxTouching})
    {
        // The push of 10 goes along z and the lift of 5 is negative because world y points down.
        // Both targets get the same impulse: where they stand in the box makes no difference to
        // its size or direction.
        EXPECT_EQ(p->m_xImpulse, Orvan_Vector_3(0, -5, 10));
        EXPECT_EQ(p->m_uImpulseFlags, SH::IMPULSE_ZERO_MOMENTUM);
        ASSERT_EQ(p->m_axStarts.size(), 1u);
        const std::vector<u8>& s = p->m_axStarts[0];
        ASSERT_EQ(s.size(), SH::FLUNG_BYTES);
        EXPECT_EQ(Word(s, 1), SH::MOVE_FLUNG);
        EXPECT_EQ(Word(s, 0), 0u) << "a request";
        EXPECT_EQ(Word(s, 2), 0x80000000u);
        EXPECT_EQ(Word(s, 9), 0u) << "no target, own orientation";
        EXPECT_TRUE(p->m_abGuaranteed[0]);
    }
    // Neither the impulse nor a move may arrive, so the count of other messages has to stay at
    // zero as well.
    for (Target* p : {pxExempt, pxAway})
    {
        EXPECT_EQ(p->m_iOtherMessages, 0);
        EXPECT_TRUE(p->m_axStarts.empty());
    }
    // Switched off, it pushes nobody; messages answer only on a change of state.
    LoadBlocks(2);
    // Message 4 switches off and 3 switches on. The second 4 is still accepted, but the log at the
    // end holds "block 1" once, so it did not run the event again.
    EXPECT_TRUE(Deliver(*pxShover, 4));
    EXPECT_TRUE(Deliver(*pxShover, 4));
    EXPECT_FALSE(pxShover->IsActive());
    pxShover->Update();
    // The one start left from the first update; the update while switched off added none.
    EXPECT_EQ(pxInside->m_axStarts.size(), 1u);
    EXPECT_TRUE(Deliver(*pxShover, 3));
    // The two impulses come from the first update, one for each target pushed. The blocks follow
    // in the order of the messages that changed the state.
    EXPECT_EQ(g_asLog, (std::vector<std::string>{"impulse", "impulse", "block 1", "block 0"}));
}

TEST_F(ShoverUpdraft, ShoverPushesTurnContinueAndFlinch)
{
    // The slice by which a continuous shover scales its push: 10 becomes 5 and the lift of 5
    // becomes 2.5. The two cases without the continuous flag must ignore it.
    Orvan_Timers::s_fGameTime = 0.5f;
    struct Case
    {
        const char* pszName;
        u32 uFlags;
        float fHeading, fAngle;
        Orvan_Vector_3 xImpulse;
        u32 uImpulseFlags;
        u32 uMove;
    };
    const float H = std::numbers::pi_v<float> / 2;
    // Heading and push angle add up to one turn about y, and the push is 10 times its sine along x
    // and 10 times its cosine along z. A quarter gives (10, 0) and two quarters give (0, -10). The
    // lift is not turned.
    const std::vector<Case> axCases = {
        {"turned a quarter", SH::FLAG_ACTIVE, H, 0, {10, -5, 0}, SH::IMPULSE_ZERO_MOMENTUM, SH::MOVE_FLUNG},
        {"angle adds to heading", SH::FLAG_ACTIVE, H, H, {0, -5, -10}, SH::IMPULSE_ZERO_MOMENTUM, SH::MOVE_FLUNG},
        {"continuous scales by the slice", SH::FLAG_ACTIVE | SH::FLAG_CONTINUOUS, 0, 0, {0, -2.5f, 5}, 0, SH::MOVE_FLUNG},
        {"heavy flinch", SH::FLAG_ACTIVE | SH::FLAG_CONTINUOUS | SH::FLAG_HEAVY_FLINCH, 0, 0, {0, -2.5f, 5}, 0,
         Dosk_ClientEntity_Actor::MOVE_HEAVY_FLINCH},
    };
    u32 uGUID = 5000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        ObjectChunkWriter::Shover x;
        x.xOwn.uFlags = c.uFlags;
        x.xOwn.fPushAngle = c.fAngle;
        // The GUID rises by two in each case, so the shovers stand at x 0, 20, 40 and 60. Targets
        // of earlier cases stay in the world, and this keeps them out of the later boxes.
        x.xObject.xPosition = {10.0f * static_cast<float>(uGUID - 5000), 0, 0};
        // A turn about y as a quaternion with w last, which takes half the angle: a quarter turn
        // gives about 0.7071 for both parts.
        x.xObject.xOrientation = Orvan_Quat(0, std::sin(c.fHeading / 2), 0, std::cos(c.fHeading / 2));
        SH* pxShover = Load<SH>(uGUID++, SH::CLASS_ID, ObjectChunkWriter::ShoverBuffer(x));
        ASSERT_NE(pxShover, nullptr);
        Target* pxTarget = Place(uGUID++, pxShover->GetPosition());
        pxShover->Update();
        // Compared with a tolerance because the sines and cosines leave tiny remainders where the
        // exact result is zero.
        EXPECT_NEAR(pxTarget->m_xImpulse.x, c.xImpulse.x, 1e-5f);
        EXPECT_NEAR(pxTarget->m_xImpulse.y, c.xImpulse.y, 1e-5f);
        EXPECT_NEAR(pxTarget->m_xImpulse.z, c.xImpulse.z, 1e-5f);
        EXPECT_EQ(pxTarget->m_uImpulseFlags, c.uImpulseFlags);
        ASSERT_EQ(pxTarget->m_axStarts.size(), 1u);
        EXPECT_EQ(Word(pxTarget->m_axStarts[0], 1), c.uMove);
        if (c.uMove == Dosk_ClientEntity_Actor::MOVE_HEAVY_FLINCH)
        {
            // The flinch takes the push unscaled as the direction of the hit.
            ASSERT_EQ(pxTarget->m_axStarts[0].size(), Dosk_Msg_Move_Start::SIZE);
            // Words 4 and 5 hold the y and z of the push. They are the full -5 and 10, although
            // the impulse of the same push was halved to -2.5 and 5.
            EXPECT_EQ(Float(pxTarget->m_axStarts[0], 4), -5.0f);
            EXPECT_EQ(Float(pxTarget->m_axStarts[0], 5), 10.0f);
        }
    }
    // A dazed character gets the impulse and no move.
    ObjectChunkWriter::Shover x;
    x.xObject.xPosition = {-10, 0, 0};
    SH* pxShover = Load<SH>(uGUID++, SH::CLASS_ID, ObjectChunkWriter::ShoverBuffer(x));
    Target* pxDazed = Place(uGUID++, {-10, 0, 0});
    pxDazed->SetDowned(true);
    pxShover->Update();
    // The slice is still 0.5, yet the impulse is whole, because this shover is not continuous.
    EXPECT_EQ(pxDazed->m_xImpulse, Orvan_Vector_3(0, -5, 10));
    EXPECT_TRUE(pxDazed->m_axStarts.empty());
}

TEST_F(ShoverUpdraft, UpdraftsAddTheirRisingAir)
{
    ObjectChunkWriter::Updraft x;
    UD* pxFirst = Load<UD>(5001, UD::CLASS_ID, ObjectChunkWriter::UpdraftBuffer(x));
    ASSERT_NE(pxFirst, nullptr);
    EXPECT_EQ(pxFirst->GetClassification(), UD::CLASS_ID);
    struct Case
    {
        Orvan_Vector_3 p;
        float fInfluence;
    };
    // The influence falls evenly with the rise above the base: at y -2.5 it is 10 * (1 - 2.5 / 10)
    // = 7.5, and at the full height of 10 it reaches 0. Below the base there is none. The edge at
    // distance 2 still counts, 2.01 does not.
    for (const Case& c : {Case{{0, 0, 0}, 10}, Case{{0, -5, 0}, 5}, Case{{0, -10, 0}, 0}, Case{{0, -10.1f, 0}, 0},
                          Case{{0, 1, 0}, 0}, Case{{2, 0, 0}, 10}, Case{{2.01f, 0, 0}, 0}, Case{{0, -2.5f, -2}, 7.5f}})
        EXPECT_FLOAT_EQ(UD::GetTotalInfluence(c.p), c.fInfluence) << c.p.x << ", " << c.p.y << ", " << c.p.z;
    UD* pxSecond = Load<UD>(5002, UD::CLASS_ID, ObjectChunkWriter::UpdraftBuffer(x));
    ASSERT_NE(pxSecond, nullptr);
    // Overlapping columns add up, here 10 + 10. The total is taken over the updrafts that are
    // switched on, so message 4 to one of them takes its share away and message 3 brings it back.
    EXPECT_FLOAT_EQ(UD::GetTotalInfluence({0, 0, 0}), 20);
    EXPECT_TRUE(Deliver(*pxSecond, 4));
    EXPECT_FLOAT_EQ(UD::GetTotalInfluence({0, 0, 0}), 10);
    EXPECT_TRUE(Deliver(*pxSecond, 3));
    EXPECT_FLOAT_EQ(UD::GetTotalInfluence({0, 0, 0}), 20);
    // A column of no height adds nothing rather than a division by zero.
    x.xOwn.fHeight = 0;
    x.xObject.xPosition = {0, 0, 0};
    // Loaded at the very point that is asked for, where rise and height are both zero. The total
    // has to stay at the 20 of the first two.
    ASSERT_NE(Load<UD>(5003, UD::CLASS_ID, ObjectChunkWriter::UpdraftBuffer(x)), nullptr);
    EXPECT_FLOAT_EQ(UD::GetTotalInfluence({0, 0, 0}), 20);
}

TEST_F(ShoverUpdraft, UpdraftRecordsOfOtherVersionsKeepTheDefaults)
{
    ObjectChunkWriter::Updraft x;
    // No flags, height 4 and strength 2, all different from the defaults of active, 10 and 10.
    x.xOwn = {0, 4, 3, 2};
    u32 uGUID = 5000;
    for (i32 iVersion : {0, 1})
    {
        x.iVersion = iVersion;
        const std::vector<u8> xBody = ObjectChunkWriter::UpdraftBuffer(x);
        UD* pxUpdraft = Load<UD>(uGUID++, UD::CLASS_ID, xBody);
        ASSERT_NE(pxUpdraft, nullptr);
        // Version 0 is the one that is read, so its empty flags leave the updraft off. Version 1
        // loads without its values being taken and stays on by default.
        EXPECT_EQ(pxUpdraft->IsActive(), iVersion != 0);
        EXPECT_EQ(pxUpdraft->GetOwn().fHeight, iVersion == 0 ? 4.0f : 10.0f);
        EXPECT_EQ(pxUpdraft->GetOwn().fStrength, iVersion == 0 ? 2.0f : 10.0f);
        if (iVersion == 0)
        {
            const std::vector<u8> xBack = Orvan_EntityRecord::Build(
                [&](Orvan_RecordCodec& rxCodec) { pxUpdraft->DescribeRecord(rxCodec); });
            EXPECT_EQ(xBack, xBody);
            // Starts with an empty body and stops short of the whole one; a cut record must not
            // leave an updraft behind.
            for (size_t n = 0; n < xBody.size(); n += 5)
                EXPECT_EQ(Load<UD>(6000, UD::CLASS_ID, std::vector<u8>(xBody.begin(), xBody.begin() + n)), nullptr) << n;
        }
    }
}
