/*
 * Drives what a player sees and hears of a pickup from its updates, and chooses the animation for
 * using it. An update first goes through the usable-object part, then plays its two sounds, makes
 * the effect if there is none, and shows or hides it when visibility changes. Types 24 and 25 get
 * a free effect that bobs around the pickup's position, and other types get a glint attached to
 * their model. Both kinds share m_uOrbEffect, an id that is looked up again at each use because
 * the effect may be gone.
 */
#include "game/objects/Dosk_ClientEntity_PickupObject.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment_PFX.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_PickupObject> Dosk_ClientEntity_PickupObject::s_xList(4);

namespace
{
constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;
constexpr u32 SMALL_ORB = 24;
constexpr u32 LARGE_ORB = 25;
constexpr int DORB_ANIM_OFFSET = 70;
} // namespace

Dosk_ClientEntity_PickupObject::Dosk_ClientEntity_PickupObject()
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ClientEntity_PickupObject::~Dosk_ClientEntity_PickupObject()
{
    // m_uOrbEffect can also hold a glint's id, so the type is tested too: only an orb's effect is
    // finished here.
    if (m_uOrbEffect && (m_uType == SMALL_ORB || m_uType == LARGE_ORB))
    {
        if (Orvan_PFX_Entity_Effect* pxOrb = Orvan_PFX_System::s_xHandler.GetEntityEffect(m_uOrbEffect))
            pxOrb->m_iState = Orvan_PFX_Effect::STATE_FINISHED;
        if (m_uType == SMALL_ORB)
            PlaySound(SMALL_ORB_GONE_SOUND, GetCurrentPosition());
    }
    s_xList.Remove(this);
}

Dosk_ClientEntity_PickupObject* Dosk_ClientEntity_PickupObject::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_PickupObject* pxClient = new (std::nothrow) Dosk_ClientEntity_PickupObject();
    if (!pxClient)
        return nullptr;
    // The flag must be true while the first update is handled, so that ShowEffect runs even if the
    // visibility did not change.
    pxClient->SetFirstFrame(true);
    pxClient->HandleMessage(pxMessage);
    return pxClient;
}

// Zero means no sound was asked for, and a hash with no matching event is silent too.
void Dosk_ClientEntity_PickupObject::PlaySound(u32 uHash, const Orvan_Vector_3& xAt)
{
    if (!uHash)
        return;
    if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(uHash, false))
        Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &xAt, 1.0f);
}

bool Dosk_ClientEntity_PickupObject::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage && pxMessage->uType == Orvan_ServerEntity_PhysicalObject::MSG_CLIENT_UPDATE)
    {
        if (pxMessage->HasData(UPDATE_SIZE))
            ProcessPickupObjectUpdate(pxMessage->GetData(), pxMessage->fTime);
        return true;
    }
    return Dosk_ClientEntity_UsableObject::HandleMessage(pxMessage);
}

void Dosk_ClientEntity_PickupObject::ProcessPickupObjectUpdate(const u8* p, float fTime)
{
    // Read before the usable-object part is applied, since that can change the visibility. The
    // comparison further down needs both values.
    const bool bWasHidden = GetInvisibility() != 0;
    ProcessUsableUpdate(p, fTime);
    // Stored before MakeEffect, which picks the orb's effect by m_uType.
    m_uType = Orvan_BE_ReadU32(p + 104);
    const Orvan_Vector_3 xUser(Orvan_BE_ReadF32(p + 88), Orvan_BE_ReadF32(p + 92), Orvan_BE_ReadF32(p + 96));
    // This sound plays at the point sent in bytes 88 to 99, while the one at byte 100 plays at the
    // pickup's own position as the update left it.
    PlaySound(Orvan_BE_ReadU32(p + 84), xUser);
    PlaySound(Orvan_BE_ReadU32(p + 100), GetCurrentPosition());
    const bool bOrb = m_uType == SMALL_ORB || m_uType == LARGE_ORB;
    // Tried again on each update while the id is zero, so a pickup whose model was not there at
    // first can still get its glint later.
    if (!m_uOrbEffect)
        MakeEffect(bOrb);
    const bool bHidden = GetInvisibility() != 0;
    if (bHidden != bWasHidden || m_bFirstFrame)
        ShowEffect(bHidden);
    m_bFirstFrame = false;
    Orvan_PFX_Entity_Effect* pxOrb = m_uOrbEffect ? Orvan_PFX_System::s_xHandler.GetEntityEffect(m_uOrbEffect) : nullptr;
    if (bOrb && pxOrb)
    {
        const Orvan_Vector_3& xAt = GetCurrentPosition();
        // Only the effect moves, not the pickup. A phase of 0.25 lifts it by 0.1, 0.5 brings it
        // back level and 0.75 lowers it by 0.1.
        pxOrb->SetPosition(Orvan_Vector_3(xAt.x, xAt.y + BOB_HEIGHT * std::sin(TWO_PI * m_fBobPhase), xAt.z), true);
        m_fBobPhase += Orvan_Timers::s_fGameTime;
        // Keeps the phase within one cycle: 1.02 becomes 0.02, the same point of the sine, so the
        // motion does not jump.
        if (m_fBobPhase > 1.0f)
            m_fBobPhase -= 1.0f;
    }
}

void Dosk_ClientEntity_PickupObject::MakeEffect(bool bOrb)
{
    if (bOrb)
    {
        m_uOrbEffect = Orvan_PFX_Entity_Effect::Create(GetCurrentPosition(), Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1),
                                                       m_uType == SMALL_ORB ? SMALL_ORB_EFFECT : LARGE_ORB_EFFECT,
                                                       nullptr, 15);
        // A random start keeps orbs made together from bobbing in step.
        m_fBobPhase = Orvan_Random::s_xSharedGenerator.GetFloat01();
        return;
    }
    Orvan_Animation* pxModel = m_xShapeInstance.GetAnimation();
    if (!pxModel)
        return;
    const u32 uGlint = Orvan_PFX_Entity_Effect::Create(Orvan_Vector_3(0.0f, 0.0f, 0.0f),
                                                       Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), GLINT_EFFECT,
                                                       nullptr, GLINT_EFFECT_FLAGS);
    // Without the effect's template there is nothing to hang.
    if (!uGlint)
        return;
    Orvan_AnimationAttachment_BoneRelativePFX* pxGlint = new (std::nothrow) Orvan_AnimationAttachment_BoneRelativePFX(uGlint, true);
    if (!pxGlint)
        return;
    // The model may delete the attachment when the effect goes: it is found again by id, never kept.
    pxGlint->SetID(GLINT_ATTACHMENT_ID);
    // The id is stored only once the link has succeeded, so for a pickup that is not an orb a
    // nonzero m_uOrbEffect means the glint was hung on the model.
    if (pxGlint->LinkAttachment_BoneRelative(pxModel, Orvan_Vector_3(0.0f, 0.0f, 0.0f), Orvan_Quat(0.0f, 0.0f, 0.0f, 1.0f),
                                             0, true))
        m_uOrbEffect = uGlint;
}

void Dosk_ClientEntity_PickupObject::ShowEffect(bool bHidden)
{
    if (bHidden && m_uOrbEffect)
        if (Orvan_PFX_Entity_Effect* pxOrb = Orvan_PFX_System::s_xHandler.GetEntityEffect(m_uOrbEffect))
            pxOrb->Stop(true);
    Orvan_Animation* pxModel = m_xShapeInstance.GetAnimation();
    Orvan_AnimationAttachment* pxAttachment = pxModel ? pxModel->GetAttachmentByID(GLINT_ATTACHMENT_ID) : nullptr;
    // The cast gives null both when there is no attachment and when the one with this id is of
    // another kind, so either case is skipped.
    if (Orvan_AnimationAttachment_BoneRelativePFX* pxGlint = dynamic_cast<Orvan_AnimationAttachment_BoneRelativePFX*>(pxAttachment))
    {
        if (bHidden)
            pxGlint->m_xEffect.m_uEffectFlags &= ~Orvan_AttachedEffect::START_AT_NEXT_UPDATE;
        else
            pxGlint->m_xEffect.m_uEffectFlags |= Orvan_AttachedEffect::START_AT_NEXT_UPDATE;
    }
}

int Dosk_ClientEntity_PickupObject::GetUseAnimID(const Dosk_ClientEntity_Actor* pxActor) const
{
    if (m_uType > 1 || !pxActor)
        return 0;
    const Orvan_Vector_3 d = GetCurrentPosition() - pxActor->GetCurrentPosition();
    float fSide = 0.0f;
    // Straight above or below there is no direction to measure, so fSide stays 0 and the choice
    // falls to 69 or 71.
    if (d.x != 0.0f || d.z != 0.0f)
    {
        const Orvan_Matrix_3x3& m = pxActor->GetCurrentOrientation();
        float fYaw = std::atan2(m[2], m[8]);
        // When the facing axis is vertical, m[2] and m[8] are both zero and give no heading, so
        // the yaw is taken from other elements.
        if (-m[5] >= 1.0f)
            fYaw = std::atan2(m[1], m[7]);
        else if (-m[5] <= -1.0f)
            fYaw = std::atan2(-m[6], m[0]);
        // Wraps the difference into the range from -PI up to PI. With a direction of 3.0 and a yaw
        // of -3.0, 6.0 + PI is 9.14, fmod leaves 2.86, and taking PI off gives -0.28, the short
        // way round. fmod keeps the sign of its input, hence the correction for negative results.
        fSide = std::fmod(std::atan2(d.x, d.z) - fYaw + PI, TWO_PI);
        if (fSide < 0.0f)
            fSide += TWO_PI;
        fSide -= PI;
    }
    int iId = d.y > -0.5f ? (fSide > 0.0f ? 70 : 69) : (fSide > 0.0f ? 72 : 71);
    if (pxActor->GetCharacterType() == 1)
        iId += DORB_ANIM_OFFSET;
    return iId;
}
