/*
 * Lets a cutscene's hierarchy actor carry things at the markers of its model and switch them on
 * and off. AllocateAttachment makes an object for a kind, LoadFromChunk fills it, and Initialise
 * prepares what it needs before the base version may switch it on. Changes of m_bActive reach the
 * kinds through HandleActiveStatusChange, which links, starts, stops or marks the thing carried.
 * While active, Update or Render ask PlaceAtMarker for the marker's place in the world. Entities
 * and effects are held by number and looked up again before use, so the code copes with one that
 * is no longer found.
 */
#include "engine/cutscene/Orvan_Cutscene_Attachment.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment_Corona.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/cutscene/Orvan_ChunkString.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_Actor.h"
#include "engine/effects/Orvan_ClientEntity_AdvancedLight.h"
#include "engine/effects/Orvan_Corona_System.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/particles/Orvan_ClientEntity_PFX_Effect.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "engine/sound/Orvan_ClientEntity_SoundController.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Null until a project sets it, which leaves AllocateAttachment with the built-in kinds alone.
Orvan_Cutscene_Attachment* (*Orvan_Cutscene_Attachment::Project_AllocateAttachment)(Orvan_Cutscene_Actor_Hierarchy*,
                                                                                     int) = nullptr;

namespace
{
// A squared distance, to be compared without a square root: 0.001 * 0.001 = 0.000001, so a step
// shorter than 0.001 units counts as no movement.
constexpr float NOT_MOVED_SQUARED = 0.000001f;
constexpr unsigned short EFFECT_FLAGS = 15;
constexpr u32 CORONA_NEEDS_PLACING = 0x40000000u;
constexpr u32 CORONA_NO_RANGE_LIMIT = 0x04000000u;
constexpr u32 CORONA_FLAG_BIT_28 = 0x10000000u;
const Orvan_Matrix_3x3 IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1};

// Null text and zero-length text both count as empty, so text that passes this test can be handed
// on without a further null check.
bool IsEmpty(const Orvan_String& rxText) { return !rxText.GetText() || rxText.GetText()[0] == '\0'; }

// ID 0 stands for no effect and is never looked up. The cast gives null for an effect of another
// class, so callers need only the one null check.
Orvan_PFX_Entity_Effect* FindEffect(u32 uID)
{
    return uID ? dynamic_cast<Orvan_PFX_Entity_Effect*>(Orvan_PFX_System::s_xHandler.GetEffect(uID)) : nullptr;
}
} // namespace

// --- The base ----------------------------------------------------------------------------

Orvan_Cutscene_Attachment* Orvan_Cutscene_Attachment::AllocateAttachment(Orvan_Cutscene_Actor_Hierarchy* pxOwner,
                                                                         int iKind)
{
    // The hook can replace a built-in kind as well as add new ones, since it is asked before the
    // switch. When it returns null, the built-in kinds still get their turn.
    if (Project_AllocateAttachment)
        if (Orvan_Cutscene_Attachment* pxAttachment = Project_AllocateAttachment(pxOwner, iKind))
            return pxAttachment;
    // With nothrow, a failed allocation gives null just like an unknown kind, so the caller has a
    // single case to refuse.
    switch (iKind)
    {
    case KIND_HIERARCHY: return new (std::nothrow) Orvan_Cutscene_Attachment_Hierarchy(pxOwner);
    case KIND_SHAPE: return new (std::nothrow) Orvan_Cutscene_Attachment_Shape(pxOwner);
    case KIND_ACTOR: return new (std::nothrow) Orvan_Cutscene_Attachment_Actor(pxOwner);
    case KIND_ENTITY: return new (std::nothrow) Orvan_Cutscene_Attachment_Entity(pxOwner);
    case KIND_CORONA: return new (std::nothrow) Orvan_Cutscene_Attachment_Corona(pxOwner);
    case KIND_PFX: return new (std::nothrow) Orvan_Cutscene_Attachment_PFX(pxOwner);
    default: return nullptr;
    }
}

// The overrides call this as their last step, because it may run HandleActiveStatusChange at once
// and that needs the model, target or entity class they have just prepared. Testing m_bActive
// keeps a second call from switching on twice.
void Orvan_Cutscene_Attachment::Initialise()
{
    if ((m_uAttachmentFlags & FLAG_ACTIVE_AT_START) && !m_bActive)
    {
        // The flag changes before the hook runs, because the overrides read m_bActive to learn
        // which way they are being switched.
        m_bActive = true;
        HandleActiveStatusChange();
    }
}

// The hook runs only if the attachment was on, so a repeated Finish does not switch it off again.
void Orvan_Cutscene_Attachment::Finish()
{
    if (m_bActive)
    {
        m_bActive = false;
        HandleActiveStatusChange();
    }
}

void Orvan_Cutscene_Attachment::Activate(bool bOn)
{
    // Only a real change reaches the hook. Without this, a repeated Activate(true) would link a
    // second model again or restart a particle effect.
    if (m_bActive == bOn)
        return;
    m_bActive = bOn;
    HandleActiveStatusChange();
}

bool Orvan_Cutscene_Attachment::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    rxBody.ReadString(&m_xMarkerName);
    // A version 0 record goes straight from the marker name to the fields of its kind. The ID then
    // stays 0 and the flags keep their default, FLAG_ACTIVE_AT_START, so such an attachment comes
    // on at Initialise.
    if (rxHeader.m_uVersion >= 1)
    {
        rxBody.ReadString(&m_xSecondName);
        rxBody >> m_uAttachmentID >> m_uAttachmentFlags;
    }
    ReadKind(rxBody);
    return true;
}

// The order must match LoadFromChunk field by field. The second name, ID and flags are written
// without a condition, so the chunk header has to carry version 1 or later; under version 0 a
// reader would take them for the fields of the kind.
void Orvan_Cutscene_Attachment::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    rxStream << m_xMarkerName << m_xSecondName << m_uAttachmentID << m_uAttachmentFlags;
    WriteKind(rxStream);
}

u32 Orvan_Cutscene_Attachment::GetChunkSize() const
{
    // The size comes from the same writer that SaveToChunk uses, so a field added to
    // WriteToChunkStream or WriteKind counts in both.
    return Orvan_FlatRecordSize([this](Orvan_Chunk_Stream& rxStream) { WriteToChunkStream(rxStream); });
}

void Orvan_Cutscene_Attachment::SaveToChunk(char*& rpcBuffer) const
{
    Orvan_SaveFlatRecord([this](Orvan_Chunk_Stream& rxStream) { WriteToChunkStream(rxStream); }, rpcBuffer);
}

// Turns the marker's place within the owner's model into a world place. Both outputs are left
// untouched on false, so callers must not use them then.
bool Orvan_Cutscene_Attachment::PlaceAtMarker(Orvan_Vector_3& rxPosition, Orvan_Matrix_3x3& rxOrientation) const
{
    const Orvan_Animation* pxModel = m_pxOwner ? m_pxOwner->GetAnimation() : nullptr;
    if (!pxModel || IsEmpty(m_xMarkerName))
        return false;
    Orvan_Vector_3 xMarker;
    Orvan_Matrix_3x3 xMarkerOrientation;
    if (!pxModel->GetMarkerLocation(m_xMarkerName.GetText(), &xMarker, &xMarkerOrientation, false, -1))
        return false;
    // The marker offset is turned by the owner's orientation before the owner's position is added.
    // With the owner at (10, 0, 0), unrotated, a marker at (0, 1, 0) lands at (10, 1, 0).
    rxPosition = m_pxOwner->GetPosition() + m_pxOwner->GetOrientation() * xMarker;
    rxOrientation = m_pxOwner->GetOrientation() * xMarkerOrientation;
    return true;
}

bool Orvan_Cutscene_Attachment::IgnoresModuleLinking() const
{
    return m_pxOwner && m_pxOwner->GetCutscene() &&
           (m_pxOwner->GetCutscene()->GetFlags() & Orvan_Cutscene::FLAG_NO_MODULE_CULLING);
}

// --- Second models ---------------------------------------------------------------------

Orvan_Cutscene_Attachment_Hierarchy::~Orvan_Cutscene_Attachment_Hierarchy() { delete m_pxModel; }

// The two indices point into the cutscene's name tables, and -1 means none. If an index or name is
// missing, no model is made here, yet the base can still set the attachment active.
void Orvan_Cutscene_Attachment_Hierarchy::Initialise()
{
    Orvan_Cutscene* pxCutscene = m_pxOwner ? m_pxOwner->GetCutscene() : nullptr;
    if (pxCutscene && m_iModelIndex != -1 && m_iAnimationIndex != -1)
    {
        const Orvan_String& rxSkin = pxCutscene->GetTable(Orvan_Cutscene::MODEL_NAMES).Get(m_iModelIndex);
        const Orvan_String& rxAnim = pxCutscene->GetTable(Orvan_Cutscene::ANIMATION_NAMES).Get(m_iAnimationIndex);
        if (!IsEmpty(rxSkin) && !IsEmpty(rxAnim))
        {
            // A repeated Initialise without a Finish between keeps the model object and changes
            // its skin, so a link to the owner's model still points at a live object.
            if (!m_pxModel)
                m_pxModel = new Orvan_Animation(rxSkin.GetText());
            else
                m_pxModel->SetSkin(rxSkin.GetText());
            m_xPrimary = Orvan_Animation_PrimaryWrapper(m_pxModel);
            m_xPrimary.StartAnim2(Orvan_GetHashID(rxAnim.GetText()), 1, 0.2f, 0.0f);
        }
    }
    Orvan_Cutscene_Attachment::Initialise();
}

// Lacking a marker name or either model, this links nothing, but m_bActive keeps its new value.
void Orvan_Cutscene_Attachment_Hierarchy::HandleActiveStatusChange()
{
    Orvan_Animation* pxOwnerModel = m_pxOwner ? m_pxOwner->GetAnimation() : nullptr;
    if (IsEmpty(m_xMarkerName) || !pxOwnerModel || !m_pxModel)
        return;
    if (m_bActive)
        pxOwnerModel->LinkAnimation(m_pxModel, m_xMarkerName.GetText(), false, 0);
    else
        pxOwnerModel->UnlinkAnimation(m_pxModel);
}

void Orvan_Cutscene_Attachment_Hierarchy::InvalidateBonesUpdateFrameStamp()
{
    if (!m_pxModel)
        return;
    // Both stamps go stale together, so neither the bones nor the bounding box pass as up to date
    // for the frame.
    m_pxModel->m_uBoneDataStamp = Orvan_Animation::STALE;
    m_pxModel->m_uBoundingBoxStamp = Orvan_Animation::STALE;
}

void Orvan_Cutscene_Attachment_Hierarchy::Finish()
{
    // The base must go first: its hook unlinks the model from the owner's model, and it needs
    // m_pxModel for that. Deleting first would leave the owner's model linked to freed memory.
    Orvan_Cutscene_Attachment::Finish();
    delete m_pxModel;
    m_pxModel = nullptr;
    // The wrapper was built on the deleted model, so it is replaced by an empty one.
    m_xPrimary = Orvan_Animation_PrimaryWrapper();
}

// Gives back this attachment's entries in the cutscene's tables. It reaches them through the
// owner, so both owner and cutscene must still exist. One index serves the name table and the file
// table alike, so each is released in both.
void Orvan_Cutscene_Attachment_Hierarchy::PreDestructionCleanup()
{
    Orvan_Cutscene* pxCutscene = m_pxOwner ? m_pxOwner->GetCutscene() : nullptr;
    if (pxCutscene && m_iAnimationIndex != -1)
        for (int iTable : {Orvan_Cutscene::ANIMATION_NAMES, Orvan_Cutscene::ANIMATION_FILES})
            pxCutscene->m_axTables[iTable].Release(m_iAnimationIndex);
    // Set to -1 so that a second call does not release the same entry twice.
    m_iAnimationIndex = -1;
    if (pxCutscene && m_iModelIndex != -1)
        for (int iTable : {Orvan_Cutscene::MODEL_NAMES, Orvan_Cutscene::MODEL_FILES})
            pxCutscene->m_axTables[iTable].Release(m_iModelIndex);
    m_iModelIndex = -1;
}

void Orvan_Cutscene_Attachment_Hierarchy::ReadKind(Orvan_Chunk_Stream& rxBody) { rxBody >> m_iModelIndex >> m_iAnimationIndex; }

void Orvan_Cutscene_Attachment_Hierarchy::WriteKind(Orvan_Chunk_Stream& rxStream) const
{
    rxStream << m_iModelIndex << m_iAnimationIndex;
}

// --- Shapes ------------------------------------------------------------------------------

void Orvan_Cutscene_Attachment_Shape::Initialise()
{
    m_xInstance.SetShape(0);
    m_xInstance.SetShape(m_uShapeHash);
    Orvan_Cutscene_Attachment::Initialise();
}

void Orvan_Cutscene_Attachment_Shape::Render()
{
    Orvan_Vector_3 xPosition;
    Orvan_Matrix_3x3 xOrientation;
    // The place is worked out at each draw and kept nowhere, so the shape follows the marker
    // without an Update of its own.
    if (!m_bActive || !PlaceAtMarker(xPosition, xOrientation))
        return;
    Orvan_ClientCutscene_Actor_Shape::DrawShape(m_xInstance, m_pxOwner->GetCutscene(), xPosition, xOrientation);
}

void Orvan_Cutscene_Attachment_Shape::RenderShadow()
{
    if (m_bActive)
        m_xInstance.RenderShadow(0);
}

void Orvan_Cutscene_Attachment_Shape::ReadKind(Orvan_Chunk_Stream& rxBody) { rxBody >> m_uShapeHash; }

void Orvan_Cutscene_Attachment_Shape::WriteKind(Orvan_Chunk_Stream& rxStream) const { rxStream << m_uShapeHash; }

// --- Actors ------------------------------------------------------------------------------

void Orvan_Cutscene_Attachment_Actor::Initialise()
{
    const Orvan_Cutscene* pxCutscene = m_pxOwner ? m_pxOwner->GetCutscene() : nullptr;
    // The name is resolved here and not while loading, because the target's own chunk may come
    // later in the file than this attachment. If no actor is found, the other methods do nothing
    // with the null target.
    m_pxTarget = pxCutscene ? pxCutscene->FindActorByName(m_xTargetName) : nullptr;
    Orvan_Cutscene_Attachment::Initialise();
}

void Orvan_Cutscene_Attachment_Actor::HandleActiveStatusChange()
{
    if (!m_pxTarget)
        return;
    // Another attachment carries the actor already.
    if (m_bActive && m_pxTarget->IsCarried())
    {
        // Switching itself off again means that a later Finish or Activate(false) sees no change,
        // and so does not clear the mark that belongs to the other attachment.
        m_bActive = false;
        return;
    }
    m_pxTarget->SetCarried(m_bActive);
}

void Orvan_Cutscene_Attachment_Actor::Update(float)
{
    Orvan_Vector_3 xPosition;
    Orvan_Matrix_3x3 xOrientation;
    if (m_bActive && m_pxTarget && PlaceAtMarker(xPosition, xOrientation))
        m_pxTarget->SetPlace(xPosition, xOrientation);
}

void Orvan_Cutscene_Attachment_Actor::Render()
{
    if (!m_bActive || !m_pxTarget)
        return;
    // The mark is lifted only for this call, so that the target draws as an actor in its own
    // right. It can be put back to true without saving the old value, since an active attachment
    // with a target has set the mark itself.
    m_pxTarget->SetCarried(false);
    m_pxTarget->Render();
    m_pxTarget->SetCarried(true);
}

void Orvan_Cutscene_Attachment_Actor::RenderShadow()
{
    if (!m_bActive || !m_pxTarget)
        return;
    m_pxTarget->SetCarried(false);
    m_pxTarget->RenderShadow();
    m_pxTarget->SetCarried(true);
}

void Orvan_Cutscene_Attachment_Actor::ReadKind(Orvan_Chunk_Stream& rxBody) { rxBody.ReadString(&m_xTargetName); }

void Orvan_Cutscene_Attachment_Actor::WriteKind(Orvan_Chunk_Stream& rxStream) const { rxStream << m_xTargetName; }

// --- Level entities ----------------------------------------------------------------------

void Orvan_Cutscene_Attachment_Entity::Initialise()
{
    // The record holds only the GUID, so the class is found by asking the three lists in turn; the
    // first match wins. If none knows the GUID, the class stays 0 and later switching and moving
    // pass over the entity.
    m_uEntityClassID = 0;
    if (m_uEntityGUID != NO_GUID)
    {
        if (Orvan_ClientEntity_SoundController::s_xList.FindLive(m_uEntityGUID))
            m_uEntityClassID = CLASS_SOUND_CONTROLLER;
        else if (Orvan_ClientEntity_PFX_Effect::s_xList.FindLive(m_uEntityGUID))
            m_uEntityClassID = CLASS_PFX_EFFECT;
        else if (Orvan_ClientEntity_AdvancedLight* pxLight = Orvan_ClientEntity_AdvancedLight::s_xList.FindLive(m_uEntityGUID))
        {
            m_uEntityClassID = CLASS_ADVANCED_LIGHT;
            pxLight->SetCarriedByCutscene(true);
        }
    }
    Orvan_Cutscene_Attachment::Initialise();
}

// The light is looked up again because it may have gone since Initialise. The mark is taken off
// even if the attachment was inactive, as Initialise sets it regardless of the active flag.
void Orvan_Cutscene_Attachment_Entity::Finish()
{
    if (m_uEntityClassID == CLASS_ADVANCED_LIGHT)
        if (Orvan_ClientEntity_AdvancedLight* pxLight = Orvan_ClientEntity_AdvancedLight::s_xList.FindLive(m_uEntityGUID))
            pxLight->SetCarriedByCutscene(false);
    Orvan_Cutscene_Attachment::Finish();
}

// Static and driven by its arguments alone, so it works without an attachment. An unknown class or
// an entity that is not found is passed over.
void Orvan_Cutscene_Attachment_Entity::ActivateEntity(unsigned int uGUID, unsigned short uClassID, bool bOn,
                                                      bool bIgnoreLinking)
{
    if (uGUID == NO_GUID)
        return;
    switch (uClassID)
    {
    case CLASS_SOUND_CONTROLLER:
        if (Orvan_ClientEntity_SoundController* p = Orvan_ClientEntity_SoundController::s_xList.FindLive(uGUID))
            p->Activate(bOn);
        break;
    case CLASS_PFX_EFFECT:
        if (Orvan_ClientEntity_PFX_Effect* p = Orvan_ClientEntity_PFX_Effect::s_xList.FindLive(uGUID))
        {
            p->Activate(bOn);
            // Ignoring module linking is only ever set here; a false argument leaves the effect's
            // present setting alone.
            if (bIgnoreLinking)
                p->SetIgnoreModuleLinking(true);
        }
        break;
    case CLASS_ADVANCED_LIGHT:
        if (Orvan_ClientEntity_AdvancedLight* p = Orvan_ClientEntity_AdvancedLight::s_xList.FindLive(uGUID))
            p->ClientSideActivate(bOn);
        break;
    default: break;
    }
}

void Orvan_Cutscene_Attachment_Entity::HandleActiveStatusChange()
{
    if (m_uEntityGUID == NO_GUID)
        return;
    ActivateEntity(m_uEntityGUID, m_uEntityClassID, m_bActive, IgnoresModuleLinking());
    if (m_bActive)
    {
        // Forgetting the last position makes UpdatePosition move the entity at once, even if the
        // marker is where it was when the attachment was last on.
        m_bHasLastPosition = false;
        UpdatePosition();
    }
}

void Orvan_Cutscene_Attachment_Entity::Render() { UpdatePosition(); }

void Orvan_Cutscene_Attachment_Entity::UpdatePosition()
{
    Orvan_Vector_3 xPosition;
    Orvan_Matrix_3x3 xOrientation;
    if (!m_bActive || m_uEntityGUID == NO_GUID || !PlaceAtMarker(xPosition, xOrientation))
        return;
    // Skips the move when the last position is known and the marker has hardly stirred. A step of
    // 0.0005 gives 0.00000025, below the limit, and is skipped; a step of 0.01 gives 0.0001 and
    // moves the entity.
    if (!(m_bHasLastPosition && (xPosition - m_xLastPosition).LengthSquared() < NOT_MOVED_SQUARED))
        switch (m_uEntityClassID)
        {
        case CLASS_SOUND_CONTROLLER:
            if (Orvan_ClientEntity_SoundController* p = Orvan_ClientEntity_SoundController::s_xList.FindLive(m_uEntityGUID))
                p->SetPosition(xPosition);
            break;
        case CLASS_PFX_EFFECT:
            // The last argument is true only for the first placing after a switch-on, when there
            // is no earlier position to come from.
            if (Orvan_ClientEntity_PFX_Effect* p = Orvan_ClientEntity_PFX_Effect::s_xList.FindLive(m_uEntityGUID))
                p->SetPositionAndOrientation(xPosition, xOrientation, !m_bHasLastPosition);
            break;
        case CLASS_ADVANCED_LIGHT:
            if (Orvan_ClientEntity_AdvancedLight* p = Orvan_ClientEntity_AdvancedLight::s_xList.FindLive(m_uEntityGUID))
                p->SetPositionAndOrientation(xPosition, xOrientation);
            break;
        default: break;
        }
    m_xLastPosition = xPosition;
    m_bHasLastPosition = true;
}

void Orvan_Cutscene_Attachment_Entity::ReadKind(Orvan_Chunk_Stream& rxBody) { rxBody >> m_uEntityGUID; }

void Orvan_Cutscene_Attachment_Entity::WriteKind(Orvan_Chunk_Stream& rxStream) const { rxStream << m_uEntityGUID; }

// --- Coronas -----------------------------------------------------------------------------

Orvan_Cutscene_Attachment_Corona::~Orvan_Cutscene_Attachment_Corona() { RemoveCorona(); }

// Safe to repeat: the destructor calls it even if switching off has already removed the corona.
void Orvan_Cutscene_Attachment_Corona::RemoveCorona()
{
    if (!m_pxCoronaLink)
        return;
    // The link is deleted last because it holds the corona's index, which DestroyCorona still
    // needs.
    m_pxCoronaLink->UnlinkAttachment();
    Orvan_Corona_System::s_xHandler.DestroyCorona(m_pxCoronaLink->m_iCorona);
    delete m_pxCoronaLink;
    m_pxCoronaLink = nullptr;
}

void Orvan_Cutscene_Attachment_Corona::HandleActiveStatusChange()
{
    if (!m_bActive)
    {
        RemoveCorona();
        return;
    }
    Orvan_Animation* pxOwnerModel = m_pxOwner ? m_pxOwner->GetAnimation() : nullptr;
    // An existing link means the corona is already there; making another would lose track of the
    // first.
    if (!pxOwnerModel || m_iTexture == -1 || m_pxCoronaLink)
        return;
    int iCorona = Orvan_Corona_System::s_xHandler.CreateCorona();
    Orvan_Corona* pxCorona = Orvan_Corona_System::s_xHandler.GetCorona(iCorona);
    if (!pxCorona)
        return;
    pxCorona->m_fSize = m_fSize;
    pxCorona->m_iTexture = m_iTexture;
    for (int i = 0; i < 3; ++i)
        pxCorona->m_afColour[i] = m_afColour[i];
    pxCorona->SetFlag(CORONA_NEEDS_PLACING | CORONA_NO_RANGE_LIMIT, true);
    // Bit 0 of the stored flags decides, and the corona's bit is cleared as well as set: 3 & 1
    // gives 1 and sets it, 2 & 1 gives 0 and clears it.
    pxCorona->SetFlag(CORONA_FLAG_BIT_28, (m_uCoronaFlags & 1) != 0);
    m_pxCoronaLink = new (std::nothrow) Orvan_AnimationAttachment_Corona(iCorona, true);
    if (!m_pxCoronaLink)
    {
        // Without a link nothing would remember the corona's index, so it could never be removed
        // later.
        Orvan_Corona_System::s_xHandler.DestroyCorona(iCorona);
        return;
    }
    m_pxCoronaLink->LinkAttachment(pxOwnerModel, m_xMarkerName.GetText() ? m_xMarkerName.GetText() : "", false);
}

void Orvan_Cutscene_Attachment_Corona::ReadKind(Orvan_Chunk_Stream& rxBody)
{
    rxBody >> m_afColour[0] >> m_afColour[1] >> m_afColour[2] >> m_fSize >> m_uCoronaFlags >> m_iFileTexture;
    // The converted index is for drawing, while m_iFileTexture keeps the number as read so that
    // WriteKind writes back the same value. -1 means no texture and is not converted.
    m_iTexture = m_iFileTexture == -1 ? -1 : Orvan_Texture_Management::ConvertIndex(m_iFileTexture);
}

void Orvan_Cutscene_Attachment_Corona::WriteKind(Orvan_Chunk_Stream& rxStream) const
{
    rxStream << m_afColour[0] << m_afColour[1] << m_afColour[2] << m_fSize << m_uCoronaFlags << m_iFileTexture;
}

// --- Particle effects ----------------------------------------------------------------------

void Orvan_Cutscene_Attachment_PFX::StopEffect(bool bKill)
{
    if (Orvan_PFX_Entity_Effect* pxEffect = FindEffect(m_uEffectID))
        pxEffect->Stop(bKill);
}

void Orvan_Cutscene_Attachment_PFX::HandleActiveStatusChange()
{
    if (!m_bActive)
    {
        // A gentle stop that keeps the ID, so the next switch-on or Finish can still kill what
        // remains of the effect.
        StopEffect(false);
        return;
    }
    if (m_uEffectID)
    {
        // What is left of the earlier run is killed before a new effect starts, and the ID is
        // cleared so that it cannot outlive its effect if no new one is made.
        StopEffect(true);
        m_uEffectID = 0;
    }
    if (m_uEffectHash)
    {
        m_uEffectID = Orvan_PFX_Entity_Effect::Create(Orvan_Vector_3{0.0f, 0.0f, 0.0f}, IDENTITY, m_uEffectHash, nullptr,
                                                      EFFECT_FLAGS);
        if (Orvan_PFX_Entity_Effect* pxEffect = FindEffect(m_uEffectID); pxEffect && IgnoresModuleLinking())
            pxEffect->SetIgnoreModuleLinking(true);
    }
    // Makes the next Update treat the effect as not yet placed. It was created at the origin, so
    // Update is called straight away to bring it to the marker.
    m_bPlaced = false;
    if (FindEffect(m_uEffectID))
        Update(0.0f);
}

void Orvan_Cutscene_Attachment_PFX::Update(float)
{
    Orvan_PFX_Entity_Effect* pxEffect = m_bActive ? FindEffect(m_uEffectID) : nullptr;
    Orvan_Vector_3 xPosition;
    Orvan_Matrix_3x3 xOrientation;
    if (!pxEffect || !PlaceAtMarker(xPosition, xOrientation))
        return;
    // The last argument is true until the first successful placing. If the marker cannot be found,
    // m_bPlaced stays false and the next Update tries again.
    pxEffect->SetPosition(xPosition, xOrientation, !m_bPlaced);
    m_bPlaced = true;
}

void Orvan_Cutscene_Attachment_PFX::Finish()
{
    // The effect is killed and its ID cleared before the base runs, so the base's hook finds ID 0
    // and its gentle stop does nothing.
    if (m_uEffectID)
    {
        StopEffect(true);
        m_uEffectID = 0;
    }
    Orvan_Cutscene_Attachment::Finish();
}

void Orvan_Cutscene_Attachment_PFX::ReadKind(Orvan_Chunk_Stream& rxBody) { rxBody >> m_uEffectHash; }

void Orvan_Cutscene_Attachment_PFX::WriteKind(Orvan_Chunk_Stream& rxStream) const { rxStream << m_uEffectHash; }
