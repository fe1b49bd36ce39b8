/*
 * Keeps the client's model of a physical object in step with its record, its messages and its
 * periodic updates, and draws it and tests lines of sight against it. Health, shape and link each
 * have their own time stamp, so a late message can be refused for one and accepted for another.
 * While the object hangs from a parent, its position comes from its own animation's world pose,
 * and Render copies that back into the entity. The link functions share CheckLink, and parents are
 * found by GUID through the static list, not through kept pointers.
 */
#include "engine/entity/Orvan_ClientEntity_PhysicalObject.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment_Animation.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Message_PhysicalObject_ClientUpdate.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/render/Orvan_Shape_System.h"
#include "engine/sound/Orvan_ShapeSound_System.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ClientEntity_PhysicalObject> Orvan_ClientEntity_PhysicalObject::s_xList(32);

namespace
{
typedef Orvan_ServerEntity_PhysicalObject PO;

Orvan_Matrix_3x3 MatrixOf(const Orvan_Quat& q)
{
    Orvan_Matrix_3x3 m;
    q.ToMatrix(m);
    return m;
}

Orvan_Vector_3 ReadVector(const u8* p)
{
    return {Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8)};
}

Orvan_Quat ReadQuat(const u8* p)
{
    return {Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8), Orvan_BE_ReadF32(p + 12)};
}

// Physical-object flags and the shape-instance flags they set.
struct FlagPair
{
    u32 uPhysical;
    u32 uInstance;
};
// ProcessClientUpdate sets or clears each of these on every model update; instance flags outside
// the table keep their state.
constexpr FlagPair INSTANCE_FLAGS[] = {
    {PO::FLAG_NO_SHADOW, Orvan_Shape_Instance::FLAG_NO_SHADOW},
    {PO::FLAG_CLIENT_0x20, Orvan_Shape_Instance::FLAG_0x40},
    {PO::FLAG_CLIENT_0x100, Orvan_Shape_Instance::FLAG_0x80},
    {PO::FLAG_CLIENT_0x800, Orvan_Shape_Instance::FLAG_0x200},
};

// An instance without a shape gives false, so it still goes on to be rendered.
bool ShapeNotDrawn(const Orvan_Shape_Instance& rxInstance)
{
    return rxInstance.GetShape() && rxInstance.GetShape()->IsNotDrawn();
}
} // namespace

Orvan_ClientEntity_PhysicalObject::Orvan_ClientEntity_PhysicalObject() { s_xList.Insert(this); }

Orvan_ClientEntity_PhysicalObject::~Orvan_ClientEntity_PhysicalObject()
{
    // Unlinking works on the parent's animation, so it is tried only while the parent is still in
    // the list.
    if (IsLinked() && s_xList.Find(m_uParentGUID))
        UnlinkFromParent(ALWAYS_CURRENT);
    s_xList.Remove(this);
}

Orvan_ClientEntity_PhysicalObject* Orvan_ClientEntity_PhysicalObject::FindParent(unsigned int uParent)
{
    return uParent == NO_PARENT ? nullptr : s_xList.FindLive(uParent);
}

// --- Record ---------------------------------------------------------------------

void Orvan_ClientEntity_PhysicalObject::DescribeClientRecord(Orvan_RecordCodec& rxRecord, PO::Record& r)
{
    // With another version, reading stops here and the other fields keep what they held;
    // DescribeRecord checks the version again before it uses them.
    r.iVersion = rxRecord.Version(r.iVersion);
    if (r.iVersion != CHUNK_VERSION)
        return;
    // The signed speed travels as an unsigned 16-bit word and is cast back at the end: -50 goes
    // through as 65486 and returns as -50.
    u16 uSpeed = static_cast<u16>(r.iTextureAnimSpeed);
    // The value read here is dropped, but the byte must be described so that the end time after it
    // is read from the right place.
    u8 ucLinks = 0;
    rxRecord.Vector(r.xPosition).Quat(r.xOrientation).F32(r.fHealth);
    rxRecord.U32(r.uShapeHash).U32(r.uSkinHash).U32(r.uAnimHash).U32(r.uAnimExtra).I32(r.iAnimFlags);
    rxRecord.I32(r.iBBIndex).U32(r.uLinkWord).U32(r.uFlags).F32(r.fAnimTime).U16(uSpeed);
    rxRecord.U8(r.ucTextureAnimSequence).U8(ucLinks).F32(r.fAnimEndTime);
    r.iTextureAnimSpeed = static_cast<i16>(uSpeed);
}

void Orvan_ClientEntity_PhysicalObject::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    // Nothing of the client half is written back: a writer describes the record itself.
    if (!rxRecord.IsReading())
        return;
    PO::Record r;
    DescribeClientRecord(rxRecord, r);
    if (!rxRecord.Ok())
        return;
    if (r.iVersion == CHUNK_VERSION)
    {
        m_fHealth = r.fHealth;
        // A skin hash other than 0 selects the animated model; otherwise the shape hash is used,
        // and the skin and animation fields are ignored.
        if (r.uSkinHash != 0)
            m_xShapeInstance.SetSkinAndAnimID(r.uSkinHash, r.uAnimHash, r.iAnimFlags, 0.0f);
        else
            m_xShapeInstance.SetShape(r.uShapeHash);
        ProcessNewPositionAndOrientationData(r.xPosition, r.xOrientation, 0.01f);
    }
    if (Orvan_Animation* pxAnimation = m_xShapeInstance.GetAnimation())
        pxAnimation->m_uEntityGUID = m_uGUID;
}

// --- Messages and updates ------------------------------------------------------------

bool Orvan_ClientEntity_PhysicalObject::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return Orvan_Entity::HandleMessage(pxMessage);
    // Cases that read the payload check its size first. One that is too short changes nothing, yet
    // the message still counts as handled.
    const u8* p = pxMessage->GetData();
    const float fTime = pxMessage->fTime;
    switch (pxMessage->uType)
    {
    case MSG_DESTROY:
        SetAsDestroyed();
        return true;
    case PO::MSG_ANIMATION:
        // The word at bytes 4 to 7 is stepped over: the flags start at byte 8.
        if (pxMessage->HasData(PO::ANIMATION_BYTES))
            ChangeAnimation(Orvan_BE_ReadU32(p), Orvan_BE_ReadI32(p + 8), Orvan_BE_ReadF32(p + 12),
                            Orvan_BE_ReadF32(p + 16), Orvan_BE_ReadF32(p + 20));
        return true;
    case PO::MSG_TEXTURE_ANIMATION:
        if (pxMessage->HasData(PO::TEXTURE_ANIMATION_BYTES) && m_xShapeInstance.GetAnimation())
        {
            // The mask says which of the two fields count, so one can change without the other.
            // The speed is a float used as it stands, unlike the hundredths of a client update.
            const u32 uMask = Orvan_BE_ReadU32(p);
            if (uMask & PO::TEXTURE_ANIMATION_SEQUENCE)
                m_xShapeInstance.SetTextureAnimSequence(Orvan_BE_ReadU32(p + 4));
            if (uMask & PO::TEXTURE_ANIMATION_SPEED)
                m_xShapeInstance.SetTextureAnimSpeed(Orvan_BE_ReadF32(p + 8));
        }
        return true;
    case PO::MSG_HIDE:
    case PO::MSG_SHOW:
        SetInvisibleByPhysicalFlag(pxMessage->uType == PO::MSG_HIDE);
        return true;
    case PO::MSG_HIDE_FOR_CUTSCENE:
        if (pxMessage->HasData(1))
            SetInvisibleByCutscene(p[0] != 0);
        return true;
    case PO::MSG_LINK:
    case PO::MSG_LINK_WITH_PHYSICS:
        if (pxMessage->HasData(PO::LINK_BYTES))
            LinkToParent(Orvan_BE_ReadU32(p), Orvan_BE_ReadU32(p + 4), fTime,
                         pxMessage->uType == PO::MSG_LINK_WITH_PHYSICS);
        return true;
    case PO::MSG_LINK_BONE_RELATIVE:
        // The payload order differs from the argument order: the attachment word sits at byte 4,
        // ahead of the offset at 8 and the rotation at 20.
        if (pxMessage->HasData(PO::LINK_BONE_RELATIVE_BYTES))
            LinkToParent(Orvan_BE_ReadU32(p), ReadVector(p + 8), ReadQuat(p + 20), Orvan_BE_ReadU32(p + 4), fTime);
        return true;
    case PO::MSG_LINK_STICKY:
        if (pxMessage->HasData(PO::LINK_STICKY_BYTES))
            LinkToParent(Orvan_BE_ReadU32(p), Orvan_BE_ReadU32(p + 4), Orvan_BE_ReadU32(p + 8), ReadVector(p + 12),
                         fTime);
        return true;
    case PO::MSG_UNLINK:
        UnlinkFromParent(fTime);
        return true;
    case PO::MSG_TELEPORT:
    {
        Orvan_Vector_3 xPosition;
        Orvan_Matrix_3x3 xOrientation;
        // ReadTeleport can refuse the data, and the object then stays where it is.
        if (pxMessage->HasData(PO::TELEPORT_BYTES) && PO::ReadTeleport(p, xPosition, xOrientation))
            TeleportTo(xPosition, xOrientation);
        return true;
    }
    default:
        return Orvan_Entity::HandleMessage(pxMessage);
    }
}

void Orvan_ClientEntity_PhysicalObject::ChangeAnimation(unsigned int uAnimHash, int iFlags, float fParam0,
                                                        float fParam1, float fEndTime)
{
    // With parameters, both values are passed on and the third is the end: 1 forwards, 0
    // backwards, or the given end time, which also switches looping off.
    if (iFlags & ANIM_PARAMETERS)
    {
        float fThird = (iFlags & ANIM_BACKWARDS) ? 0.0f : 1.0f;
        if (iFlags & ANIM_END_TIME)
        {
            fThird = fEndTime;
            iFlags &= ~ANIM_LOOP;
        }
        m_xShapeInstance.ChangeAnimation(uAnimHash, iFlags, fParam0, fParam1, fThird);
    }
    else if (iFlags & ANIM_END_TIME)
    {
        // If this animation is already the primary one, only its end moves and it is not started
        // again. Otherwise it starts from 0, or from 1 when backwards: a backwards request with
        // end time 0.25 passes 1 and then 0.25.
        Orvan_Animation_PrimaryWrapper& rxPrimary = m_xShapeInstance.GetPrimaryWrapper();
        if (m_xShapeInstance.GetAnimation() && rxPrimary.GetPrimaryAnimHashID() == uAnimHash)
            rxPrimary.SetEndTime(fEndTime, 0);
        else
            m_xShapeInstance.ChangeAnimation(uAnimHash, iFlags & ~ANIM_LOOP, fParam0,
                                             (iFlags & ANIM_BACKWARDS) ? 1.0f : 0.0f, fEndTime);
    }
    else
        m_xShapeInstance.ChangeAnimation(uAnimHash, iFlags, fParam0);
    // Makes the next update of an unlinked static object place it again, which otherwise happens
    // just once.
    m_bAnimationChanged = true;
}

void Orvan_ClientEntity_PhysicalObject::ProcessClientUpdate(const Orvan_Message_PhysicalObject_ClientUpdate& u,
                                                            float fTime, bool bForce)
{
    // An update as old as the last one applied is still accepted; only an earlier one is refused.
    // After a stamp of 5.2, one of 5.0 leaves the health alone.
    if (fTime >= m_fHealthTime)
    {
        m_fHealthTime = fTime;
        if (u.fHealth != m_fHealth)
        {
            // Crossing from above zero to zero or below takes the death path in place of
            // HealthChanged, and the stored value stops at 0: going from 10 to -5 stores 0.
            if (m_fHealth > 0.0f && u.fHealth <= 0.0f)
            {
                MakeDead();
                m_fHealth = 0.0f;
            }
            else
            {
                // The hook runs before the member is written, so m_fHealth still holds the old
                // value while the new one comes as the argument.
                HealthChanged(u.fHealth);
                m_fHealth = u.fHealth;
            }
        }
    }
    // Keeping the model skips the shape, the animation and the instance flags; position,
    // visibility and link below are still processed.
    if (!m_bKeepModel)
    {
        // These flags come first, so they clear the shape even when the update also carries a skin
        // or an animation.
        if (u.uFlags & (PO::FLAG_NO_SHAPE | PO::FLAG_SHAPE_HIDDEN))
        {
            if (fTime >= m_fShapeTime)
            {
                m_fShapeTime = fTime;
                m_xShapeInstance.SetShape(0);
            }
        }
        else if (u.uAnimHash != 0 || (u.uFlags & PO::FLAG_HAS_SKIN))
        {
            if (fTime >= m_fShapeTime)
            {
                m_fShapeTime = fTime;
                m_xShapeInstance.SetSkinAndAnimID(u.uShapeOrSkinHash, u.uAnimHash, u.iAnimFlags, u.fAnimTime);
            }
            if ((u.iAnimFlags & ANIM_END_TIME) && m_xShapeInstance.GetAnimation())
            {
                Orvan_Animation_PrimaryWrapper& rxPrimary = m_xShapeInstance.GetPrimaryWrapper();
                // Ends that differ by a whole number count as equal, to within 0.001, unless the
                // animation loops. From 0.25 to 1.25 the difference 1 rounds to 1 and nothing is
                // set; from 0.25 to 0.75 the difference 0.5 rounds to 1, is off by 0.5, and the
                // new end is set.
                const float d = u.fAnimEndTime - rxPrimary.GetEndTime(0);
                const float r = d < 0.0f ? -std::floor(-d + 0.5f) : std::floor(d + 0.5f);
                if (rxPrimary.GetLooped(0) || std::fabs(d - r) > 0.001f)
                    rxPrimary.SetEndTime(u.fAnimEndTime, 0);
            }
            if (Orvan_Animation* pxAnimation = m_xShapeInstance.GetAnimation())
                pxAnimation->m_uEntityGUID = m_uGUID;
        }
        else if (fTime >= m_fShapeTime)
        {
            m_fShapeTime = fTime;
            m_xShapeInstance.SetShape(u.uShapeOrSkinHash);
        }
        for (const FlagPair& f : INSTANCE_FLAGS)
            m_xShapeInstance.m_uFlags =
                (u.uFlags & f.uPhysical) ? (m_xShapeInstance.m_uFlags | f.uInstance) : (m_xShapeInstance.m_uFlags & ~f.uInstance);
    }
    m_bLOSOff = (u.uFlags & PO::FLAG_LOS_PASSES) != 0;
    const Orvan_Matrix_3x3 xMatrix = MatrixOf(u.xRotation);
    // The instance follows the update's position here only while the object is flagged as moving;
    // the placing of a static object below is separate.
    if (m_ucFlags & FLAG_CURRENTLY_MOVING)
        m_xShapeInstance.SetNewPosAndOri(u.xPosition, xMatrix);
    // A linked object ignores the position for the entity itself, because Render takes it from the
    // animation that hangs on the parent.
    if (!IsLinked())
    {
        if (u.uFlags & PO::FLAG_STATIC)
        {
            // A static object is placed on its first update and again after an animation change.
            // Other updates only clear its moving flag, so a changed position in them has no
            // effect on the entity. An object that is not static is placed only when the caller
            // forces it.
            if (!m_bPositionInitialised || m_bAnimationChanged)
            {
                ProcessNewPositionAndOrientationData(u.xPosition, u.xRotation, fTime);
                if (m_xShapeInstance.IsShape() || m_xShapeInstance.GetAnimation())
                {
                    m_xShapeInstance.SetNewPosAndOri(u.xPosition, xMatrix);
                    // The module list is calculated after the new position is set, the same order
                    // as in InitialiseShapePositionAndOrientation.
                    if (m_xShapeInstance.IsShape())
                        m_xShapeInstance.CalculateModuleList();
                }
                m_bPositionInitialised = true;
                m_bAnimationChanged = false;
            }
            else
                m_ucFlags &= static_cast<u8>(~FLAG_CURRENTLY_MOVING);
        }
        else if (bForce)
            ProcessNewPositionAndOrientationData(u.xPosition, u.xRotation, fTime);
    }
    SetInvisibleByPhysicalFlag((u.uFlags & PO::FLAG_INVISIBLE) != 0);
    if (m_xShapeInstance.GetAnimation())
    {
        // The update carries the speed in hundredths: 150 becomes 1.5.
        m_xShapeInstance.SetTextureAnimSpeed(static_cast<float>(u.iTextureAnimSpeed) / 100.0f);
        m_xShapeInstance.SetTextureAnimSequence(u.ucTextureAnimSequence);
    }
    // The comparison is strict, unlike those for health and shape: an update stamped 5.0 that
    // still names the old parent cannot undo a link made at 5.0, while one stamped 5.1 can.
    if (fTime > m_fLinkTime && u.uParentGUID != m_uParentGUID)
    {
        if (u.uParentGUID == NO_PARENT)
            UnlinkFromParent(fTime);
        else
            LinkToParent(u.uParentGUID, u.uParentAttachID, fTime, (u.uFlags & PO::FLAG_ATTACHED_WITH_PHYSICS) != 0);
    }
}

// --- Drawing and queries ----------------------------------------------------------------

void Orvan_ClientEntity_PhysicalObject::MakeDead()
{
    // A model without a hash dies silently.
    if (const unsigned int uHash = m_xShapeInstance.GetShapeOrSkinHashID())
        Orvan_ShapeSound_System::s_xHandler.PlayDestroyedSound(uHash, GetCurrentPosition());
}

void Orvan_ClientEntity_PhysicalObject::SetEntityCurrentlyMoving(bool bMoving)
{
    if (m_xShapeInstance.IsShape())
    {
        // The flag still holds the previous state here: an object that was moving gets its module
        // list calculated, one that was at rest gets it invalidated. That is why the flag is
        // written last.
        if (m_ucFlags & FLAG_CURRENTLY_MOVING)
            m_xShapeInstance.CalculateModuleList();
        else
            m_xShapeInstance.InvalidateModuleList();
    }
    m_ucFlags = bMoving ? (m_ucFlags | FLAG_CURRENTLY_MOVING) : (m_ucFlags & static_cast<u8>(~FLAG_CURRENTLY_MOVING));
}

Orvan_AnimationAttachment_Animation* Orvan_ClientEntity_PhysicalObject::GetLiveAttachment() const
{
    // The parent's model owns the attachment and takes it with it when it goes.
    const Orvan_ClientEntity_PhysicalObject* pxParent = m_pxAttachment ? s_xList.Find(m_uParentGUID) : nullptr;
    // The kept pointer is only compared with the addresses in the parent's list and is not
    // followed here, since the attachment may already be gone.
    const Orvan_Animation* pxParentAnimation = pxParent ? pxParent->m_xShapeInstance.GetAnimation() : nullptr;
    if (!pxParentAnimation)
        return nullptr;
    for (const Orvan_AnimationAttachment* p = pxParentAnimation->GetFirstAttachment(); p; p = p->m_pxNext)
        if (p == m_pxAttachment)
            return m_pxAttachment;
    return nullptr;
}

void Orvan_ClientEntity_PhysicalObject::OnVisibilityChanged()
{
    Orvan_AnimationAttachment_Animation* pxAttachment = GetLiveAttachment();
    if (!pxAttachment)
        return;
    // Any reason for being invisible hides the attachment; it shows again once no bit is left.
    pxAttachment->SetHidden(m_ucInvisibility != 0);
}

void Orvan_ClientEntity_PhysicalObject::Render()
{
    if (IsLinked())
    {
        // The parent's model draws the attachment.
        if (const Orvan_Animation* pxAnimation = m_xShapeInstance.GetAnimation())
            TeleportTo(pxAnimation->m_xWorldPosition, MatrixOf(pxAnimation->m_xWorldOrientation));
        return;
    }
    if (m_ucInvisibility || ShapeNotDrawn(m_xShapeInstance))
        return;
    m_xShapeInstance.Render(0);
}

void Orvan_ClientEntity_PhysicalObject::RenderShadow()
{
    // A linked object casts no shadow from here, whatever its own flags say.
    if (IsLinked() || m_ucInvisibility || ShapeNotDrawn(m_xShapeInstance) ||
        (m_xShapeInstance.m_uFlags & Orvan_Shape_Instance::FLAG_NO_SHADOW))
        return;
    m_xShapeInstance.RenderShadow(0);
}

bool Orvan_ClientEntity_PhysicalObject::LOSTest(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput)
{
    // A line can name one GUID to ignore, so that an entity does not hit itself with its own test.
    if (m_ucInvisibility || m_bLOSOff || !pxInput || !pxOutput || pxInput->m_uGuidToIgnore == m_uGUID)
        return false;
    if (!m_xShapeInstance.LOSTest(GetCurrentPosition(), GetCurrentOrientation(), pxInput, pxOutput))
        return false;
    pxOutput->m_uGUID = m_uGUID;
    return true;
}

void Orvan_ClientEntity_PhysicalObject::SetShapeID(unsigned int uShapeHash, float fTime)
{
    // Shares its stamp with ProcessClientUpdate, so whichever of the two carries the later time
    // decides the shape.
    if (fTime < m_fShapeTime)
        return;
    m_fShapeTime = fTime;
    m_xShapeInstance.SetShape(uShapeHash);
}

void Orvan_ClientEntity_PhysicalObject::InitialiseShapePositionAndOrientation()
{
    m_xShapeInstance.SetNewPosAndOri(GetCurrentPosition(), GetCurrentOrientation());
    if (m_xShapeInstance.IsShape())
        m_xShapeInstance.CalculateModuleList();
}

void Orvan_ClientEntity_PhysicalObject::HideForCutscene(bool bHide)
{
    // The message is addressed to this object's own GUID, and HandleMessage applies it with the
    // same setter as the direct call below. That call takes effect even if no message could be
    // created.
    if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(PO::MSG_HIDE_FOR_CUTSCENE, 1, GetClassification(), nullptr))
    {
        if (pxMessage->HasData(1))
        {
            pxMessage->GetData()[0] = bHide ? 1 : 0;
            pxMessage->uDestination = m_uGUID;
            pxMessage->uSender = m_uGUID;
            Orvan_Network::Send(pxMessage, true, true);
        }
        else
            Orvan_Network::DestroyMessage(pxMessage);
    }
    SetInvisibleByCutscene(bHide);
}

// --- Parents --------------------------------------------------------------------

int Orvan_ClientEntity_PhysicalObject::CheckLink(unsigned int uParent, float fTime,
                                                 Orvan_ClientEntity_PhysicalObject*& rpxParent) const
{
    // The result is 1 for a request older than the last link change, which the callers report as
    // success, 2 for a refusal, which they report as failure, and 0 to go ahead.
    if (m_fLinkTime > fTime)
        return 1;
    // A linked object must be unlinked before it can take a new parent; rpxParent is not set on
    // this path.
    if (IsLinked())
        return 2;
    rpxParent = FindParent(uParent);
    // Both sides need an animation, because the link is made between animations, and an object
    // cannot be its own parent.
    if (!rpxParent || rpxParent == this || !rpxParent->m_xShapeInstance.GetAnimation() ||
        !m_xShapeInstance.GetAnimation())
        return 2;
    return 0;
}

bool Orvan_ClientEntity_PhysicalObject::LinkToParent(unsigned int uParent, unsigned int uAttach, float fTime,
                                                     bool bWithPhysics)
{
    Orvan_ClientEntity_PhysicalObject* pxParent = nullptr;
    if (const int iCheck = CheckLink(uParent, fTime, pxParent))
        return iCheck == 1;
    // An owned attachment that cannot hang deletes itself.
    m_pxAttachment = new (std::nothrow) Orvan_AnimationAttachment_Animation(m_xShapeInstance.GetAnimation(), false);
    if (!m_pxAttachment || !m_pxAttachment->LinkAttachment(pxParent->m_xShapeInstance.GetAnimation(), uAttach, true))
    {
        // Only the pointer is cleared: the attachment has already deleted itself, and a delete
        // here would free it twice.
        m_pxAttachment = nullptr;
        return false;
    }
    m_uParentGUID = uParent;
    m_fLinkTime = fTime;
    m_bLinkedWithPhysics = bWithPhysics;
    // Must follow the parent's GUID, through which GetLiveAttachment finds the new attachment. It
    // gives an object that was already invisible a hidden attachment.
    OnVisibilityChanged();
    return true;
}

bool Orvan_ClientEntity_PhysicalObject::LinkToParent(unsigned int uParent, const Orvan_Vector_3& xOffset,
                                                     const Orvan_Quat& xRotation, unsigned int uAttach, float fTime)
{
    Orvan_ClientEntity_PhysicalObject* pxParent = nullptr;
    if (const int iCheck = CheckLink(uParent, fTime, pxParent))
        return iCheck == 1;
    // This kind of link is made by the parent's animation and leaves no attachment in
    // m_pxAttachment, so OnVisibilityChanged has nothing to hide and is not called.
    if (!pxParent->m_xShapeInstance.GetAnimation()->LinkAnimation_BoneRelativeObjectSpace(
            m_xShapeInstance.GetAnimation(), xOffset, xRotation, static_cast<int>(uAttach), false, 0))
        return false;
    m_uParentGUID = uParent;
    m_fLinkTime = fTime;
    return true;
}

bool Orvan_ClientEntity_PhysicalObject::LinkToParent(unsigned int uParent, unsigned int uAttach, unsigned int uSticky,
                                                     const Orvan_Vector_3& xOffset, float fTime)
{
    Orvan_ClientEntity_PhysicalObject* pxParent = nullptr;
    if (const int iCheck = CheckLink(uParent, fTime, pxParent))
        return iCheck == 1;
    m_pxAttachment =
        new (std::nothrow) Orvan_AnimationAttachment_Sticky(m_xShapeInstance.GetAnimation(), false, uSticky, xOffset);
    // On failure the link state is untouched, so the object stays unlinked and a later message can
    // try again.
    if (!m_pxAttachment || !m_pxAttachment->LinkAttachment(pxParent->m_xShapeInstance.GetAnimation(), uAttach, true))
    {
        m_pxAttachment = nullptr;
        return false;
    }
    m_uParentGUID = uParent;
    m_fLinkTime = fTime;
    OnVisibilityChanged();
    return true;
}

bool Orvan_ClientEntity_PhysicalObject::UnlinkFromParent(float fTime)
{
    // A request older than the last link change is dropped but reported as success, as in the link
    // functions.
    if (m_fLinkTime > fTime)
        return true;
    if (!IsLinked())
        return false;
    Orvan_ClientEntity_PhysicalObject* pxParent = s_xList.Find(m_uParentGUID);
    if (!pxParent)
    {
        // With the parent gone there is nothing to detach from, so the link is just forgotten. The
        // result is false although the object is now free, and it keeps its last position.
        m_uParentGUID = NO_PARENT;
        m_pxAttachment = nullptr;
        m_fLinkTime = fTime;
        return false;
    }
    Orvan_Animation* pxParentAnimation = pxParent->m_xShapeInstance.GetAnimation();
    Orvan_Animation* pxAnimation = m_xShapeInstance.GetAnimation();
    // If any of this fails, the link is left as it was, with its time stamp.
    if (!pxParentAnimation || !pxAnimation || !pxParentAnimation->UnlinkAnimation(pxAnimation))
        return false;
    const Orvan_Matrix_3x3 xOrientation = MatrixOf(pxAnimation->m_xWorldOrientation);
    // The object is left where its model last hung, in both the entity and the shape instance, so
    // it does not jump back to where it was before the link.
    TeleportTo(pxAnimation->m_xWorldPosition, xOrientation);
    m_xShapeInstance.SetNewPosAndOri(pxAnimation->m_xWorldPosition, xOrientation);
    m_uParentGUID = NO_PARENT;
    m_pxAttachment = nullptr;
    m_fLinkTime = fTime;
    m_bLinkedWithPhysics = false;
    return true;
}
