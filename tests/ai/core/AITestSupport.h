/*
 * Runs AI code against objects whose answers a test sets as plain fields. Fixture starts the
 * engine systems and installs its World, MakeActor creates an Actor, keeps ownership and lists it
 * there, and Frame sets the clocks and runs one AI update. Requests such as punches, damage or
 * dialogue are only written down in the Actor or World for the test to read afterwards. World
 * holds raw pointers, so its lists must be emptied once the actors are gone. Payload and Deliver
 * take a message from its bytes to its destruction.
 */
#pragma once
// Support of the AI tests: the entity side, a physics world and the AI
// system started as the game starts them; actors that answer the AI from
// plain fields; client halves with a scripted move and root motion; a
// world of those actors whose environment rays meet listed boxes; and
// big-endian payloads.
#include "ai/core/Orvan_AI_Navigation_System.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/core/Rulk_System.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_System.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <memory>
#include <vector>

namespace AITest
{
// A server actor whose answers are its fields. It owns its brain.
class Actor : public Orvan_ServerEntity_PhysicalObject, public Rulk_Project_Actor
{
public:
    // Orvan_Entity_Server is a virtual base, so the most derived class constructs it: the GUID has
    // to be passed here, and any initialiser for it in Orvan_ServerEntity_PhysicalObject is
    // skipped.
    explicit Actor(u32 uGUID, u16 uClassification = 0x8003, bool bNPC = true)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), m_bNPC(bNPC)
    {
        SetClassification(uClassification);
        m_fHealth = 100.0f;
        SetPhysicsObject(Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR));
        if (m_pxPhysicsObject)
            m_pxPhysicsObject->SetCollisionObject(&m_xShape);
        for (u32& u : m_auRelations)
            u = 0;
    }
    ~Actor() override
    {
        // Done in the destructor's body, while the fields and overrides of the actor still exist
        // for the brain that was built on it.
        if (m_pxBrain)
        {
            m_pxBrain->Shutdown();
            delete m_pxBrain;
        }
    }
    // Makes, initialises and owns a game brain.
    Rulk_Project_Brain& MakeBrain()
    {
        // The pointer is stored before Initialise, so GetBrain already answers with this brain
        // while it initialises. Call this once per actor, as the destructor deletes only the brain
        // held last.
        m_pxBrain = new Rulk_Project_Brain(this);
        m_pxBrain->Initialise();
        return *m_pxBrain;
    }
    void Place(const Orvan_Vector_3& xPosition, float fHeading = 0.0f)
    {
        Orvan_Matrix_3x3 M;
        Orvan_Euler_3(0.0f, fHeading, 0.0f).ToMatrix(M);
        if (m_pxPhysicsObject)
        {
            m_pxPhysicsObject->SetPosition(xPosition);
            m_pxPhysicsObject->SetOrientation(M);
        }
    }
    // One-way: the other side's own table is not touched. The allegiance indexes the five slots
    // directly, so it must be 0 to 4; after SetHostileTo(3), GetRelation(3) answers 2.
    void SetHostileTo(u32 uAllegiance) { m_auRelations[uAllegiance] = 2; }

    Orvan_ServerEntity_PhysicalObject& GetBody() override { return *this; }
    const Orvan_ServerEntity_PhysicalObject& GetBody() const override { return *this; }
    Rulk_Project_Brain* GetBrain() const override { return m_pxBrain; }
    bool IsActive() const override { return m_bActive; }
    bool IsInPlay() const override { return m_bActive && m_bInPlay; }
    bool IsInMob() const override { return m_bInMob; }
    bool IsOutOfAction() const override { return m_bOutOfAction; }
    u32 GetAllegiance() const override { return m_uAllegiance; }
    u32 GetRelation(u32 uAllegiance) const override { return uAllegiance < 5 ? m_auRelations[uAllegiance] : 0; }
    u32 GetCharacterType() const override { return m_uCharacterType; }
    f32 GetFullHealth() const override { return m_fFullHealth; }
    f32 GetStunTime() const override { return m_fStun; }
    f32 GetGuardZoneMargin() const override { return m_fGuardZoneMargin; }
    u32 GetDefaultBehaviourType() const override { return m_uDefaultBehaviour; }
    bool IsTooFarOutsideWaypoints() const override { return m_bTooFarOutsideWaypoints; }
    bool TooManyAttackersRejection(const Rulk_Project_Actor*) const override { return m_bTooManyAttackers; }
    void PlayDialogueEvent(u32 uAction) const override { m_auDialogue.push_back(uAction); }
    void SetIsBlocking(bool bBlocking) override { m_bBlocking = bBlocking; }
    u32 GetControllingGUID() const override { return m_uControllingGUID; }
    u32 GetBallState() const override { return m_uBallState; }
    Rulk_Project_NPCState* GetNPCState() override { return m_bNPC ? &m_xNPC : nullptr; }
    bool IsUsingRangedWeapon() const override { return m_bRangedWeapon; }
    bool IsUsingMeleeWeapon() const override { return m_bMeleeWeapon; }
    u32 GetFirstWeapon() const override { return m_uFirstWeapon; }
    // Counts only the calls that ask for a punch: true, false, true adds 2.
    void RequestPunch(bool bPunch) override { m_iPunches += bPunch ? 1 : 0; }
    bool IsBlocking() const override { return m_bBlocking; }
    bool IsMeleeAttacking() const override { return m_bMeleeAttacking; }
    u32 GetEvasionClass() const override { return m_uEvasionClass; }
    void AddActorRequest(u32 uBits) override { m_uActorRequests |= uBits; }
    // Answers what the test put in m_xVelocity. SetLinVelocity does not change that field, so a
    // driven actor reports its old velocity until the test sets a new one.
    const Orvan_Vector_3& GetVelocity() const override { return m_xVelocity; }
    // Kept: an actor body's velocity is only a drive until physics steps.
    void SetLinVelocity(const Orvan_Vector_3& xVelocity) override
    {
        m_xDriven = xVelocity;
        Orvan_ServerEntity_PhysicalObject::SetLinVelocity(xVelocity);
    }

    Rulk_Project_Brain* m_pxBrain = nullptr;
    Orvan_Collision_Box m_xShape{Orvan_Bounding_Box(-0.5f, 0.5f, -2.0f, 0.0f, -0.5f, 0.5f)};
    bool m_bNPC;
    bool m_bActive = true;
    // Held out of the fight by the level (a buddy waiting to be met).
    bool m_bInPlay = true;
    bool m_bInMob = false;
    bool m_bOutOfAction = false;
    u32 m_uAllegiance = 1;
    u32 m_auRelations[5];
    u32 m_uCharacterType = 0;
    f32 m_fFullHealth = 100.0f;
    f32 m_fStun = 0.0f;
    f32 m_fGuardZoneMargin = 0.0f;
    u32 m_uDefaultBehaviour = 0;
    bool m_bTooFarOutsideWaypoints = false;
    bool m_bTooManyAttackers = false;
    mutable std::vector<u32> m_auDialogue;
    bool m_bBlocking = false;
    // 999 is also the start value of m_uTaunted and the default sender and destination of
    // Payload::Make, so an actor made with that GUID would be found wherever these defaults are
    // looked up.
    u32 m_uControllingGUID = 999;
    u32 m_uBallState = 0;
    Rulk_Project_NPCState m_xNPC;
    bool m_bRangedWeapon = false;
    bool m_bMeleeWeapon = true;
    u32 m_uFirstWeapon = 0x002EA4B6;
    int m_iPunches = 0;
    bool m_bMeleeAttacking = false;
    u32 m_uEvasionClass = 0;
    u32 m_uActorRequests = 0;
    Orvan_Vector_3 m_xVelocity = {0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xDriven = {0.0f, 0.0f, 0.0f};
};

// A client half with a scripted move and root motion.
class Client : public Rulk_Project_ClientActor
{
public:
    bool GetCurrentMove(Rulk_Project_Move& rxMove) const override
    {
        // Without a move rxMove is left untouched, so setting m_xMove has no effect until
        // m_bHasMove is true too. Root motion works the same way.
        if (!m_bHasMove)
            return false;
        rxMove = m_xMove;
        return true;
    }
    bool HasMovementSystem() const override { return true; }
    bool GetRootMotionVelocity(Orvan_Vector_3& rxVelocity) override
    {
        if (!m_bHasRootMotion)
            return false;
        rxVelocity = m_xRootMotion;
        return true;
    }
    bool IsStrafing() const override { return m_bStrafing; }
    f32 GetStrafeHeading() const override { return m_fStrafeHeading; }
    void SetInvisibleByCutscene(bool bInvisible) override { m_bInvisible = bInvisible; }
    void SetActorFlags(u32 uBits) override { m_uActorFlags |= uBits; }

    bool m_bHasMove = false;
    Rulk_Project_Move m_xMove;
    bool m_bHasRootMotion = false;
    Orvan_Vector_3 m_xRootMotion = {0.0f, 0.0f, 0.0f};
    bool m_bStrafing = false;
    f32 m_fStrafeHeading = 0.0f;
    bool m_bInvisible = false;
    u32 m_uActorFlags = 0;
};

// The actors the AI finds, by list; environment rays stop at listed boxes.
class World : public Rulk_Project_World
{
public:
    Rulk_Project_Actor* FindActor(u32 uGUID) const override { return Find(m_apxActors, uGUID); }
    Rulk_Project_Actor* FindPlayer(u32 uGUID) const override { return Find(m_apxPlayers, uGUID); }
    Rulk_Project_ClientActor* FindClientActor(u32 uGUID) const override
    {
        auto it = m_xClients.find(uGUID);
        return it == m_xClients.end() ? nullptr : it->second;
    }
    void WalkActors(const Visitor& rxVisit) const override { Walk(m_apxActors, rxVisit); }
    void WalkPlayers(const Visitor& rxVisit) const override { Walk(m_apxPlayers, rxVisit); }
    void WalkNPCs(const Visitor& rxVisit) const override { Walk(m_apxNPCs, rxVisit); }
    void WalkBuddies(const Visitor& rxVisit) const override { Walk(m_apxBuddies, rxVisit); }
    void WalkMob(const Visitor& rxVisit) const override { Walk(m_apxMob, rxVisit); }
    Rulk_Project_Actor* FindPlayerForMetaGUID(u32 uMeta) const override
    {
        // Metas 2010 to 2019 give types 1 to 10 and 2020 to 2023 give 1 to 4 again, so 2010 and
        // 2020 both look for type 1. The subtraction wraps for metas below 2009, but ByCharacter
        // compares nothing when bValid is false.
        return ByCharacter(m_apxPlayers, uMeta >= 2020 ? uMeta - 2019 : uMeta - 2009, uMeta >= 2010 && uMeta <= 2023);
    }
    Rulk_Project_Actor* FindBuddyForMetaGUID(u32 uMeta) const override
    {
        return ByCharacter(m_apxBuddies, uMeta - 2009, uMeta >= 2010 && uMeta <= 2013);
    }
    bool IsBuddy(u32 uGUID) const override { return Find(m_apxBuddies, uGUID) != nullptr; }
    void SetTauntedPlayer(u32 uGUID) override { m_uTaunted = uGUID; }
    bool IsDestructibleBelowThreshold(u32 uGUID) const override { return m_xBroken.count(uGUID) != 0; }
    void DealDamage(u32 uAttacker, u32 uTarget, const Orvan_Vector_3& xDirection, float fDamage, u32 uType,
                    u32 uFlags) const override
    {
        // The attacker and the direction are dropped and no health changes here: two hits on one
        // target leave two entries and the actor as it was.
        m_axDamage.push_back({uTarget, fDamage, uType, uFlags});
    }
    void CreateEffect(const Orvan_Vector_3&, const Orvan_Vector_3&, u32 uEffect, u32) const override
    {
        m_auEffects.push_back(uEffect);
    }
    void PlayRumble(u32 uEffect, const Orvan_Vector_3&) const override { m_auRumbles.push_back(uEffect); }
    u32 GetMobLevel() const override { return m_uMobLevel; }
    Orvan_LOS_OutputData* TestAgainstEnvironmentAndStatics(const Orvan_LOS_InputData* pxInput) const override
    {
        return Ray(pxInput);
    }
    Orvan_LOS_OutputData* TestAgainstPhysicsObjectsLiftsSeeSawsAndActors(const Orvan_LOS_InputData* pxInput) const override
    {
        Orvan_LOS_OutputData* pxOut = Ray(pxInput);
        // The blocker is named only when a wall shortened the ray: with a limit of 1 and a wall at
        // 0.4 it is m_uBlockingEntity, with no wall it is 0. Actors in the way are not tested.
        pxOut->m_uGUID = pxOut->m_fFraction < pxInput->m_fMaxFraction ? m_uBlockingEntity : 0;
        return pxOut;
    }

    // Every actor given joins the actor list; the others as asked.
    void Add(Actor& rxActor) { m_apxActors.push_back(&rxActor); }
    // Deletes nothing, since World owns neither actors nor clients. Walls, mob level, blocking
    // entity and taunted player keep their values.
    void Forget()
    {
        for (auto* px : {&m_apxActors, &m_apxPlayers, &m_apxNPCs, &m_apxBuddies, &m_apxMob})
            px->clear();
        m_xClients.clear();
        m_xBroken.clear();
        m_axDamage.clear();
        m_auEffects.clear();
        m_auRumbles.clear();
    }

    std::vector<Rulk_Project_Actor*> m_apxActors, m_apxPlayers, m_apxNPCs, m_apxBuddies, m_apxMob;
    std::map<u32, Client*> m_xClients;
    // Destructible objects broken below their threshold.
    std::set<u32> m_xBroken;
    // What the game was asked for: damage, effects and rumbles.
    struct Damage
    {
        u32 uTarget;
        float fDamage;
        u32 uType, uFlags;
    };
    mutable std::vector<Damage> m_axDamage;
    mutable std::vector<u32> m_auEffects, m_auRumbles;
    u32 m_uMobLevel = 0;
    std::vector<Orvan_Bounding_Box> m_axWalls;
    u32 m_uBlockingEntity = 7777;
    u32 m_uTaunted = 999;
    // Shared by both ray tests and overwritten by each call, so a caller has to read or copy one
    // answer before casting the next ray.
    mutable Orvan_LOS_OutputData m_xOut;

private:
    static Rulk_Project_Actor* Find(const std::vector<Rulk_Project_Actor*>& rxList, u32 uGUID)
    {
        // Destroyed entities are passed over, so one of them cannot hide a live actor with the
        // same GUID later in the list.
        for (Rulk_Project_Actor* p : rxList)
            if (p->GetGUID() == uGUID && !p->GetBody().IsDestroyed())
                return p;
        return nullptr;
    }
    static Rulk_Project_Actor* ByCharacter(const std::vector<Rulk_Project_Actor*>& rxList, u32 uType, bool bValid)
    {
        // The first match in list order wins, destroyed or not. Actors start with type 0 and valid
        // metas begin at type 1, so m_uCharacterType has to be set before a lookup can succeed.
        for (Rulk_Project_Actor* p : rxList)
            if (bValid && p->GetCharacterType() == uType)
                return p;
        return nullptr;
    }
    static void Walk(const std::vector<Rulk_Project_Actor*>& rxList, const Visitor& rxVisit)
    {
        // The copy lets a visitor add to or remove from the list without breaking the loop. Actors
        // added meanwhile are not visited and removed ones still are, so a visitor must not delete
        // an actor yet to come. Returning false ends the walk.
        const std::vector<Rulk_Project_Actor*> xCopy = rxList;
        for (Rulk_Project_Actor* p : xCopy)
            if (!rxVisit(p))
                return;
    }
    Orvan_LOS_OutputData* Ray(const Orvan_LOS_InputData* pxInput) const
    {
        m_xOut = Orvan_LOS_OutputData();
        m_xOut.m_fFraction = pxInput->m_fMaxFraction;
        for (const Orvan_Bounding_Box& b : m_axWalls)
        {
            float t = 0.0f;
            // Each nearer hit lowers the limit for the next wall, so their order does not matter:
            // hits at 0.6, 0.3 and 0.8 under a limit of 1 leave 0.3. A hit exactly at the limit
            // counts as a miss.
            if (Orvan_Maths::RayIntersectsBoundingBox(pxInput->m_xStart, pxInput->m_xDelta, b, &t, nullptr, nullptr,
                                                      nullptr) &&
                t < m_xOut.m_fFraction)
            {
                m_xOut.m_fFraction = t;
                m_xOut.m_ucEnvironmentHit = 1;
            }
        }
        return &m_xOut;
    }
};

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Console::OS::SetManualTime(true);
        Orvan_Timers::Reset();
        Orvan_Random::Initialise();
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_ClassifiedList_System::Initialise();
        Orvan_Entity_System::Initialise();
        Orvan_StaticMessage_System::Initialise();
        Orvan_Network::Initialise(false, true, [](const Orvan_Message*) {}, [](const Orvan_Message*) {}, 1, 1, 1,
                                  nullptr);
        Orvan_Physics_System::Initialise();
        Orvan_AI_Navigation_System::Initialise();
        Rulk_System::Initialise();
        Rulk_Project_World::Install(&m_xWorld);
    }
    void TearDown() override
    {
        // Actors go first, while the systems still run, because destroying one shuts down its
        // brain. The World's pointers dangle from then on, so Forget follows at once, and the
        // World is uninstalled before the AI system shuts down.
        m_axActors.clear();
        m_xWorld.Forget();
        Rulk_Project_World::Install(nullptr);
        Rulk_System::Shutdown();
        Orvan_AI_Navigation_System::Shutdown();
        Orvan_Entity_System::Shutdown();
        Orvan_Physics_System::Reset();
        Orvan_Physics_System::Shutdown();
        Orvan_Network::Shutdown();
        Orvan_StaticMessage_System::Shutdown();
        Orvan_ClassifiedList_System::Shutdown();
        Orvan_CommandConsole::Shutdown();
        // These statics outlive the test and Frame writes both, so they are zeroed to carry no
        // time over into the next one.
        Orvan_Timers::s_fGameTime = 0.0f;
        Orvan_Timers::s_fLocalScaledTime = 0.0f;
    }

    // A new actor of the world (every actor list it is asked for).
    Actor& MakeActor(u32 uGUID, const Orvan_Vector_3& xPosition = {0.0f, 0.0f, 0.0f}, u16 uClass = 0x8003)
    {
        // Held by unique_ptr so that an actor keeps its address when the vector grows; the
        // returned reference and the World's pointers rely on that until TearDown.
        m_axActors.push_back(std::make_unique<Actor>(uGUID, uClass));
        Actor& rxActor = *m_axActors.back();
        rxActor.Place(xPosition);
        m_xWorld.Add(rxActor);
        return rxActor;
    }

    // One AI frame of dt of game time.
    static void Frame(float fDt = 1.0f / 60.0f)
    {
        // Game time is set to the step, not summed, while local scaled time adds up: 60 default
        // frames from zero leave them at 1/60 and about 1. Frame makes no physics step of its own.
        Orvan_Timers::s_fGameTime = fDt;
        Orvan_Timers::s_fLocalScaledTime += fDt;
        Rulk_System::Update();
    }

    World m_xWorld;
    std::vector<std::unique_ptr<Actor>> m_axActors;
};

// A message of the type with a big-endian payload; destroyed by its user.
class Payload
{
public:
    // Values are packed without padding and the calls chain: U32(1).U8(2) holds the five bytes 00
    // 00 00 01 02. Add them in the order the handler reads them.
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
    Orvan_Message* Make(u16 uType, u32 uDestination = 999, u32 uSender = 999) const
    {
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, static_cast<u32>(m_x.size()), 0, nullptr);
        // The bytes are copied, so one Payload can make several messages. An empty one asks for
        // size 0 and its data is never touched.
        for (size_t i = 0; i < m_x.size(); ++i)
            pxMessage->GetData()[i] = m_x[i];
        pxMessage->uDestination = uDestination;
        pxMessage->uSender = uSender;
        return pxMessage;
    }

private:
    std::vector<u8> m_x;
};

// Hands a message to a handler and destroys it; the handler's answer.
template <class F> bool Deliver(Orvan_Message* pxMessage, F&& fnHandle)
{
    // The message is destroyed right after this call, so fnHandle must neither keep the pointer
    // nor destroy the message itself.
    const bool bTaken = fnHandle(pxMessage);
    Orvan_Network::DestroyMessage(pxMessage);
    return bTaken;
}
} // namespace AITest
