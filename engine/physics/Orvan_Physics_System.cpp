/*
 * Turns the frame's game time into 0.02 s steps of the whole physics world. Update banks the time,
 * UpdateThread trims the backlog and calls RunStep until less than one slice is left, and the
 * remainder waits for the next frame. A step runs strictly in order: helpers such as vehicles and
 * force fields, fresh broadphase and islands, movement, the search for pairings, then contact
 * solving and sleep island by island. The stages share the body lists, each body's island pointer
 * and the flag that static objects have changed. Initialise and Reset both raise that flag and
 * restart the clock, so the next step rebuilds the static broadphase.
 */
#include "engine/physics/Orvan_Physics_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_Physics_Broadphase_System.h"
#include "engine/physics/Orvan_Physics_Contact.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_EnvironmentCache.h"
#include "engine/physics/Orvan_Physics_ForceField.h"
#include "engine/physics/Orvan_Physics_Island.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_Pairing.h"
#include "engine/physics/Orvan_Physics_Ragdoll_System.h"
#include "engine/physics/Orvan_Physics_RestFrame.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_Vehicle.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Carries the unspent remainder between frames: 0.05 s owed runs two steps and leaves 0.01 s.
float g_fTimeLeft = 0.0f;
// A displacement, not a velocity: with the default direction it is (0, 1, 0) * 0.02 * (10 * 0.02)
// = (0, 0.004, 0). UpdateThread refreshes it once per frame, so a change of gravity direction made
// between steps reaches bodies without a direction of their own at the next frame.
Orvan_AVector3 g_xRagdollForceEffect(0.0f, 0.0f, 0.0f);

float Orvan_Physics_System::s_fPhysicsTime = 0.02f;
float Orvan_Physics_System::s_fPreviousPhysicsTime = 0.02f;
float Orvan_Physics_System::s_fTimeCorrectionScale = 1.0f;
u32 Orvan_Physics_System::s_uPhysicsUpdateCount = 0;
bool Orvan_Physics_System::s_bFirstUpdateThisFrame = false;
// Starts raised so that the first step fills the static broadphase.
bool Orvan_Physics_System::s_bStaticObjectsChanged = true;
// Gravity pulls towards positive y.
Orvan_AVector3 Orvan_Physics_System::s_xGravityDirection(0.0f, 1.0f, 0.0f);

namespace
{
constexpr float TIME_SLICE = 0.02f;
// Bounds the work spent on an island whose pairings or contacts never settle.
constexpr int MAX_CONTACT_ITERATIONS = 5;
// Owed time beyond this many slices is dropped at once: subtracting slice
// by slice would take for ever once a slice is below the float's step.
constexpr float OWED_SLICES_LIMIT = 1024.0f;

typedef Orvan_Physics_RigidBodyInstance Body;
} // namespace

// Drops any owed time too, so a new world does not begin by simulating the old one's backlog.
void Orvan_Physics_System::ResetClock()
{
    g_fTimeLeft = 0.0f;
    s_fPhysicsTime = TIME_SLICE;
    s_fPreviousPhysicsTime = TIME_SLICE;
    s_fTimeCorrectionScale = 1.0f;
    s_uPhysicsUpdateCount = 0;
}

void Orvan_Physics_System::Initialise()
{
    s_xGravityDirection = Orvan_AVector3(0.0f, 1.0f, 0.0f);
    Orvan_Physics_Environment::Initialise();
    Orvan_Physics_Contact::Initialise();
    Body::Initialise();
    Orvan_Physics_Pairing::s_uNumberOfActivePairings = 0;
    Orvan_Physics_RestFrame::Initialise();
    Orvan_Physics_Ragdoll_System::Initialise();
    Orvan_CommandConsole::AddCmd(u"Physics.WakeAllObjects", ConsoleCmd_Physics_WakeAllObjects,
                                 Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    ResetClock();
    s_bStaticObjectsChanged = true;
}

// Empties the world but keeps the systems running. The gravity direction stays as it was; only
// Initialise puts it back to +y here.
void Orvan_Physics_System::Reset()
{
    Orvan_Physics_Environment::Reset();
    Body::Reset();
    Orvan_Physics_Pairing::s_uNumberOfActivePairings = 0;
    Orvan_Physics_Pairing::DeleteAll();
    Orvan_Physics_Ragdoll_System::Reset();
    Orvan_Physics_Contact::Reset();
    Orvan_Physics_Vehicle::ClearList();
    Orvan_Physics_Object::Reset();
    Orvan_Physics_RestFrame::Reset();
    ResetClock();
    s_bStaticObjectsChanged = true;
    Orvan_Physics_Broadphase_System::Reset();
    Orvan_Physics_ForceField::ResetAll();
    // The islands named bodies that are gone.
    Orvan_Physics_Island::ResetAll();
}

void Orvan_Physics_System::Shutdown()
{
    Orvan_Physics_Environment::Shutdown();
    Body::Shutdown();
    Orvan_Physics_Pairing::DeleteAll();
    Orvan_Physics_Ragdoll_System::Shutdown();
    Orvan_Physics_Contact::Shutdown();
    Orvan_Physics_RestFrame::Shutdown();
    Orvan_Physics_ForceField::ResetAll();
    Orvan_Physics_Island::ResetAll();
}

void Orvan_Physics_System::Update()
{
    // The test below is written as a negated >= because every comparison with NaN is false; a
    // plain < would let it through into g_fTimeLeft, where it would stay.
    const float fStep = Orvan_Timers::s_fGameTime;
    // A paused or frozen frame runs nothing and owes nothing; so does a step
    // that is not a number.
    if (!(fStep >= 1e-5f) || !std::isfinite(fStep))
        return;
    g_fTimeLeft += fStep;
    // Must come before the next assignment, or the slice used by the last frame would be lost.
    s_fPreviousPhysicsTime = s_fPhysicsTime;
    s_fPhysicsTime = TIME_SLICE;
    s_fTimeCorrectionScale = 1.0f;
    UpdateThread();
}

// Leaves g_fTimeLeft below one slice, having run zero to four steps.
void Orvan_Physics_System::UpdateThread()
{
    const float dt = s_fPhysicsTime;
    Orvan_Physics_EnvironmentCache::s_uNumberOfCacheUpdates = 0;
    // With a 0.02 s slice the limit is 20.48 s; anything above it becomes 0.08 s, exactly the four
    // steps allowed.
    if (g_fTimeLeft > OWED_SLICES_LIMIT * dt)
        g_fTimeLeft = 4.0f * dt;
    // Whole slices are dropped so the fraction survives: 0.17 s falls to 0.07 s, which runs three
    // steps and carries 0.01 s over.
    while (g_fTimeLeft > 4.0f * dt)
        g_fTimeLeft -= dt;
    g_xRagdollForceEffect = s_xGravityDirection * GetStepOfGravity();
    s_bFirstUpdateThisFrame = true;
    // Reports are cleared only when a step is due, so a frame too short for one keeps the last
    // reports. Dynamic bodies are not cleared again between the frame's steps; externally
    // controlled ones are, in RunStep.
    if (g_fTimeLeft >= dt)
    {
        Body::ResetAllCollisionReports();
        for (Body* pxBody = Body::s_pxDynamicList; pxBody != nullptr; pxBody = pxBody->GetNext())
            pxBody->ClearCollisionReports();
    }
    while (g_fTimeLeft >= dt)
        RunStep(dt);
}

void Orvan_Physics_System::UpdateBroadphaseIfStaticObjectsHaveChanged()
{
    if (!s_bStaticObjectsChanged)
        return;
    // Lowered before the rebuild, so a change announced while it runs is kept for the next step.
    s_bStaticObjectsChanged = false;
    Orvan_Physics_Broadphase_System::ResetStaticBroadphase();
    for (Body* pxBody = Body::s_pxStaticList; pxBody != nullptr; pxBody = pxBody->GetNext())
    {
        if (pxBody->GetDefinition() == nullptr)
        {
            pxBody->SetIgnoredForNoDefinition();
        }
        else if (!pxBody->m_bIgnore)
        {
            pxBody->m_pxIsland = nullptr;
            // The two flags choose between looking for partners and entering the body. Static
            // bodies are only entered here; the dynamic ones look for them in RunStep.
            Orvan_Physics_Broadphase_System::AddObjectToStaticBroadphase(pxBody, false, true);
        }
    }
}

// Answers from the dynamic broadphase as the last step filled it. RunStep does not enter bodies
// that ignore dynamic objects, so they are not found.
bool Orvan_Physics_System::DoesOBBIntersectDynamicObjects(const Orvan_OBB& xBox, int iHandleToIgnore)
{
    return Orvan_Physics_Broadphase_System::DoesOBBIntersectDynamicObjects(xBox, iHandleToIgnore);
}

void Orvan_Physics_System::RunStep(float dt)
{
    ++s_uPhysicsUpdateCount;
    // Paid before the work, and what ends UpdateThread's loop.
    g_fTimeLeft -= dt;

    Orvan_Physics_Ragdoll_System::Update();
    Orvan_Physics_Vehicle::UpdateList();
    Orvan_Physics_RestFrame::UpdateAll();
    Orvan_Physics_ForceField::UpdateAll();

    Orvan_Physics_Broadphase_System::ResetDynamicBroadphase();
    Orvan_Physics_Island::ResetAll();
    // Has to precede the dynamic bodies' static tests further down, which would otherwise meet
    // outdated static bodies.
    UpdateBroadphaseIfStaticObjectsHaveChanged();

    // Externally controlled bodies are entered but not moved here. They go in before any dynamic
    // body, which the two pairing loops below rely on.
    for (Body* pxBody = Body::s_pxExternallyControlledList; pxBody != nullptr; pxBody = pxBody->GetNext())
    {
        pxBody->ClearObstructionFlags();
        pxBody->ClearCollisionReports();
        if (pxBody->GetDefinition() == nullptr)
        {
            pxBody->SetIgnoredForNoDefinition();
        }
        else if (!pxBody->m_bIgnore)
        {
            pxBody->CheckSleepStatus();
            pxBody->m_pxIsland = nullptr;
            if (!pxBody->m_bIgnoreDynamicObjects)
                Orvan_Physics_Broadphase_System::AddObjectToDynamicBroadphase(pxBody, false, true);
        }
    }

    const Orvan_AVector3 xStepGravity = g_xRagdollForceEffect;
    for (Body* pxBody = Body::s_pxDynamicList; pxBody != nullptr; pxBody = pxBody->GetNext())
    {
        if (pxBody->GetDefinition() == nullptr)
        {
            pxBody->SetIgnoredForNoDefinition();
            continue;
        }
        if (pxBody->m_bIgnore)
            continue;
        pxBody->m_pxIsland = nullptr;
        if (pxBody->m_bActor)
        {
            // Actors gather a velocity, unlike the displacement used for other bodies: 10 * 0.02 =
            // 0.2 per step at gravity scale 1.
            const Orvan_AVector3 xGain = pxBody->GetGravityDirection() * (10.0f * dt * pxBody->m_fGravityScale);
            if (pxBody->m_bFeelsGravity)
                pxBody->m_xActorJumpVelocity += xGain;
            else if (pxBody->m_bActorMoveAsVehicle)
                pxBody->m_xActorJumpVelocity.Zero();
            pxBody->MoveActor();
            pxBody->StopIfNotFinite();
            continue;
        }
        // Cleared ahead of the sleep test so that sleeping bodies lose the old mark as well.
        pxBody->m_bTouchedByWideAwakeBody = 0;
        if (pxBody->m_bAsleep)
            continue;
        if (pxBody->m_bFeelsGravity)
        {
            const Orvan_AVector3 xGravity = pxBody->m_bUseOwnGravityDirection
                                                ? pxBody->m_xOwnGravityDirection * GetStepOfGravity()
                                                : xStepGravity;
            // Gravity joins whatever push has already gathered in m_xForceEffect. MoveBase
            // follows, then the sum is zeroed so that it acts for one step only.
            pxBody->m_xForceEffect += xGravity * pxBody->m_fGravityScale;
        }
        pxBody->MoveBase();
        pxBody->m_xForceEffect.Zero();
        pxBody->StopIfNotFinite();
    }

    // Bodies that ignore one another meet only the static and the externally
    // controlled ones, which the dynamic hash holds so far.
    for (Body* pxBody = Body::s_pxDynamicList; pxBody != nullptr; pxBody = pxBody->GetNext())
    {
        if (pxBody->m_bIgnore || !pxBody->m_bIgnoreDynamicObjects)
            continue;
        Orvan_Physics_Broadphase_System::AddObjectToStaticBroadphase(pxBody, true, false);
        if (!pxBody->m_bIgnoreExternalControlObjects)
            Orvan_Physics_Broadphase_System::AddObjectToDynamicBroadphase(pxBody, true, false);
        // A body that met nothing still needs an island: contact tests and sleep are handled only
        // through island members, so a lone falling box would otherwise get neither.
        if (pxBody->m_pxIsland == nullptr)
            Orvan_Physics_Island::CreateForBody(pxBody);
    }
    // These bodies both look and enter, so each can meet those entered earlier. Running this loop
    // before the previous one would show the ignoring bodies the dynamic ones they must not meet.
    for (Body* pxBody = Body::s_pxDynamicList; pxBody != nullptr; pxBody = pxBody->GetNext())
    {
        if (pxBody->m_bIgnore || pxBody->m_bIgnoreDynamicObjects)
            continue;
        Orvan_Physics_Broadphase_System::AddObjectToStaticBroadphase(pxBody, true, false);
        Orvan_Physics_Broadphase_System::AddObjectToDynamicBroadphase(pxBody, true, true);
        if (pxBody->m_pxIsland == nullptr)
            Orvan_Physics_Island::CreateForBody(pxBody);
    }

    Orvan_Physics_Pairing::RemoveBrokenParings();

    // The bodies whose rest this step decides: the free, moving ones.
    auto Rests = [](const Body* pxBody) {
        return !pxBody->m_bStatic && !pxBody->m_bExternallyControlled && !pxBody->m_bActor;
    };
    for (Orvan_Physics_Island* pxIsland = Orvan_Physics_Island::s_pxFirstIsland; pxIsland != nullptr;
         pxIsland = pxIsland->m_pxNext)
    {
        pxIsland->OrderPairingsFromTheBottom();
        for (int iIteration = 0; iIteration < MAX_CONTACT_ITERATIONS; ++iIteration)
        {
            // Each pass gathers contacts afresh for awake members; sleeping ones keep their
            // clusters.
            for (auto* pxMember = pxIsland->m_pxFirstMember; pxMember != nullptr; pxMember = pxMember->pxNext)
                if (!pxMember->pxBody->m_bAsleep)
                    pxMember->pxBody->m_xContactClusters.Reset();
            bool bSettled = true;
            for (auto* pxEntry = pxIsland->m_pxFirstPairing; pxEntry != nullptr; pxEntry = pxEntry->pxNext)
            {
                // An earlier pass may have finished this pairing and left its entry empty.
                if (pxEntry->pxPairing == nullptr)
                    continue;
                if (pxEntry->pxPairing->Update())
                {
                    Orvan_Physics_Pairing::Delete(pxEntry->pxPairing);
                    // The entry stays in the list for later passes, so it must not keep a pointer
                    // to the deleted pairing.
                    pxEntry->pxPairing = nullptr;
                }
                else
                {
                    // One surviving pairing is enough to ask for another pass, so an island whose
                    // pairing never finishes uses all five.
                    bSettled = false;
                }
            }
            for (auto* pxMember = pxIsland->m_pxFirstMember; pxMember != nullptr; pxMember = pxMember->pxNext)
            {
                Body* pxBody = pxMember->pxBody;
                if (pxBody->m_bStatic || pxBody->m_bExternallyControlled || pxBody->m_bAsleep)
                    continue;
                // Runs for every awake, movable member even when the pass is already unsettled;
                // only the HasContacts check is skipped then.
                pxBody->TestForNewContacts();
                if (bSettled && pxBody->HasContacts())
                    bSettled = false;
            }
            if (bSettled)
                break;
        }
        for (auto* pxMember = pxIsland->m_pxFirstMember; pxMember != nullptr; pxMember = pxMember->pxNext)
        {
            Body* pxBody = pxMember->pxBody;
            if (Rests(pxBody))
                pxBody->LimitRestingSpeedToMove();
        }
        // An island sleeps whole or not at all: one wide-awake member keeps
        // every member awake. Bodies tell one another of a wide-awake touch
        // only in the order their pairings happen to be tested, so a body at
        // the bottom of a pile could fall asleep under one still moving
        // above it, be woken by it at the next step and start its wait
        // again.
        bool bWideAwake = false;
        // Goes through all members without stopping at the first wide-awake one, because every
        // awake body's timer must advance. Actors and sleeping members have no say in the result.
        for (auto* pxMember = pxIsland->m_pxFirstMember; pxMember != nullptr; pxMember = pxMember->pxNext)
        {
            Body* pxBody = pxMember->pxBody;
            if (!Rests(pxBody) || pxBody->m_bAsleep)
                continue;
            pxBody->UpdateSleepTimer();
            bWideAwake = bWideAwake || pxBody->IsWideAwake();
        }
        if (bWideAwake)
            continue;
        for (auto* pxMember = pxIsland->m_pxFirstMember; pxMember != nullptr; pxMember = pxMember->pxNext)
        {
            Body* pxBody = pxMember->pxBody;
            if (Rests(pxBody))
                pxBody->FallAsleep();
        }
    }

    // Lowered after each step, so the flag is true during the first step of a frame and false in
    // the others.
    s_bFirstUpdateThisFrame = false;
}

// Returns true both for the help text and after waking.
bool ConsoleCmd_Physics_WakeAllObjects(bool bHelp)
{
    if (bHelp)
    {
        Orvan_CommandConsole::Printf("Physics.WakeAllObjects");
        Orvan_CommandConsole::Printf("    Wakes all existing physics objects.");
        return true;
    }
    for (Body* pxBody = Body::s_pxDynamicList; pxBody != nullptr; pxBody = pxBody->GetNext())
    {
        if (!pxBody->m_bStatic)
        {
            pxBody->m_bAsleep = 0;
            // Restarts the wait for sleep; clearing m_bAsleep alone would leave the time counted
            // so far.
            pxBody->m_fSleepTimer = 0.0f;
        }
    }
    return true;
}

