/*
 * Carries a movable object through the hand power's cycle on the server. Pick-up and drop calls
 * record what happened, and Update acts on it: it searches for a snap point once after a drop,
 * moves the body along a snap, and fixes a dynamic body once it sleeps. An arrived snap and a
 * sleeping body both end in Settle, which brings the blocked waypoint links up to date.
 * m_uPhysicsFlags is the shared state, part saved and part run-time, and the body's type selects
 * the branch of Update. The record functions restore that state; the update functions pack some of
 * it for the client halves.
 */
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_MovementQuery.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan_SnapToPoint.h"
#include "game/objects/Dosk_Message_PhysicalObject_ClientUpdate.h"
#include "game/render/Dosk_Material_System.h"

#include <new>

// Stays ahead of s_xList: statics of one source file are constructed in order of definition and
// destroyed in reverse, so this one is up before the list and outlives it.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_PhysicsObject> Dosk_ServerEntity_PhysicsObject::s_xList(32);
// Divides a squared distance in StartSnap, so it is in squared units per second, not a plain
// speed.
f32 Dosk_ServerEntity_PhysicsObject::s_fHoOSnapSpeed = 30.0f;
Orvan_Vector_3 Dosk_ServerEntity_PhysicsObject::dbg_xHOOObjectInitialDropVelocity = {0.0f, 5.0f, 0.0f};

namespace
{
// Squared distance within which a sweep counts as reaching the snap position.
constexpr float SNAP_REACHED_SQUARED = 1e-6f;
} // namespace

void Dosk_ServerEntity_PhysicsObject::AddConsoleCommands()
{
    // The lower bound of 1 keeps the divisor in StartSnap away from zero.
    Orvan_CommandConsole::AddVar(u"HandOfOshan.ObjectSnapSpeed", &s_fHoOSnapSpeed, 1.0f, 500.0f,
                                 Orvan_CommandConsole::REMOVE_AT_RESET, 0);
}

// The engine parts are virtual bases, so these initialisers count only when this is the most
// derived class; a class derived from this one must initialise them itself.
Dosk_ServerEntity_PhysicsObject::Dosk_ServerEntity_PhysicsObject(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1), Orvan_ServerEntity_PhysicsObject(uGUID),
      Dosk_ServerEntity_PhysicalObject(uGUID)
{
    // ORed in, so immunities already in the mask stay.
    m_xGame.uDamageImmunityMask |= DAMAGE_TYPE_3;
    s_xList.Insert(this);
}

// The list holds plain pointers, so an object has to leave it before its memory goes.
Dosk_ServerEntity_PhysicsObject::~Dosk_ServerEntity_PhysicsObject() { s_xList.Remove(this); }

Dosk_ServerEntity_PhysicsObject* Dosk_ServerEntity_PhysicsObject::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                        Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_PhysicsObject>(uGUID, rxRecord);
}

Dosk_ServerEntity_PhysicsObject* Dosk_ServerEntity_PhysicsObject::Create()
{
    Dosk_ServerEntity_PhysicsObject* pxObject = new (std::nothrow) Dosk_ServerEntity_PhysicsObject(NO_PARENT);
    if (!pxObject)
        return nullptr;
    // The body comes before the first update message, which is filled from the object as it stands
    // at that moment.
    pxObject->SetupPhysicsObject(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, true);
    pxObject->MakeClientUpdateMessage();
    return pxObject;
}

// Works on a plain Record without a live object. The order of fields has to match DescribeRecord,
// so a change to one needs the same change in the other. Fields an older record lacks keep the
// defaults of Record: version 2 gives an opacity but leaves the flags at 0x02000000. The flag word
// passes through raw; dropping run-time bits and adjusting old versions is left to DescribeRecord.
void Dosk_ServerEntity_PhysicsObject::DescribeGamePhysicsObject(Orvan_RecordCodec& rxRecord, Record& r)
{
    r.iVersion = rxRecord.Version(r.iVersion);
    Orvan_ServerEntity_PhysicsObject::DescribePhysicsPart(rxRecord, r.xPhysics);
    Dosk_ServerEntity_PhysicalObject::DescribeGamePhysicalObject(rxRecord, r.xObject);
    if (r.iVersion >= 2)
        rxRecord.F32(r.fAlpha);
    if (r.iVersion >= 3)
        rxRecord.U32(r.uPhysicsFlags);
}

void Dosk_ServerEntity_PhysicsObject::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    Orvan_ServerEntity_PhysicsObject::DescribeRecord(rxRecord);
    Dosk_ServerEntity_PhysicalObject::DescribeRecord(rxRecord);
    // Locals start from the members, so writing puts out the current values and reading an older
    // record keeps them. A failed read leaves these two members as they were, though the base
    // parts have run by then.
    f32 fAlpha = m_fAlpha;
    u32 uFlags = m_uPhysicsFlags;
    if (iVersion >= 2)
        rxRecord.F32(fAlpha);
    if (iVersion >= 3)
        rxRecord.U32(uFlags);
    // Writing ends here; what follows changes the object and belongs to reading alone.
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    m_fAlpha = fAlpha;
    m_uPhysicsFlags = uFlags & ~RUN_TIME_PHYSICS_FLAGS;
    // Valid only after the game physical object's record has been read above, since the flag lives
    // in that part.
    const bool bPickable = CanBePickedUpByHandOfOshan();
    if (bPickable)
    {
        if (iVersion == 0)
        {
            SetupPhysicsObject(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED, false);
            SetBlockWaypointLinksFlag(true);
        }
        // Clearing the bit in the ignore mask makes the body collide with those faces: a mask of
        // 0x2010 becomes 0x0010. It follows the set-up above so that it applies to the body in
        // place afterwards.
        if (!IsDestructibleObject() && m_pxPhysicsObject)
            m_pxPhysicsObject->SetFlagsOfPolysToIgnore(
                static_cast<u16>(m_pxPhysicsObject->GetFlagsOfPolysToIgnore() & ~POLY_FLAG_0x2000));
    }
    // These version steps come after the flag word is assigned, which would otherwise overwrite
    // them. A version-3 record with flags 0 on an object the hand can move ends with 0x03000000.
    if (iVersion < 4)
        m_uPhysicsFlags |= FLAG_LOS_FILTER;
    if (iVersion < 5)
        m_uPhysicsFlags = bPickable ? (m_uPhysicsFlags | FLAG_ACTORS_DONT_PUSH) : (m_uPhysicsFlags & ~FLAG_ACTORS_DONT_PUSH);
}

void Dosk_ServerEntity_PhysicsObject::PostLoadInitialise()
{
    if (!m_pxPhysicsObject)
        return;
    // Only bit 1 of the group mask changes: with mask 3, FLAG_NOT_IN_GROUP_2 gives 1; with mask 1
    // and the flag clear the result is 3.
    const unsigned int uGroups = m_pxPhysicsObject->GetCollisionGroupsToCollideWith();
    m_pxPhysicsObject->SetCollisionGroupsToCollideWith((m_uPhysicsFlags & FLAG_NOT_IN_GROUP_2) ? (uGroups & ~GROUP_2)
                                                                                               : (uGroups | GROUP_2));
    m_pxPhysicsObject->SetActorsDontPushMe((m_uPhysicsFlags & FLAG_ACTORS_DONT_PUSH) != 0);
}

bool Dosk_ServerEntity_PhysicsObject::HandleMessage(const Orvan_Message* pxMessage)
{
    return Dosk_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
}

// Both base updates run for every object; the rest needs a body and the pick-up flag. A permanent
// snap clears that flag, so later updates stop at the check.
void Dosk_ServerEntity_PhysicsObject::Update()
{
    Orvan_ServerEntity_PhysicsObject::Update();
    Dosk_ServerEntity_PhysicalObject::Update();
    if (!CanBePickedUpByHandOfOshan() || !m_pxPhysicsObject)
        return;
    if (m_uPhysicsFlags & FLAG_JUST_DROPPED)
    {
        // The actor check further down reads these reports, so they are switched on as the object
        // is let go.
        m_pxPhysicsObject->SetReportObjectCollisions(true);
        // The query hands the squared distance back through the duration.
        const Dosk_ServerEntity_HandOfOshan_SnapToPoint* pxSnap =
            Dosk_ServerEntity_HandOfOshan_SnapToPoint::GetDistanceSquaredAndNearestSnapToPosition(
                GetPosition(), m_fSnapDuration, m_uGUID);
        // Needed when no point is found, as StartSnap is then not called to clear the old target.
        m_uSnapTargetGuid = NO_PARENT;
        if (pxSnap)
            StartSnap(*pxSnap, m_fSnapDuration);
        // Cleared whether or not a snap began, so each drop gets one search.
        m_uPhysicsFlags &= ~FLAG_JUST_DROPPED;
    }
    if (m_uPhysicsFlags & FLAG_WATCHING_GROUND)
        CheckLandingMaterial();
    bool bSettled = false;
    // Read after StartSnap, which changes the type, so a snap begun above takes its first step in
    // this same update.
    const ORVAN_PHYSICS_OBJECT_TYPE eType = m_pxPhysicsObject->GetType();
    if (eType == ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED && m_uSnapTargetGuid != NO_PARENT)
        bSettled = UpdateSnap();
    else if (eType == ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC)
    {
        // Runs before the sleep test, so a body an actor is touching is woken before it could be
        // fixed in place.
        for (const Orvan_Physics_ObjectCollisionReport* pxReport = m_pxPhysicsObject->GetObjectCollisionReportList();
             pxReport; pxReport = pxReport->GetNextReport())
            if (Dosk_ServerEntity_Actor::FindEntity(pxReport->GetEntityGuid()))
                m_pxPhysicsObject->WakeUp();
        // A dynamic body that has fallen asleep is fixed where it lies.
        if (m_pxPhysicsObject->IsAsleep())
        {
            m_pxPhysicsObject->SetReportObjectCollisions(false);
            // With this type and no snap target neither branch above runs again, so Settle is
            // called once per landing.
            m_pxPhysicsObject->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
            m_uPhysicsFlags &= ~FLAG_WATCHING_GROUND;
            SetSoundEventImpactEnabled(false);
            bSettled = true;
        }
    }
    if (bSettled)
        Settle();
}

// A thrown object that comes down on the one ground material that answers
// it makes its effect and sound there, once.
void Dosk_ServerEntity_PhysicsObject::CheckLandingMaterial()
{
    // A contact only shows that the ground is touched; the material comes from the ray test at the
    // object's underside. Contacts that fail a test are passed over and the watch goes on.
    for (const Orvan_Physics_EnvironmentCollisionReport* pxReport =
             m_pxPhysicsObject->GetEnvironmentCollisionReportList();
         pxReport; pxReport = pxReport->GetNextReport())
    {
        if (pxReport->GetPolyFlags() & POLY_FLAG_0x2000)
            continue;
        Orvan_AVector3 axSupport[4];
        const int iPoints = m_pxPhysicsObject->GetSupportFeature(axSupport, Orvan_AVector3(0.0f, -1.0f, 0.0f));
        if (iPoints <= 0)
            continue;
        Orvan_Vector_3 xLow(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < iPoints; ++i)
            xLow += Orvan_Vector_3(axSupport[i].GetX(), axSupport[i].GetY(), axSupport[i].GetZ());
        // The mean of the lowest points: for a box lying flat on four corners, the centre of its
        // bottom face.
        xLow = xLow * (1.0f / static_cast<float>(iPoints));
        const Orvan_LOS_InputData xInput(Orvan_Vector_3(xLow.x, xLow.y - LANDING_PROBE_ABOVE, xLow.z),
                                         Orvan_Vector_3(0.0f, 1.0f, 0.0f), m_uGUID, LANDING_PROBE_LENGTH);
        const Orvan_LOS_OutputData* pxHit = Orvan_LOS::TestAgainstEnvironment(&xInput);
        if (!pxHit || !pxHit->m_ucEnvironmentHit ||
            Dosk_Material_System::GetMaterialTypeFromMaterialID(static_cast<short>(pxHit->m_uMaterial)) !=
                LANDING_MATERIAL_TYPE)
            continue;
        const Orvan_Vector_3 xDown(0.0f, -1.0f, 0.0f);
        PlayPFXOnClients(LANDING_EFFECT, 0, false, &xLow, &xDown);
        PlaySoundEventOnClients(LANDING_SOUND, &xLow);
        // Ends the watch; the next pick-up turns both the reports and the flag on again.
        m_pxPhysicsObject->SetReportEnvironmentCollisions(false);
        m_uPhysicsFlags &= ~FLAG_WATCHING_GROUND;
        return;
    }
}

bool Dosk_ServerEntity_PhysicsObject::StartSnap(const Dosk_ServerEntity_HandOfOshan_SnapToPoint& rxSnap,
                                                float fDistanceSquared)
{
    // Cleared first, so each early return leaves the object without a target.
    m_uSnapTargetGuid = NO_PARENT;
    if (!m_pxPhysicsObject)
        return false;
    const Orvan_Vector_3& xFrom = m_pxPhysicsObject->GetPosition();
    const Orvan_Vector_3& xTo = rxSnap.GetPosition();
    const Orvan_Collision_Object* pxShape = m_pxPhysicsObject->GetCollisionObject();
    // The box is swept in the snap point's orientation, the one it will end in, not its present
    // one. The body's own handle is ignored, or it would block itself. A body without a shape
    // skips the test.
    if (pxShape)
    {
        // The query moves the box from xFrom itself: its centre is only the shape's offset.
        const Orvan_OBB xBox(pxShape->GetBoundingBox(), Orvan_AVector3(0, 0, 0),
                             Orvan_AMatrix3x3(rxSnap.GetOrientation()));
        Orvan_Physics_MovementQuery xQuery(Orvan_AVector3(xFrom), Orvan_AVector3(xTo - xFrom), xBox, 0,
                                           m_pxPhysicsObject->GetFlagsOfPolysToIgnore(), true, true, true, true, true,
                                           true, FREE_GROUPS, m_pxPhysicsObject->GetCollisionGroupsToCollideWith());
        xQuery.SetHandleToIgnore(m_pxPhysicsObject->GetHandle());
        const Orvan_Physics_MovementQuery_Results xResults(xQuery);
        const Orvan_Vector_3 xEnd(xResults.m_xEndPosition.x, xResults.m_xEndPosition.y, xResults.m_xEndPosition.z);
        // Compares squared lengths: the sweep must end within 0.001 units of the snap position,
        // otherwise something is in the way.
        if ((xEnd - xTo).LengthSquared() > SNAP_REACHED_SQUARED)
            return false;
    }
    m_uSnapTargetGuid = rxSnap.GetGUID();
    m_fSnapStartTime = Orvan_Timers::GetLocalScaledTime();
    m_xSnapOffset = xTo - GetPosition();
    m_pxPhysicsObject->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    // Time grows with the square of the distance. At the default 30, a point 3 units away gives 9
    // / 30 = 0.3 seconds and one 6 units away 36 / 30 = 1.2; from 150 squared units on, the limit
    // of 5 seconds holds.
    const float fDuration = fDistanceSquared / s_fHoOSnapSpeed;
    m_fSnapDuration = fDuration < MAX_SNAP_SECONDS ? fDuration : MAX_SNAP_SECONDS;
    m_xSnapStartOrientation.FromMatrix(GetOrientation());
    SetSoundEventImpactEnabled(false);
    return true;
}

bool Dosk_ServerEntity_PhysicsObject::UpdateSnap()
{
    Dosk_ServerEntity_HandOfOshan_SnapToPoint* pxSnap =
        Dosk_ServerEntity_HandOfOshan_SnapToPoint::s_xList.FindLive(m_uSnapTargetGuid);
    // The point has gone since the last update: the snap is given up where the object is, and
    // false means no settling.
    if (!pxSnap)
    {
        m_uSnapTargetGuid = NO_PARENT;
        return false;
    }
    const float fNow = Orvan_Timers::GetLocalScaledTime();
    // A snap of no length (or no duration) is done at once.
    if (!(fNow < m_fSnapStartTime + m_fSnapDuration) || !(m_fSnapDuration > 0.0f))
    {
        // Sets the exact end pose, so no interpolation error remains.
        SetPosition(pxSnap->GetPosition());
        SetOrientation(pxSnap->GetOrientation());
        if (pxSnap->DoObjectsSnapPermanently())
        {
            SetCanBePickedUpByHandOfOshan(false);
            pxSnap->OnPermanentSnap(m_uGUID);
            OnHoOPermanentSnap();
        }
        else
        {
            pxSnap->OnTemporarySnap(m_uGUID);
            OnHoOTemporarySnap();
        }
        m_uSnapTargetGuid = NO_PARENT;
        return true;
    }
    const float t = (fNow - m_fSnapStartTime) / m_fSnapDuration;
    // Measured back from the point's present position, so the path follows a point that moves.
    // With an offset of (4, 0, 0) and t = 0.25 the object is 3 units short of it.
    SetPosition(pxSnap->GetPosition() - m_xSnapOffset * (1.0f - t));
    Orvan_Quat xEnd;
    xEnd.FromMatrix(pxSnap->GetOrientation());
    Orvan_Matrix_3x3 xOrientation;
    Orvan_Quat::Slerp(m_xSnapStartOrientation, xEnd, t).ToMatrix(xOrientation);
    SetOrientation(xOrientation);
    return false;
}

void Dosk_ServerEntity_PhysicsObject::MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage)
{
    Dosk_ServerEntity_PhysicalObject::MakeDeadByMessage(pxDamage);
    // Requested after the base has handled the death, so the update shows the state that leaves.
    RequestClientUpdate();
}

const Orvan_Vector_3& Dosk_ServerEntity_PhysicsObject::GetPosition() const
{
    // A holder GUID that finds no hand falls through to the body's position.
    if (m_uHolderGuid != NO_PARENT)
        if (const Dosk_ServerEntity_HandOfOshan* pxHand = Dosk_ServerEntity_HandOfOshan::FindEntity(m_uHolderGuid))
            return pxHand->GetHeldObjectPosition();
    return Orvan_ServerEntity_PhysicalObject::GetPosition();
}

void Dosk_ServerEntity_PhysicsObject::OnHoOPickedUp(unsigned int uHolderGuid)
{
    m_uSnapTargetGuid = NO_PARENT;
    // Dropping FLAG_JUST_DROPPED cancels a snap search not yet made when the object is caught
    // again before its next update. The ground watch starts here, at pick-up, not at the drop.
    m_uPhysicsFlags = (m_uPhysicsFlags & ~FLAG_JUST_DROPPED) | FLAG_HELD | FLAG_WATCHING_GROUND;
    m_uHolderGuid = uHolderGuid;
    SetSoundEventImpactEnabled(true);
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->SetReportEnvironmentCollisions(true);
    SendMessagesForEvent(EVENT_PICKED_UP);
}

void Dosk_ServerEntity_PhysicsObject::OnHoODropped()
{
    m_uSnapTargetGuid = NO_PARENT;
    // Only marks the drop; the search for a snap point waits for the next Update.
    m_uPhysicsFlags |= FLAG_JUST_DROPPED;
    // Until this is cleared GetPosition answers with the hand's hold position, which would give
    // the snap search and offset the wrong start.
    m_uHolderGuid = NO_PARENT;
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->SetLinVelocity(dbg_xHOOObjectInitialDropVelocity);
    SendMessagesForEvent(EVENT_DROPPED);
}

void Dosk_ServerEntity_PhysicsObject::SetSnapped(bool bSnapped, int iEvent)
{
    m_uSnapTargetGuid = NO_PARENT;
    m_uPhysicsFlags = bSnapped ? ((m_uPhysicsFlags & ~FLAG_JUST_DROPPED) | FLAG_SNAPPED)
                               : (m_uPhysicsFlags & ~(FLAG_JUST_DROPPED | FLAG_SNAPPED));
    // Replaces the whole group mask rather than adding a bit. The event goes out last, when flags
    // and groups already show the new state.
    if (m_pxPhysicsObject)
        m_pxPhysicsObject->SetCollisionGroups(bSnapped ? SNAPPED_GROUPS : FREE_GROUPS);
    SendMessagesForEvent(iEvent);
}

void Dosk_ServerEntity_PhysicsObject::Settle()
{
    // The links of the old place are released before the list is recalculated; afterwards they
    // would no longer be in it and would stay blocked. The calculation has to sit between its
    // initialise and shutdown calls.
    BlockLinks(false);
    InitialiseWaypointLinkBlockCalculations(MAX_LINKS);
    CalculateWaypointLinkBlocks(true);
    ShutdownWaypointLinkBlockCalculations();
    BlockLinks(true);
    m_uPhysicsFlags &= ~FLAG_JUST_DROPPED;
    const Orvan_Vector_3& p = GetPosition();
    if (Orvan_CommandConsole::IsVerbose())
        Orvan_CommandConsole::Printf("Physics object %u settled at %.2f, %.2f, %.2f", m_uGUID, static_cast<double>(p.x),
                                     static_cast<double>(p.y), static_cast<double>(p.z));
}

// Needs room for UPDATE_SIZE bytes at p: the physical-object part, then the opacity, then the flag
// word, each of the last two 4 bytes.
void Dosk_ServerEntity_PhysicsObject::FillPhysicsUpdate(u8* p) const
{
    typedef Dosk_Message_PhysicalObject_ClientUpdate Update;
    Update xUpdate;
    xUpdate.FillIn_PhysicalObject(this);
    xUpdate.Write(p);
    Orvan_BE_WriteF32(p + Update::SIZE, m_fAlpha);
    // The flag word is translated, not copied, because the client's bit 30 means something else
    // than bit 30 here, FLAG_JUST_DROPPED. Flags 0x82000000 go out as 0xC0000000.
    u32 uFlags = m_uPhysicsFlags & FLAG_PROJECT_0x400;
    if (m_uPhysicsFlags & FLAG_LOS_FILTER)
        uFlags |= CLIENT_FLAG_LOS_FILTER;
    Orvan_BE_WriteU32(p + Update::SIZE + 4, uFlags);
}

void Dosk_ServerEntity_PhysicsObject::SendPhysicsUpdate(const u8* pucPayload, u32 uBytes)
{
    // Sent before the object may be taken off the updates, so a static object still delivers this
    // one.
    SendToClientHalves(MSG_CLIENT_UPDATE, pucPayload, uBytes);
    if ((m_uPhysicalFlags & FLAG_STATIC) && !Orvan_Network::IsExternalNetworkActive())
        SetNeverUpdateClient();
}

void Dosk_ServerEntity_PhysicsObject::MakeClientUpdateMessage()
{
    u8 a[UPDATE_SIZE] = {};
    FillPhysicsUpdate(a);
    SendPhysicsUpdate(a, UPDATE_SIZE);
}
