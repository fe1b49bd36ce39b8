/*
 * Runs a power in which a user steers a floating hand that lifts, carries and drops physics
 * objects. A start message records the user and calls OnTrigger, which switches updates on; after
 * a delay Update calls Start once to create or reuse the shared hand body and place it above the
 * ground. Later updates look for an object to lift, carry the held one, set the hand's height and
 * apply the velocity that SetHandDirection stored. The held GUID, the holding flag and the state
 * bits link pick-up, drop and client updates. Leave ends the run, removes the hand and drops the
 * object.
 */
#include "game/characters/Dosk_ServerEntity_HandOfOshan.h"

#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_MovementQuery.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/characters/Dosk_HandOfOshan_Message.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan_Hand.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan_SnapToPoint.h"
#include "game/characters/Dosk_ServerEntity_Yela.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"

#include <cmath>
#include <new>

// Keep this above s_xList: objects in one source file are constructed in the order of their
// definitions and destroyed in reverse, so this one is there before the list and outlasts it.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_HandOfOshan> Dosk_ServerEntity_HandOfOshan::s_xList(4);
// One flag shared by all powers: OnTrigger raises it, Leave and the destructor of a running power
// lower it.
bool Dosk_ServerEntity_HandOfOshan::s_bAnyHoOActive = false;
// 0 means no player is noted. The next accepted MSG_START uses the noted GUID in place of the one
// in its data and sets this back to 0.
u32 Dosk_ServerEntity_HandOfOshan::s_uPlayerLastUsedAPortGuid = 0;

namespace
{
constexpr float PI = 3.14159265358979f;
constexpr u16 POLY_FLAG_0x2000 = 0x2000;
constexpr unsigned int HAND_GROUPS = 8;
// Compared with a squared length, so the end of the one-unit lift may be about 0.316 from its
// target (0.316 * 0.316 is about 0.1).
constexpr float ROOM_ABOVE_TOLERANCE = 0.1f;
// Also a squared length: a sweep counts as clear when it ends less than 0.001 from its target.
constexpr float CLEAR_SWEEP_SQUARED = 1e-6f;
// Used in two ways by the standing test: as a squared gap between boxes and as a plain height
// difference.
constexpr float STANDING_TOLERANCE = 0.1f;
// Height grows downward along +y, so a box's fMaxY is its lowest level and a smaller y is higher
// up.
const Orvan_Vector_3 DOWN(0.0f, 1.0f, 0.0f);
const Orvan_Vector_3 ONE_UP(0.0f, -1.0f, 0.0f);

// The object's collision box turned by its orientation into a world box at its place.
bool WorldBox(const Orvan_ServerEntity_PhysicalObject& rxObject, Orvan_Bounding_Box& rxBox)
{
    const Orvan_Collision_Object* pxShape = rxObject.GetCollisionObject();
    if (!pxShape)
        return false;
    rxBox.FromOBB(pxShape->GetBoundingBox(), rxObject.GetOrientation(), false);
    const Orvan_Vector_3& p = rxObject.GetPosition();
    // The turned box still lies around the object's origin, so the position is added to both ends.
    // A box from -1 to 3 on an object at x = 10 becomes 9 to 13.
    rxBox.fMinX += p.x, rxBox.fMaxX += p.x;
    rxBox.fMinY += p.y, rxBox.fMaxY += p.y;
    rxBox.fMinZ += p.z, rxBox.fMaxZ += p.z;
    return true;
}

Orvan_Vector_3 BoxCentre(const Orvan_Bounding_Box& b)
{
    return {(b.fMinX + b.fMaxX) * 0.5f, (b.fMinY + b.fMaxY) * 0.5f, (b.fMinZ + b.fMaxZ) * 0.5f};
}

Orvan_AVector3 HalfExtents(const Orvan_Bounding_Box& b)
{
    return Orvan_AVector3((b.fMaxX - b.fMinX) * 0.5f, (b.fMaxY - b.fMinY) * 0.5f, (b.fMaxZ - b.fMinZ) * 0.5f);
}

// Where a movement query of the object's box, from its place by the
// displacement, ends.
Orvan_Vector_3 Sweep(const Dosk_ServerEntity_PhysicsObject& rxObject, const Orvan_OBB& xBox,
                     const Orvan_Vector_3& xDisplacement, const bool abOptions[6], unsigned int uOwnGroups,
                     unsigned int uGroupsToCollideWith)
{
    const Orvan_Physics_Object* pxBody = rxObject.GetPhysicsObject();
    const Orvan_Vector_3& p = rxObject.GetPosition();
    Orvan_Physics_MovementQuery xQuery(Orvan_AVector3(p), Orvan_AVector3(xDisplacement), xBox, 0,
                                       pxBody ? pxBody->GetFlagsOfPolysToIgnore() : 0, abOptions[0], abOptions[1],
                                       abOptions[2], abOptions[3], abOptions[4], abOptions[5], uOwnGroups,
                                       uGroupsToCollideWith);
    // The object's own body is left out, or the box would meet it at the very start. This has to
    // be set before the results are built from the query below.
    if (pxBody)
        xQuery.SetHandleToIgnore(pxBody->GetHandle());
    const Orvan_Physics_MovementQuery_Results xResults(xQuery);
    return {xResults.m_xEndPosition.x, xResults.m_xEndPosition.y, xResults.m_xEndPosition.z};
}

// The object's oriented box with its centre at its orientation applied to the box centre.
bool OrientedBox(const Dosk_ServerEntity_PhysicsObject& rxObject, Orvan_OBB& rxBox)
{
    const Orvan_Collision_Object* pxShape = rxObject.GetCollisionObject();
    if (!pxShape)
        return false;
    const Orvan_Bounding_Box& b = pxShape->GetBoundingBox();
    const Orvan_Matrix_3x3& R = rxObject.GetOrientation();
    rxBox = Orvan_OBB(HalfExtents(b), Orvan_AVector3(R * BoxCentre(b)), Orvan_AMatrix3x3(R));
    return true;
}

// The environment ray straight down from the point; the distance to the hit, or false.
bool GroundBelow(const Orvan_Vector_3& xFrom, float& rfDistance, bool bRotatedBoxes, unsigned int uPolyFlagsToIgnore,
                 unsigned int uGuidToIgnore)
{
    Orvan_LOS_InputData xInput;
    xInput.Initialise(xFrom, DOWN, uGuidToIgnore, Dosk_ServerEntity_HandOfOshan::GROUND_RAY, bRotatedBoxes,
                      uPolyFlagsToIgnore);
    const Orvan_LOS_OutputData* pxOutput = Orvan_LOS::TestAgainstEnvironment(&xInput);
    if (!pxOutput || !pxOutput->m_ucEnvironmentHit)
        return false;
    rfDistance = pxOutput->m_fFraction;
    return true;
}

// The ray's parameter where it crosses the triangle, or false.
bool RayTriangle(const Orvan_Vector_3& o, const Orvan_Vector_3& d, const Orvan_Vector_3& a, const Orvan_Vector_3& b,
                 const Orvan_Vector_3& c, float& rfT)
{
    const Orvan_Vector_3 e1 = b - a, e2 = c - a;
    const Orvan_Vector_3 p = d.Cross(e2);
    const float fDet = e1.Dot(p);
    // A determinant near zero means the ray runs parallel to the triangle, the triangle has no
    // area or d is zero; the division below would then be meaningless.
    if (std::fabs(fDet) < 1e-12f)
        return false;
    const float fInv = 1.0f / fDet;
    const Orvan_Vector_3 s = o - a;
    const float u = s.Dot(p) * fInv;
    // u and v are the hit's shares along the edges e1 and e2. The point lies inside when neither
    // is negative and their sum is at most 1: 0.3 and 0.5 pass, 0.7 and 0.5 do not.
    if (u < 0.0f || u > 1.0f)
        return false;
    const Orvan_Vector_3 q = s.Cross(e1);
    const float v = d.Dot(q) * fInv;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    rfT = e2.Dot(q) * fInv;
    return true;
}

// Null when the user is not a live Yela; callers then skip the steps meant for her and the power
// still runs.
Dosk_ServerEntity_Yela* LiveYela(u32 uGUID) { return Dosk_ServerEntity_Yela::s_xList.FindLive(uGUID); }
} // namespace

Dosk_ServerEntity_HandOfOshan::Dosk_ServerEntity_HandOfOshan(unsigned int uGUID)
    : Orvan_ServerEntity_ActivatableWithPosition(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
    // Idle: no server updates, client updates only when asked for.
    SetNeverUpdates(true);
    SetAlwaysUpdateClient(false);
}

// The shared flag is lowered only by a power that is running, so deleting an idle one does not
// hide that another is in use.
Dosk_ServerEntity_HandOfOshan::~Dosk_ServerEntity_HandOfOshan()
{
    if (IsRunning())
        s_bAnyHoOActive = false;
    s_xList.Remove(this);
}

Dosk_ServerEntity_HandOfOshan* Dosk_ServerEntity_HandOfOshan::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                    Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_HandOfOshan>(uGUID, rxRecord);
}

// One routine serves reading and writing: the locals start from the members, are written out or
// read over, and are stored only after a successful read. Fields an older version lacks thus keep
// their present values, and a failed read leaves the three members alone.
void Dosk_ServerEntity_HandOfOshan::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_ActivatableWithPosition::DescribeRecord(rxRecord);
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    if (rxRecord.IsReading() && (iVersion < 0 || iVersion > CHUNK_VERSION))
    {
        rxRecord.Fail("unknown hand power version");
        return;
    }
    f32 fHover = m_fHoverHeight;
    u32 uOptions = m_uOptions;
    f32 fSpeed = m_fHandSpeed;
    if (iVersion >= 1)
        rxRecord.F32(fHover);
    // Version 2 held a single byte where later versions hold the whole option word. Only its
    // lowest bit counts: 3 gives OPTION_NO_ROTATION, 2 gives no options.
    if (iVersion == 2)
    {
        u8 ucNoRotation = 0;
        rxRecord.U8(ucNoRotation);
        uOptions = (ucNoRotation & 1) ? OPTION_NO_ROTATION : 0;
    }
    if (iVersion >= 3)
        rxRecord.U32(uOptions);
    if (iVersion >= 4)
        rxRecord.F32(fSpeed);
    if (rxRecord.IsReading() && rxRecord.Ok())
    {
        // Heights and speeds that are not numbers keep their defaults.
        m_fHoverHeight = std::isfinite(fHover) ? fHover : DEFAULT_HOVER_HEIGHT;
        m_fHandSpeed = std::isfinite(fSpeed) ? fSpeed : DEFAULT_HAND_SPEED;
        m_uOptions = uOptions;
    }
    // Reading the active flag joins the updates; an idle power has none.
    if (rxRecord.IsReading())
        SetNeverUpdates(!IsRunning());
}

// The types handled here return true even when the message is ignored for its state or size; false
// is left for unknown types and a null message.
bool Dosk_ServerEntity_HandOfOshan::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case MSG_HAND_UPDATE:
        if (IsActive() && IsRunning() && pxMessage->HasData(Dosk_HandOfOshan_ClientToServer_Message::SIZE))
        {
            Dosk_HandOfOshan_ClientToServer_Message xUpdate;
            xUpdate.Read(pxMessage->GetData());
            xUpdate.Extract_Oshan(this, pxMessage->fTime);
            // Reading the command can end the run. The rest of the shutdown is then done here,
            // without raising STATE_EXITING.
            if (!IsRunning())
                Leave(false);
        }
        return true;
    case MSG_START:
    {
        // A start during a run is dropped, so the user and the start time of the current run are
        // not replaced. The data holds the user's GUID in its first four bytes and the camera
        // volume in the next four.
        if (!IsActive() || IsRunning() || !pxMessage->HasData(START_BYTES))
            return true;
        const u8* p = pxMessage->GetData();
        const u32 uCameraVolume = Orvan_BE_ReadU32(p + 4);
        if (s_uPlayerLastUsedAPortGuid != 0)
        {
            m_uUser = s_uPlayerLastUsedAPortGuid;
            s_uPlayerLastUsedAPortGuid = 0;
        }
        else
            m_uUser = Orvan_BE_ReadU32(p);
        // A Yela must be active with the player switch state at 0 for the power to start. A user
        // who is not a live Yela passes without this check.
        if (const Dosk_ServerEntity_Yela* pxYela = LiveYela(m_uUser))
            if (!pxYela->IsActive() || Dosk_ServerEntity_Player::s_ePlayerSwitchState != 0)
                return true;
        // Has to come before the update is filled in, so that the client's first update already
        // shows the running state and the requested animation.
        OnTrigger();
        Orvan_Message* pxUpdate =
            Orvan_Network::CreateMessage(MSG_CLIENT_UPDATE, Dosk_HandOfOshan_ServerToClient_Message::SIZE,
                                         GetClassification(), nullptr);
        if (pxUpdate && pxUpdate->HasData(Dosk_HandOfOshan_ServerToClient_Message::SIZE))
        {
            Dosk_HandOfOshan_ServerToClient_Message xUpdate;
            xUpdate.FillIn_Oshan(this);
            xUpdate.Write(pxUpdate->GetData());
            // Delivery is guaranteed here, unlike in MakeClientUpdateMessage, where a later update
            // replaces a lost one; the start is sent once.
            pxUpdate->UseGuaranteedDelivery();
            Send(pxUpdate, Orvan_Message::TO_SENDERS_CLIENT);
        }
        else if (pxUpdate)
            Orvan_Network::DestroyMessage(pxUpdate);
        // Carries the user settled above, which may differ from the one in the received message,
        // and passes the camera volume on unchanged.
        Orvan_Message* pxStart = Orvan_Network::CreateMessage(MSG_START, START_BYTES, GetClassification(), nullptr);
        if (pxStart && pxStart->HasData(START_BYTES))
        {
            Orvan_BE_WriteU32(pxStart->GetData(), m_uUser);
            Orvan_BE_WriteU32(pxStart->GetData() + 4, uCameraVolume);
            pxStart->UseGuaranteedDelivery();
            Send(pxStart, Orvan_Message::TO_SENDERS_CLIENT);
        }
        else if (pxStart)
            Orvan_Network::DestroyMessage(pxStart);
        return true;
    }
    // Bit 0 of the first byte sets or clears the matching state bit. The message then goes on to
    // the client with the delivery guarantee it came with.
    case MSG_DROP_ALLOWED:
    case MSG_PICK_UP_ALLOWED:
        if (pxMessage->HasData(1))
        {
            SetState(pxMessage->uType == MSG_DROP_ALLOWED ? STATE_DROP_ALLOWED : STATE_PICK_UP_ALLOWED,
                     (pxMessage->GetData()[0] & 1) != 0);
            Orvan_Network::Forward(pxMessage, Orvan_Message::TO_SENDERS_CLIENT, m_uGUID, pxMessage->IsGuaranteed());
        }
        return true;
    default:
        return false;
    }
}

// Only marks the run as begun; the hand is made later by Start. STATE_START_PENDING is what makes
// Update call Start, and clearing STATE_EXITING keeps the notice of an earlier exit out of the new
// run.
void Dosk_ServerEntity_HandOfOshan::OnTrigger()
{
    SetAlwaysUpdateClient(true);
    SetNeverUpdates(false);
    m_uState = (m_uState | STATE_RUNNING | STATE_START_PENDING) & ~STATE_EXITING;
    s_bAnyHoOActive = true;
    // Update does nothing until the scaled time has passed this value, so the hand appears
    // START_DELAY after the trigger.
    m_fStartTime = Orvan_Timers::s_fLocalScaledTime + START_DELAY;
    if (Dosk_ServerEntity_Yela* pxYela = LiveYela(m_uUser))
        pxYela->StartUsingHandOfOshan(this);
    m_uRequestedAnimation = ANIM_OPEN;
}

void Dosk_ServerEntity_HandOfOshan::MakeClientUpdateMessage()
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(
        MSG_CLIENT_UPDATE, Dosk_HandOfOshan_ServerToClient_Message::SIZE, GetClassification(), nullptr);
    if (!pxMessage)
        return;
    if (!pxMessage->HasData(Dosk_HandOfOshan_ServerToClient_Message::SIZE))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    Dosk_HandOfOshan_ServerToClient_Message xUpdate;
    xUpdate.FillIn_Oshan(this);
    xUpdate.Write(pxMessage->GetData());
    Send(pxMessage, Orvan_Message::TO_SENDERS_CLIENT);
}

// Reads a bit and clears it in one step, so a notice is acted on once. With state 6 and bit 2 it
// returns true and leaves 4; a second call returns false.
bool Dosk_ServerEntity_HandOfOshan::TakeNotice(u32 uBit)
{
    const bool bSet = (m_uState & uBit) != 0;
    m_uState &= ~uBit;
    return bSet;
}

// There is one hand body for all powers, so m_bHasHand tells whether this power is the one using
// it. A hand marked as destroyed counts as none even while the pointer still refers to it.
Dosk_ServerEntity_HandOfOshan_Hand* Dosk_ServerEntity_HandOfOshan::GetHand() const
{
    Dosk_ServerEntity_HandOfOshan_Hand* pxHand = Dosk_ServerEntity_HandOfOshan_Hand::s_pxTheHand;
    return m_bHasHand && pxHand && !pxHand->IsDestroyed() ? pxHand : nullptr;
}

// Answers by the holding flag as well as the GUID. DropObject and GetHeldObjectPosition look at
// the GUID alone, so the two can differ while the flag is down and the GUID is still set.
Dosk_ServerEntity_PhysicsObject* Dosk_ServerEntity_HandOfOshan::HeldObject() const
{
    return m_bHolding ? Dosk_ServerEntity_PhysicsObject::s_xList.FindLive(m_uHeldGuid) : nullptr;
}

u32 Dosk_ServerEntity_HandOfOshan::GetDisplayHandGuid() const
{
    const Dosk_ServerEntity_HandOfOshan_Hand* pxHand = GetHand();
    return pxHand ? pxHand->GetGUID() : 999;
}

// Takes x and z only, because FollowGround owns the vertical part. The velocity reaches the body
// at the end of the next Update.
void Dosk_ServerEntity_HandOfOshan::SetHandDirection(const Orvan_Vector_3& xDirection)
{
    if (!GetHand())
        return;
    // Steering that is not a number leaves the hand as it moves.
    if (!std::isfinite(xDirection.x) || !std::isfinite(xDirection.z))
        return;
    m_xHandVelocity.x = xDirection.x;
    m_xHandVelocity.z = xDirection.z;
}

// The hand is turned half a circle from the given yaw: 0 gives PI. A held object takes the same
// orientation in Update unless OPTION_KEEP_OBJECT_ORIENTATION is set.
void Dosk_ServerEntity_HandOfOshan::SetYRotation(float fYaw)
{
    Dosk_ServerEntity_HandOfOshan_Hand* pxHand = GetHand();
    if (!pxHand || !std::isfinite(fYaw))
        return;
    pxHand->SetOrientation(Dosk_HandOfOshan_YawMatrix(fYaw + PI));
}

// Refused until Start has run, because Start places the hand from m_xPosition. A position with any
// part that is not finite is dropped whole.
void Dosk_ServerEntity_HandOfOshan::SetPosition(const Orvan_Vector_3& xPosition)
{
    if (!IsRunning() || (m_uState & STATE_START_PENDING))
        return;
    if (std::isfinite(xPosition.x) && std::isfinite(xPosition.y) && std::isfinite(xPosition.z))
        m_xPosition = xPosition;
}

void Dosk_ServerEntity_HandOfOshan::Update()
{
    // Covers the delay set by OnTrigger; a time exactly equal to the start time still waits.
    if (m_fStartTime >= Orvan_Timers::s_fLocalScaledTime)
        return;
    if (TakeNotice(STATE_START_PENDING))
        Start();
    SetObjectPickupGuid();
    if (m_uHeldGuid != 999 && m_bHolding)
    {
        const Dosk_ServerEntity_PhysicsObject* pxHeld = HeldObject();
        // The object has gone while held. Lowering the flag lets the search for a new candidate
        // run again on the next update.
        if (!pxHeld)
            m_bHolding = false;
        else if (IsHeldObjectBlockedAbove(*pxHeld))
        {
            // Something is above the object, so it is put down if the place allows. The check
            // clears STATE_DROP_NOTICE and DropObject raises it, so the bit tells whether the drop
            // took place; a refused drop leaves the object in the hand.
            CheckIfObjectCanBeDropped();
            if (m_uState & STATE_DROP_NOTICE)
                m_bHolding = false;
        }
    }
    Dosk_ServerEntity_HandOfOshan_Hand* pxHand = GetHand();
    if (!m_bHolding || !pxHand)
    {
        // Requests move on only when the client's animation has reached the step before: release
        // leads to open here, grab leads to hold below.
        if (m_uClientAnimation == ANIM_RELEASE)
            m_uRequestedAnimation = ANIM_OPEN;
    }
    else if (m_uClientAnimation == ANIM_GRAB)
        m_uRequestedAnimation = ANIM_HOLD;
    if (!pxHand)
        return;
    if (Dosk_ServerEntity_PhysicsObject* pxHeld = HeldObject())
    {
        const Orvan_Collision_Object* pxShape = pxHeld->GetCollisionObject();
        const Orvan_Vector_3 c = pxShape ? BoxCentre(pxShape->GetBoundingBox()) : Orvan_Vector_3(0.0f, 0.0f, 0.0f);
        // Puts the object's box centre, not its origin, at the hand. With no rotation, a centre of
        // (0, -1, 0) and the hand at (5, -3, 2), the object goes to (5, -2, 2).
        pxHeld->SetPosition(pxHand->GetPosition() - pxHeld->GetOrientation() * c);
        if (!(m_uOptions & OPTION_KEEP_OBJECT_ORIENTATION))
            pxHeld->SetOrientation(pxHand->GetOrientation());
    }
    if (!(m_uOptions & OPTION_NO_GROUND_FOLLOWING))
        FollowGround(*pxHand);
    // Comes after FollowGround so that the body gets this update's vertical speed together with
    // the steering.
    pxHand->SetLinVelocity(m_xHandVelocity);
    UpdateWallEffect(*pxHand);
}

// Tries to lift the box one unit. If it stops after 0.4, the gap is 0.6 and its square, 0.36, is
// far over the limit, so the object is blocked. An object without a collision box never counts as
// blocked.
bool Dosk_ServerEntity_HandOfOshan::IsHeldObjectBlockedAbove(const Dosk_ServerEntity_PhysicsObject& rxObject) const
{
    Orvan_OBB xBox;
    if (!OrientedBox(rxObject, xBox))
        return false;
    static const bool s_abOptions[6] = {true, false, false, true, false, false};
    const Orvan_Vector_3 xEnd = Sweep(rxObject, xBox, ONE_UP, s_abOptions, MOVEMENT_GROUPS, MOVEMENT_GROUPS);
    return (xEnd - (rxObject.GetPosition() + ONE_UP)).LengthSquared() >= CLEAR_SWEEP_SQUARED;
}

void Dosk_ServerEntity_HandOfOshan::FollowGround(const Dosk_ServerEntity_HandOfOshan_Hand& rxHand)
{
    float fDistance = 0.0f;
    // The speed equals the height error, so the hand slows as it nears its level. With a hover
    // height of 3 and a marker height of 0.5, ground 5 below gives 1.5, which is downward, and
    // ground 2 below gives -1.5, upward. Without ground the height is held.
    if (GroundBelow(rxHand.GetPosition(), fDistance, true, 0, 999))
        m_xHandVelocity.y = fDistance - m_fHoverHeight - m_fMarkerHeight;
    else
        m_xHandVelocity.y = 0.0f;
}

void Dosk_ServerEntity_HandOfOshan::UpdateWallEffect(const Dosk_ServerEntity_HandOfOshan_Hand& rxHand)
{
    if (m_fEffectCooldown > 0.0f)
    {
        m_fEffectCooldown -= Orvan_Timers::s_fGameTime;
        return;
    }
    const Orvan_Physics_Object* pxBody = rxHand.GetPhysicsObject();
    if (!pxBody)
        return;
    const Orvan_Vector_3 o = pxBody->GetPosition();
    // Horizontal only, so the ground under the hand is not taken for a wall. A hand that stands
    // still gives a zero ray, which meets no triangle, and no effect is made.
    const Orvan_Vector_3 d(m_xHandVelocity.x, 0.0f, m_xHandVelocity.z);
    const Orvan_Physics_EnvironmentCollisionReport* pxBest = nullptr;
    float fBest = 1e30f;
    for (const Orvan_Physics_EnvironmentCollisionReport* pxReport = pxBody->GetEnvironmentCollisionReportList();
         pxReport; pxReport = pxReport->GetNextReport())
    {
        const Orvan_Physics_Environment_Vertex* a = Orvan_Physics_Environment::GetFaceVertex(pxReport->GetFaceId(), 0);
        const Orvan_Physics_Environment_Vertex* b = Orvan_Physics_Environment::GetFaceVertex(pxReport->GetFaceId(), 1);
        const Orvan_Physics_Environment_Vertex* c = Orvan_Physics_Environment::GetFaceVertex(pxReport->GetFaceId(), 2);
        float t = 0.0f;
        // Keeps the nearest touched face ahead of the hand. The parameter is in multiples of the
        // velocity: at velocity (4, 0, 0), a wall 2 units away gives 0.5. Faces behind the
        // movement give a negative value and are passed over.
        if (a && b && c && RayTriangle(o, d, *a, *b, *c, t) && t > 0.0f && t < fBest)
        {
            fBest = t;
            pxBest = pxReport;
        }
    }
    if (!pxBest)
        return;
    Orvan_PFX_Entity_Effect::Create(o + d * fBest, pxBest->m_xNormal, WALL_EFFECT, nullptr, 0xF);
    // Added rather than assigned, so the time by which the last countdown ran past zero shortens
    // the next one: a remainder of -0.01 takes 0.01 off the wait.
    m_fEffectCooldown += WALL_EFFECT_COOLDOWN;
}

void Dosk_ServerEntity_HandOfOshan::Start()
{
    // A body destroyed but not yet deleted is not reused.
    const Dosk_ServerEntity_HandOfOshan_Hand* pxOld = Dosk_ServerEntity_HandOfOshan_Hand::s_pxTheHand;
    if (!pxOld || pxOld->IsDestroyed())
    {
        Dosk_ServerEntity_HandOfOshan_Hand* pxNew = new (std::nothrow) Dosk_ServerEntity_HandOfOshan_Hand(999);
        if (pxNew)
        {
            pxNew->SetupPhysicsObject(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR, true);
            // The skin and its flag are set before ResetCollisionObject, so the collision object
            // is rebuilt with the skin already known.
            pxNew->SetSkinHash(HAND_SKIN);
            pxNew->SetPhysicalObjectFlags(pxNew->GetPhysicalObjectFlags() |
                                          Orvan_ServerEntity_PhysicalObject::FLAG_HAS_SKIN);
            pxNew->ResetCollisionObject();
            if (Orvan_Physics_Object* pxBody = pxNew->GetPhysicsObject())
            {
                // The height comes from FollowGround alone, so gravity is off. Dynamic and
                // externally controlled objects are ignored, which lets the hand pass over what it
                // lifts and carries.
                pxBody->SetGravityScale(0.0f);
                pxBody->SetIgnoreDynamicObjects(true);
                pxBody->SetIgnoreExternalControlObjects(true);
                pxBody->SetAxisConstraint(Orvan_Physics_Object::AXIS_CONSTRAINT_UPRIGHT);
                pxBody->SetCollisionGroups(HAND_GROUPS);
                pxBody->SetCollisionGroupsToCollideWith(MOVEMENT_GROUPS);
                // UpdateWallEffect reads these reports; without them it finds no wall.
                pxBody->SetReportEnvironmentCollisions(true);
                pxBody->SetActorIsSuperSlidy(false);
            }
        }
    }
    // True when a new hand has replaced the old pointer or the old hand is still alive. If there
    // was no hand and the allocation failed, both pointers are null and the result is false; the
    // same holds for a destroyed hand that could not be replaced.
    m_bHasHand = Dosk_ServerEntity_HandOfOshan_Hand::s_pxTheHand != pxOld || (pxOld && !pxOld->IsDestroyed());
    Dosk_ServerEntity_HandOfOshan_Hand* pxHand = GetHand();
    if (!pxHand)
        return;
    // Outside the creation block, so a reused hand gets it too. With the bit out of the ignore
    // mask, polygons that carry it stop the hand.
    if (Orvan_Physics_Object* pxBody = pxHand->GetPhysicsObject())
        pxBody->SetFlagsOfPolysToIgnore(static_cast<u16>(pxBody->GetFlagsOfPolysToIgnore() & ~POLY_FLAG_0x2000));
    // Stays 0 when the skin or its marker is not found; the hover height is then measured from the
    // hand's origin.
    m_fMarkerHeight = 0.0f;
    if (const Orvan_Hierarchy_Skin* pxSkin = Orvan_Animation_System::s_xHandler.GetSkinByHash(HAND_SKIN))
    {
        Orvan_Vector_3 xMarker(0.0f, 0.0f, 0.0f);
        if (pxSkin->GetMarkerPositionInRestPose(HAND_MARKER, &xMarker, nullptr))
            m_fMarkerHeight = xMarker.y;
    }
    Orvan_Vector_3 xPlace = m_xPosition;
    float fDistance = 0.0f;
    // Starts the hand at the height FollowGround aims for. With the power at y = 0, ground 10
    // below, hover height 3 and marker height 1, the hand starts at y = 6, which is 4 above the
    // ground. Without ground it starts at the power's own position.
    if (GroundBelow(m_xPosition, fDistance, false, Orvan_LOS_InputData::DEFAULT_FLAGS_TO_IGNORE, 999))
        xPlace.y += fDistance - m_fHoverHeight - m_fMarkerHeight;
    pxHand->TeleportTo(xPlace, pxHand->GetOrientation(), true);
}

void Dosk_ServerEntity_HandOfOshan::ExitHandOfOshan() { Leave(true); }

// Ends the run; bTellClient raises STATE_EXITING for the client to see. It may run twice for one
// exit, as after a command that already left: the second call finds no hand and does not clear
// STATE_EXITING.
void Dosk_ServerEntity_HandOfOshan::Leave(bool bTellClient)
{
    if (bTellClient)
        m_uState |= STATE_EXITING;
    SetAlwaysUpdateClient(false);
    SetNeverUpdates(true);
    m_uState &= ~(STATE_RUNNING | STATE_START_PENDING);
    s_bAnyHoOActive = false;
    // Must come before m_bHasHand is cleared, since GetHand returns null from then on and the body
    // would stay in the world.
    if (Dosk_ServerEntity_HandOfOshan_Hand* pxHand = GetHand())
        pxHand->SetThisAndClientsAsDestroyed();
    m_bHasHand = false;
    // Works without the hand because DropObject goes by the held GUID.
    DropObject();
    // Regular client updates have just been switched off, so the final state has to be asked for,
    // after the drop has set its own notice and animation.
    RequestClientUpdate();
}

// The exit is refused while the held object still exists, so the user has to put it down first;
// Leave itself has no such check.
void Dosk_ServerEntity_HandOfOshan::RequestExitHandOfOshan()
{
    if (Dosk_ServerEntity_PhysicsObject::s_xList.FindLive(m_uHeldGuid))
        return;
    ExitHandOfOshan();
}

// --- Pick-up and drop -------------------------------------------------------------

void Dosk_ServerEntity_HandOfOshan::SetObjectPickupGuid()
{
    m_uCandidateGuid = 999;
    const Dosk_ServerEntity_HandOfOshan_Hand* pxHand = GetHand();
    if (!pxHand || m_bHolding)
        return;
    // Withdrawn before the search and asked for again at the end if a candidate is found, so the
    // hover pose ends when the hand moves away.
    if (m_uRequestedAnimation == ANIM_HOVER)
        m_uRequestedAnimation = ANIM_OPEN;
    const Orvan_Vector_3 xHand = pxHand->GetPosition();
    const Dosk_ServerEntity_PhysicsObject* pxBest = nullptr;
    float fBest = 0.0f;
    Dosk_ServerEntity_PhysicsObject::s_xList.ForEach([&](Dosk_ServerEntity_PhysicsObject* p) {
        if (p->IsDestroyed() || !p->CanBePickedUpByHandOfOshan() ||
            (p->GetPhysicalObjectFlags() & Orvan_ServerEntity_PhysicalObject::FLAG_INVISIBLE))
            return;
        Orvan_Bounding_Box O;
        if (!WorldBox(*p, O))
            return;
        // The point is taken at the object's own lowest level, so height adds nothing and the
        // reach is purely horizontal. A hand at x = 5 beside a box from 0 to 3, level in z, gives
        // 4 at any height.
        if (O.GetSqdMinDistFromPoint(Orvan_Vector_3(xHand.x, O.fMaxY, xHand.z)) > PICK_UP_REACH_SQUARED)
            return;
        // Room above: the box as the level's tools built it, its centre
        // counted twice.
        const Orvan_Bounding_Box& b = p->GetCollisionObject()->GetBoundingBox();
        const Orvan_OBB xBox(b, Orvan_AVector3(BoxCentre(b)), Orvan_AMatrix3x3(p->GetOrientation()));
        const bool n = !(p->GetPhysicsFlags() & Dosk_ServerEntity_PhysicsObject::FLAG_HELD);
        const bool abOptions[6] = {true, n, n, false, false, n};
        const Orvan_Vector_3 xEnd = Sweep(*p, xBox, ONE_UP, abOptions, 0xFFFFFFFFu, 0xFFFFFFFFu);
        if ((xEnd - (p->GetPosition() + ONE_UP)).LengthSquared() >= ROOM_ABOVE_TOLERANCE)
            return;
        // ForEach cannot be left early, so once this is set the remaining actors are skipped by
        // the test at the top of the inner function.
        bool bStoodOn = false;
        const Orvan_Vector_3 xLowest(BoxCentre(O).x, O.fMaxY, BoxCentre(O).z);
        Dosk_ServerEntity_Actor::s_xList.ForEach([&](Dosk_ServerEntity_Actor* a) {
            Orvan_Bounding_Box A;
            if (bStoodOn || a->IsDestroyed() || !a->IsActive() || !WorldBox(*a, A))
                return;
            const Orvan_Vector_3 xFoot(BoxCentre(A).x, A.fMaxY, BoxCentre(A).z);
            // An actor stands on the object when the boxes nearly touch, its feet are more than
            // 0.1 above the object's lowest level, an edge of its box lies within the object's
            // range in both x and z, and its feet are nearer the object's centre than its bottom.
            // For an object from y = -2 to 0, feet at -2 above the middle are 1 from the centre
            // and 2 from the bottom, so it counts; feet at 0 beside it do not.
            bStoodOn = A.GetSqdMinDistFromBB(O) < STANDING_TOLERANCE && A.fMaxY < O.fMaxY - STANDING_TOLERANCE &&
                       ((A.fMinX >= O.fMinX && A.fMinX <= O.fMaxX) || (A.fMaxX >= O.fMinX && A.fMaxX <= O.fMaxX)) &&
                       ((A.fMinZ >= O.fMinZ && A.fMinZ <= O.fMaxZ) || (A.fMaxZ >= O.fMinZ && A.fMaxZ <= O.fMaxZ)) &&
                       (xFoot - xLowest).LengthSquared() > (xFoot - BoxCentre(O)).LengthSquared();
        });
        if (bStoodOn)
            return;
        // Unlike the reach test, the choice between candidates counts height as well. On equal
        // distances the first one visited stays.
        const float fScore = O.GetSqdMinDistFromPoint(xHand);
        if (!pxBest || fScore < fBest)
        {
            pxBest = p;
            fBest = fScore;
        }
    });
    if (!pxBest)
        return;
    m_uCandidateGuid = pxBest->GetGUID();
    m_uRequestedAnimation = ANIM_HOVER;
}

void Dosk_ServerEntity_HandOfOshan::CheckIfObjectCanBePickedUp()
{
    // Searches again so that the choice fits the hand's present place and not that of the last
    // update.
    SetObjectPickupGuid();
    const Dosk_ServerEntity_PhysicsObject* pxCandidate = Dosk_ServerEntity_PhysicsObject::s_xList.FindLive(m_uCandidateGuid);
    if (!pxCandidate || !pxCandidate->CanBePickedUpByHandOfOshan())
        return;
    m_uHeldGuid = m_uCandidateGuid;
    PickupObject();
}

// Hands the object in m_uHeldGuid over to outside control: Update moves it from now on, not the
// physics. DropObject reverses the change of type and the two ignore settings.
void Dosk_ServerEntity_HandOfOshan::PickupObject()
{
    Dosk_ServerEntity_PhysicsObject* pxObject = Dosk_ServerEntity_PhysicsObject::s_xList.FindLive(m_uHeldGuid);
    m_bHolding = pxObject != nullptr;
    if (!pxObject || !pxObject->CanBePickedUpByHandOfOshan())
    {
        m_bHolding = false;
        m_uState &= ~STATE_PICK_UP_NOTICE;
        return;
    }
    Orvan_Physics_Object* pxBody = pxObject->GetPhysicsObject();
    if (!pxBody)
        return;
    if (pxObject->GetPhysicsFlags() & Dosk_ServerEntity_PhysicsObject::FLAG_HELD)
    {
        // What rests on or against an object lifted again falls.
        Orvan_Bounding_Box xHeld;
        if (WorldBox(*pxObject, xHeld))
            Dosk_ServerEntity_PhysicsObject::s_xList.ForEach([&](Dosk_ServerEntity_PhysicsObject* p) {
                Orvan_Bounding_Box B;
                if (p == pxObject || p->IsDestroyed() || !p->CanBePickedUpByHandOfOshan() || !WorldBox(*p, B) ||
                    B.GetSqdMinDistFromBB(xHeld) > NEIGHBOUR_WAKE_SQUARED)
                    return;
                Orvan_Physics_Object* pxOther = p->GetPhysicsObject();
                // Neighbours that are themselves under outside control would hang in the air once
                // their support is gone, so they are made dynamic again. Snapped ones keep their
                // place.
                if (pxOther && pxOther->GetType() == ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED &&
                    !(p->GetPhysicsFlags() & Dosk_ServerEntity_PhysicsObject::FLAG_SNAPPED))
                {
                    pxOther->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
                    pxOther->SetIgnoreDynamicObjects(false);
                    pxOther->SetIgnoreExternalControlObjects(false);
                }
                p->WakePhysicsObject();
            });
    }
    if (pxBody->GetType() != ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED)
        pxBody->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    pxBody->SetIgnoreDynamicObjects(true);
    pxBody->SetIgnoreExternalControlObjects(true);
    if (Dosk_ServerEntity_HandOfOshan_SnapToPoint::OnUnsnap(m_uHeldGuid))
        pxObject->OnHoOTemporaryUnsnap();
    // Keeps only the turn about the vertical, so a tilted object is carried upright.
    if (!(m_uOptions & OPTION_KEEP_OBJECT_ORIENTATION))
        pxObject->SetOrientation(Dosk_HandOfOshan_YawMatrix(Dosk_HandOfOshan_Yaw(pxObject->GetOrientation())));
    pxObject->WakePhysicsObject();
    pxObject->OnHoOPickedUp(m_uGUID);
    // Clears the motion the object had before it was lifted, so it does not carry over into the
    // hold.
    pxBody->ZeroMomentum();
    pxObject->UpdateWaypointLinkBlocks(true);
    m_uRequestedAnimation = ANIM_GRAB;
    m_uState |= STATE_PICK_UP_NOTICE;
}

// Drops the held object if the place allows it. A refusal leaves everything as it was except
// STATE_DROP_NOTICE, which is cleared first so that afterwards it tells whether this call dropped
// the object.
void Dosk_ServerEntity_HandOfOshan::CheckIfObjectCanBeDropped()
{
    Dosk_ServerEntity_PhysicsObject* pxObject = HeldObject();
    if (!pxObject)
        return;
    m_uState &= ~STATE_DROP_NOTICE;
    // Destructible objects skip the tests of the place below; DropObject sets them to explode on
    // impact.
    if (pxObject->IsDestructibleObject())
    {
        DropObject();
        return;
    }
    const Orvan_Vector_3 p = pxObject->GetPosition();
    bool bOverRespawn = false;
    Dosk_ServerEntity_Player::s_xList.ForEach([&](Dosk_ServerEntity_Player* pxPlayer) {
        if (pxPlayer->IsDestroyed() || !pxPlayer->IsActive() || !pxPlayer->IsRespawnLocationStored())
            return;
        const Orvan_Vector_3& r = pxPlayer->GetRespawnPosition();
        // Measured in x and z only, so an object held high above a stored respawn place is refused
        // as well; it would fall onto the place where a player comes back.
        const float dx = r.x - p.x, dz = r.z - p.z;
        if (dx * dx + dz * dz < RESPAWN_GUARD_SQUARED)
            bOverRespawn = true;
    });
    if (bOverRespawn)
        return;
    float fDistance = 0.0f;
    // Starts at the object's position, which is near the hand, so the hand's GUID is passed as the
    // one to ignore.
    Orvan_LOS_InputData xInput(p, DOWN, GetDisplayHandGuid(), GROUND_RAY);
    const Orvan_LOS_OutputData* pxOutput = Orvan_LOS::TestAgainstEnvironment(&xInput);
    if (!pxOutput || !pxOutput->m_ucEnvironmentHit)
    {
        DropObject();
        return;
    }
    fDistance = pxOutput->m_fFraction;
    Orvan_OBB xBox;
    if (!OrientedBox(*pxObject, xBox))
    {
        DropObject();
        return;
    }
    static const bool s_abOptions[6] = {true, true, true, true, false, true};
    // Goes one unit beyond the measured ground distance: with ground 4 below, the sweep is 5 long.
    // The drop follows only if the query covers that whole length, so anything that stops it on
    // the way refuses the drop.
    const Orvan_Vector_3 xDisplacement(0.0f, fDistance + 1.0f, 0.0f);
    const Orvan_Vector_3 xEnd = Sweep(*pxObject, xBox, xDisplacement, s_abOptions, MOVEMENT_GROUPS, MOVEMENT_GROUPS);
    if ((xEnd - (p + xDisplacement)).LengthSquared() < CLEAR_SWEEP_SQUARED)
        DropObject();
}

// Goes by the GUID and not by the holding flag, so it also works from Leave with the hand already
// gone. Without a live object it changes nothing and raises no notice.
void Dosk_ServerEntity_HandOfOshan::DropObject()
{
    Dosk_ServerEntity_PhysicsObject* pxObject = Dosk_ServerEntity_PhysicsObject::s_xList.FindLive(m_uHeldGuid);
    if (!pxObject)
        return;
    if (Orvan_Physics_Object* pxBody = pxObject->GetPhysicsObject())
    {
        pxBody->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
        pxBody->SetIgnoreDynamicObjects(false);
        pxBody->SetIgnoreExternalControlObjects(false);
    }
    if (pxObject->IsDestructibleObject())
    {
        // The cast relies on the IsDestructibleObject test just above. The setting is in place
        // before the object is woken, so it already applies to the fall.
        Dosk_ServerEntity_DestructibleObject* pxDestructible = static_cast<Dosk_ServerEntity_DestructibleObject*>(pxObject);
        pxDestructible->SetSettings(pxDestructible->GetSettings() |
                                    Dosk_ServerEntity_DestructibleObject::SETTING_EXPLODE_ON_IMPACT);
    }
    pxObject->WakePhysicsObject();
    pxObject->OnHoODropped();
    m_bHolding = false;
    m_uHeldGuid = 999;
    m_uRequestedAnimation = ANIM_RELEASE;
    m_uState |= STATE_DROP_NOTICE;
}

// Gives the origin the object needs for its box centre to sit at the hand, by the same sum Update
// uses. The result is kept in a member and returned by reference, so the next call overwrites it;
// copy it to keep it. Without a hand the power's own position is returned.
const Orvan_Vector_3& Dosk_ServerEntity_HandOfOshan::GetHeldObjectPosition() const
{
    const Dosk_ServerEntity_HandOfOshan_Hand* pxHand = GetHand();
    if (!pxHand)
        return m_xPosition;
    m_xHeldPosition = pxHand->GetPosition();
    if (const Dosk_ServerEntity_PhysicsObject* pxHeld = Dosk_ServerEntity_PhysicsObject::s_xList.FindLive(m_uHeldGuid))
        if (const Orvan_Collision_Object* pxShape = pxHeld->GetCollisionObject())
            m_xHeldPosition = m_xHeldPosition - pxHeld->GetOrientation() * BoxCentre(pxShape->GetBoundingBox());
    return m_xHeldPosition;
}
