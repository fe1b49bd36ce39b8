/*
 * Joins the entity fixture, the physics system and a fake navigation graph in one test fixture. A
 * test makes an Object, can give it a body, hands it a Payload through Deliver, and then reads
 * what the object logged or which connections FakeNav counts as blocked. Engine code reaches the
 * graph through Orvan_NavigationGraph::Install, so it is in place only between SetUp and TearDown.
 * In Object, placements are logged and passed on to the engine class, while update messages stop
 * at a counter.
 */
#pragma once
// Support of the physical-object tests: the entity side and a physics world
// together, a server half that logs its placements and updates, a waypoint
// graph whose waypoints stand for a column two units tall above them, and
// messages with big-endian payloads.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_ClientEntity_PhysicalObject.h"
#include "engine/entity/Orvan_NavigationGraph.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "tests/engine/entity/EntityTestSupport.h"

#include <map>
#include <utility>
#include <vector>

namespace ObjectTest
{
class Object : public Orvan_ServerEntity_PhysicalObject
{
public:
    // Orvan_Entity_Server is a virtual base, so the most derived class has to construct it itself,
    // with the same GUID as the direct base.
    explicit Object(u32 uGUID, u16 uClassification = 100)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0)
    {
        SetClassification(uClassification);
    }
    // Gives the object an externally controlled body with the box.
    void GiveBody(const Orvan_Collision_Object& rxShape,
                  ORVAN_PHYSICS_OBJECT_TYPE eType = ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED)
    {
        // The body must be set first, because the shape is given to it through m_pxPhysicsObject.
        SetPhysicsObject(Orvan_Physics_Object::Create(eType));
        m_pxPhysicsObject->SetCollisionObject(&rxShape);
    }
    void SetPosition(const Orvan_Vector_3& xPosition) override
    {
        // Logged before the base call, so entry i of both lists gives the place asked for and the
        // health at that moment. A test can tell from this whether a health change came before or
        // after the move.
        m_axPlaced.push_back(xPosition);
        m_afHealthWhenPlaced.push_back(m_fHealth);
        Orvan_ServerEntity_PhysicalObject::SetPosition(xPosition);
    }
    // The base is not called, so this override and the next only count the requests.
    void MakeClientUpdateMessage() override { ++m_iUpdates; }
    void ForceUpdateMessage() override { ++m_iForced; }
    void SetLinkWord(u32 uWord) { m_uLinkWord = uWord; }

    std::vector<Orvan_Vector_3> m_axPlaced;
    std::vector<float> m_afHealthWhenPlaced;
    int m_iUpdates = 0;
    int m_iForced = 0;
};

// Waypoints with their connections; a waypoint is found by a box that meets
// the column from its place to two units above it (y falls upwards).
class FakeNav : public Orvan_NavigationGraph
{
public:
    struct Waypoint
    {
        Orvan_Vector_3 xPosition;
        std::vector<u16> xTargets;
    };
    std::vector<Waypoint> m_axWaypoints;
    // A count rather than a flag, because several blockers can hold one connection: two blocks and
    // one release leave 1.
    std::map<std::pair<u16, u16>, int> m_xBlockers;

    u16 GetWaypointCount() const override { return static_cast<u16>(m_axWaypoints.size()); }
    bool GetWaypoint(u16 uWaypoint, Orvan_Vector_3& rxPosition, u8& rucConnections) const override
    {
        if (uWaypoint >= m_axWaypoints.size())
            return false;
        rxPosition = m_axWaypoints[uWaypoint].xPosition;
        // The result is a u8, so a waypoint here can report at most 255 connections.
        rucConnections = static_cast<u8>(m_axWaypoints[uWaypoint].xTargets.size());
        return true;
    }
    bool GetConnectionTarget(u16 uWaypoint, u16 uConnection, u16& ruTarget) const override
    {
        if (uWaypoint >= m_axWaypoints.size() || uConnection >= m_axWaypoints[uWaypoint].xTargets.size())
            return false;
        ruTarget = m_axWaypoints[uWaypoint].xTargets[uConnection];
        return true;
    }
    void TestWaypointsInBB(const Orvan_Bounding_Box& b, bool (*pfnCallback)(unsigned short)) override
    {
        for (u16 i = 0; i < m_axWaypoints.size(); ++i)
        {
            const Orvan_Vector_3& p = m_axWaypoints[i].xPosition;
            // A smaller y is higher, so a waypoint at y = 0 covers -2 to 0: a box from -3 to -1
            // meets it, one from 1 to 2 does not, and touching edges count. The callback stands
            // last in the chain, so it runs only for waypoints that meet the box, and its false
            // ends the search.
            if (p.x >= b.fMinX && p.x <= b.fMaxX && p.z >= b.fMinZ && p.z <= b.fMaxZ && p.y - 2.0f <= b.fMaxY &&
                p.y >= b.fMinY && !pfnCallback(i))
                return;
        }
    }
    void MarkConnectionAsBlocked(const Orvan_AI_NavConnection_Index& x, bool bBlocked) override
    {
        m_xBlockers[{x.uWaypoint, x.uConnection}] += bBlocked ? 1 : -1;
    }
    int Blockers(u16 uWaypoint, u16 uConnection) const
    {
        auto it = m_xBlockers.find({uWaypoint, uConnection});
        // A pair that was never marked counts as 0; find does not add an entry for it as
        // operator[] would.
        return it == m_xBlockers.end() ? 0 : it->second;
    }
};

class Fixture : public EntityTest::Fixture
{
protected:
    void SetUp() override
    {
        EntityTest::Fixture::SetUp();
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_Physics_Object::SetDefaultFlagsOfPolysToIgnoreCallback(nullptr);
        Orvan_Physics_System::Initialise();
        Orvan_NavigationGraph::Install(&m_xNav);
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it has to be taken out
        // before the fixture is gone.
        Orvan_NavigationGraph::Install(nullptr);
        Orvan_ServerEntity_PhysicalObject::ShutdownWaypointLinkBlockCalculations();
        // An object may still hold a physics body at this point, so the physics system is shut
        // down only after the entity side.
        EntityTest::Fixture::TearDown();
        Orvan_Physics_System::Reset();
        Orvan_Physics_System::Shutdown();
        Orvan_CommandConsole::Shutdown();
        Orvan_Timers::s_fGameTime = 0.0f;
    }

    // A message of the type with the payload bytes, handed to the half.
    template <class T> static bool Deliver(T& rxTo, u16 uType, const std::vector<u8>& xPayload = {}, float fTime = 0)
    {
        Orvan_Message* pxMessage =
            Orvan_Network::CreateMessage(uType, static_cast<unsigned int>(xPayload.size()), 0, nullptr);
        for (size_t i = 0; i < xPayload.size(); ++i)
            pxMessage->GetData()[i] = xPayload[i];
        pxMessage->uDestination = rxTo.GetGUID();
        pxMessage->uSender = rxTo.GetGUID();
        pxMessage->fTime = fTime;
        // The handler is called without going through Send, so its result can be returned. The
        // message is destroyed right after, so a handler must not keep the pointer.
        const bool bTaken = rxTo.HandleMessage(pxMessage);
        Orvan_Network::DestroyMessage(pxMessage);
        return bTaken;
    }

    FakeNav m_xNav;
};

// Big-endian payload builder.
class Payload
{
public:
    // U32(1) appends 0, 0, 0, 1. Values follow each other without padding, so one written after a
    // single U8 starts at an odd offset.
    Payload& U32(u32 u)
    {
        u8 a[4];
        Orvan_BE_WriteU32(a, u);
        m_x.insert(m_x.end(), a, a + 4);
        return *this;
    }
    Payload& F32(f32 f)
    {
        u8 a[4];
        Orvan_BE_WriteF32(a, f);
        m_x.insert(m_x.end(), a, a + 4);
        return *this;
    }
    Payload& U8(u8 u)
    {
        m_x.push_back(u);
        return *this;
    }
    // The reference points into the builder and is valid only while the Payload lives. A temporary
    // passed straight to Deliver lasts until that call is done.
    operator const std::vector<u8>&() const { return m_x; }

private:
    std::vector<u8> m_x;
};
} // namespace ObjectTest
