// Trampolines throwing the characters on their top: the launch velocity
// straight up, over a distance or onto a target, and who is not thrown.
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "game/actors/Dosk_Moves.h"
#include "game/objects/Dosk_ServerEntity_Trampoline.h"
#include "tests/game/objects/CrateTestSupport.h"
#include "tests/game/objects/MoverTestSupport.h"
#include "tools/ObjectChunkWriter.h"

namespace
{
using namespace GameObjectTest;
typedef Dosk_ServerEntity_Trampoline TR;

// World y points down, so the top face of a trampoline with this shape lies 0.5 below its centre
// in y: at y -0.5 when it stands at the origin.
const Orvan_Collision_Box UNIT_BOX(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);

typedef Mover Jumper;

class Trampoline : public Fixture
{
protected:
    // With a unit box for its shape unless asked not to.
    static TR* Load(u32 uGUID, const ObjectChunkWriter::Trampoline& x, bool bShape = true)
    {
        // Builds the record, sends it through the level's entity loading and finds the result by
        // GUID, so the tests see a trampoline made as a level makes it. Null when the record was
        // refused.
        LevelTest::ProcessEntity(0, uGUID, TR::CLASS_ID, ObjectChunkWriter::TrampolineBuffer(x));
        TR* pxTrampoline = dynamic_cast<TR*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
        // Gives the body a shape with a known top. Without it the body stays just as the record
        // made it.
        if (bShape && pxTrampoline && pxTrampoline->GetPhysicsObject())
            pxTrampoline->GetPhysicsObject()->SetCollisionObject(&UNIT_BOX);
        return pxTrampoline;
    }
    // A character touching the trampoline at the position.
    static Jumper* Touch(TR& rxTrampoline, u32 uGUID, const Orvan_Vector_3& xPosition,
                         ORVAN_PHYSICS_OBJECT_TYPE eType = ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED)
    {
        // No physics step runs to find the contact; it is reported by hand below. A jumper
        // therefore counts as touching wherever it is placed, and its position, velocity and state
        // decide whether it is thrown.
        Jumper* pxJumper = new Jumper(uGUID);
        pxJumper->GiveBody(UNIT_BOX, eType);
        pxJumper->SetPosition(xPosition);
        // The contact report names only a body, so this GUID is the link from that body back to
        // the jumper.
        pxJumper->GetPhysicsObject()->SetAssociatedEntityGuid(uGUID);
        rxTrampoline.GetPhysicsObject()->GetBody()->AddObjectCollisionReport(*pxJumper->GetPhysicsObject()->GetBody());
        return pxJumper;
    }
    // A record whose body is externally controlled, in place of the dynamic one the writer gives
    // by default.
    static ObjectChunkWriter::Trampoline Moving()
    {
        ObjectChunkWriter::Trampoline x;
        x.xPhysicsObject.xPhysics.uType = ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED;
        return x;
    }
};

// The tolerance is absolute and applied to each component, since launch speeds come from square
// roots such as that of 300.
void ExpectNear(const Orvan_Vector_3& a, const Orvan_Vector_3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
} // namespace

TEST_F(Trampoline, LaunchVelocities)
{
    struct Case
    {
        const char* pszName;
        Orvan_Vector_3 xBounce, xTarget;
        bool bAim;
        Orvan_Vector_3 xFrom;
        float G;
        Orvan_Vector_3 v;
    };
    // The upward speed is sqrt(2 * pull * height): sqrt(2 * 10 * 5) = 10, or 17.32 at a pull of
    // 30. It is negative because y points down. The flight back to the start takes 2 * 10 / 10 = 2
    // s, so a distance of 4 needs a speed of 2. Aimed, the flight of 1.5 s turns 3 and 6 into 2
    // and 4. With no flight time to divide by, or a target above the peak of 5, the bounce's x and
    // z are used as speeds unchanged.
    const std::vector<Case> axCases = {
        {"straight up", {0, 5, 0}, {}, false, {}, 10, {0, -10, 0}},
        {"three times the pull", {0, 5, 0}, {}, false, {}, 30, {0, -17.320509f, 0}},
        {"over a distance in the time to come back", {4, 5, 0}, {}, false, {}, 10, {2, -10, 0}},
        {"no height keeps the distance", {4, 0, 3}, {}, false, {}, 10, {4, 0, 3}},
        // Up at 10, down onto a point 3.75 higher: the later of 0.5 s and 1.5 s.
        {"aimed at the later moment", {0, 5, 0}, {3, -3.75f, 6}, true, {0, 0, 0}, 10, {2, -10, 4}},
        {"aim out of reach keeps the bounce", {1, 5, 2}, {3, -6, 6}, true, {0, 0, 0}, 10, {1, -10, 2}},
        {"no pull stays finite", {4, 5, 0}, {3, -1, 6}, true, {0, 0, 0}, 0, {4, 0, 0}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        TR::Own o;
        o.xBounce = c.xBounce;
        o.xTarget = c.xTarget;
        o.uFlags = c.bAim ? TR::FLAG_AIM : 0;
        // Depends only on its arguments, so the rule can be checked without a trampoline, a jumper
        // or a physics world.
        const Orvan_Vector_3 v = TR::LaunchVelocity(o, c.xFrom, c.G);
        ExpectNear(v, c.v);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }
}

TEST_F(Trampoline, RecordsOfEveryVersion)
{
    ObjectChunkWriter::Trampoline x;
    x.xOwn.uBounceSound = 0x1234;
    x.xOwn.xBounce = {1, 7, 2};
    x.xOwn.xTarget = {4, 5, 6};
    x.xOwn.uFlags = TR::FLAG_AIM;
    // Drags the body keeps as fractions, which 0 survives exactly.
    x.xPhysicsObject.xPhysics.fDrag = x.xPhysicsObject.xPhysics.fAngularDrag = 0;
    u32 uGUID = 5000;
    // Each version adds to what the record supplies: 0 gives only the height of the bounce, 1 its
    // x and z too, 2 the body's own type, and 3 the target and the flags.
    for (i32 iVersion : {0, 1, 2, 3})
    {
        SCOPED_TRACE(iVersion);
        x.iVersion = iVersion;
        const std::vector<u8> xBody = ObjectChunkWriter::TrampolineBuffer(x);
        // Loaded without the unit box, so the body compared and written back below is the one the
        // record made.
        TR* pxTrampoline = Load(uGUID++, x, false);
        ASSERT_NE(pxTrampoline, nullptr);
        const TR::Own& o = pxTrampoline->GetOwn();
        EXPECT_EQ(pxTrampoline->GetClassification(), TR::CLASS_ID);
        EXPECT_EQ(o.uBounceSound, 0x1234u);
        // Version 0 holds no sideways bounce, so 1 and 2 are lost and only the height of 7
        // remains.
        EXPECT_EQ(o.xBounce, iVersion == 0 ? Orvan_Vector_3(0, 7, 0) : Orvan_Vector_3(1, 7, 2));
        EXPECT_EQ(o.xTarget, iVersion == 3 ? Orvan_Vector_3(4, 5, 6) : Orvan_Vector_3(0, 0, 0));
        EXPECT_EQ(o.uFlags, iVersion == 3 ? TR::FLAG_AIM : 0u);
        ASSERT_NE(pxTrampoline->GetPhysicsObject(), nullptr);
        // Old records make the body externally controlled; newer ones keep the record's.
        EXPECT_EQ(pxTrampoline->GetPhysicsObject()->GetType(),
                  iVersion <= 1 ? ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED : ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
        if (iVersion == 3)
        {
            const std::vector<u8> xBack = Orvan_EntityRecord::Build(
                [&](Orvan_RecordCodec& rxCodec) { pxTrampoline->DescribeRecord(rxCodec); });
            EXPECT_EQ(xBack, xBody);
        }
        // Bodies cut at every ninth byte, the empty one included. They go to the loader directly
        // because Load builds whole records only.
        for (size_t n = 0; n < xBody.size(); n += 9)
        {
            LevelTest::ProcessEntity(0, 6000, TR::CLASS_ID, std::vector<u8>(xBody.begin(), xBody.begin() + n));
            EXPECT_EQ(Orvan_Entity_Server::s_xList.FindLive(6000), nullptr) << n;
        }
    }
}

TEST_F(Trampoline, ThrowsWhoLandsOnItsTop)
{
    TR* pxTrampoline = Load(5000, Moving());
    ASSERT_NE(pxTrampoline, nullptr);
    LoadBlocks(3);
    // Its bottom face is at y -0.5, exactly the trampoline's top.
    Jumper* pxOnTop = Touch(*pxTrampoline, 5001, {0, -1, 0});
    // Sunk 0.6 into the top, but close to the middle in x, so it still counts as standing on it.
    Jumper* pxJustBelowTop = Touch(*pxTrampoline, 5002, {0.3f, -0.4f, 0});
    // Nearly as high as the one before, but a full unit to the side, so the boxes meet at their
    // side faces and it is not thrown.
    Jumper* pxSide = Touch(*pxTrampoline, 5003, {1, -0.35f, 0});
    // Dynamic so that it can carry a velocity. It is moving at y -1, which is upward, and somebody
    // already rising must not be thrown again.
    Jumper* pxRising = Touch(*pxTrampoline, 5004, {-0.3f, -1, 0}, ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    pxRising->GetPhysicsObject()->SetLinVelocity({0, -1, 0});
    Jumper* pxPimm = Touch(*pxTrampoline, 5005, {0, -1, 0.3f});
    // This character type is launched as if the pull were three times as strong, sqrt(2 * 30 * 5)
    // = 17.32 instead of 10.
    pxPimm->SetCharacterType(2);
    Jumper* pxDazed = Touch(*pxTrampoline, 5006, {0, -1, -0.3f});
    pxDazed->SetDowned(true);
    // All six contacts are reported before this one update, which has to sort them in a single
    // pass.
    pxTrampoline->Update();
    for (Jumper* p : {pxOnTop, pxJustBelowTop, pxDazed})
    {
        ExpectNear(p->m_xImpulse, {0, -10, 0});
        EXPECT_EQ(p->m_uImpulseFlags, TR::IMPULSE_ZERO_MOMENTUM | TR::IMPULSE_LIMIT_LENGTH);
    }
    ExpectNear(pxPimm->m_xImpulse, {0, -17.320509f, 0});
    for (Jumper* p : {pxSide, pxRising})
    {
        EXPECT_EQ(p->m_xImpulse, Orvan_Vector_3(0, 0, 0));
        EXPECT_TRUE(p->m_axStarts.empty());
    }
    // Dazed characters are thrown like the others, but are not sent the move.
    EXPECT_TRUE(pxDazed->m_axStarts.empty());
    ASSERT_EQ(pxOnTop->m_axStarts.size(), 1u);
    const std::vector<u8>& s = pxOnTop->m_axStarts[0];
    ASSERT_EQ(s.size(), TR::FLUNG_BYTES);
    EXPECT_EQ(Orvan_BE_ReadU32(s.data()), 0u);
    EXPECT_EQ(Orvan_BE_ReadU32(s.data() + 4), TR::MOVE_FLUNG);
    EXPECT_EQ(Orvan_BE_ReadU32(s.data() + 8), 0x80000000u);
    EXPECT_EQ(Orvan_BE_ReadU32(s.data() + 36), 0x40000000u) << "not aimed; the move turns the character";
}

TEST_F(Trampoline, AimedThrowsCarryTheTarget)
{
    ObjectChunkWriter::Trampoline x = Moving();
    x.xOwn.uFlags = TR::FLAG_AIM;
    // Chosen so that the rise from the jumper at y -1 is 3.75, which takes 1.5 s on the way down
    // and gives 3 / 1.5 = 2 and 6 / 1.5 = 4. Measured from the trampoline's centre the rise would
    // be 4.75 and the speeds would differ.
    x.xOwn.xTarget = {3, -4.75f, 6};
    TR* pxTrampoline = Load(5000, x);
    ASSERT_NE(pxTrampoline, nullptr);
    Jumper* pxJumper = Touch(*pxTrampoline, 5001, {0, -1, 0});
    pxTrampoline->Update();
    ExpectNear(pxJumper->m_xImpulse, {2, -10, 4});
    ASSERT_EQ(pxJumper->m_axStarts.size(), 1u);
    const std::vector<u8>& s = pxJumper->m_axStarts[0];
    // The unaimed throw has 0x40000000 in this word; an aimed one sets the top bit as well, and
    // the target follows as three floats from byte 40.
    EXPECT_EQ(Orvan_BE_ReadU32(s.data() + 36), 0xC0000000u);
    EXPECT_EQ(Orvan_BE_ReadF32(s.data() + 40), 3.0f);
    EXPECT_EQ(Orvan_BE_ReadF32(s.data() + 44), -4.75f);
    EXPECT_EQ(Orvan_BE_ReadF32(s.data() + 48), 6.0f);
}

// A crate dropped on a trampoline rests on its top as on any box: a
// trampoline throws characters only. The first level's trampoline is fixed
// (externally controlled); a record's own is a free body standing on the
// ground, which carries the crate without being driven into the ground or
// knocked about. Once the crate has landed, neither moves.
TEST_F(Trampoline, ACrateDroppedOnItRestsOnItsTop)
{
    // Its top is at y 0, and it is wide enough to hold both trampolines at x -4 and 4.
    const Orvan_Collision_Box xGround(-8.0f, 8.0f, 0.0f, 1.0f, -8.0f, 8.0f);
    Orvan_Physics_Object* pxGround = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_STATIC);
    pxGround->SetCollisionObject(&xGround);
    pxGround->TeleportTo({0.0f, 0.0f, 0.0f});
    // The two bodies are filled in by the loading loop. Both pairs then share one world and one
    // run of frames, 8 units apart.
    struct Case
    {
        const char* pszName;
        bool bFixed;
        Orvan_Vector_3 xAt;
        Orvan_Physics_Object* pxMat;
        Orvan_Physics_Object* pxCrate;
    } axCases[] = {{"fixed", true, {-4.0f, -0.5f, 0.0f}, nullptr, nullptr},
                   {"free", false, {4.0f, -0.5f, 0.0f}, nullptr, nullptr}};
    // Standing on the ground (world y points down); the crate's bottom a
    // unit above the trampoline's top.
    const Orvan_Vector_3 xDrop(0.1f, -2.0f, -0.05f);
    u32 uGUID = 5000;
    for (Case& c : axCases)
    {
        // The only difference between the two cases besides the place: an externally controlled
        // body or the record's own dynamic one.
        ObjectChunkWriter::Trampoline x = c.bFixed ? Moving() : ObjectChunkWriter::Trampoline();
        x.xPhysicsObject.xObject.xPosition = c.xAt;
        x.xPhysicsObject.xPhysics.fElasticity = 0.2f;
        x.xPhysicsObject.xPhysics.fFriction = 0.6f;
        TR* pxTrampoline = Load(uGUID++, x);
        ASSERT_NE(pxTrampoline, nullptr);
        c.pxMat = pxTrampoline->GetPhysicsObject();
        c.pxCrate = CrateTest::LoadCrate(uGUID++, c.xAt + xDrop);
        ASSERT_NE(c.pxCrate, nullptr);
    }
    // It lands after some 20 frames.
    CrateTest::Play(100);
    // The places after 100 frames, well past the landing, are what the next 50 frames are measured
    // against.
    Orvan_Vector_3 axLanded[2];
    for (int i = 0; i < 2; ++i)
        axLanded[i] = axCases[i].pxCrate->GetPosition();
    CrateTest::Play(50);
    for (int i = 0; i < 2; ++i)
    {
        const Case& c = axCases[i];
        SCOPED_TRACE(c.pszName);
        // Crate and trampoline are compared with each other, so a slight shift of the free one
        // does not count against the crate. Their centres are two half heights, 1 unit, apart.
        const Orvan_Vector_3 xCrate = c.pxCrate->GetPosition(), xMat = c.pxMat->GetPosition();
        EXPECT_LT((xCrate - axLanded[i]).Length(), 1e-4f) << "still moving";
        // On the top (either may tilt a little), where it was dropped.
        EXPECT_NEAR(xCrate.y - xMat.y, -1.0f, 0.02f);
        EXPECT_NEAR(xCrate.x - xMat.x, xDrop.x, 0.01f);
        EXPECT_NEAR(xCrate.z - xMat.z, xDrop.z, 0.01f);
        EXPECT_LT((xMat - c.xAt).Length(), 0.01f) << "the trampoline moved";
        // A greater y is lower, so this allows the trampoline to rise a little but not to sink at
        // all.
        EXPECT_LE(xMat.y, c.xAt.y) << "driven into the ground";
    }
    EXPECT_TRUE(axCases[1].pxCrate->IsAsleep());
    EXPECT_TRUE(axCases[1].pxMat->IsAsleep());
    // The ground is removed while its box, a local of this test, still exists.
    Orvan_Physics_Object::Destroy(pxGround);
}
