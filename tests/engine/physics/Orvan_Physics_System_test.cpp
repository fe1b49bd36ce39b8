#include "engine/physics/Orvan_Physics_EnvironmentCache.h"
#include "engine/physics/Orvan_Physics_Island.h"
#include "engine/physics/Orvan_Physics_Vehicle.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tools/BoxDrop.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> Lines;

bool RunLine(const char16_t* pszLine)
{
    bool bResult = false;
    return Orvan_CommandConsole::Execute(pszLine, &bResult, nullptr) && bResult;
}

class CountingVehicle : public Orvan_Physics_Vehicle
{
public:
    explicit CountingVehicle(u32 uGuid) : Orvan_Physics_Vehicle(uGuid) {}
    void Update() override
    {
        ++m_uUpdates;
        if (m_pxRemove != nullptr)
            RemoveFromList(m_pxRemove);
    }
    u32 m_uUpdates = 0;
    Orvan_Physics_Vehicle* m_pxRemove = nullptr;
};
} // namespace

typedef PhysicsWorld PhysicsSystem;

TEST_F(PhysicsSystem, FramesOweTimeAndRunAtMostFourSteps)
{
    // Each row starts from a fresh clock unless it continues the one before.
    struct Row
    {
        bool bFresh;
        float fFrame;
        u32 uSteps;
        float fOwed;
    } axRows[] = {
        {true, 0.05f, 2, 0.01f},
        {false, 0.015f, 1, 0.005f},
        {false, 0.0f, 0, 0.005f},
        {false, 9e-6f, 0, 0.005f},
        // The excess beyond four steps is dropped, in single precision.
        {true, 0.5f, 3, 0.02f},
        {true, 0.1f, 4, 0.0f},
        {true, 0.02f, 1, 0.0f},
        // A frame that is not a number, or a hitch of hours, runs nothing
        // or four steps; neither loops for ever.
        {true, NAN, 0, 0.0f},
        {true, 1e9f, 4, 0.0f},
    };
    for (const Row& r : axRows)
    {
        if (r.bFresh)
            Orvan_Physics_System::Reset();
        const u32 uBefore = Orvan_Physics_System::s_uPhysicsUpdateCount;
        Orvan_Timers::s_fGameTime = r.fFrame;
        Orvan_Physics_System::Update();
        EXPECT_EQ(Orvan_Physics_System::s_uPhysicsUpdateCount - uBefore, r.uSteps) << r.fFrame;
        EXPECT_NEAR(g_fTimeLeft, r.fOwed, 1e-6f) << r.fFrame;
    }
    EXPECT_EQ(Orvan_Physics_System::GetTimeSlice(), 0.02f);
    EXPECT_NEAR(g_xRagdollForceEffect.y, 0.004f, 1e-9f);
    EXPECT_EQ(g_xRagdollForceEffect.x, 0.0f);
    EXPECT_FALSE(Orvan_Physics_System::s_bFirstUpdateThisFrame);
}

TEST_F(PhysicsSystem, WakeAllObjectsIsRegisteredAndSurvivesALevelReset)
{
    Orvan_Physics_Object* pxBox = AwakeBox();
    Orvan_Physics_Object* pxStatic = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_STATIC);
    pxBox->GetBody()->m_bAsleep = 1;
    pxBox->GetBody()->m_fSleepTimer = 0.7f;

    NewConsoleLines();
    EXPECT_TRUE(RunLine(u"Help Physics.WakeAllObjects"));
    EXPECT_EQ(NewConsoleLines(), (Lines{"Physics.WakeAllObjects", "    Wakes all existing physics objects."}));
    EXPECT_TRUE(pxBox->IsAsleep()) << "help wakes nothing";

    EXPECT_TRUE(RunLine(u"physics.wakeallobjects"));
    EXPECT_FALSE(pxBox->IsAsleep());
    EXPECT_EQ(pxBox->GetBody()->m_fSleepTimer, 0.0f);
    EXPECT_TRUE(pxStatic->IsAsleep());

    Orvan_CommandConsole::Reset();
    Orvan_Physics_System::Reset();
    EXPECT_TRUE(RunLine(u"Physics.WakeAllObjects"));
}

TEST_F(PhysicsSystem, AnEmptyWorldStepsAndAResetRestartsTheClock)
{
    Steps(7);
    EXPECT_EQ(Orvan_Physics_System::s_uPhysicsUpdateCount, 7u);
    Orvan_Physics_System::s_bStaticObjectsChanged = false;
    Orvan_Physics_System::Reset();
    EXPECT_EQ(Orvan_Physics_System::s_uPhysicsUpdateCount, 0u);
    EXPECT_EQ(g_fTimeLeft, 0.0f);
    EXPECT_TRUE(Orvan_Physics_System::s_bStaticObjectsChanged);
    Steps(1);
    EXPECT_FALSE(Orvan_Physics_System::s_bStaticObjectsChanged) << "the step rebuilt the static broadphase";
    EXPECT_EQ(Orvan_Physics_EnvironmentCache::s_uNumberOfCacheUpdates, 0u);
}

TEST_F(PhysicsSystem, VehiclesUpdateOncePerStepAndLeaveTheListWhenTheWalkEnds)
{
    CountingVehicle a(1), b(2), c(6);
    ASSERT_TRUE(Orvan_Physics_Vehicle::AddToList(&a));
    ASSERT_TRUE(Orvan_Physics_Vehicle::AddToList(&b));
    ASSERT_TRUE(Orvan_Physics_Vehicle::AddToList(&c));
    // Removals during the walk only mark entries dead until it ends: a
    // removes b before b's turn, c removes itself.
    a.m_pxRemove = &b;
    c.m_pxRemove = &c;
    Steps(2);
    EXPECT_EQ(Orvan_Physics_Vehicle::GetListCount(), 1u);
    EXPECT_EQ(a.m_uUpdates, 2u);
    EXPECT_EQ(b.m_uUpdates, 0u);
    EXPECT_EQ(c.m_uUpdates, 1u);
    Orvan_Physics_System::Reset();
    EXPECT_EQ(Orvan_Physics_Vehicle::GetListCount(), 0u);
    Steps(1);
    EXPECT_EQ(a.m_uUpdates, 2u);
}

TEST(PhysicsIslands, MemoryGrowsByBlocksAndRunsOutOnlyAtItsLimit)
{
    // A limit of one block: a request it has no room for fails.
    Orvan_Physics_MemoryPool xPool(64, 64);
    EXPECT_NE(xPool.Allocate(24), nullptr);
    EXPECT_NE(xPool.Allocate(20), nullptr) << "rounded up to pointer size";
    EXPECT_EQ(xPool.GetBytesUsed(), 48u);
    EXPECT_EQ(xPool.Allocate(24), nullptr);
    EXPECT_EQ(xPool.GetBytesUsed(), 48u) << "a failed request takes nothing";
    EXPECT_NE(xPool.Allocate(16), nullptr);
    EXPECT_EQ(xPool.Allocate(1), nullptr);
    xPool.Rewind();
    EXPECT_NE(xPool.Allocate(64), nullptr);

    // Without one, a full block is followed by another, kept after a rewind;
    // a request larger than a block gets a block of its own; records never
    // overlap.
    Orvan_Physics_MemoryPool xGrowing(64);
    std::vector<unsigned char*> apRecords;
    for (int iStep = 0; iStep < 2; ++iStep)
    {
        xGrowing.Rewind();
        apRecords.clear();
        for (std::size_t u : {40u, 40u, 200u, 8u, 64u})
        {
            unsigned char* p = static_cast<unsigned char*>(xGrowing.Allocate(u));
            ASSERT_NE(p, nullptr);
            std::memset(p, 0x5A, u);
            apRecords.push_back(p);
        }
        EXPECT_EQ(xGrowing.GetBytesUsed(), 352u);
        EXPECT_EQ(xGrowing.GetBytesHeld(), 64u * 4 + 200u) << "the second step took no more";
    }
    for (std::size_t i = 1; i < apRecords.size(); ++i)
        EXPECT_NE(apRecords[i], apRecords[i - 1]);
}

// More moving bodies than the first block of island memory holds islands
// for: the last of them still meets the floor.
TEST_F(PhysicsSystem, EveryBodyGetsAnIslandHoweverManyThereAre)
{
    const LoadedWorld w(BoxDrop::TiledFloor(4, 2.0f));
    // Made first, the falling box is the last the step gives an island.
    Orvan_Physics_Object* pxFalling = AwakeBox();
    pxFalling->TeleportTo({0.5f, -1.0f, 0.5f});
    // Sleeping boxes far above, one to a broadphase cell, each taking an
    // island of its own every step.
    constexpr int SIDE = 70;
    for (int i = 0; i < SIDE * SIDE; ++i)
    {
        Orvan_Physics_Object* o = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
        o->SetCollisionObject(&m_xUnitBox);
        o->TeleportTo({4.0f * static_cast<float>(i % SIDE), -400.0f, 4.0f * static_cast<float>(i / SIDE)});
    }
    Steps(40);
    EXPECT_GT(Orvan_Physics_Island::s_xMemory.GetBytesUsed(), Orvan_Physics_Island::MEMORY_BYTES);
    EXPECT_LT(pxFalling->GetBody()->m_xCentreOfMass.y, -0.45f);
    EXPECT_GT(pxFalling->GetBody()->m_xCentreOfMass.y, -0.55f);
}

TEST_F(PhysicsSystem, EveryMovingBodyGetsAnIslandOfItsOwnEachStep)
{
    Orvan_Physics_Object* a = AwakeBox();
    Orvan_Physics_Object* b = AwakeBox();
    Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC); // no shape: ignored
    b->SetIgnoreDynamicObjects(true);
    b->GetBody()->m_bAsleep = 1;
    Steps(3);
    int iIslands = 0;
    for (Orvan_Physics_Island* p = Orvan_Physics_Island::s_pxFirstIsland; p != nullptr; p = p->m_pxNext, ++iIslands)
    {
        ASSERT_NE(p->m_pxFirstMember, nullptr);
        EXPECT_EQ(p->m_pxFirstMember->pxNext, nullptr);
        EXPECT_EQ(p->m_pxFirstMember->pxBody->m_pxIsland, p);
    }
    EXPECT_EQ(iIslands, 2);
    // The first pass (bodies that ignore dynamic ones) makes its islands first.
    EXPECT_EQ(Orvan_Physics_Island::s_pxFirstIsland->m_pxFirstMember->pxBody, a->GetBody());
}
