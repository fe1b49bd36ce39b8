/*
 * Turns attacks into damage messages. Explode and Fan walk the list of physical objects and
 * FanSingleTarget looks up one; candidates are filtered by state and allegiance, then measured
 * from the attack's origin to their box. Those in reach and not shielded go to DealDamage, which
 * packs a Dosk_Msg_Damage and sends it. Explode weakens the damage with distance and passes a unit
 * direction, while the fan attacks pass full damage and the whole vector to the point hit.
 */
#include "game/objects/Dosk_Damage_System.h"

#include "ai/core/Rulk_Project_Brain.h"
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_LOS.h"
#include "game/core/Dosk_Physics.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// This is 0.1 squared, so it may be compared only with squared lengths.
constexpr float CLOSE_SQUARED = 0.01f;
// The cosine of 60 degrees. A smaller cosine means a wider angle, so capping a cosine at this
// value widens the fan.
constexpr float OBJECT_MAX_COS_HALF_ANGLE = 0.5f;
// The cosine of 120 degrees: a blocker must face within 60 degrees of straight against the attack.
constexpr float FACING_BLOCKS = -0.5f;
constexpr float NO_HORIZONTAL_DISTANCE = 1e-6f;
constexpr unsigned short EFFECT_CREATE_FLAGS = 0x000F;
constexpr u32 BRAIN_BLOCKED = 0x200;

void WriteVector(u8* p, const Orvan_Vector_3& v)
{
    Orvan_BE_WriteF32(p, v.x);
    Orvan_BE_WriteF32(p + 4, v.y);
    Orvan_BE_WriteF32(p + 8, v.z);
}

Orvan_Vector_3 ReadVector(const u8* p)
{
    return Orvan_Vector_3(Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8));
}

// Inactive actors, and downed ones unless the attack hits them, are passed over.
bool ActorStatePasses(const Dosk_ServerEntity_Actor* pxActor, u32 uFlags)
{
    // A target that is not an actor has no such state to fail, so it passes.
    if (!pxActor)
        return true;
    if (!pxActor->IsInPlay())
        return false;
    return (uFlags & Dosk_Msg_Damage::HITS_DOWNED) || !pxActor->IsDowned();
}

// The caller passes the length it has already worked out. A zero length gives the zero vector
// instead of a division by zero, which happens when an explosion's centre is inside the box.
Orvan_Vector_3 NormalisedOrZero(const Orvan_Vector_3& v, float fLength)
{
    return fLength != 0.0f ? v * (1.0f / fLength) : Orvan_Vector_3(0.0f, 0.0f, 0.0f);
}
} // namespace

// The offsets here are mirrored in Read and must change together with it. The last vector starts
// at 36 and takes 12 bytes, ending exactly at SIZE.
void Dosk_Msg_Damage::Write(u8* p) const
{
    WriteVector(p, xDirection);
    Orvan_BE_WriteU32(p + 12, uFlags);
    Orvan_BE_WriteF32(p + 16, fDamage);
    Orvan_BE_WriteU32(p + 20, uType);
    Orvan_BE_WriteU32(p + 24, uAttacker);
    Orvan_BE_WriteI32(p + 28, iExtra);
    Orvan_BE_WriteU32(p + 32, uExtra);
    WriteVector(p + 36, xPosition);
}

void Dosk_Msg_Damage::Read(const u8* p)
{
    xDirection = ReadVector(p);
    uFlags = Orvan_BE_ReadU32(p + 12);
    fDamage = Orvan_BE_ReadF32(p + 16);
    uType = Orvan_BE_ReadU32(p + 20);
    uAttacker = Orvan_BE_ReadU32(p + 24);
    iExtra = Orvan_BE_ReadI32(p + 28);
    uExtra = Orvan_BE_ReadU32(p + 32);
    xPosition = ReadVector(p + 36);
}

// The in-play test needs an attacker that is an actor and differs from the target, so
// self-inflicted damage and damage from other sources still reach an actor out of play.
void Dosk_Damage_System::DealDamage(unsigned int uAttacker, unsigned int uTarget, const Orvan_Vector_3& xDirection,
                                    float fDamage, DOSK_DAMAGETYPE eType, int iExtra, unsigned int uExtra,
                                    const Orvan_Vector_3& xPosition, unsigned int uFlags)
{
    // Another character's blow passes by one out of play.
    if (uAttacker != uTarget && Dosk_ServerEntity_Actor::FindEntity(uAttacker) != nullptr)
        if (const Dosk_ServerEntity_Actor* pxTarget = Dosk_ServerEntity_Actor::FindEntity(uTarget))
            if (!pxTarget->IsInPlay())
                return;
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(Dosk_Msg_Damage::TYPE, Dosk_Msg_Damage::SIZE, 0, nullptr);
    if (!pxMessage)
        return;
    // Write stores 48 bytes without checking for room, so a message lacking them is destroyed here
    // rather than filled.
    if (!pxMessage->HasData(Dosk_Msg_Damage::SIZE))
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    Dosk_Msg_Damage xDamage;
    xDamage.xDirection = xDirection;
    xDamage.uFlags = uFlags;
    xDamage.fDamage = fDamage;
    xDamage.uType = eType;
    xDamage.uAttacker = uAttacker;
    xDamage.iExtra = iExtra;
    xDamage.uExtra = uExtra;
    xDamage.xPosition = xPosition;
    xDamage.Write(pxMessage->GetData());
    pxMessage->uDestination = uTarget;
    pxMessage->uSender = uAttacker;
    Orvan_Network::Send(pxMessage, true, true);
}

// A live client player's body replaces the server's even when it is null; the target then has no
// box, and area attacks pass it over.
const Orvan_Bounding_Box* Dosk_Damage_System::GetTargetBox(const Dosk_ServerEntity_PhysicalObject& rxTarget)
{
    const Orvan_Physics_Object* pxBody = rxTarget.GetPhysicsObject();
    if (const Dosk_ClientEntity_Player* pxPlayer = Dosk_ClientEntity_Player::s_xList.FindLive(rxTarget.GetGUID()))
        pxBody = pxPlayer->GetPhysicsObject();
    const Orvan_Collision_Object* pxShape = pxBody ? pxBody->GetCollisionObject() : nullptr;
    return pxShape ? &pxShape->GetBoundingBox() : nullptr;
}

Orvan_Vector_3 Dosk_Damage_System::NearestPointVector(const Dosk_ServerEntity_PhysicalObject& rxTarget,
                                                     const Orvan_Bounding_Box& rxBox, const Orvan_Vector_3& xSource)
{
    const Orvan_Matrix_3x3& R = rxTarget.GetOrientation();
    // The box is aligned to the target's own axes, so the source is moved into that frame and the
    // result turned back. With an unturned target at (10, 0, 0), a box reaching 1 each way and a
    // source at the world origin, q is (-10, 0, 0) and the result (9, 0, 0).
    const Orvan_Vector_3 q = R.ApplyTranspose(xSource - rxTarget.GetPosition());
    Orvan_Vector_3 xLocal;
    rxBox.CalcMinVectorIntoBox(q, xLocal);
    return R * xLocal;
}

bool Dosk_Damage_System::IsShielded(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xUnitDirection, float fDistance,
                                    unsigned int uTargetGuid)
{
    Orvan_LOS_InputData xInput;
    xInput.Initialise(xFrom, xUnitDirection, uTargetGuid, fDistance, false, Dosk_Physics::GetDefaultFlagsOfPolysToIgnore());
    const Orvan_LOS_OutputData* pxOutput = Dosk_LOS::TestAgainstEnvironmentAndStatics(&xInput);
    // No output counts as a clear path, and so does an obstacle at exactly fDistance.
    return pxOutput && pxOutput->m_fFraction < fDistance;
}

void Dosk_Damage_System::Explode(unsigned int uAttacker, const Orvan_Vector_3& xCentre, float fRadius, float fDamage,
                                 DOSK_DAMAGETYPE eType, bool bNoFriendlyFire, bool bSpareAllies, int iAttackIndex,
                                 unsigned int uFlags)
{
    // An attacker that is not an actor leaves both pointers null, which skips the relation test
    // and the heavy flag; the explosion itself still goes ahead.
    const Dosk_ServerEntity_Actor* pxAttacker = Dosk_ServerEntity_Actor::FindEntity(uAttacker);
    const Dosk_ServerActor_NPC* pxAttackerNPC = dynamic_cast<const Dosk_ServerActor_NPC*>(pxAttacker);
    Dosk_ServerEntity_PhysicalObject::s_xList.ForEach([&](Dosk_ServerEntity_PhysicalObject* pxTarget) {
        const u32 uTarget = pxTarget->GetGUID();
        const Dosk_ServerEntity_Actor* pxTargetActor = Dosk_ServerEntity_Actor::FindEntity(uTarget);
        if (!ActorStatePasses(pxTargetActor, uFlags))
            return;
        // With this flag the attacker is spared as well as actors to whom its relation is
        // RELATION_NONE. Objects that are not actors are still hit.
        if (bNoFriendlyFire)
        {
            if (uTarget == uAttacker)
                return;
            if (pxAttacker && pxTargetActor &&
                pxAttacker->GetRelation(pxTargetActor->GetAllegiance()) == Dosk_ServerEntity_Actor::RELATION_NONE)
                return;
        }
        const Orvan_Bounding_Box* pxBox = GetTargetBox(*pxTarget);
        if (!pxBox)
            return;
        const Orvan_Vector_3 v = NearestPointVector(*pxTarget, *pxBox, xCentre);
        const float d = v.Length();
        // Also refuses a NaN distance.
        if (!(d < fRadius))
            return;
        const Orvan_Vector_3 xDirection = NormalisedOrZero(v, d);
        // At zero distance the centre is inside the box and the direction is zero, so there is no
        // line to test.
        if (d > 0.0f && IsShielded(xCentre, xDirection, d, uTarget))
            return;
        // The loss grows with the square of the distance: 100 damage over a radius of 10 deals 100
        // at the box, 75 at distance 5 and 19 at distance 9. The division cannot meet a zero
        // radius, because no distance is below it.
        const float fDealt = fDamage - fDamage * (d * d) / (fRadius * fRadius);
        if (pxAttackerNPC && pxAttackerNPC->IsAttackHeavy(iAttackIndex))
            uFlags |= Dosk_Msg_Damage::HEAVY;
        // Players and buddies stay in the blast, but the type sent for them changes to knock-back
        // only; the damage figure is still the computed one.
        DOSK_DAMAGETYPE eDealt = eType;
        if (bSpareAllies &&
            (Dosk_ServerEntity_Player::s_xList.FindLive(uTarget) || Dosk_ServerActor_NPC::s_xBuddies.FindLive(uTarget)))
            eDealt = DOSK_DAMAGETYPE_KNOCK_BACK_ONLY;
        DealDamage(uAttacker, uTarget, xDirection, fDealt, eDealt, 0, 0, Orvan_Vector_3(0.0f, 0.0f, 0.0f), uFlags);
        // The damage is delivered at once and may have changed or removed the target, so the actor
        // is looked up again instead of using pxTargetActor.
        if (pxTargetActor && iAttackIndex == 3)
            if (const Dosk_ServerEntity_Actor* pxStill = Dosk_ServerEntity_Actor::FindEntity(uTarget))
                pxStill->PlayDialogueEvent(DIALOGUE_ATTACKED_PROJECTILE);
    });
}

void Dosk_Damage_System::Fan(unsigned int uAttacker, const Orvan_Vector_3& xOrigin, float fRange, float fHeight,
                             float fHeading, float fHalfAngle, float fDamage, DOSK_DAMAGETYPE eType,
                             unsigned int uFlags, bool bNoSelfDamage, int* piHitCount, unsigned int* puHitGuids,
                             int iMaxHits, bool bTestLineOfSight, float fMinDistance)
{
    // The squares, cosine and facing are the same for each target, so they are worked out once, in
    // the forms FanSingleTarget_Internal expects.
    const float fRangeSquared = fRange * fRange;
    const float fHalfHeight = fHeight * 0.5f;
    const float fCosHalfAngle = std::cos(fHalfAngle);
    // Heading 0 faces along +z and a quarter turn faces +x. The vector's y member holds the world
    // z part.
    const Orvan_Vector_2 xFacing(std::sin(fHeading), std::cos(fHeading));
    const float fMinDistanceSquared = fMinDistance * fMinDistance;
    const Dosk_ServerEntity_Actor* pxAttacker = Dosk_ServerEntity_Actor::FindEntity(uAttacker);
    Dosk_ServerEntity_PhysicalObject::s_xList.ForEach([&](Dosk_ServerEntity_PhysicalObject* pxTarget) {
        const u32 uTarget = pxTarget->GetGUID();
        if (piHitCount && puHitGuids)
        {
            // The count may have passed iMaxHits, so the search is limited to the entries that
            // were stored: with a limit of 4 and a count of 6, four are read.
            const int iRecorded = *piHitCount < iMaxHits ? *piHitCount : iMaxHits;
            for (int i = 0; i < iRecorded; ++i)
                if (puHitGuids[i] == uTarget)
                    return;
        }
        if (!FanSingleTarget_Internal(pxTarget, pxAttacker, uTarget, uAttacker, xOrigin, fRangeSquared, fHalfHeight,
                                      xFacing, fCosHalfAngle, fDamage, eType, uFlags, bNoSelfDamage, bTestLineOfSight,
                                      fMinDistanceSquared))
            return;
        // Blocked hits count too, since they also return true. The count goes on rising when the
        // array is full, so callers must not use it as the number of stored GUIDs. It is added to,
        // never reset here.
        if (piHitCount)
        {
            if (puHitGuids && *piHitCount >= 0 && *piHitCount < iMaxHits)
                puHitGuids[*piHitCount] = uTarget;
            ++*piHitCount;
        }
    });
}

// Has no list of earlier hits, so repeated calls can strike the same target again. An unknown
// target GUID gives a null pointer, which the shared test refuses.
bool Dosk_Damage_System::FanSingleTarget(unsigned int uTarget, unsigned int uAttacker, const Orvan_Vector_3& xOrigin,
                                         float fRange, float fHeight, float fHeading, float fHalfAngle, float fDamage,
                                         DOSK_DAMAGETYPE eType, unsigned int uFlags, bool bNoSelfDamage,
                                         bool bTestLineOfSight, float fMinDistance)
{
    const Dosk_ServerEntity_PhysicalObject* pxTarget = Dosk_ServerEntity_PhysicalObject::FindEntity(uTarget);
    const Dosk_ServerEntity_Actor* pxAttacker = Dosk_ServerEntity_Actor::FindEntity(uAttacker);
    return FanSingleTarget_Internal(pxTarget, pxAttacker, uTarget, uAttacker, xOrigin, fRange * fRange, fHeight * 0.5f,
                                    Orvan_Vector_2(std::sin(fHeading), std::cos(fHeading)), std::cos(fHalfAngle),
                                    fDamage, eType, uFlags, bNoSelfDamage, bTestLineOfSight, fMinDistance * fMinDistance);
}

// Expects range and minimum distance squared, the height halved and xFacing of unit length. The
// state and relation tests come before the geometry, and the line of sight test comes last of the
// refusals.
bool Dosk_Damage_System::FanSingleTarget_Internal(const Dosk_ServerEntity_PhysicalObject* pxTarget,
                                                  const Dosk_ServerEntity_Actor* pxAttacker, unsigned int uTargetGuid,
                                                  unsigned int uAttackerGuid, const Orvan_Vector_3& xOrigin,
                                                  float fRangeSquared, float fHalfHeight, const Orvan_Vector_2& xFacing,
                                                  float fCosHalfAngle, float fDamage, DOSK_DAMAGETYPE eType,
                                                  unsigned int uFlags, bool bNoSelfDamage, bool bTestLineOfSight,
                                                  float fMinDistanceSquared)
{
    // Written as a negated comparison so that a NaN health is refused along with zero and below.
    if (!pxTarget || !pxTarget->TakesDamage() || !(pxTarget->GetHealth() > 0.0f) || pxTarget->IsDestroyed())
        return false;
    if (bNoSelfDamage && uTargetGuid == uAttackerGuid)
        return false;
    const Dosk_ServerEntity_Actor* pxTargetActor = Dosk_ServerEntity_Actor::FindEntity(uTargetGuid);
    if (!ActorStatePasses(pxTargetActor, uFlags))
        return false;
    // Relations matter only between two actors. Relations 0 and 1 each need their own flag to be
    // hit, and other values pass without one.
    if (pxTargetActor && pxAttacker)
    {
        const u32 r = pxAttacker->GetRelation(pxTargetActor->GetAllegiance());
        if (r == 0 && !(uFlags & Dosk_Msg_Damage::HITS_FRIENDS))
            return false;
        if (r == 1 && !(uFlags & Dosk_Msg_Damage::HITS_RELATION_1))
            return false;
    }
    const Orvan_Bounding_Box* pxBox = GetTargetBox(*pxTarget);
    if (!pxBox)
        return false;
    const Orvan_Vector_3& p = pxTarget->GetPosition();
    const Orvan_Vector_3 e = xOrigin - p;
    // The minimum distance is measured along the ground to the target's position, not to its box,
    // so a wide object may be refused though its edge is further out, or reached though its edge
    // is near.
    if (e.x * e.x + e.z * e.z < fMinDistanceSquared)
        return false;

    Orvan_Vector_3 v;
    if (pxTargetActor)
    {
        // Actors stand as upright cylinders.
        const float hx = p.x - xOrigin.x;
        const float hz = p.z - xOrigin.z;
        const float fHorizontalSquared = hx * hx + hz * hz;
        v = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
        // An origin almost directly above or below has no usable horizontal direction, so x and z
        // stay zero and no division by a tiny length takes place.
        if (fHorizontalSquared >= NO_HORIZONTAL_DISTANCE)
        {
            const float fHorizontal = std::sqrt(fHorizontalSquared);
            // The box's fMaxX serves as the cylinder's radius: an actor 5 away with fMaxX 0.5 is
            // reached at 4.5. An origin inside the cylinder is clamped to 0, or the vector would
            // point backwards.
            const float fLength = std::fmax(fHorizontal - pxBox->fMaxX, 0.0f);
            v.x = hx / fHorizontal * fLength;
            v.z = hz / fHorizontal * fLength;
        }
        // The height part is the gap to the nearer end of the box, and zero when the origin is
        // level with it. For a box from 0 to 2 and an origin 3 above the position, v.y is -1.
        if (e.y < pxBox->fMinY)
            v.y = pxBox->fMinY - e.y;
        else if (e.y > pxBox->fMaxY)
            v.y = pxBox->fMaxY - e.y;
    }
    else
    {
        v = NearestPointVector(*pxTarget, *pxBox, xOrigin);
        // Objects get at least 60 degrees to each side when the minimum distance is 0.1 or less: a
        // 30 degree half angle, cosine 0.87, drops to 0.5. The parameter is a copy, so other
        // targets keep the caller's angle.
        if (fMinDistanceSquared <= CLOSE_SQUARED && fCosHalfAngle > OBJECT_MAX_COS_HALF_ANGLE)
            fCosHalfAngle = OBJECT_MAX_COS_HALF_ANGLE;
    }
    // Range is tested along the ground and height on its own, so the reach is a slice of a
    // cylinder centred on the origin, not of a sphere. The negated tests also refuse NaN.
    if (!(v.x * v.x + v.z * v.z < fRangeSquared) || !(std::fabs(v.y) < fHalfHeight))
        return false;
    float fx = v.x;
    float fz = v.z;
    const float fFlat = std::sqrt(fx * fx + fz * fz);
    if (fFlat > 0.0f)
    {
        fx /= fFlat;
        fz /= fFlat;
    }
    // With no horizontal offset the product is 0, so such a target is hit only when the half angle
    // is about 90 degrees or more.
    if (!(fx * xFacing.x + fz * xFacing.y >= fCosHalfAngle))
        return false;
    const float fLengthSquared = v.LengthSquared();
    // Within 0.1 of the point hit the trace is skipped, which also keeps the division below from
    // meeting a zero length.
    if (bTestLineOfSight && fLengthSquared > CLOSE_SQUARED)
    {
        const float fLength = std::sqrt(fLengthSquared);
        if (IsShielded(xOrigin, v * (1.0f / fLength), fLength, uTargetGuid))
            return false;
    }

    u32 uEffect = (uFlags & Dosk_Msg_Damage::SECOND_HIT_EFFECT) ? EFFECT_HIT_SECOND : EFFECT_HIT;
    bool bBlocked = false;
    if (!(uFlags & Dosk_Msg_Damage::UNBLOCKABLE) && pxTargetActor && pxTargetActor->IsBlocking())
    {
        const Orvan_Matrix_3x3& R = pxTargetActor->GetOrientation();
        // Takes the x and z parts of one orientation axis as the way the actor faces, then
        // rescales them, as a tilted actor's would be shorter than 1.
        float ax = R[2];
        float az = R[8];
        const float fLength = std::sqrt(ax * ax + az * az);
        if (fLength > 0.0f)
        {
            ax /= fLength;
            az /= fLength;
        }
        // Facing straight into the attack gives -1 and blocks; standing side-on gives 0 and does
        // not.
        if (ax * xFacing.x + az * xFacing.y <= FACING_BLOCKS)
        {
            bBlocked = true;
            // A blocking actor need not have a brain (a player's server half).
            if (Rulk_Project_Brain* pxBrain = pxTargetActor->GetBrain())
                pxBrain->AddBrainFlags(BRAIN_BLOCKED);
            uEffect = EFFECT_BLOCKED;
        }
    }
    // A blocked blow sends no damage message at all, yet it still shows its effect and returns
    // true.
    if (!bBlocked)
        DealDamage(uAttackerGuid, uTargetGuid, v, fDamage, eType, 0, 0, Orvan_Vector_3(0.0f, 0.0f, 0.0f), uFlags);
    if (uFlags & Dosk_Msg_Damage::HIT_EFFECT)
    {
        Orvan_Matrix_3x3 xFacingDown;
        Orvan_Maths::OrientationFromDirection(xFacingDown, Orvan_Vector_3(0.0f, -1.0f, 0.0f));
        // The effect appears where the vector from the origin meets the target, with the blocked
        // effect replacing either hit effect.
        Orvan_PFX_Entity_Effect::Create(xOrigin + v, xFacingDown, uEffect, nullptr, EFFECT_CREATE_FLAGS);
    }
    return true;
}
