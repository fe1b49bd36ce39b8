// See-saws tilting under their own weight and what stands on them, held
// by what touches their sides, kept in their limits and blended to rest.
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "game/objects/Dosk_ServerEntity_SeeSaw.h"
#include "tests/game/objects/GameObjectTestSupport.h"
#include "tools/ObjectChunkWriter.h"

#include <cmath>

namespace
{
using namespace GameObjectTest;
typedef Dosk_ServerEntity_SeeSaw SS;

const Orvan_Collision_Box UNIT_BOX(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);

// Load sends a written record through the level's own entity processing, so a see-saw is made here
// as it is from level data. After that the tests call Update directly, with no physics frame, and
// contacts exist only where TouchSide reports them.
class SeeSaw : public Fixture
{
protected:
    // A tenth of a second per update, so ten updates make one second.
    void SetUp() override
    {
        Fixture::SetUp();
        Orvan_Timers::s_fGameTime = 0.1f;
    }
    // Null when the record made no entity or one of another class, so callers check it before use.
    static SS* Load(u32 uGUID, const ObjectChunkWriter::SeeSaw& x)
    {
        LevelTest::ProcessEntity(0, uGUID, SS::CLASS_ID, ObjectChunkWriter::SeeSawBuffer(x));
        return dynamic_cast<SS*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
    }
    // A body touching the see-saw's side with its centre at the position.
    static void TouchSide(SS& rxSeeSaw, u32 uGUID, const Orvan_Vector_3& xPosition)
    {
        // The body gets its position before it is reported, because the side it touches is judged
        // from where it stands.
        Object* pxObject = new Object(uGUID);
        pxObject->GiveBody(UNIT_BOX, ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
        pxObject->SetPosition(xPosition);
        rxSeeSaw.GetPhysicsObject()->GetBody()->AddObjectCollisionReport(*pxObject->GetPhysicsObject()->GetBody());
    }
    static void Run(SS& rxSeeSaw, int iUpdates)
    {
        for (int i = 0; i < iUpdates; ++i)
            rxSeeSaw.Update();
    }
};
} // namespace

TEST_F(SeeSaw, RecordsOfEveryVersionHoldTheirFields)
{
    ObjectChunkWriter::SeeSaw x;
    x.xOwn.fMass = 20;
    x.xOwn.fDeadZoneX = 0.25f;
    x.xOwn.fLimitBounceZ = 0.5f;
    x.xOwn.xTilt = {0.1f, 0.2f, 0.05f};
    x.xOwn.fTiltBlend = 0.5f;
    x.xOwn.uStartSound = 0x51;
    x.xOwn.uStopSound = 0x52;
    x.xOwn.fMovingThreshold = 0.75f;
    // A default record gives the values expected for fields that an older version doesn't hold.
    const SS::Own d;
    u32 uGUID = 5000;
    for (i32 iVersion : {0, 1, 2, 3, 4, 5})
    {
        SCOPED_TRACE(iVersion);
        x.iVersion = iVersion;
        const std::vector<u8> xBody = ObjectChunkWriter::SeeSawBuffer(x);
        SS* pxSeeSaw = Load(uGUID++, x);
        ASSERT_NE(pxSeeSaw, nullptr);
        const SS::Own& o = pxSeeSaw->GetOwn();
        EXPECT_EQ(pxSeeSaw->GetClassification(), SS::CLASS_ID);
        EXPECT_TRUE(pxSeeSaw->IsChunkBufferServerOnly());
        EXPECT_EQ(o.fMass, 20.0f);
        EXPECT_EQ(o.fDeadZoneX, iVersion >= 4 ? 0.25f : d.fDeadZoneX);
        EXPECT_EQ(o.fLimitBounceZ, iVersion >= 1 ? 0.5f : d.fLimitBounceZ);
        EXPECT_EQ(o.xTilt.y, iVersion >= 2 ? 0.2f : d.xTilt.y);
        EXPECT_EQ(o.fTiltBlend, iVersion >= 2 ? 0.5f : d.fTiltBlend);
        EXPECT_EQ(o.uStopSound, iVersion >= 5 ? 0x52u : 0u);
        EXPECT_EQ(o.fMovingThreshold, iVersion >= 5 ? 0.75f : 0.0f);
        // Only version 5 holds all the fields, so it is the one that must come back byte for byte.
        if (iVersion == 5)
        {
            const std::vector<u8> xBack = Orvan_EntityRecord::Build(
                [&](Orvan_RecordCodec& rxCodec) { pxSeeSaw->DescribeRecord(rxCodec); });
            EXPECT_EQ(xBack, xBody);
        }
        // Cuts the record off at every eleventh byte, from empty upwards. None of the pieces may
        // leave an entity behind, which also allows GUID 6000 to be used each time.
        for (size_t n = 0; n < xBody.size(); n += 11)
        {
            LevelTest::ProcessEntity(0, 6000, SS::CLASS_ID, std::vector<u8>(xBody.begin(), xBody.begin() + n));
            EXPECT_EQ(Orvan_Entity_Server::s_xList.FindLive(6000), nullptr) << n;
        }
    }
    // A record of an inactive see-saw hides it and ignores its body.
    x.xOwn.uFlags = 0;
    SS* pxOff = Load(uGUID++, x);
    ASSERT_NE(pxOff, nullptr);
    EXPECT_TRUE(pxOff->GetPhysicalObjectFlags() & SS::FLAG_INVISIBLE);
    EXPECT_TRUE(pxOff->GetPhysicsObject()->IsIgnore());
}

TEST_F(SeeSaw, ItsOwnWeightTurnsItIntoItsLimits)
{
    struct Case
    {
        const char* pszName;
        Orvan_Vector_3 xCentreOfMass;
        float fBounce;
        float fTiltX, fTiltZ;
    };
    // Ten degrees in radians, the tilt limit on both axes.
    const float L = 0.17453294f;
    // Down is +y, so the weight turns the see-saw by the cross product of the offset and +y. An
    // offset along x gives a positive turn about z, and one along z gives a negative turn about x.
    // Straight above or below the pivot the product is 0, so nothing moves.
    const std::vector<Case> axCases = {
        {"centre above the pivot rests", {0, -1, 0}, 0, 0, 0},
        {"centre below the pivot rests", {0, 1, 0}, 0, 0, 0},
        {"centre out along x tips about z", {2, 0, 0}, 0, 0, L},
        {"centre out along z tips about x", {0, 0, 2}, 0, -L, 0},
    };
    u32 uGUID = 5000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        ObjectChunkWriter::SeeSaw x;
        x.xOwn.xCentreOfMass = c.xCentreOfMass;
        x.xOwn.fLimitBounceX = x.xOwn.fLimitBounceZ = c.fBounce;
        SS* pxSeeSaw = Load(uGUID++, x);
        ASSERT_NE(pxSeeSaw, nullptr);
        Run(*pxSeeSaw, 10);
        EXPECT_NEAR(pxSeeSaw->GetOwn().xTilt.x, c.fTiltX, 1e-5f);
        EXPECT_NEAR(pxSeeSaw->GetOwn().xTilt.z, c.fTiltZ, 1e-5f);
        // The check above would accept a tilt slightly past the limit; this one doesn't.
        EXPECT_LE(std::fabs(pxSeeSaw->GetOwn().xTilt.x), L);
        EXPECT_LE(std::fabs(pxSeeSaw->GetOwn().xTilt.z), L);
        // Held at a limit with no bounce, the speed there is 0 after each update.
        if (c.fTiltZ != 0)
        {
            EXPECT_EQ(pxSeeSaw->GetOwn().fAngularVelocityZ, 0.0f);
        }
    }
}

TEST_F(SeeSaw, SidesHoldTheTiltThatPushesIntoThem)
{
    struct Case
    {
        const char* pszName;
        Orvan_Vector_3 xToucher;
        bool bHeld;
    };
    // A position of zero stands for no body at all.
    for (const Case& c : {Case{"nothing touches", {}, false}, Case{"a body on the +x side holds +x", {2, 0, 0}, true},
                          Case{"a body on the -x side lets +x go", {-2, 0, 0}, false}})
    {
        SCOPED_TRACE(c.pszName);
        ObjectChunkWriter::SeeSaw x;
        x.xOwn.fAngularVelocityX = 1.0f;
        // Without the spring, only damping changes the speed in the one update that follows.
        x.xOwn.fSpringX = 0;
        SS* pxSeeSaw = Load(5000, x);
        ASSERT_NE(pxSeeSaw, nullptr);
        if (c.xToucher != Orvan_Vector_3(0, 0, 0))
            TouchSide(*pxSeeSaw, 5001, c.xToucher);
        pxSeeSaw->Update();
        if (c.bHeld)
        {
            // A held step is undone as a whole: the speed isn't even damped, which would have left
            // 0.5.
            EXPECT_EQ(pxSeeSaw->GetOwn().fAngularVelocityX, 1.0f) << "the speed before the step";
            EXPECT_EQ(pxSeeSaw->GetOwn().xTilt.x, 0.0f);
        }
        else
        {
            // Damped by 5 per second over 0.1 s, then advanced.
            EXPECT_FLOAT_EQ(pxSeeSaw->GetOwn().fAngularVelocityX, 0.5f);
            // The tilt moves with the damped speed, 0.5 * 0.1 = 0.05; the speed from before the
            // damping would give 0.1.
            EXPECT_FLOAT_EQ(pxSeeSaw->GetOwn().xTilt.x, 0.05f);
        }
        // Each round loads GUID 5000 anew, so the last round's entities have to go first.
        Orvan_Entity_System::Reset();
    }
}

TEST_F(SeeSaw, TheBlendFadesTheTiltToTheRestPose)
{
    ObjectChunkWriter::SeeSaw x;
    x.xOwn.xRestAngles = {0.3f, 0.2f, 0};
    x.xOwn.xTilt = {0.1f, 0, 0.1f};
    x.xOwn.xPivot = {0, -1, 0};
    x.xOwn.xPivotPosition = {5, 2, 1};
    x.xOwn.fSpringX = x.xOwn.fSpringZ = 0;
    x.xOwn.fDampingX = x.xOwn.fDampingZ = 0;
    SS* pxSeeSaw = Load(5000, x);
    ASSERT_NE(pxSeeSaw, nullptr);
    // Blend out over 0.2 s: the update that starts at 1 still shows the tilt.
    ObjectTest::Payload xBlend;
    // The payload is the time in seconds, then a byte: 1 fades the tilt out and 0 brings it back
    // in.
    xBlend.F32(0.2f).U8(1);
    EXPECT_TRUE(Deliver(*pxSeeSaw, SS::MSG_TILT_BLEND, xBlend));
    EXPECT_FLOAT_EQ(pxSeeSaw->GetOwn().fTiltBlendRate, -5.0f);
    // At -5 a second the blend goes from 1 to 0.5 to 0 in two updates. Each update poses with the
    // blend it starts from, so it takes a third to show the rest pose.
    Run(*pxSeeSaw, 3);
    EXPECT_EQ(pxSeeSaw->GetOwn().fTiltBlend, 0.0f);
    Orvan_Matrix_3x3 xRest;
    x.xOwn.xRestAngles.ToMatrix(xRest);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(pxSeeSaw->GetOrientation().m[i], xRest.m[i], 1e-6f) << i;
    // The pivot stays fixed in the world, so the position is whatever puts the turned pivot offset
    // at (5, 2, 1).
    const Orvan_Vector_3 xExpected = x.xOwn.xPivotPosition - xRest * x.xOwn.xPivot;
    EXPECT_NEAR(pxSeeSaw->GetPosition().x, xExpected.x, 1e-5f);
    EXPECT_NEAR(pxSeeSaw->GetPosition().y, xExpected.y, 1e-5f);
    EXPECT_NEAR(pxSeeSaw->GetPosition().z, xExpected.z, 1e-5f);
    // A tiny or missing time counts as the shortest; no payload changes nothing.
    ObjectTest::Payload xTiny;
    xTiny.F32(0).U8(0);
    EXPECT_TRUE(Deliver(*pxSeeSaw, SS::MSG_TILT_BLEND, xTiny));
    EXPECT_FLOAT_EQ(pxSeeSaw->GetOwn().fTiltBlendRate, 1.0f / SS::MIN_BLEND_TIME);
    ObjectTest::Payload xNaN;
    // A NaN fails any ordinary comparison, so a simple "less than the shortest" test would let it
    // through into the rate.
    xNaN.F32(std::nanf("")).U8(1);
    EXPECT_TRUE(Deliver(*pxSeeSaw, SS::MSG_TILT_BLEND, xNaN));
    EXPECT_FLOAT_EQ(pxSeeSaw->GetOwn().fTiltBlendRate, -1.0f / SS::MIN_BLEND_TIME);
    EXPECT_TRUE(Deliver(*pxSeeSaw, SS::MSG_TILT_BLEND));
    EXPECT_FLOAT_EQ(pxSeeSaw->GetOwn().fTiltBlendRate, -1.0f / SS::MIN_BLEND_TIME);
}

TEST_F(SeeSaw, MovingStartsAndStopsByTheThreshold)
{
    // With a threshold of 0 it starts at once and never stops.
    ObjectChunkWriter::SeeSaw x;
    // The default threshold is 0, and no speed is below that, so the see-saw counts as moving even
    // while it rests.
    SS* pxStill = Load(5000, x);
    ASSERT_NE(pxStill, nullptr);
    EXPECT_FALSE(pxStill->IsMoving());
    Run(*pxStill, 5);
    EXPECT_TRUE(pxStill->IsMoving());
    // Set swinging, it counts as moving until damping slows it below the threshold.
    x.xOwn.fAngularVelocityZ = 2.0f;
    x.xOwn.fMovingThreshold = 0.5f;
    SS* pxSwinging = Load(5001, x);
    ASSERT_NE(pxSwinging, nullptr);
    pxSwinging->Update();
    EXPECT_TRUE(pxSwinging->IsMoving());
    // Five more seconds, enough for the damping to bring the speed from 2 to below 0.5.
    Run(*pxSwinging, 50);
    EXPECT_FALSE(pxSwinging->IsMoving());
    // Switched off it neither moves nor shows; on again it carries on.
    EXPECT_TRUE(Deliver(*pxSwinging, 4));
    EXPECT_FALSE(pxSwinging->IsActive());
    EXPECT_TRUE(pxSwinging->GetPhysicsObject()->IsIgnore());
    // A copy taken after switching off, so the exact comparison shows that the update changed
    // nothing.
    const Orvan_Euler_3 xTilt = pxSwinging->GetOwn().xTilt;
    pxSwinging->Update();
    EXPECT_EQ(pxSwinging->GetOwn().xTilt.z, xTilt.z);
    EXPECT_TRUE(Deliver(*pxSwinging, 3));
    EXPECT_TRUE(pxSwinging->IsActive());
    EXPECT_FALSE(pxSwinging->GetPhysicsObject()->IsIgnore());
}
