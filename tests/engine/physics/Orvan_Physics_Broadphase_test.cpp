#include "engine/physics/Orvan_Physics_Broadphase_System.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_Island.h"
#include "engine/physics/Orvan_Physics_Pairing.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/support/ConsoleCapture.h"

#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
typedef Orvan_Physics_SpatialHash Hash;
typedef Orvan_Physics_Broadphase_System BP;
typedef Orvan_Physics_RigidBodyInstance Body;

std::vector<Body*> Results(const Orvan_Physics_Broadphase_Query& q)
{
    std::vector<Body*> x;
    for (const Orvan_Physics_Broadphase_Entry* e = q.GetFirstEntry(); e != nullptr; e = e->GetNextEntry())
        x.push_back(e->GetInstance());
    return x;
}

std::set<Body*> Set(const Orvan_Physics_Broadphase_Query& q)
{
    const std::vector<Body*> x = Results(q);
    return std::set<Body*>(x.begin(), x.end());
}

class Broadphase : public PhysicsWorld
{
protected:
    // A body of the type with the unit box at the place, its step box there.
    Body* Make(ORVAN_PHYSICS_OBJECT_TYPE eType, const Orvan_Vector_3& p)
    {
        Orvan_Physics_Object* pxObject = Orvan_Physics_Object::Create(eType);
        pxObject->SetCollisionObject(&m_xUnitBox);
        pxObject->SetFeelsGravity(false);
        pxObject->TeleportTo(p);
        return pxObject->GetBody();
    }
    static void SetBox(Body* pxBody, const Orvan_Bounding_Box& b) { pxBody->m_xCollisionTestBox = b; }
};
} // namespace

TEST(SpatialHash, CellsAndKeys)
{
    struct Case
    {
        float c;
        int i;
    } const axCases[] = {{0, 0},    {1.99f, 0}, {2.0f, 1},    {-1.99f, 0},      {-2.0f, -1},       {5.99f, 1},
                         {6.0f, 2}, {-6, -2},   {-6.01f, -2}, {1e10f, INT_MAX}, {-1e10f, INT_MIN}, {8.6e9f, INT_MAX}};
    for (const auto& c : axCases)
        EXPECT_EQ(Hash::CellIndex(c.c), c.i) << c.c;
    // The key is not unique to a cell.
    EXPECT_EQ(Hash::CellKey(503, 0, 0), 3521u);
    EXPECT_EQ(Hash::CellKey(0, 7, 0), 3521u);
    EXPECT_EQ(Hash::CellKey(-1, 0, 0), 0xFFFFFFF9u);

    Hash::CellRange r;
    ASSERT_TRUE(Hash::GetCellRange({-2.1f, 2.0f, 0, 0.5f, 0, 0.5f}, r));
    EXPECT_EQ(r.x0, -1);
    EXPECT_EQ(r.x1, 1);
    EXPECT_EQ(r.GetCount(), 3u);
    // Boxes that cover no cell: saturated bounds, not a number.
    EXPECT_FALSE(Hash::GetCellRange({0, 1e10f, 0, 1, 0, 1}, r));
    EXPECT_FALSE(Hash::GetCellRange({-1e10f, 0, 0, 1, 0, 1}, r));
    EXPECT_FALSE(Hash::GetCellRange({0, 1, std::nanf(""), 1, 0, 1}, r));
}

TEST_F(Broadphase, InsertionLimitsAndPairingOffers)
{
    Body* A = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, 0, 0});
    Body* B = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {1, 0, 0});
    Orvan_Physics_Island::ResetAll();
    Hash& h = g_xDynamicObjects_SpatialHash;

    // Exactly 60 long: listed; 60.01: not.
    SetBox(A, {0, 60, 0, 1, 0, 1});
    BP::AddObjectToDynamicBroadphase(A, false, true);
    EXPECT_EQ(h.GetEntriesUsed(), 16u);
    BP::ResetDynamicBroadphase();
    SetBox(A, {0, 60.01f, 0, 1, 0, 1});
    BP::AddObjectToDynamicBroadphase(A, false, true);
    EXPECT_EQ(h.GetEntriesUsed(), 0u);
    // Boxes not a number or saturating: nothing.
    SetBox(A, {std::nanf(""), 1, 0, 1, 0, 1});
    BP::AddObjectToDynamicBroadphase(A, false, true);
    EXPECT_EQ(h.GetEntriesUsed(), 0u);

    // Sharing four cells, each added twice: listed once per cell, one pairing.
    SetBox(A, {1, 3, 1, 3, 0, 1});
    SetBox(B, {1.5f, 2.5f, 1.5f, 2.5f, 0.2f, 0.8f});
    for (int i = 0; i < 2; ++i)
    {
        BP::AddObjectToDynamicBroadphase(A, true, true);
        BP::AddObjectToDynamicBroadphase(B, true, true);
    }
    EXPECT_EQ(h.GetEntriesUsed(), 8u);
    EXPECT_EQ(Orvan_Physics_Pairing::s_uNumberOfActivePairings, 1u);
    ASSERT_NE(Orvan_Physics_Pairing::s_xPairingsList.GetFirst(), nullptr);
    const Orvan_Physics_Pairing* pxPairing = &Orvan_Physics_Pairing::s_xPairingsList.GetFirst()->xItem;
    // The smaller handle first.
    EXPECT_EQ(pxPairing->GetFirstBody(), A);
    EXPECT_EQ(pxPairing->GetKey(), static_cast<u32>(A->GetHandle()) + 65536u * B->GetHandle());

    // Cells (503, 0, 0) and (0, 7, 0) share a key but the boxes are apart.
    BP::ResetDynamicBroadphase();
    Orvan_Physics_Pairing::DeleteAll();
    SetBox(A, {2012, 2013, 0, 1, 0, 1});
    SetBox(B, {0, 1, 28, 29, 0, 1});
    BP::AddObjectToDynamicBroadphase(A, true, true);
    BP::AddObjectToDynamicBroadphase(B, true, true);
    EXPECT_EQ(Orvan_Physics_Pairing::s_uNumberOfActivePairings, 0u);
}

// Three bodies of 4,096 cells each need more entries than the pool starts
// with: it grows, and the last body is listed in every cell and met there.
TEST_F(Broadphase, ThePoolGrowsSoThatNoBodyIsLeftOut)
{
    NewConsoleLines();
    Orvan_Physics_Island::ResetAll();
    Body* axBodies[3];
    for (Body*& p : axBodies)
    {
        p = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, 0, 0});
        SetBox(p, {0, 60, 0, 60, 0, 60});
        BP::AddObjectToDynamicBroadphase(p, false, true);
    }
    Hash& h = g_xDynamicObjects_SpatialHash;
    EXPECT_EQ(h.GetEntriesUsed(), 3u * 4096u);
    EXPECT_GT(h.GetEntriesHeld(), Hash::ENTRY_COUNT);
    EXPECT_TRUE(NewConsoleLines().empty());
    // A small body in the far corner, a cell the first pool had no room for,
    // meets the last body listed there.
    Body* pxCorner = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, 0, 0});
    SetBox(pxCorner, {59, 60, 59, 60, 59, 60});
    for (Body* p : axBodies)
        p->m_pxIsland = nullptr;
    BP::AddObjectToDynamicBroadphase(pxCorner, true, false);
    EXPECT_EQ(Orvan_Physics_Pairing::s_uNumberOfActivePairings, 3u);
    // Emptied, the hash keeps its room.
    const u32 uHeld = h.GetEntriesHeld();
    BP::ResetDynamicBroadphase();
    EXPECT_EQ(h.GetEntriesUsed(), 0u);
    EXPECT_EQ(h.GetEntriesHeld(), uHeld);
}

// A hash that may grow no further refuses entries with one line, until it
// is emptied; entries listed before it grew are still there after.
TEST(SpatialHash, AHashThatCannotGrowSaysSoOnce)
{
    NewConsoleLines();
    constexpr u32 MOST = Hash::ENTRY_COUNT + 100;
    Hash h("small", MOST);
    for (u32 i = 0; i < MOST; ++i)
    {
        Hash::Entry* e = h.TakeEntry();
        ASSERT_NE(e, nullptr) << i;
        *e = {nullptr, i, 0};
        h.Link(0, e);
    }
    EXPECT_EQ(h.GetEntriesHeld(), MOST);
    EXPECT_EQ(h.TakeEntry(), nullptr);
    EXPECT_EQ(h.TakeEntry(), nullptr);
    const std::vector<std::string> axLines = NewConsoleLines();
    ASSERT_EQ(axLines.size(), 1u) << "reported once";
    EXPECT_NE(axLines[0].find("small broadphase cannot grow"), std::string::npos) << axLines[0];
    u32 uExpected = MOST;
    for (const Hash::Entry* e = h.GetBucket(0); e != nullptr; e = h.GetNext(e))
        ASSERT_EQ(e->uKey, --uExpected);
    EXPECT_EQ(uExpected, 0u);
    h.Reset();
    EXPECT_NE(h.TakeEntry(), nullptr);
}

TEST_F(Broadphase, QueriesBySourceEachBodyOnce)
{
    Body* S = Make(ORVAN_PHYSICS_OBJECT_TYPE_STATIC, {0, 0, 0});
    Body* E = Make(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED, {1, 0, 0});
    Body* Eo = Make(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED, {-1, 0, 0});
    Body* Act = Make(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR, {0, 3, 0});
    Body* M = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, -3, 0});
    Body* Mu = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, 0, 3});
    Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {40, 0, 0});
    Eo->m_bIgnoreDynamicObjects = 1;
    Mu->m_bActorsDontPushMe = 1;
    // Apart, so that the step pairs nothing; then the hashes hold what it left.
    Steps(1);
    const Orvan_Bounding_Box b = {-5, 5, -5, 5, -5, 5};
    Orvan_Physics_Broadphase_Query q;
    struct Case
    {
        bool f1, f2, f3, f4;
        std::set<Body*> xExpected;
    } const axCases[] = {
        {false, false, false, false, {}},
        {true, false, false, false, {S}},
        // Externally controlled bodies come from the dynamic hash: one that
        // ignores dynamic objects is never listed there.
        {false, true, false, false, {E}},
        {false, false, true, false, {Act}},
        {false, false, false, true, {M, Mu}},
        {true, true, true, true, {S, E, Act, M, Mu}},
    };
    for (const auto& c : axCases)
    {
        q.MakeQuery(b, c.f1, c.f2, c.f3, c.f4);
        EXPECT_EQ(Set(q), c.xExpected) << c.f1 << c.f2 << c.f3 << c.f4;
        EXPECT_EQ(Results(q).size(), c.xExpected.size()) << "each once";
    }
    // In the reverse of the order found: externals, statics, movers, actors.
    q.MakeQuery(b, true, true, true, false);
    EXPECT_EQ(Results(q), (std::vector<Body*>{Act, S, E}));
    // A box far beyond a listed body's reach walks the entries, same bodies.
    q.MakeQuery({-1e9f, 1e9f, -1e9f, 1e9f, -1e9f, 1e9f}, true, true, false, false);
    EXPECT_EQ(Set(q), (std::set<Body*>{S, E}));

    // Actor movement: statics always, pushable movers never.
    q.MakeQuery_StandardActorMovement(b, false, false, false);
    EXPECT_EQ(Set(q), std::set<Body*>{S});
    q.MakeQuery_StandardActorMovement(b, true, true, true);
    EXPECT_EQ(Set(q), (std::set<Body*>{S, E, Act, Mu}));

    // Oriented boxes: leaving out the only static body under it.
    const Orvan_OBB xBox(Orvan_AVector3(0.3f, 0.3f, 0.3f), Orvan_AVector3(0, 0, 0), Orvan_Maths::IdentityAMatrix3x3);
    EXPECT_TRUE(BP::DoesOBBIntersectStaticObjects(xBox, -1));
    EXPECT_FALSE(BP::DoesOBBIntersectStaticObjects(xBox, S->GetHandle()));
    const Orvan_OBB xAtE(Orvan_AVector3(0.3f, 0.3f, 0.3f), Orvan_AVector3(1.7f, 0, 0), Orvan_Maths::IdentityAMatrix3x3);
    EXPECT_TRUE(Orvan_Physics_System::DoesOBBIntersectDynamicObjects(xAtE, -1));
    EXPECT_FALSE(Orvan_Physics_System::DoesOBBIntersectDynamicObjects(xAtE, E->GetHandle()));
}

TEST_F(Broadphase, ABodyDestroyedBetweenStepsIsNotFound)
{
    // Two in one cell (each leaves its bucket in turn) and one apart.
    Orvan_Physics_Object* apx[3];
    for (Orvan_Physics_Object*& px : apx)
    {
        px = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
        px->SetCollisionObject(&m_xUnitBox);
    }
    apx[0]->TeleportTo({0, 0, 0});
    apx[1]->TeleportTo({0, 0, 0.1f});
    apx[2]->TeleportTo({5, 0, 0});
    Steps(1);
    const Orvan_OBB xBox(Orvan_AVector3(0.3f, 0.3f, 0.3f), Orvan_AVector3(0, 0, 0), Orvan_Maths::IdentityAMatrix3x3);
    Orvan_Physics_Broadphase_Query q;
    q.MakeQuery({-1, 1, -1, 1, -1, 1}, false, true, false, false);
    ASSERT_EQ(Results(q).size(), 2u);
    ASSERT_TRUE(BP::DoesOBBIntersectDynamicObjects(xBox, -1));
    Orvan_Physics_Object::Destroy(apx[0]);
    q.MakeQuery({-1, 1, -1, 1, -1, 1}, false, true, false, false);
    EXPECT_EQ(Results(q), std::vector<Body*>{apx[1]->GetBody()});
    Orvan_Physics_Object::Destroy(apx[1]);
    q.MakeQuery({-1, 1, -1, 1, -1, 1}, false, true, false, false);
    EXPECT_TRUE(Results(q).empty());
    EXPECT_FALSE(BP::DoesOBBIntersectDynamicObjects(xBox, -1));
    q.MakeQuery({4, 6, -1, 1, -1, 1}, false, true, false, false);
    EXPECT_EQ(Results(q), std::vector<Body*>{apx[2]->GetBody()});

    // A body that changes type is found by what it is now.
    apx[2]->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    q.MakeQuery({4, 6, -1, 1, -1, 1}, false, true, false, false);
    EXPECT_TRUE(Results(q).empty());
    apx[2]->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    q.MakeQuery({4, 6, -1, 1, -1, 1}, false, true, false, false);
    EXPECT_EQ(Results(q).size(), 1u);
}

TEST_F(Broadphase, PlacementSeesBodies)
{
    Body* M = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, 0, 0});
    Make(ORVAN_PHYSICS_OBJECT_TYPE_STATIC, {5, 0, 0});
    Steps(1);
    const Orvan_Collision_Box xBox(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
    struct Case
    {
        Orvan_Vector_3 p;
        int iLeaveOut;
        bool bStatic, bMoving, bFits;
    } const axCases[] = {
        {{0.5f, 0, 0}, -1, true, true, false},
        {{0.5f, 0, 0}, -1, true, false, true},
        {{0.5f, 0, 0}, M->GetHandle(), true, true, true},
        {{5.5f, 0, 0}, -1, true, true, false},
        {{5.5f, 0, 0}, -1, false, true, true},
        {{5.5f, 0, 0}, -1, false, false, true},
    };
    for (const auto& c : axCases)
        EXPECT_EQ(Orvan_Physics_System::CanPlaceObjectAt(c.p, xBox, 0, c.iLeaveOut, 0xFFFF, c.bStatic, c.bMoving),
                  c.bFits)
            << c.p.x << " " << c.iLeaveOut << " " << c.bStatic << c.bMoving;
}
