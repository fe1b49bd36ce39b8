/*
 * Handles the messages a physical object receives on the client: pose updates, sounds, particle
 * effects and dialogue. Payloads are big-endian and their size is checked before they are read; a
 * message type not known here goes to the engine's base class. Effect requests meet in one method,
 * which picks between attaching the effect to the model and leaving it loose in the world. Two
 * shared lists hold the objects, one for all of them and one for those that can be targeted.
 */
#include "game/objects/Dosk_ClientEntity_PhysicalObject.h"

#include "ai/core/Rulk_Project_System.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment_PFX.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/core/Dosk_Dialogue_Manager.h"
#include "game/objects/Dosk_Message_PhysicalObject_ClientUpdate.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_PhysicalObject> Dosk_ClientEntity_PhysicalObject::s_xList(32);
Orvan_Hashed_List<Dosk_ClientEntity_PhysicalObject> Dosk_ClientEntity_PhysicalObject::s_xTargetList(32);

namespace
{
typedef Dosk_ServerEntity_PhysicalObject SPO;

const Orvan_Matrix_3x3 IDENTITY(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);

// Takes three consecutive floats, so 12 bytes must be readable at p.
Orvan_Vector_3 ReadVector(const u8* p)
{
    return Orvan_Vector_3(Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8));
}

// Gives the attachment the request's id when it hangs; an owned attachment
// that found no place has deleted itself already.
template <class A> void KeepIfLinked(A* pxAttachment, bool bLinked, int iAttachmentID)
{
    if (bLinked)
        pxAttachment->SetID(iAttachmentID);
}
} // namespace

Dosk_ClientEntity_PhysicalObject::Dosk_ClientEntity_PhysicalObject() { s_xList.Insert(this); }

Dosk_ClientEntity_PhysicalObject::~Dosk_ClientEntity_PhysicalObject()
{
    // The entity owns its physics object and releases it here. Both lists must be left as well, or
    // they would keep a pointer to a destroyed entity.
    Orvan_Physics_Object::Destroy(m_pxPhysicsObject);
    m_pxPhysicsObject = nullptr;
    s_xList.Remove(this);
    s_xTargetList.Remove(this);
}

void Dosk_ClientEntity_PhysicalObject::SetTargetable(bool bTargetable)
{
    // The GUID is looked up before an insertion, so that repeated calls with true leave a single
    // entry.
    if (!bTargetable)
        s_xTargetList.Remove(this);
    else if (!s_xTargetList.Find(GetGUID()))
        s_xTargetList.Insert(this);
}

Orvan_Animation* Dosk_ClientEntity_PhysicalObject::GetAnimationForPFXAttachments()
{
    // May be null; effect requests then fall back to a loose effect, whatever marker or attachment
    // they ask for.
    return m_xShapeInstance.GetAnimation();
}

bool Dosk_ClientEntity_PhysicalObject::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return Orvan_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
    // Only the pointer is taken here. The cases that read through it check the payload's size
    // first.
    const u8* p = pxMessage->GetData();
    switch (pxMessage->uType)
    {
    case SPO::MSG_CLIENT_UPDATE:
        // A short update is taken and ignored.
        if (pxMessage->HasData(Dosk_Message_PhysicalObject_ClientUpdate::SIZE))
        {
            Dosk_Message_PhysicalObject_ClientUpdate xUpdate;
            xUpdate.Read(p);
            xUpdate.Extract_PhysicalObject(this, pxMessage->fTime);
            ProcessClientUpdate(xUpdate, pxMessage->fTime, true);
        }
        return true;
    case SPO::MSG_SOUND:
        // The request's own position is not used: the sound plays where the entity is.
        if (pxMessage->HasData(4))
            if (const Orvan_Sound_Event* pxEvent =
                    Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(Orvan_BE_ReadU32(p), false))
                Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &GetCurrentPosition(), 1.0f);
        return true;
    case SPO::MSG_PFX:
        if (pxMessage->HasData(SPO::PFX_BYTES))
            PlayPFX(p, 0);
        return true;
    // The id lies directly behind a plain effect request, so the same method can read both kinds.
    case SPO::MSG_PFX_WITH_ID:
        if (pxMessage->HasData(SPO::PFX_WITH_ID_BYTES))
            PlayPFX(p, Orvan_BE_ReadI32(p + SPO::PFX_BYTES));
        return true;
    case SPO::MSG_DIALOGUE:
        // The flags are at offset 8, behind the event's hash. The flagged line is dropped while
        // the player is in combat, not postponed, and the message still counts as handled.
        if (pxMessage->HasData(SPO::DIALOGUE_BYTES) &&
            !((Orvan_BE_ReadU32(p + 8) & DIALOGUE_NOT_IN_COMBAT) && Rulk_Project_System::IsEngagedInPlayerCombat()))
            Dosk_Dialogue_Manager::PlayDialogueEvent(Orvan_BE_ReadU32(p), GetGUID(), false, false);
        return true;
    default:
        return Orvan_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
    }
}

// Tries the most closely bound placement first. With a model, attach plus marker hangs the effect
// on the marker, attach alone hangs it relative to a bone, and a marker alone leaves a loose
// effect where the marker is now. Anything else, and any request without a model, becomes a free
// effect. The attachment id matters only to the two attached kinds. The result names the branch
// taken, not whether an effect was made.
int Dosk_ClientEntity_PhysicalObject::PlayPFX(const u8* p, int iAttachmentID)
{
    const u32 uEffect = Orvan_BE_ReadU32(p);
    const u32 uMarker = Orvan_BE_ReadU32(p + 4);
    const u32 uFlags = Orvan_BE_ReadU32(p + 32);
    const bool bAttach = (uFlags & SPO::PFX_ATTACH) != 0;
    Orvan_Animation* pxAnimation = GetAnimationForPFXAttachments();
    if (pxAnimation && bAttach && uMarker)
    {
        // Created at the origin, since its place is to come from the marker it is linked to.
        const unsigned int uID =
            Orvan_PFX_Entity_Effect::Create(Orvan_Vector_3(0.0f, 0.0f, 0.0f), IDENTITY, uEffect, nullptr, EFFECT_FLAGS);
        Orvan_AnimationAttachment_PFX* pxAttachment = new (std::nothrow) Orvan_AnimationAttachment_PFX(uID, true);
        if (pxAttachment)
            KeepIfLinked(pxAttachment, pxAttachment->LinkAttachment(pxAnimation, uMarker, true), iAttachmentID);
        return PFX_AT_MARKER;
    }
    if (pxAnimation && bAttach)
    {
        Orvan_AnimationAttachment_BoneRelativePFX* pxAttachment =
            new (std::nothrow) Orvan_AnimationAttachment_BoneRelativePFX(uEffect, EFFECT_FLAGS_BONE_RELATIVE);
        if (pxAttachment)
        {
            // Set before the link is made, so that the attachment already carries the flag when it
            // joins the model.
            pxAttachment->m_xEffect.m_uEffectFlags |= Orvan_AttachedEffect::START_AT_NEXT_UPDATE;
            // The bounds are refreshed at the current pose first, because the offset is taken from
            // their centre. A centre at (10, 3, 5) with the object at (10, 1, 5) gives (0, 2, 0);
            // an old centre would include movement made since.
            pxAnimation->UpdateBoundingBox(GetCurrentPosition(), GetCurrentOrientation());
            const Orvan_Vector_3 xOffset = pxAnimation->m_xBoundingSphereCentre - GetCurrentPosition();
            KeepIfLinked(pxAttachment,
                         pxAttachment->LinkAttachment_BoneRelative(pxAnimation, xOffset,
                                                                   Orvan_Quat(0.0f, 0.0f, 0.0f, 1.0f), 0, true),
                         iAttachmentID);
        }
        return PFX_BONE_RELATIVE;
    }
    if (pxAnimation && uMarker)
    {
        Orvan_Vector_3 xPosition;
        Orvan_Matrix_3x3 xOrientation;
        // A marker the model does not have yields no effect, yet the branch is still reported as
        // taken.
        if (pxAnimation->GetMarkerLocationFromHash(uMarker, &xPosition, &xOrientation, true, -1))
            Orvan_PFX_Entity_Effect::Create(xPosition, xOrientation, uEffect, nullptr, EFFECT_FLAGS);
        return PFX_FREE_AT_MARKER;
    }
    Orvan_Vector_3 xPosition;
    Orvan_Matrix_3x3 xOrientation;
    // Reached without a model, or with one when neither attachment nor marker was asked for.
    GetFreeEffectPlace(p, xPosition, xOrientation);
    Orvan_PFX_Entity_Effect::Create(xPosition, xOrientation, uEffect, nullptr, EFFECT_FLAGS);
    return PFX_FREE;
}

void Dosk_ClientEntity_PhysicalObject::GetFreeEffectPlace(const u8* p, Orvan_Vector_3& rxPosition,
                                                          Orvan_Matrix_3x3& rxOrientation)
{
    // The request holds the effect at 0, the marker at 4, a position at 8, a direction at 20 and
    // the flags at 32. Position and direction are chosen separately, so a request may give one and
    // leave the other to the object. Without a given position the model's bounding centre is used,
    // and without a model the object's own position.
    const u32 uFlags = Orvan_BE_ReadU32(p + 32);
    Orvan_Animation* pxAnimation = GetAnimationForPFXAttachments();
    if (uFlags & SPO::PFX_POSITION_GIVEN)
        rxPosition = ReadVector(p + 8);
    else if (pxAnimation)
        rxPosition = pxAnimation->m_xBoundingSphereCentre;
    else
        rxPosition = GetCurrentPosition();
    // The direction is read only when its flag is set; otherwise the effect takes the object's
    // present orientation.
    if (uFlags & SPO::PFX_DIRECTION_GIVEN)
        Orvan_Maths::OrientationFromDirection(rxOrientation, ReadVector(p + 20));
    else
        rxOrientation = GetCurrentOrientation();
}
