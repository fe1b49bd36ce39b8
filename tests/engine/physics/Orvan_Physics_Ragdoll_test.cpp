/*
 * Checks ragdolls from file bytes to a body lying still. A description is written to a chunk body
 * and parsed into a name-keyed store. CreateRagdoll then lays that description over a model's skin
 * and returns a handle. Stepping the world moves the nodes, gives them contacts and at last puts
 * the ragdoll to sleep. Descriptions, ragdolls and contacts live in static stores shared between
 * tests, so the fixtures stack their setup and undo it in reverse. World y points down, so a lower
 * node has the larger y.
 */
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/animation/Orvan_Hierarchy_Tween.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_ResizingMempool.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/physics/Orvan_Physics_Contact.h"
#include "engine/physics/Orvan_Physics_Ragdoll_System.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tools/ChunkFileWriter.h"
#include "tools/HierarchyWriter.h"
#include "tools/RagdollWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace PEW = PhysicsEnvironmentWriter;
namespace RW = RagdollWriter;

namespace
{
typedef Orvan_Physics_Ragdoll_System RS;
typedef Orvan_Physics_Ragdoll_Description Description;

// Runs a body through the chunk handler as if its header had just been read: the stream holds the
// body alone, while the size in the header counts 16 bytes more. The tests read 1 as accepted and
// 0 as refused.
int Process(const std::vector<u8>& xBody, u32 uVersion = 0)
{
    Orvan_Chunk_RagdollDescription xHeader;
    xHeader.m_uVersion = uVersion;
    xHeader.m_uSize = static_cast<u32>(xBody.size()) + 16;
    Orvan_Chunk_Memory_Stream xStream(xBody.data(), static_cast<u32>(xBody.size()));
    return xHeader.Process(xStream);
}

// A stick figure of four bones: 1 and 2 along +x from the root, 3 along +y
// (world y points down) from it.
RW::Description Stick(const char* pszName)
{
    RW::Description d;
    d.xName = pszName;
    d.uAnimationNodes = 4;
    // An entry starts with the animation node it simulates, followed by its aim node; node 1 aims
    // at node 2. Entry order matches the animation node numbers, so ragdoll node i is also bone i.
    d.xNodes = {{0, 0, 0}, {1, 2, 1}, {2, 0, 0}, {3, 0, 0}};
    // The first three links follow the bones. The last two join nodes that are not parent and
    // child: 1 to 3 across the corner at the root, and 0 to 2 along the whole arm.
    d.xLinks = {{0, 1}, {1, 2}, {0, 3}, {1, 3}, {0, 2}};
    d.xLimits = {{1, 2, {-0.3f, 0.3f, -0.3f, 0.3f}}};
    d.aucRootFrame = {0, 1, 0, 3};
    return d;
}

// Counts the contacts now taken from the shared pool. Zero after a reset or after falling asleep
// shows that the contacts went back.
u32 ContactBlocks() { return Orvan_Physics_Contact::s_pxContactPool->GetNodeCount(); }
} // namespace

class Ragdolls : public PhysicsWorld
{
protected:
    void SetUp() override
    {
        PhysicsWorld::SetUp();
        Orvan_Animation_System::Initialise();
    }
    void TearDown() override
    {
        // Ragdolls go first, while the animation and physics they work on still stand. Shutdown
        // also empties the description store, so the next test can load the same names again.
        Orvan_Physics_Ragdoll_System::Shutdown();
        Orvan_Animation_System::Shutdown();
        PhysicsWorld::TearDown();
    }
};

TEST_F(Ragdolls, DescriptionsLoadWithTheirLookupsAndSurviveAReset)
{
    RW::Description d = Stick("stick");
    // Only nodes 0 to 3 are simulated, but the masters below name nodes up to 8, and an index must
    // stay under this count for the chunk to load.
    d.uAnimationNodes = 9;
    // Node 3 copies 7 (bytes 07 03 in the file); 5 copies 4 and then 6;
    // 1 is simulated and mastered: the master wins the shared index.
    d.xMasters = {{3, 7}, {5, 4}, {5, 6}, {1, 8}};
    const std::vector<u8> xBody = RW::Body(d);
    ASSERT_GE(xBody.size(), 14u);
    // A master pair is stored master first, so {1, 8} becomes the bytes 08 01. As the last pair it
    // sits just before the final four bytes of the body.
    EXPECT_EQ(xBody[xBody.size() - 6], 8);
    EXPECT_EQ(xBody[xBody.size() - 5], 1);
    EXPECT_EQ(Process(xBody), 1);

    const Description* p = RS::GetRagdollDescription("stick");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName().GetText(), "stick");
    struct Case
    {
        // Node 5 is not simulated, yet its later master 6 replaces 4. Nodes 4 and 8 are within the
        // count but have no entry of their own, and 9 and 300 lie past it; all four must answer -1
        // to both questions.
        u32 uNode;
        int iRagdollNode, iMaster;
    } const axCases[] = {{0, 0, -1}, {2, 2, -1}, {3, 7, 7}, {5, -1, 6}, {1, 8, 8},
                         {4, -1, -1}, {8, -1, -1}, {9, -1, -1}, {300, -1, -1}};
    for (const Case& c : axCases)
    {
        EXPECT_EQ(p->GetRagdollNodeFromAnimationNode(c.uNode), c.iRagdollNode) << c.uNode;
        EXPECT_EQ(p->GetMasterOrientationAnimNode(c.uNode), c.iMaster) << c.uNode;
    }
    EXPECT_EQ(p->m_uNumLinks, 5u);
    EXPECT_EQ(p->m_pxAngularLimits[0].afLimits[3], 0.3f);
    EXPECT_EQ(p->m_pxNodes[1].ucAimNode, 2);
    EXPECT_EQ(p->m_aucRootFrame[3], 3);

    // Without masters there is no master table.
    EXPECT_EQ(Process(RW::Body(Stick("plain"))), 1);
    const Description* q = RS::GetRagdollDescription("plain");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->m_pxMasters, nullptr);
    for (u32 u = 0; u < 4; ++u)
        EXPECT_EQ(q->GetMasterOrientationAnimNode(u), -1);

    // A second chunk of a name held is refused and the first kept; a level
    // reset keeps them all.
    RW::Description xOther = Stick("stick");
    // Without links the second chunk differs from the first, so finding five links on the held
    // description later proves that it was not overwritten.
    xOther.xLinks.clear();
    EXPECT_EQ(Process(RW::Body(xOther)), 0);
    Orvan_Physics_System::Reset();
    // The pointer itself is compared: a reset must leave the description at its address, not load
    // an equal copy.
    EXPECT_EQ(RS::GetRagdollDescription("stick"), p);
    EXPECT_EQ(p->m_uNumLinks, 5u);
    EXPECT_EQ(Process(RW::Body(xOther)), 0);
    EXPECT_EQ(RS::s_xRagdollDescriptionTree.GetCount(), 2u);
    // Unlike the reset above, Shutdown drops the descriptions too, so p and q must not be used
    // from here on. TearDown calls it a second time, on an empty store.
    RS::Shutdown();
    EXPECT_EQ(RS::s_xRagdollDescriptionTree.GetCount(), 0u);
    EXPECT_EQ(RS::GetRagdollDescription("stick"), nullptr);
}

TEST_F(Ragdolls, BadDescriptionsAreRefusedWholeAndChangeNothing)
{
    const std::vector<u8> xGood = RW::Body(Stick("good"));
    struct Case
    {
        const char* pszName;
        RW::Description d;
    };
    std::vector<Case> axCases;
    // Takes the valid stick, spoils it through the given function and keeps the result, so a
    // refusal can be put down to that one change.
    auto Add = [&](const char* pszName, auto fnChange) {
        RW::Description d = Stick("bad");
        fnChange(d);
        axCases.push_back({pszName, d});
    };
    // With four animation nodes the valid indices are 0 to 3, which makes 4 the first bad one.
    Add("a node past the count", [](RW::Description& d) { d.xNodes[2][0] = 4; });
    Add("an aim node past the count", [](RW::Description& d) { d.xNodes[1][1] = 200; });
    Add("a link past the count", [](RW::Description& d) { d.xLinks[1][1] = 4; });
    Add("a limit past the count", [](RW::Description& d) { d.xLimits[0].ucAnimNodeA = 9; });
    Add("a master past the count", [](RW::Description& d) { d.xMasters = {{1, 4}}; });
    Add("more than 256 animation nodes", [](RW::Description& d) { d.uAnimationNodes = 257; });
    Add("more than 256 ragdoll nodes", [](RW::Description& d) {
        // The animation node count is raised to its limit of 256, which is allowed, so that only
        // the 257 ragdoll nodes can cause the refusal.
        d.uAnimationNodes = 256;
        d.xNodes.assign(257, {0, 0, 0});
    });
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(Process(RW::Body(c.d)), 0);
        EXPECT_EQ(RS::GetRagdollDescription("bad"), nullptr);
    }
    // Cut anywhere after the name, and counts that the body cannot hold.
    const size_t uName = 8;
    // Process works out the header size from the shortened body, so header and stream agree and
    // the parser has to notice by itself that the fields run out.
    for (size_t uCut = uName; uCut < xGood.size(); ++uCut)
        EXPECT_EQ(Process(std::vector<u8>(xGood.begin(), xGood.begin() + static_cast<long>(uCut))), 0) << uCut;
    std::vector<u8> xHuge = xGood;
    xHuge[uName + 4] = 0x7F; // the ragdoll node count
    EXPECT_EQ(Process(xHuge), 0);
    xHuge = xGood;
    // The offset walks the layout: the name, two counts of four bytes, then four nodes of three
    // bytes. In either byte order the count becomes at least 255, far more links than the rest of
    // the body can hold.
    xHuge[uName + 4 + 4 + 12] = 0xFF; // the link count
    EXPECT_EQ(Process(xHuge), 0);
    EXPECT_EQ(Process(xGood, 1), 0) << "version 1";
    EXPECT_EQ(RS::s_xRagdollDescriptionTree.GetCount(), 0u);
    // The untouched bytes still load, so none of the refused attempts left the name "good" behind.
    EXPECT_EQ(Process(xGood), 1);
}

class DroppedRagdoll : public Ragdolls
{
protected:
    void SetUp() override
    {
        Ragdolls::SetUp();
        HierarchyWriter::Skin k;
        k.xName = "stick";
        // Bones 1 and 3 hang from the root and 2 hangs from 1. The frames are relative to the
        // parent, so bone 2 stands 0.5 + 0.5 = 1 along x from the root.
        k.xParents = {0, 0, 1, 0};
        k.xFrames = {{{0, 0, 0}, {0, 0, 0, 1}},
                     {{0.5f, 0, 0}, {0, 0, 0, 1}},
                     {{0.5f, 0, 0}, {0, 0, 0, 1}},
                     {{0, 0.5f, 0}, {0, 0, 0, 1}}};
        ASSERT_EQ(HierarchyWriter::LoadSkin(k), 1);
        ASSERT_EQ(Process(RW::Body(Stick("stick"))), 1);
        m_pxModel = new Orvan_Animation("stick");
        ASSERT_NE(m_pxModel->GetSkin(), nullptr);
        // The root starts 1.5 above the floor, which lies at y = 0, with negative y being up.
        m_pxModel->m_xWorldPosition = {1.0f, -1.5f, 2.0f};
    }
    void TearDown() override
    {
        // The ragdolls were created over this model and write their pose into it, so they must be
        // gone before it is deleted. The model in turn goes before the animation system shuts
        // down.
        Orvan_Physics_Ragdoll_System::Reset();
        delete m_pxModel;
        Ragdolls::TearDown();
    }

    Orvan_Animation* m_pxModel = nullptr;
    // As a member this is built before SetUp runs and destroyed after TearDown, so it outlasts the
    // ragdolls that fall on it.
    LoadedWorld m_xWorld{PEW::DemoWorld()};
};

TEST_F(DroppedRagdoll, FallsComesToRestOnTheFloorAndWritesItsPose)
{
    const int h = RS::CreateRagdoll("stick", m_pxModel, {0.5f, 0, 0});
    Orvan_Physics_Ragdoll* r = RS::GetRagdoll(h);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetNumberOfNodes(), 4u);
    // Laid over the rest pose at the model's place.
    ExpectNear(r->GetNode(0)->GetPosition(), {1.0f, -1.5f, 2.0f});
    // The model's x of 1 plus two bones of 0.5 gives 2. Node 3 below hangs 0.5 under the root:
    // -1.5 + 0.5 = -1.
    ExpectNear(r->GetNode(2)->GetPosition(), {2.0f, -1.5f, 2.0f});
    ExpectNear(r->GetNode(3)->GetPosition(), {1.0f, -1.0f, 2.0f});

    // Cleared first, so that finding it set after the fall shows that the ragdoll's pose output
    // set it.
    Orvan_Hierarchy_System::s_bBonesInWorldspace = false;
    int iSteps = 0;
    // The cap of 500 steps of 0.02 s is ten seconds; a ragdoll that never settles fails the
    // assertion below and does not hang the test.
    for (; iSteps < 500 && !r->IsAsleep(); ++iSteps)
        Steps(1);
    ASSERT_TRUE(r->IsAsleep()) << iSteps;
    // Resting on the floor: no node below a radius above it, the lowest
    // there; it came to rest on its leg and the arm's end.
    float fLowest = -1e30f;
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_LT(r->GetNode(i)->GetPosition().y, -0.149f) << i;
        // The lowest node has the greatest y, hence the maximum. It must end at -0.15, one node
        // radius above the floor.
        fLowest = Orvan_Maths::Max(fLowest, r->GetNode(i)->GetPosition().y);
    }
    EXPECT_NEAR(fLowest, -0.15f, 1e-3f);
    EXPECT_GT(r->GetNode(2)->GetPosition().x, 2.0f);
    // Links held.
    EXPECT_NEAR((r->GetNode(1)->GetPosition() - r->GetNode(2)->GetPosition()).Magnitude(), 0.5f, 0.02f);
    // Asleep: no contact left, the pose in the tween store in world space.
    EXPECT_EQ(ContactBlocks(), 0u);
    const Orvan_Hierarchy_Tween& t = m_pxModel->GetTweenStore();
    EXPECT_TRUE(t.IsPositionDataValid());
    EXPECT_TRUE(t.IsPositionDataInWorldspace());
    EXPECT_TRUE(Orvan_Hierarchy_System::s_bBonesInWorldspace);
    ASSERT_GE(t.GetNumberOfBones(), 4u);
    for (u32 i = 0; i < 4; ++i)
    {
        Orvan_Vector_3 p;
        t.GetBoneData(i)->GetPosition(p);
        ExpectNear(Orvan_AVector3(p), r->GetNode(i)->GetPosition(), 1e-5f);
    }
    // Asleep it is no longer stepped.
    const Orvan_AVector3 xAt = r->GetNode(0)->GetPosition();
    Steps(5);
    ExpectNear(r->GetNode(0)->GetPosition(), xAt, 0.0f);
    Orvan_Physics_System::Reset();
    EXPECT_EQ(RS::GetRagdoll(h), nullptr);
    EXPECT_EQ(RS::GetNumberOfRagdolls(), 0u);
}

TEST_F(DroppedRagdoll, NodeZeroFallsTwiceAsFastAndTheRestKeepTheirVelocity)
{
    RW::Description d = Stick("loose");
    // With no links or limits the nodes cannot pull on one another, so one step shows the plain
    // integration of each node.
    d.xLinks.clear();
    d.xLimits.clear();
    ASSERT_EQ(Process(RW::Body(d)), 1);
    Orvan_Physics_Ragdoll* r = RS::GetRagdoll(RS::CreateRagdoll("loose", m_pxModel, {1.0f, 0, 0}));
    ASSERT_NE(r, nullptr);
    std::vector<Orvan_AVector3> axStart;
    for (u32 i = 0; i < 4; ++i)
        axStart.push_back(r->GetNode(i)->GetPosition());
    Steps(1);
    // A start velocity of 1 per second is 0.02 a step, scaled by what a step retains. Gravity adds
    // 10 * 0.02 * 0.02 = 0.004 to y, and twice that, 0.008, for node 0.
    const float fKept = 0.02f * r->m_fVelocityRetention;
    for (u32 i = 0; i < 4; ++i)
        ExpectNear(r->GetNode(i)->GetPosition() - axStart[i], {fKept, (i == 0 ? 2.0f : 1.0f) * 0.004f, 0}, 1e-5f);
}

TEST_F(DroppedRagdoll, ContactsHoldANodeUntilItLiftsOrSlidesAway)
{
    const PEW::Layout L = PEW::Build(PEW::DemoWorld());
    // The floor triangle under (1, 2): the second of the quad from (0, 0)
    // to (8, 8).
    const u32 uFace = L.FaceID(0, 3, 1);
    struct Case
    {
        const char* pszName;
        Orvan_AVector3 xMove; // from the contact
        bool bHolds;
        Orvan_AVector3 xAfter; // from the contact
    } const axCases[] = {
        {"lifted 0.001 and slid a little: pinned along the plane", {0.001f, -0.001f, 0}, true, {0, -0.001f, 0}},
        {"lifted 0.003: free", {0.001f, -0.003f, 0}, false, {0.001f, -0.003f, 0}},
        {"sunk 0.01 and slid a little: back at the contact", {0.005f, 0.01f, 0}, true, {0, 0, 0}},
        {"sunk 0.01 and slid 0.05: free, lifted back to the plane", {0.05f, 0.01f, 0}, false, {0.05f, 0, 0}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Orvan_Physics_Ragdoll* r = RS::GetRagdoll(RS::CreateRagdoll("stick", m_pxModel, {0, 0, 0}));
        ASSERT_NE(r, nullptr);
        Orvan_Physics_Ragdoll_Node& n = *r->GetNode(0);
        const Orvan_AVector3 xContact(1.0f, -0.15f, 2.0f);
        Orvan_Physics_Contact* pxContact = Orvan_Physics_Contact::Create();
        ASSERT_NE(pxContact, nullptr);
        // The contact is set up by hand at rest height, 0.15 above the floor. Its depth starts at
        // 0, so the depth read afterwards comes from this one pass.
        pxContact->m_xPosition = xContact;
        pxContact->m_uPolygon = uFace;
        pxContact->m_fDepth = 0.0f;
        // From here the node owns the contact: either SatisfyContacts lets it go or the reset at
        // the end of the case gives it back to the pool.
        n.m_pxContacts = pxContact;
        n.m_xPosition = xContact + c.xMove;
        r->SatisfyContacts();
        EXPECT_EQ(n.m_pxContacts != nullptr, c.bHolds);
        ExpectNear(n.m_xPosition - xContact, c.xAfter, 1e-5f);
        if (c.bHolds)
        {
            // A held contact remembers 0.8 of how far the node had sunk: 0.01 gives 0.008. A
            // lifted node has a negative y move, which counts as 0.
            EXPECT_NEAR(n.m_pxContacts->m_fDepth, 0.8f * Orvan_Maths::Max(c.xMove.y, 0.0f), 1e-6f);
        }
        RS::Reset();
        EXPECT_EQ(ContactBlocks(), 0u);
    }
}

// The parser accepts these descriptions, since their indices are below the animation node count.
// The faults show only when CreateRagdoll compares them with the simulated nodes and with the
// skin.
TEST_F(DroppedRagdoll, ADescriptionThatDoesNotFitTheModelMakesNoRagdoll)
{
    struct Case
    {
        const char* pszName;
        RW::Description d;
    };
    std::vector<Case> axCases;
    auto Add = [&](const char* pszName, auto fnChange) {
        RW::Description d = Stick(pszName);
        fnChange(d);
        axCases.push_back({pszName, d});
    };
    Add("a link to a node not simulated", [](RW::Description& d) {
        // With a count of five, index 4 passes the parser although the stick has no node that
        // simulates it.
        d.uAnimationNodes = 5;
        d.xLinks.push_back({0, 4});
    });
    Add("a limit on a node not simulated", [](RW::Description& d) {
        d.uAnimationNodes = 5;
        d.xLimits[0].ucAnimNodeB = 4;
    });
    Add("an aim node not simulated", [](RW::Description& d) {
        d.uAnimationNodes = 5;
        d.xNodes[1][1] = 4;
    });
    Add("a root frame node not simulated", [](RW::Description& d) {
        d.uAnimationNodes = 5;
        d.aucRootFrame[2] = 4;
    });
    Add("a simulated bone the skin lacks", [](RW::Description& d) {
        d.uAnimationNodes = 5;
        d.xNodes.push_back({4, 0, 0});
    });
    Add("a master the skin lacks", [](RW::Description& d) {
        d.uAnimationNodes = 5;
        d.xMasters = {{2, 4}};
    });
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        // The case name doubles as the description's name, which keeps the names distinct; a
        // repeated one would be refused here as already held.
        ASSERT_EQ(Process(RW::Body(c.d)), 1);
        EXPECT_EQ(RS::CreateRagdoll(c.pszName, m_pxModel, {0, 0, 0}), -1);
    }
    Orvan_Animation xNoSkin("no such skin");
    EXPECT_EQ(RS::CreateRagdoll("stick", &xNoSkin, {0, 0, 0}), -1);
    EXPECT_EQ(RS::CreateRagdoll("no such ragdoll", m_pxModel, {0, 0, 0}), -1);
    EXPECT_EQ(RS::CreateRagdoll(nullptr, m_pxModel, {0, 0, 0}), -1);
    EXPECT_EQ(RS::GetNumberOfRagdolls(), 0u);
}

TEST_F(DroppedRagdoll, AResetGivesBackTheContactsOfRagdollsStillAwake)
{
    // Node 3 hangs at -0.8 + 0.5 = -0.3, just 0.15 above the height at which a node touches the
    // floor, so contact comes within a few steps.
    m_pxModel->m_xWorldPosition = {1.0f, -0.8f, 2.0f};
    Orvan_Physics_Ragdoll* r = RS::GetRagdoll(RS::CreateRagdoll("stick", m_pxModel, {0, 0, 0}));
    ASSERT_NE(r, nullptr);
    // Stops at the first contact, long before the ragdoll can settle. It is then still awake and
    // holding contacts when the reset comes.
    for (int i = 0; i < 40 && ContactBlocks() == 0; ++i)
        Steps(1);
    ASSERT_GT(ContactBlocks(), 0u);
    EXPECT_FALSE(r->IsAsleep());
    Orvan_Physics_System::Reset();
    EXPECT_EQ(ContactBlocks(), 0u);
    EXPECT_EQ(RS::GetNumberOfRagdolls(), 0u);
}

TEST_F(DroppedRagdoll, AngularLimitsPullABentLimbBackAndLeaveOneWithinThem)
{
    // The limit from node 1 to node 2 leaves x (the bone's own axis) free
    // and holds y and z within 0.3 (about 35 degrees of bend).
    struct Case
    {
        const char* pszName;
        float fBend; // radians about z
        bool bPulled;
    } const axCases[] = {
        {"bent 10 degrees: within the limit", 0.1745f, false},
        {"bent 90 degrees: pulled back a quarter of the way", 1.5708f, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Orvan_Physics_Ragdoll* r = RS::GetRagdoll(RS::CreateRagdoll("stick", m_pxModel, {0, 0, 0}));
        ASSERT_NE(r, nullptr);
        const Orvan_AVector3 A = r->GetNode(1)->GetPosition();
        // The bent position keeps the bone's length of 0.5, so only the direction from node 1 is
        // wrong. The constraint pass is then called alone, without gravity or links.
        const Orvan_AVector3 xBent = A + Orvan_AVector3(std::cos(c.fBend), std::sin(c.fBend), 0) * 0.5f;
        r->GetNode(2)->m_xPosition = xBent;
        r->SatisfyAngularConstraints();
        if (!c.bPulled)
        {
            ExpectNear(r->GetNode(2)->GetPosition(), xBent, 1e-6f);
            ExpectNear(r->GetNode(1)->GetPosition(), A, 1e-6f);
        }
        else
        {
            // The target lies 2 asin(0.3) round from the rest direction;
            // each node takes a quarter of the way to it.
            const float fLimit = 2.0f * std::asin(0.3f);
            const Orvan_AVector3 xTarget = A + Orvan_AVector3(std::cos(fLimit), std::sin(fLimit), 0) * 0.5f;
            // The correction is shared equally and in opposite directions, so the midpoint of the
            // two nodes stays put. Here it is about (-0.10, 0.05, 0).
            const Orvan_AVector3 e = (xBent - xTarget) * 0.25f;
            ExpectNear(r->GetNode(1)->GetPosition(), A + e, 2e-3f);
            ExpectNear(r->GetNode(2)->GetPosition(), xBent - e, 2e-3f);
        }
        RS::Reset();
    }
}
