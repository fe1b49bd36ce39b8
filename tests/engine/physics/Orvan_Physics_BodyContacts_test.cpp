#include "engine/core/Orvan_Maths.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tools/BoxDrop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace PEW = PhysicsEnvironmentWriter;

namespace
{
typedef Orvan_Physics_RigidBodyInstance Body;
typedef Orvan_Physics_ContactCluster Cluster;
typedef Orvan_AVector3 V;

const V UP(0.0f, -1.0f, 0.0f);
// The most a corner may stand clear of a face and still touch it.
constexpr float TOUCHING_GAP = 0.0002f;

std::vector<const Cluster*> Clusters(const Body& b)
{
    std::vector<const Cluster*> ax;
    for (const Cluster* c = b.m_xContactClusters.GetFirstCluster(); c != nullptr; c = c->GetNextCluster())
        ax.push_back(c);
    return ax;
}

// The deepest any corner of the body reaches below the floor at y 0.
float DepthBelowFloor(const Body& b)
{
    float fDeepest = -1e30f;
    for (u32 i = 0; i < b.m_uNumberOfWorldVertices; ++i)
        fDeepest = Orvan_Maths::Max(fDeepest, b.m_pxCurrentWorldVertices[i].y);
    return fDeepest;
}
} // namespace

class BodyContacts : public PhysicsWorld
{
protected:
    // A unit box at the origin, its velocities per step given.
    Body* Box(const V& v = V(0, 0, 0))
    {
        Body* b = AwakeBox()->GetBody();
        b->m_xLinearVelocity = v;
        return b;
    }
};

TEST_F(BodyContacts, ContactsGatherIntoClustersOfFifteenByNormal)
{
    Body* b = Box();
    // A wall contact: hit, but no floor.
    b->AddContactPosition(V(0.5f, 0, 0), V(-1, 0, 0), 0.01f);
    EXPECT_TRUE(b->m_bHitSomething);
    EXPECT_FALSE(b->m_bInContactWithFloor);
    EXPECT_FALSE(b->m_bSupported);
    for (int i = 0; i < 16; ++i)
        b->AddContactPosition(V(0.05f * i, 0.5f, 0), UP, 0.01f);
    EXPECT_TRUE(b->m_bInContactWithFloor);
    EXPECT_TRUE(b->m_bSupported);

    // The sixteenth floor contact starts a cluster of its own at the head.
    std::vector<const Cluster*> ax = Clusters(*b);
    ASSERT_EQ(ax.size(), 3u);
    EXPECT_EQ(ax[0]->GetNumberOfContacts(), 1u);
    EXPECT_EQ(ax[1]->GetNumberOfContacts(), 15u);
    EXPECT_EQ(ax[2]->GetNumberOfContacts(), 1u);
    ExpectNear(ax[0]->GetContactNormal(), UP, 0.0f);
    ExpectNear(ax[2]->GetContactNormal(), V(-1, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(ax[1]->GetPlaneDistance(), 0.01f);

    // A normal within the tolerance joins; a position already held is not
    // stored again but still raises the plane distance.
    b->AddContactPosition(*ax[0]->GetContactPosition(0), V(0.0005f, -1, 0), 0.3f);
    EXPECT_EQ(Clusters(*b).size(), 3u);
    EXPECT_EQ(ax[0]->GetNumberOfContacts(), 1u);
    EXPECT_FLOAT_EQ(ax[0]->GetPlaneDistance(), 0.3f);
    b->AddContactPosition(V(0.3f, 0.5f, 0.3f), V(0.002f, -1, 0), 0.0f);
    EXPECT_EQ(Clusters(*b).size(), 4u);
}

TEST_F(BodyContacts, OneContactBelowTheCentreBouncesByElasticity)
{
    // The contact under the centre: velocity along the normal only, so that
    // one sweep reaches the target.
    struct Case
    {
        const char* pszName;
        float fDown, fElasticity;
        bool bNoBounce;
        float fAfter;
    } const axCases[] = {
        {"slow: no bounce whatever the elasticity", 0.005f, 1.0f, false, 0.0f},
        {"fast, half elastic", 0.5f, 0.5f, false, -0.25f},
        {"fast, fully elastic", 0.5f, 1.0f, false, -0.5f},
        {"fast, bounce turned off", 0.5f, 1.0f, true, 0.0f},
        {"separating: untouched", -0.3f, 1.0f, false, -0.3f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Body* b = Box(V(0, c.fDown, 0));
        b->m_fElasticity = c.fElasticity;
        b->AddContactPosition(V(0, 0.5f, 0), UP, 0.0f);
        b->CalculateCollisionResponses(b->m_xContactClusters.GetFirstCluster(), c.bNoBounce);
        EXPECT_NEAR(b->m_xLinearVelocity.y, c.fAfter, 1e-5f);
        ExpectNear(b->m_xAngularVelocity, V(0, 0, 0), 1e-6f);
    }
}

TEST_F(BodyContacts, FourCornersStopAFallingBoxAndFrictionIsBoundedByTheNormalImpulse)
{
    Body* b = Box(V(0.02f, 0.4f, 0));
    b->m_fElasticity = 0.0f;
    b->m_fFriction = 0.01f;
    for (float x : {-0.5f, 0.5f})
        for (float z : {-0.5f, 0.5f})
            b->AddContactPosition(V(x, 0.5f, z), UP, 0.0f);
    ASSERT_EQ(Clusters(*b).size(), 1u);
    b->CalculateCollisionResponses(b->m_xContactClusters.GetFirstCluster(), false);
    EXPECT_NEAR(b->m_xLinearVelocity.y, 0.0f, 1e-3f);
    // Friction slows the slide by the friction times the whole normal
    // change (all four corners' impulses, not one corner's share).
    EXPECT_NEAR(b->m_xLinearVelocity.x, 0.02f - 0.01f * 0.4f, 1e-4f);

    // A body that collisions cannot move takes no impulse.
    Body* s = Box(V(0, 0.4f, 0));
    s->m_bExternallyControlled = 1;
    s->AddContactPosition(V(0, 0.5f, 0), UP, 0.0f);
    s->CalculateCollisionResponses(s->m_xContactClusters.GetFirstCluster(), false);
    EXPECT_FLOAT_EQ(s->m_xLinearVelocity.y, 0.4f);
    s->m_bExternallyControlled = 0;
}

TEST_F(BodyContacts, RelaxationPushesHalfTheDepthOnceOrUntilClear)
{
    // d' = d / 2 - 0.0001 per pass.
    auto Pushed = [](float d, int iPasses) {
        float fMoved = 0.0f;
        for (int i = 0; i < iPasses && d > 0.0f; ++i)
        {
            const float p = (0.0002f + d) * 0.5f;
            fMoved += p;
            d -= p;
        }
        return fMoved;
    };
    struct Case
    {
        const char* pszName;
        float fDepth;
        bool bActor;
        float fMoved;
    } const axCases[] = {
        {"shallow body: one pass", 0.01f, false, 0.0051f},
        {"shallow actor: until clear", 0.01f, true, Pushed(0.01f, 10)},
        {"deep body: until clear", 0.05f, false, Pushed(0.05f, 10)},
        {"deeper than ten passes clear", 2.0f, false, Pushed(2.0f, 10)},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Body* b = Box();
        b->m_bActor = c.bActor;
        b->AddContactPosition(V(0, 0.5f, 0), UP, c.fDepth);
        b->RelaxPositionConstraints();
        EXPECT_NEAR(-b->m_xCentreOfMass.y, c.fMoved, 1e-6f);
        // Only the centre moves: the push shows as velocity next step.
        EXPECT_EQ(b->m_xPreviousCentreOfMass.y, 0.0f);
        b->m_bActor = 0;
    }
    EXPECT_GT(Pushed(0.01f, 10), 0.01f);
    EXPECT_LT(Pushed(2.0f, 10), 2.0f);
}

// A body that sank into a face in its step is pushed back the way it came
// while the face's slope is within its friction, and out along the face's
// normal when it is steeper or when it did not move. (Actors keep the push
// along the normal: their movement finds its own way over slopes.)
TEST_F(BodyContacts, RelaxationTakesABodyBackTheWayItCameWhereFrictionHolds)
{
    const V xDown(0.0f, 0.004f, 0.0f);
    struct Case
    {
        const char* pszName;
        float fDegrees;
        float fFriction;
        V xMotion;
        bool bBack;
    } const axCases[] = {
        {"sank into 30 degrees: back up", 30.0f, 1.0f, xDown, true},
        {"sank into 44 degrees: back up", 44.0f, 1.0f, xDown, true},
        {"sank into 60 degrees: out along the normal", 60.0f, 1.0f, xDown, false},
        {"friction 0.2 on 30 degrees: out along the normal", 30.0f, 0.2f, xDown, false},
        {"did not move: out along the normal", 30.0f, 1.0f, V(0, 0, 0), false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        const float a = c.fDegrees * 3.14159265f / 180.0f;
        const V n(std::sin(a), -std::cos(a), 0.0f);
        Body* b = Box();
        b->m_fFriction = c.fFriction;
        b->m_xPreviousCentreOfMass = b->m_xCentreOfMass - c.xMotion;
        const V xBefore = b->m_xCentreOfMass;
        b->AddContactPosition(V(0, 0.5f, 0), n, 0.003f);
        b->RelaxPositionConstraints();
        const V d = b->m_xCentreOfMass - xBefore;
        // Either way one pass, the same depth along the normal.
        EXPECT_NEAR(d * n, (0.0002f + 0.003f) * 0.5f, 1e-6f);
        if (c.bBack)
            EXPECT_NEAR((d ^ c.xMotion).Magnitude(), 0.0f, 1e-9f) << "not along the motion";
        else
            EXPECT_NEAR((d ^ n).Magnitude(), 0.0f, 1e-9f) << "not along the normal";
    }
}

TEST_F(BodyContacts, AVehicleSolvesTheFirstFiftyContactsWithoutFriction)
{
    // List order, newest first: 5, 15, 15, 15 floor contacts, then the ten
    // wall contacts that the solve never reaches.
    Body* b = Box(V(-0.3f, 0.2f, 0.1f));
    b->m_bActor = 1;
    b->m_bActorMoveAsVehicle = 1;
    b->m_fElasticity = 0.0f;
    b->m_fFriction = 1.0f;
    for (int i = 0; i < 10; ++i)
        b->AddContactPosition(V(-0.5f, 0.05f * i - 0.25f, 0), V(1, 0, 0), 0.0f);
    for (int i = 0; i < 50; ++i)
        b->AddContactPosition(V(0.02f * i - 0.5f, 0.5f, 0.01f * i - 0.25f), UP, 0.0f);
    ASSERT_EQ(Clusters(*b).size(), 5u);
    b->CalculateAllCollisionResponses(false);
    EXPECT_NEAR(b->m_xLinearVelocity.x, -0.3f, 1e-3f);
    EXPECT_NEAR(b->m_xLinearVelocity.z, 0.1f, 1e-3f);
    EXPECT_LT(b->m_xLinearVelocity.y, 0.2f * 0.5f);

    // A non-vehicle actor is not solved here.
    b->m_bActorMoveAsVehicle = 0;
    const V xBefore = b->m_xLinearVelocity;
    b->CalculateAllCollisionResponses(false);
    b->CalculateCollisionResponses(b->m_xContactClusters.GetFirstCluster(), false);
    ExpectNear(b->m_xLinearVelocity, xBefore, 0.0f);
    b->m_bActor = 0;
}

TEST_F(BodyContacts, ABoxDroppedOnTheFloorComesToRestOnIt)
{
    const LoadedWorld w(PEW::DemoWorld());
    struct Case
    {
        const char* pszName;
        Orvan_Vector_3 xSpin; // radians per second
    } const axCases[] = {
        {"flat", {0, 0, 0}},
        {"tumbling", {2.0f, 0.5f, -1.5f}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Orvan_Physics_Object* o = AwakeBox();
        o->TeleportTo({1, -2, 1});
        o->SetAngVelocity(c.xSpin);
        int iSteps = 0;
        for (; iSteps < 500 && !o->IsAsleep(); ++iSteps)
            Steps(1);
        EXPECT_TRUE(o->IsAsleep()) << iSteps;
        EXPECT_GT(DepthBelowFloor(*o->GetBody()), -0.02f);
        EXPECT_LT(DepthBelowFloor(*o->GetBody()), 0.02f);
        Orvan_Physics_Object::Destroy(o);
    }
}

// A box set on the demo world's 30 degree slope stays where it was set: with
// friction 1 the world holds it up to 45 degrees; on the 60 degree slope it
// slides. Friction is bounded by the whole normal impulse of the contact's
// points, not by one point's share of it; and a body that sank into the
// slope in a step is pushed back the way it came, not out along the slope's
// normal, which walked it down the slope a little at every step.
TEST_F(BodyContacts, ABoxOnTheWorldsSlopeHoldsWhileFrictionCan)
{
    const LoadedWorld w(PEW::DemoWorld());
    const Orvan_Collision_Box xSlab(-2.0f, 2.0f, -0.5f, 0.5f, -2.0f, 2.0f);
    struct Case
    {
        const char* pszName;
        float fDegrees;
        float fZ; // where along the slopes' common foot
        bool bSlab;
        bool bHolds;
    } const axCases[] = {{"a box on 30 degrees", 30.0f, -4.0f, false, true},
                         {"a slab on 30 degrees", 30.0f, -4.0f, true, true},
                         {"a box on 60 degrees", 60.0f, 4.0f, false, false}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        // The slopes rise towards -x from x -8; their face, out of the
        // ground, leans towards +x.
        const float a = c.fDegrees * 3.14159265f / 180.0f, s = std::sin(a), k = std::cos(a);
        const V xOut(s, -k, 0.0f);
        const V xStart = V(-12.0f, -4.0f * std::tan(a), c.fZ) + xOut * 0.501f;
        // The body's up axis (its +y, world down when upright) into the slope.
        const Orvan_Matrix_3x3 R(k, -s, 0.0f, s, k, 0.0f, 0.0f, 0.0f, 1.0f);
        ASSERT_NEAR(R.GetUp().x, -xOut.x, 1e-6f);
        ASSERT_NEAR(R.GetUp().y, -xOut.y, 1e-6f);
        Orvan_Physics_Object* o = AwakeBox();
        if (c.bSlab)
            o->SetCollisionObject(&xSlab);
        o->SetOrientation(R);
        o->SetElasticity(0.0f);
        o->SetFriction(1.0f);
        o->TeleportTo({xStart.x, xStart.y, xStart.z});
        o->WakeUp();
        ExpectHeldOrSlid(o, xStart, c.bHolds, 0.03f);
        Orvan_Physics_Object::Destroy(o);
    }
}

// Boxes stacked on a box push it into the floor, its contacts push it back
// out: at the next step its corners must start from where it stands, not
// from where it was pushed to, or the next push through the floor is missed.
TEST_F(BodyContacts, APushThroughTheFloorIsCaughtStepAfterStep)
{
    // One wide tile: no corner or edge of the world near the box, only its
    // face.
    const LoadedWorld w(BoxDrop::TiledFloor(1, 8.0f));
    Orvan_Physics_Object* o = AwakeBox();
    o->TeleportTo({2.0f, -0.5f, -2.0f});
    Body* b = o->GetBody();
    for (int iStep = 0; iStep < 3; ++iStep)
    {
        SCOPED_TRACE(iStep);
        // A step as the loop runs it: the move, then contacts found afresh
        // after two pairings above pushed the centre below y 0.
        if (iStep > 0)
            b->MoveBase();
        b->m_xContactClusters.Reset();
        b->m_xCentreOfMass.y += 0.6f;
        b->TestForNewContacts();
        EXPECT_LT(b->m_xCentreOfMass.y, -0.49f);
    }
    Orvan_Physics_Object::Destroy(o);
}

// A box resting on the floor keeps its floor contact, and the friction it
// gives, at every step until it sleeps: pushed out of the floor, it stands a
// hair clear of it, and the contacts solved again at the next step hold it
// there. Alone, the box lost its contact at every sixth step; under another
// box, whose pairing runs the island's every contact pass, at every other.
TEST_F(BodyContacts, ABoxRestingOnTheFloorKeepsItsContactAtEveryStep)
{
    const LoadedWorld w(BoxDrop::TiledFloor(1, 8.0f));
    struct Case
    {
        const char* pszName;
        bool bLoaded;
    } const axCases[] = {{"alone", false}, {"under another box", true}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Orvan_Physics_Object* o = AwakeBox();
        o->TeleportTo({0.0f, -0.5f, 0.0f});
        Orvan_Physics_Object* pxTop = nullptr;
        if (c.bLoaded)
        {
            pxTop = AwakeBox();
            pxTop->TeleportTo({0.2f, -1.5f, 0.1f});
        }
        const Body& b = *o->GetBody();
        int iSteps = 0, iWithout = 0;
        for (; iSteps < 45 && !o->IsAsleep(); ++iSteps)
        {
            Steps(1);
            if (iSteps >= 5 && Clusters(b).empty())
                ++iWithout;
        }
        EXPECT_EQ(iSteps, 45) << "asleep too soon to tell";
        EXPECT_EQ(iWithout, 0);
        // It stands on the floor, not above it.
        EXPECT_GT(DepthBelowFloor(b), -TOUCHING_GAP);
        if (pxTop != nullptr)
            Orvan_Physics_Object::Destroy(pxTop);
        Orvan_Physics_Object::Destroy(o);
    }
}

// A body standing on something keeps no more of a resting speed than it
// moved in the step: the contacts that held it back had not taken away the
// speed they stopped, which then grew step by step until the body slid or
// jumped. A box set on one edge, 8 degrees off flat, tips onto its face and
// sleeps there: it tips over once, its turn never going back (left alone
// the speed it gathered made it rock, its turn going back ten times), and
// never faster than 0.01 a step (0.008; left alone nearly 0.019).
TEST_F(BodyContacts, ABoxTippingOntoTheFloorTipsOverOnceWithoutGatheringSpeed)
{
    const LoadedWorld w(BoxDrop::TiledFloor(1, 8.0f));
    const float a = 8.0f * 3.14159265f / 180.0f, s = std::sin(a), k = std::cos(a);
    Orvan_Physics_Object* o = AwakeBox();
    o->SetOrientation(Orvan_Matrix_3x3(k, -s, 0.0f, s, k, 0.0f, 0.0f, 0.0f, 1.0f));
    o->SetElasticity(0.0f);
    // Its lowest edge 0.001 above the floor.
    o->TeleportTo({0.0f, -0.5f * (k + s) - 0.001f, 0.0f});
    o->WakeUp();
    const Body& b = *o->GetBody();
    int iSteps = 0, iTurnsBack = 0;
    float fTurn = 0.0f, fFastest = 0.0f;
    for (; iSteps < 300 && !o->IsAsleep(); ++iSteps)
    {
        Steps(1);
        const float fNow = b.m_xAngularVelocity.z;
        if (fNow != 0.0f)
        {
            iTurnsBack += fTurn != 0.0f && (fNow > 0.0f) != (fTurn > 0.0f) ? 1 : 0;
            fTurn = fNow;
        }
        fFastest = Orvan_Maths::Max(fFastest, b.m_xLinearVelocity.Magnitude());
    }
    EXPECT_LE(iTurnsBack, 2) << "it rocked";
    EXPECT_LT(fFastest, 0.01f);
    EXPECT_TRUE(o->IsAsleep()) << iSteps << " steps";
    EXPECT_NEAR(b.m_xOrientation.GetColumn2().y, 1.0f, 1e-4f) << "flat on its face";
    Orvan_Physics_Object::Destroy(o);
}

// Ten by ten boxes dropped onto a floor wide enough for them: all sleep on
// it, none through it and none beyond its edge.
TEST_F(BodyContacts, AHundredBoxesOnAWideFloorAllSleepOnIt)
{
    const std::vector<BoxDrop::Start> axStarts = BoxDrop::Grid(100, 1.5f, 100);
    const BoxDrop::Floor xFloor = BoxDrop::FloorFor(axStarts);
    EXPECT_GE(xFloor.HalfWidth(), BoxDrop::GridHalfWidth(axStarts) + 8.0f);
    const LoadedWorld w(xFloor.World());
    BoxDrop::Scene xScene;
    xScene.Make(axStarts);
    // A body reaches into the floor by up to a step's fall before its
    // contacts push it out: the depth that counts is where it sleeps.
    int iSteps = 0;
    for (; iSteps < 400 && !xScene.AllAsleep(); ++iSteps)
        BoxDrop::Scene::Step();
    EXPECT_TRUE(xScene.AllAsleep()) << iSteps;
    EXPECT_EQ(xScene.CountBelowFloor(xFloor.HalfWidth()), 0);
    EXPECT_EQ(xScene.CountOffFloor(xFloor.HalfWidth()), 0);
    EXPECT_LT(xScene.Deepest(), 0.05f);
    EXPECT_GT(xScene.Deepest(), -0.02f);
    std::printf("100 boxes asleep after %d steps, deepest %.4f below the floor\n", iSteps, xScene.Deepest());
}

// Three layers of nine boxes, each dropped onto the one below, all come to
// rest: a box on a box is answered as standing on it, the pair keeps its
// contact from step to step, and the pile sleeps whole once every box in it
// is still, within 200 steps (163: a body that keeps no more resting speed
// than it moves settles; keeping it, the pile took 293). None goes through
// the floor or another box's top.
TEST_F(BodyContacts, ThreeLayersOfBoxesComeToRest)
{
    const std::vector<BoxDrop::Start> axStarts = BoxDrop::Grid(27, 1.5f, 9);
    const BoxDrop::Floor xFloor = BoxDrop::FloorFor(axStarts);
    const LoadedWorld w(xFloor.World());
    BoxDrop::Scene xScene;
    xScene.Make(axStarts);
    int iSteps = 0;
    for (; iSteps < 1000 && !xScene.AllAsleep(); ++iSteps)
        BoxDrop::Scene::Step();
    EXPECT_TRUE(xScene.AllAsleep()) << xScene.CountAsleep() << " of 27 asleep after " << iSteps << " steps";
    EXPECT_LE(iSteps, 200);
    EXPECT_EQ(xScene.CountBelowFloor(xFloor.HalfWidth()), 0);
    // The bottom boxes lie on the floor, no corner further into it or above
    // it than a corner may stand off a face and still touch it. (At rest the
    // deepest corner stands 0 to 0.04 mm clear of it, in this pile and in
    // piles dropped a little differently; a support that shared the push out
    // of the box on it was driven 0.6 to 7 mm into the floor.)
    EXPECT_LT(xScene.Deepest(), TOUCHING_GAP);
    EXPECT_GT(xScene.Deepest(), -TOUCHING_GAP);
    // No box reaches into another further than the distance at which two
    // boxes count as touching (at rest 0.6 to 1.2 mm).
    EXPECT_LT(xScene.DeepestOverlap(), 0.002f);
    std::printf("%d of 27 boxes in three layers asleep after %d steps, deepest %.5f below the floor, %.5f into a box\n",
                xScene.CountAsleep(), iSteps, xScene.Deepest(), xScene.DeepestOverlap());
}

// The same scene stepped alike ends on the same bits on every machine and at
// every optimisation: no result of the physics may depend on the processor.
// The hash was recorded from three layers of nine boxes after 100 steps,
// while they still tumble against the floor and one another.
TEST_F(BodyContacts, ABoxDropEndsOnTheSameBitsOnEveryMachine)
{
    const std::vector<BoxDrop::Start> axStarts = BoxDrop::Grid(27, 1.5f, 9);
    const LoadedWorld w(BoxDrop::FloorFor(axStarts).World());
    BoxDrop::Scene xScene;
    xScene.Make(axStarts);
    for (int i = 0; i < 100; ++i)
        BoxDrop::Scene::Step();
    EXPECT_EQ(xScene.Hash(), 0x1de20ded111fc307ull) << std::hex << xScene.Hash();
}

