/*
 * Tests the two ways a body is carried by what it stands on: rest frames, which pass on a
 * platform's last movement, and conveyor force fields, which drive whatever touches their box. A
 * rest frame belongs to its platform but is also held by links from riders. UpdateAll takes in the
 * platform's motion and removes frames that neither a body nor a link holds any longer. Frames and
 * fields both live in global lists, which the tests walk to see what is left.
 */
#include "engine/physics/Orvan_Physics_ForceField.h"
#include "engine/physics/Orvan_Physics_RestFrame.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace PEW = PhysicsEnvironmentWriter;

namespace
{
typedef Orvan_Physics_RigidBodyInstance Body;
typedef Orvan_Physics_RestFrame Frame;
typedef Orvan_AVector3 V;

u32 FrameCount()
{
    u32 u = 0;
    for (const Frame* f = Frame::GetHeadOfList(); f != nullptr; f = f->GetNext())
        ++u;
    return u;
}

// A quarter turn about the vertical: x goes to -z.
const Orvan_Matrix_3x3 QUARTER_TURN(0, 0, 1, 0, 1, 0, -1, 0, 0);
} // namespace

class RestFrames : public PhysicsWorld
{
protected:
    // Makes a slab that only the test moves. It is teleported into place before it becomes a rest
    // frame. The object keeps using m_xSlab, which is why the box is a fixture member.
    Orvan_Physics_Object* Platform(const Orvan_Vector_3& xAt)
    {
        Orvan_Physics_Object* o = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
        o->SetCollisionObject(&m_xSlab);
        o->TeleportTo(xAt);
        o->SetUseAsRestFrame(true);
        return o;
    }
    Orvan_Collision_Box m_xSlab{-2.0f, 2.0f, -0.1f, 0.1f, -2.0f, 2.0f};
};

TEST_F(RestFrames, AFrameCarriesAndTurnsWhatStandsOnItByItsLastStep)
{
    Orvan_Physics_Object* p = Platform({0, -1, 0});
    Frame* f = p->GetOwnedRestFrame();
    ASSERT_NE(f, nullptr);
    // Switching it on again makes no second frame.
    p->SetUseAsRestFrame(true);
    EXPECT_EQ(p->GetOwnedRestFrame(), f);
    EXPECT_EQ(FrameCount(), 1u);

    Orvan_Physics_Object* r = AwakeBox();
    // The slab's top is at -1.1 and the box is half a unit high from its centre, so at -1.6 it
    // stands exactly on the slab.
    r->TeleportTo({1, -1.6f, 0});
    Body& b = *r->GetBody();
    struct Case
    {
        const char* pszName;
        Orvan_Vector_3 xPlatformAt;
        bool bTurn;
        V xRiderAt;
        V xRiderX; // the rider's x axis after
    } const axCases[] = {
        {"still: nothing moves", {0, -1, 0}, false, {1, -1.6f, 0}, {1, 0, 0}},
        {"risen 0.1", {0, -1.1f, 0}, false, {1, -1.7f, 0}, {1, 0, 0}},
        {"turned a quarter about its centre", {0, -1.1f, 0}, true, {0, -1.7f, -1}, {0, 0, -1}},
    };
    // The cases build on one another, since platform and rider stay where the last one left them.
    // In the third the rider's offset from the slab's centre, (1, -0.6, 0), turns to (0, -0.6,
    // -1).
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        p->SetPosition(c.xPlatformAt);
        if (c.bTurn)
            p->SetOrientation(QUARTER_TURN);
        // The order matters: the frame first takes in the platform's new place, then the rider
        // links to it, and the move applies that motion and uses up the link.
        Frame::UpdateAll();
        b.LinkToRestFrame(f);
        EXPECT_EQ(f->GetLinkCount(), 1u);
        b.MoveWithRestFrame();
        ExpectNear(b.m_xCentreOfMass, c.xRiderAt, 1e-5f);
        ExpectNear(b.m_xOrientation.GetColumn1(), c.xRiderX, 1e-5f);
        // The link lasts one move.
        EXPECT_FALSE(b.HasRestFrame());
        EXPECT_EQ(f->GetLinkCount(), 0u);
        b.MoveWithRestFrame();
        ExpectNear(b.m_xCentreOfMass, c.xRiderAt, 1e-5f);
        Frame::UpdateAll();
    }
}

TEST_F(RestFrames, AFrameOutlivesItsBodyWhileAnythingHoldsIt)
{
    Orvan_Physics_Object* p = Platform({0, -1, 0});
    Frame* f = p->GetOwnedRestFrame();
    ASSERT_NE(f, nullptr);
    Orvan_Physics_Object* a = AwakeBox();
    Orvan_Physics_Object* b = AwakeBox();
    a->GetBody()->LinkToRestFrame(f);
    b->GetBody()->LinkToRestFrame(f);
    EXPECT_EQ(f->GetLinkCount(), 2u);
    Orvan_Physics_Object::Destroy(p);
    // The frame can still be read here because two links hold it, though its body is gone.
    EXPECT_EQ(f->GetBody(), nullptr);
    Frame::UpdateAll();
    EXPECT_EQ(FrameCount(), 1u);
    a->GetBody()->UnlinkFromRestFrame();
    Frame::UpdateAll();
    EXPECT_EQ(FrameCount(), 1u);
    // Moving with a frame drops the link even when the platform no longer exists. That was the
    // last one, so the next UpdateAll removes the frame and f must not be used after it.
    b->GetBody()->MoveWithRestFrame();
    Frame::UpdateAll();
    EXPECT_EQ(FrameCount(), 0u);

    Frame::Destroy(nullptr);
    Platform({0, -3, 0});
    Platform({0, -5, 0});
    EXPECT_EQ(FrameCount(), 2u);
    Orvan_Physics_System::Reset();
    EXPECT_EQ(FrameCount(), 0u);
}

TEST_F(RestFrames, ACrateOnARisingLiftRisesWithIt)
{
    const LoadedWorld w(PEW::DemoWorld());
    Orvan_Physics_Object* p = Platform({0, -1, 0});
    Orvan_Physics_Object* c = AwakeBox();
    c->TeleportTo({0.5f, -1.7f, 0.3f});
    // Settled on the still lift first.
    Steps(60);
    const float fGap = c->GetBody()->m_xCentreOfMass.y - p->GetBody()->m_xCentreOfMass.y;
    // Half the slab's height plus half the crate's, 0.1 + 0.5, negative because up is negative y.
    EXPECT_NEAR(fGap, -0.6f, 0.03f);
    for (int i = 1; i <= 30; ++i)
    {
        // A rise of 0.1 per step of 0.02 s is 5 per second; thirty steps take the lift from -1 to
        // -4.
        p->SetPosition({0, -1.0f - 0.1f * static_cast<float>(i), 0});
        Steps(1);
    }
    EXPECT_NEAR(p->GetBody()->m_xCentreOfMass.y, -4.0f, 1e-5f);
    EXPECT_NEAR(c->GetBody()->m_xCentreOfMass.y - p->GetBody()->m_xCentreOfMass.y, fGap, 0.05f);
    EXPECT_NEAR(c->GetBody()->m_xCentreOfMass.x, 0.5f, 0.05f);
}

class Conveyors : public PhysicsWorld
{
protected:
    void TearDown() override
    {
        // The tests leave their fields in the global list, so it is emptied before the physics
        // world goes.
        Orvan_Physics_ForceField::ResetAll();
        PhysicsWorld::TearDown();
    }
    LoadedWorld m_xWorld{PEW::DemoWorld()};
};

TEST_F(Conveyors, ABeltCarriesWhatTouchesItAtItsVelocity)
{
    // A belt along x over the floor, reaching into the bottoms of boxes on it.
    const Orvan_AMatrix3x3 I(1, 0, 0, 0, 1, 0, 0, 0, 1);
    auto* pxBelt = new Orvan_Physics_ForceField_Conveyor(V(1, 0, 0), Orvan_OBB(V(6, 0.1f, 1), V(0, -0.05f, 0), I));
    Orvan_Physics_Object* c = AwakeBox();
    // The belt's box reaches from y = -0.15 to 0.05, and the crate's bottom at -0.01 lies inside
    // it. The bodies are three apart along x, so they do not meet during the run.
    c->TeleportTo({-3, -0.51f, 0});
    Orvan_Physics_Object* s = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_STATIC);
    s->SetCollisionObject(&m_xUnitBox);
    s->TeleportTo({3, -0.5f, 0});
    Orvan_Physics_Object* a = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR);
    a->SetCollisionObject(&m_xUnitBox);
    a->TeleportTo({0, -0.51f, -0.3f});
    a->WakeUp();
    // Twenty steps let both boxes reach the belt's speed before measuring. After that a speed of 1
    // gives 0.02 a step and 0.2 over ten steps.
    Steps(20);
    const float fCrate = c->GetBody()->m_xCentreOfMass.x, fActor = a->GetBody()->m_xCentreOfMass.x;
    for (int i = 0; i < 10; ++i)
    {
        const float x = c->GetBody()->m_xCentreOfMass.x;
        Steps(1);
        EXPECT_NEAR(c->GetBody()->m_xCentreOfMass.x - x, 0.02f, 2e-3f) << i;
        EXPECT_FALSE(c->IsAsleep());
    }
    EXPECT_NEAR(c->GetBody()->m_xCentreOfMass.x - fCrate, 0.2f, 0.01f);
    EXPECT_NEAR(a->GetBody()->m_xCentreOfMass.x - fActor, 0.2f, 0.01f);
    EXPECT_EQ(s->GetBody()->m_xCentreOfMass.x, 3.0f);

    // Switched off, it carries nothing.
    pxBelt->SetActive(false);
    // The first five steps let the crate slide to a halt; only the next five must show no
    // movement.
    Steps(5);
    const float fStopped = c->GetBody()->m_xCentreOfMass.x;
    Steps(5);
    EXPECT_NEAR(c->GetBody()->m_xCentreOfMass.x, fStopped, 1e-3f);
    pxBelt->SetActive(true);
    Steps(5);
    EXPECT_GT(c->GetBody()->m_xCentreOfMass.x, fStopped + 0.08f);
}

TEST_F(Conveyors, ATurnedBeltLeavesBoxesInItsWorldBoxButNotOnIt)
{
    // Turned 45 degrees about the vertical, its length runs from (1.41,
    // -1.41) to (-1.41, 1.41) in x and z: the corners of its world box at
    // (1.4, 1.4) and (-1.4, -1.4) are off the belt.
    const float k = std::sqrt(0.5f);
    const Orvan_AMatrix3x3 T(k, 0, -k, 0, 1, 0, k, 0, k);
    // The pointer need not be kept, because constructing the field enters it in the global list.
    new Orvan_Physics_ForceField_Conveyor(V(0, 0, 1), Orvan_OBB(V(2, 0.1f, 0.3f), V(0, -0.05f, 0), T));
    Orvan_Physics_Object* c = AwakeBox();
    // Inside the belt's world box, but the crate's nearest corner at (0.8, 0.8) is 1.6 * 0.707 =
    // 1.13 from the belt's centre line, well past its half width of 0.3. The other box sits right
    // on that line.
    c->TeleportTo({1.3f, -0.51f, 1.3f});
    Orvan_Physics_Object* d = AwakeBox();
    d->TeleportTo({0.5f, -0.51f, -0.5f});
    const float fZ = c->GetBody()->m_xCentreOfMass.z;
    Steps(10);
    EXPECT_NEAR(c->GetBody()->m_xCentreOfMass.z, fZ, 1e-3f);
    EXPECT_GT(d->GetBody()->m_xCentreOfMass.z, -0.4f);
}

TEST_F(Conveyors, FieldsAreUpdatedDeletedWhenMarkedAndNumberedAfreshAfterAReset)
{
    const Orvan_OBB xBox(V(1, 1, 1), V(50, 50, 50), Orvan_AMatrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    auto* f0 = new Orvan_Physics_ForceField_Conveyor(V(1, 0, 0), xBox);
    auto* f1 = new Orvan_Physics_ForceField_Conveyor(V(1, 0, 0), xBox);
    auto* f2 = new Orvan_Physics_ForceField_Conveyor(V(1, 0, 0), xBox);
    auto* f3 = new Orvan_Physics_ForceField_Conveyor(V(1, 0, 0), xBox);
    auto* f4 = new Orvan_Physics_ForceField_Conveyor(V(1, 0, 0), xBox);
    EXPECT_EQ(f0->GetID(), 0u);
    EXPECT_EQ(f4->GetID(), 4u);
    // Bucket by bucket (id & 3), newest first in each.
    std::vector<u32> auOrder;
    for (Orvan_Physics_ForceField* f = Orvan_Physics_ForceField::GetFirst(); f != nullptr; f = f->GetNext())
        auOrder.push_back(f->GetID());
    EXPECT_EQ(auOrder, (std::vector<u32>{4, 0, 1, 2, 3}));
    // Marking alone removes nothing; the next UpdateAll deletes the field, and f2 dangles from
    // then on.
    f2->MarkForDeletion();
    Orvan_Physics_ForceField::UpdateAll();
    auOrder.clear();
    for (Orvan_Physics_ForceField* f = Orvan_Physics_ForceField::GetFirst(); f != nullptr; f = f->GetNext())
        auOrder.push_back(f->GetID());
    EXPECT_EQ(auOrder, (std::vector<u32>{4, 0, 1, 3}));
    // A field may also be deleted directly. It has to leave its bucket as it goes, or the reset
    // below would meet a freed field.
    delete f1;
    (void)f3;
    Orvan_Physics_System::Reset();
    EXPECT_EQ(Orvan_Physics_ForceField::GetFirst(), nullptr);
    auto* g = new Orvan_Physics_ForceField_Conveyor(V(1, 0, 0), xBox);
    EXPECT_EQ(g->GetID(), 0u);
}
