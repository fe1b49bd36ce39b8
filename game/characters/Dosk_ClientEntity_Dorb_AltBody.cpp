// The balloon's and the gummi form's bodies: a model of the costume's body
// skin with three attachments (and, on the balloon, the costume's pieces),
// built on the first entry to either shape and kept, re-skinned when the
// other shape comes. Their moves are rows of the two animation tables, each
// played on the body and its attachments together.
#include "game/characters/Dosk_ClientEntity_Dorb.h"

#include "engine/animation/Orvan_AnimTable.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment_BoneRelative.h"
#include "engine/animation/Orvan_AnimationAttachment_PFX.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/characters/Dosk_Dorb_Dorbball.h"
#include "game/render/Dosk_SpecialFX.h"

#include <cmath>
#include <new>

// Gives the character a second body for its helium and gummi states. BuildAltBody makes or
// re-skins the models and passes on to LinkAltBodyAttachments; PlayAltBodyRow then starts a table
// row through PlayHeliumAnim, and DeleteAltBody releases the models. The animation table follows
// m_eBallState while the skins follow the kind given to BuildAltBody, so the two have to agree
// before a row is played. The costume, read from the skin of the entity's own model, decides the
// body skin, the balloon's attachments and the extra pieces. The rolling ball's model is prepared
// here too, and the gummi cannon is turned towards the target angles.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 ALT_BODY_GROUP_FLAGS = 0x10001;
constexpr u32 ALT_BODY_GROUP_ORDER = 0x8001;
constexpr u32 ALT_BODY_ORDER_KEY = 16;
// Bits of one table cell's flags. PlayHeliumAnim turns them into controller flags for that cell's
// part alone, while the flags passed by its caller go to the body and the attachments alike.
constexpr u32 CELL_FLAG_MIRROR = 0x80;
constexpr u32 CELL_FLAG_BACKWARDS = 0x40;
// Share of the remaining angle closed per second, capped at the whole of it in one frame. A frame
// of 0.05 s closes 10 * 0.05 = 0.5 of the gap.
constexpr float AIM_RATE = 10.0f;

float Wrap(float x) { return Dosk_ClientEntity_Dorb::WrapAngle(x); }

// Makes a model of the skin, or null.
Orvan_Animation* NewModel(u32 uSkin) { return new (std::nothrow) Orvan_Animation(uSkin); }

// Null for a null model or a zero hash, so callers can pass empty attachment slots and a group
// hash of 0 without testing first.
Orvan_AnimationController_Group* FindGroup(const Orvan_Animation* pxModel, u32 uHash)
{
    if (pxModel == nullptr || uHash == 0)
        return nullptr;
    Orvan_AnimationController_Group** ppxGroup = pxModel->m_xGroupControllers.GetDataByHash(uHash, true);
    return ppxGroup != nullptr ? *ppxGroup : nullptr;
}
} // namespace

// Worked out from the skin's name hash on each call and not stored. Without a model or a skin the
// hash 0 is looked up instead.
Dosk_Dorb_Costume::Kind Dosk_ClientEntity_Dorb::GetCostume() const
{
    const Orvan_Animation* pxModel = GetAnimation();
    const Orvan_Hierarchy_Skin* pxSkin = pxModel != nullptr ? pxModel->GetSkin() : nullptr;
    return Dosk_Dorb_Costume::OfModelSkin(pxSkin != nullptr ? pxSkin->m_uNameHash : 0);
}

// Goes by the current state, so in a state other than these two it gives null and PlayHeliumAnim
// plays nothing.
const Orvan_AnimTable* Dosk_ClientEntity_Dorb::GetAltBodyTable() const
{
    // The stores empty at each level reset, so the table is not kept.
    if (m_eBallState == DOSK_DORB_GUMMI)
        return Orvan_AnimTable_System::s_xHandler.GetTableByHash(GUMMI_ANIM_TABLE);
    if (m_eBallState == DOSK_DORB_HELIUM)
        return Orvan_AnimTable_System::s_xHandler.GetTableByHash(HELIUM_ANIM_TABLE);
    return nullptr;
}

namespace
{
// The cell's animation, NO_ANIM outside the table.
u32 CellHash(const Orvan_AnimTable* pxTable, u32 uRow, u32 uColumn)
{
    // The state array is tested as well as the size, because the read below goes through entry 0.
    // A row or column past the end becomes NO_ANIM, which PlayHeliumAnim treats like an empty
    // cell.
    if (pxTable == nullptr || pxTable->m_appuStates[0] == nullptr || uRow >= pxTable->m_uRows ||
        uColumn >= pxTable->m_uColumns)
        return Dosk_ClientEntity_Dorb::NO_ANIM;
    return pxTable->GetAnimHash(0, uRow, uColumn);
}
} // namespace

// Takes the kind as an argument instead of reading m_eBallState, so it can answer for a shape that
// is not the current one. Column 0 is the body's; a kind other than gummi reads the helium table.
u32 Dosk_ClientEntity_Dorb::GetAltBodyIdleHash(DOSK_DORB_STATE eKind) const
{
    if (eKind == DOSK_DORB_GUMMI)
        return CellHash(Orvan_AnimTable_System::s_xHandler.GetTableByHash(GUMMI_ANIM_TABLE), GUMMI_ROW_IDLE, 0);
    return CellHash(Orvan_AnimTable_System::s_xHandler.GetTableByHash(HELIUM_ANIM_TABLE), HELIUM_ROW_IDLE, 0);
}

// Plays one table row across the parts: column 0 on the body, column i on attachment i - 1. It
// serves the gummi form as well, since the table is picked by state. The result is the body's
// controller, and puOutIDs, when given, needs room for ALT_BODY_PARTS entries. The first part
// without a model, a cell or a loaded animation ends the call with null, and parts handled before
// it keep the controllers they have by then.
Orvan_AnimationController_Animation* Dosk_ClientEntity_Dorb::PlayHeliumAnim(u32 uRow, u32 uFlags, float fBlendTime,
                                                                           bool bRestart, u32* puOutIDs,
                                                                           u32 uGroupHash)
{
    if (m_pxAltBodyAnim == nullptr)
        return nullptr;
    const Orvan_AnimTable* pxTable = GetAltBodyTable();
    if (pxTable == nullptr)
        return nullptr;
    Orvan_AnimationController_Animation* pxResult = nullptr;
    for (u32 i = 0; i < ALT_BODY_PARTS; ++i)
    {
        Orvan_Animation* pxPart = i == 0 ? m_pxAltBodyAnim : m_apxAltBodyAttachments[i - 1];
        const u32 uHash = CellHash(pxTable, uRow, i);
        if (pxPart == nullptr || uHash == 0 || uHash == NO_ANIM ||
            Orvan_Animation_System::s_xHandler.GetAnimationByHash(uHash) == nullptr)
            return nullptr;
        // The part already has a controller for this animation. Without bRestart it is left to run
        // on and its ID is reported, so a loop can be asked for every frame without jumping back
        // to its start; with bRestart it is destroyed first and a new one takes its place.
        if (Orvan_AnimationController_Animation* pxOld = pxPart->GetControllerAnimationFromHash(uHash))
        {
            if (!bRestart)
            {
                if (i == 0)
                    pxResult = pxOld;
                if (puOutIDs != nullptr)
                    puOutIDs[i] = pxOld->GetID();
                continue;
            }
            pxPart->DestroyController(pxOld->GetID());
        }
        u32 uPartFlags = uFlags;
        const bool bInTable = uRow < pxTable->m_uRows && i < pxTable->m_uColumns;
        const u32 uCell = bInTable ? pxTable->GetAnimFlags(0, uRow, i) : Orvan_AnimTable::s_xDefaultAnimFlags;
        if (uCell & CELL_FLAG_MIRROR)
            uPartFlags |= Orvan_AnimationController::FLAG_MIRROR;
        if (uCell & CELL_FLAG_BACKWARDS)
            uPartFlags |= Orvan_AnimationController::FLAG_BACKWARDS;
        Orvan_AnimationBlend* pxBlend = nullptr;
        // A time of exactly zero gives a constant blend of 1, so the pose takes hold at once. Any
        // other time fades in with a tween, and only then is the controller marked as endable.
        if (fBlendTime == 0.0f)
            pxBlend = new (std::nothrow) Orvan_AnimationBlend(1.0f);
        else
        {
            pxBlend = new (std::nothrow) Orvan_AnimationBlend_AnimatedTween(fBlendTime, false);
            uPartFlags |= Orvan_AnimationController::FLAG_ENDABLE;
        }
        Orvan_AnimationController_Animation* pxController = pxPart->CreateControllerAnimation(
            uHash, uPartFlags | Orvan_AnimationController::FLAG_ACTIVE, ALT_BODY_ORDER_KEY, uHash, pxBlend,
            FindGroup(pxPart, uGroupHash));
        // The controller takes over the blend when it is created. On failure the blend still
        // belongs to this method and has to be deleted here.
        if (pxController == nullptr)
        {
            delete pxBlend;
            return nullptr;
        }
        pxController->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING);
        if (puOutIDs != nullptr)
            puOutIDs[i] = pxController->GetID();
        if (i == 0)
            pxResult = pxController;
    }
    return pxResult;
}

// Looks on the body for the one-shot last stored by PlayAltBodyRow. A controller that has gone
// counts as finished, so a stale ID gives false. Attachments are not asked.
bool Dosk_ClientEntity_Dorb::IsAltBodyOneShotRunning() const
{
    if (m_uAltBodyAnimID == 0 || m_pxAltBodyAnim == nullptr)
        return false;
    const Orvan_AnimationController_Animation* pxController =
        m_pxAltBodyAnim->GetControllerAnimationFromHash(m_uAltBodyAnimID);
    return pxController != nullptr && !pxController->IsFinished();
}

// One-shots restart when asked for again, while loops carry on from where they are. Both blend in
// over 0.2 s inside the movement group, which BuildAltBody has to have made beforehand. A loop
// leaves m_uAltBodyAnimID untouched, so the last one-shot can still be queried after it.
Orvan_AnimationController_Animation* Dosk_ClientEntity_Dorb::PlayAltBodyRow(u32 uRow, u32 uFlags, bool bOneShot)
{
    if (!bOneShot)
        uFlags |= Orvan_AnimationController::FLAG_LOOP;
    Orvan_AnimationController_Animation* pxController =
        PlayHeliumAnim(uRow, uFlags, 0.2f, bOneShot, nullptr, MOVEMENT_GROUP);
    if (pxController != nullptr && bOneShot)
        m_uAltBodyAnimID = pxController->GetID();
    return pxController;
}

// Empties the movement group on the body and on each attachment. The groups themselves are kept,
// so new rows can be played straight afterwards.
void Dosk_ClientEntity_Dorb::StopAltBodyAnimations()
{
    if (Orvan_AnimationController_Group* pxGroup = FindGroup(m_pxAltBodyAnim, MOVEMENT_GROUP))
        pxGroup->DestroyAllChildControllers();
    for (Orvan_Animation* pxAttachment : m_apxAltBodyAttachments)
        if (Orvan_AnimationController_Group* pxGroup = FindGroup(pxAttachment, MOVEMENT_GROUP))
            pxGroup->DestroyAllChildControllers();
}

// Hangs the attachments on the body for one shape. BuildAltBody calls it when the body is new or
// has just been unlinked, so nothing from the other shape is still linked at this point.
void Dosk_ClientEntity_Dorb::LinkAltBodyAttachments(DOSK_DORB_STATE eKind)
{
    Orvan_Animation* pxBody = m_pxAltBodyAnim;
    if (eKind == DOSK_DORB_HELIUM)
    {
        for (u32 i = 0; i < ALT_BODY_ATTACHMENTS; ++i)
            if (Orvan_Animation* pxAttachment = m_apxAltBodyAttachments[i])
            {
                Dosk_SpecialFX::CopyLineID(pxAttachment, pxBody);
                const Dosk_Dorb_Costume::Link& rxLink = Dosk_Dorb_Costume::HeliumLink(i);
                pxBody->LinkAnimation(pxAttachment, rxLink.uMarker, false, rxLink.iID);
            }
        u32 uPieces = 0;
        const Dosk_Dorb_Costume::Piece* pxPieces = Dosk_Dorb_Costume::Pieces(GetCostume(), uPieces);
        for (u32 i = 0; i < uPieces && i < ALT_BODY_ATTACHMENTS; ++i)
        {
            // Pieces are made at the first balloon and then kept. A change to gummi only unlinks
            // them, so coming back to the balloon links the same models again instead of making
            // new ones.
            if (m_apxCostumeAttachments[i] == nullptr)
                m_apxCostumeAttachments[i] = NewModel(pxPieces[i].uSkin);
            if (Orvan_Animation* pxPiece = m_apxCostumeAttachments[i])
            {
                Dosk_SpecialFX::CopyLineID(pxPiece, pxBody);
                pxBody->LinkAnimation(pxPiece, pxPieces[i].uMarker, false, pxPieces[i].iID);
            }
        }
        return;
    }
    for (u32 i = 0; i < ALT_BODY_ATTACHMENTS; ++i)
    {
        Orvan_Animation* pxAttachment = m_apxAltBodyAttachments[i];
        if (pxAttachment == nullptr)
            continue;
        Dosk_SpecialFX::CopyLineID(pxAttachment, pxBody);
        const Dosk_Dorb_Costume::Link& rxLink = Dosk_Dorb_Costume::GummiLink(i);
        if (i != 0)
        {
            pxBody->LinkAnimation(pxAttachment, rxLink.uMarker, false, rxLink.iID);
            continue;
        }
        // The cannon hangs from bone 0 where the marker is, so that its aim
        // can turn it there.
        Orvan_Vector_3 xMarker;
        Orvan_Matrix_3x3 xMarkerOrientation;
        // The location is asked for in the body's own space, as the link below expects. If the
        // body has no such marker the cannon stays unlinked, and UpdateGummiCannonAim then finds
        // no attachment to turn.
        if (!pxBody->GetMarkerLocationFromHash(rxLink.uMarker, &xMarker, &xMarkerOrientation, false, -1))
            continue;
        Orvan_Quat q;
        q.FromMatrix(xMarkerOrientation);
        pxBody->LinkAnimation_BoneRelativeObjectSpace(pxAttachment, xMarker, q, 0, false, rxLink.iID);
    }
}

// Handles three cases: no body yet makes the models, a body dressed for the other shape is
// stripped and re-skinned, and a body already right for this shape keeps its links. The body's own
// skin depends on the costume alone, so a change of shape touches only the attachments' skins.
void Dosk_ClientEntity_Dorb::BuildAltBody(DOSK_DORB_STATE eKind)
{
    const bool bHelium = eKind == DOSK_DORB_HELIUM;
    const Dosk_Dorb_Costume::Kind eCostume = GetCostume();
    bool bLink = false;
    if (m_pxAltBodyAnim != nullptr && m_eLoadedAltBody != eKind)
    {
        // Controllers and links go before the skins change, because both were set up for the old
        // shape's animations and markers.
        m_pxAltBodyAnim->DestroyAllControllers();
        m_pxAltBodyAnim->UnlinkAllAnimations(false);
        for (u32 i = 0; i < ALT_BODY_ATTACHMENTS; ++i)
            if (Orvan_Animation* pxAttachment = m_apxAltBodyAttachments[i])
                pxAttachment->SetSkin(bHelium ? Dosk_Dorb_Costume::HeliumAttachmentSkin(eCostume, i)
                                              : Dosk_Dorb_Costume::GummiAttachmentSkin(i),
                                      false);
        bLink = true;
    }
    else if (m_pxAltBodyAnim == nullptr)
    {
        m_pxAltBodyAnim = NewModel(Dosk_Dorb_Costume::BodySkin(eCostume));
        // m_eLoadedAltBody is left as it was, so the next call tries again from the start. A
        // missing attachment is tolerated here, but PlayHeliumAnim then gives null once it reaches
        // that part.
        if (m_pxAltBodyAnim == nullptr)
            return;
        for (u32 i = 0; i < ALT_BODY_ATTACHMENTS; ++i)
            m_apxAltBodyAttachments[i] = NewModel(bHelium ? Dosk_Dorb_Costume::HeliumAttachmentSkin(eCostume, i)
                                                          : Dosk_Dorb_Costume::GummiAttachmentSkin(i));
        bLink = true;
    }
    m_eLoadedAltBody = eKind;
    if (bLink)
        LinkAltBodyAttachments(eKind);
    // On reuse as well: a group that exists already refuses the new one.
    Orvan_Animation* apxParts[ALT_BODY_PARTS] = {m_pxAltBodyAnim, m_apxAltBodyAttachments[0],
                                                 m_apxAltBodyAttachments[1], m_apxAltBodyAttachments[2]};
    for (Orvan_Animation* pxPart : apxParts)
    {
        if (pxPart == nullptr)
            continue;
        Orvan_AnimationBlend* pxBlend = new (std::nothrow) Orvan_AnimationBlend(1.0f);
        // A refused group does not take the blend, so it is deleted here. This is the normal path
        // when the same shape is entered again.
        if (pxPart->CreateControllerGroup(GetMovementAnimationGroup(), ALT_BODY_GROUP_FLAGS, ALT_BODY_GROUP_ORDER,
                                          pxBlend, nullptr) == nullptr)
            delete pxBlend;
    }
}

void Dosk_ClientEntity_Dorb::DeleteAltBody()
{
    // The links go first, so that the body holds no pointer to an attachment that is deleted
    // below. The body itself goes last.
    if (m_pxAltBodyAnim != nullptr)
        m_pxAltBodyAnim->UnlinkAllAnimations(false);
    for (Orvan_Animation*& rpxModel : m_apxAltBodyAttachments)
    {
        delete rpxModel;
        rpxModel = nullptr;
    }
    for (Orvan_Animation*& rpxModel : m_apxCostumeAttachments)
    {
        delete rpxModel;
        rpxModel = nullptr;
    }
    delete m_pxAltBodyAnim;
    m_pxAltBodyAnim = nullptr;
    // With the pointers null and the kind back to normal, the next BuildAltBody makes everything
    // anew, with the costume of that moment.
    m_eLoadedAltBody = DOSK_DORB_NORMAL;
}

// Fixes an effect to bone 0 with no offset and no turn. On success the model holds the effect, and
// the pointer returned is for further setup by the caller; on failure the effect is deleted and
// null comes back.
Orvan_AnimationAttachment* Dosk_ClientEntity_Dorb::AttachRootEffect(Orvan_Animation* pxModel, u32 uEffect, int iID)
{
    if (pxModel == nullptr)
        return nullptr;
    auto* pxEffect = new (std::nothrow) Orvan_AnimationAttachment_BoneRelativePFX(uEffect, static_cast<unsigned short>(0x80));
    if (pxEffect == nullptr || !pxEffect->LinkAttachment_BoneRelative(pxModel, Orvan_Vector_3(0.0f, 0.0f, 0.0f),
                                                                      Orvan_Quat(0.0f, 0.0f, 0.0f, 1.0f), 0, true))
    {
        delete pxEffect;
        return nullptr;
    }
    pxEffect->SetID(iID);
    return pxEffect;
}

void Dosk_ClientEntity_Dorb::PrepareDorbball()
{
    // An existing ball is only reset. Its skin and pieces stay those of the costume it was first
    // made with.
    if (m_pxDorbball != nullptr)
    {
        m_pxDorbball->Reset();
        return;
    }
    const Dosk_Dorb_Costume::Kind eCostume = GetCostume();
    m_pxDorbball = new (std::nothrow) Dosk_Dorb_Dorbball(Dosk_Dorb_Costume::BodySkin(eCostume));
    Orvan_Animation* pxBall = m_pxDorbball != nullptr ? m_pxDorbball->GetBallModel() : nullptr;
    if (pxBall == nullptr)
        return;
    // The costume's pieces ride on the ball as on the balloon.
    u32 uPieces = 0;
    const Dosk_Dorb_Costume::Piece* pxPieces = Dosk_Dorb_Costume::Pieces(eCostume, uPieces);
    for (u32 i = 0; i < uPieces; ++i)
        if (Orvan_Animation* pxPiece = NewModel(pxPieces[i].uSkin))
            if (!pxBall->LinkAnimation(pxPiece, pxPieces[i].uMarker, true, pxPieces[i].iID))
                delete pxPiece;
    if (eCostume == Dosk_Dorb_Costume::GI)
        Dosk_Dorb_Costume::ApplyTexture(pxBall, Dosk_Dorb_Costume::GI_BALL_TEXTURE);
}

// Eases the cannon towards the target pitch and yaw and writes the turn into its bone-relative
// link. The link has to be the bone-relative kind that LinkAltBodyAttachments makes for the first
// gummi attachment; any other kind fails the cast and nothing is changed.
void Dosk_ClientEntity_Dorb::UpdateGummiCannonAim()
{
    Orvan_Animation* pxBody = m_pxAltBodyAnim;
    if (pxBody == nullptr)
        return;
    auto* pxCannon = dynamic_cast<Orvan_AnimationAttachment_BoneRelative*>(pxBody->GetAttachmentByID(GUMMI_CANNON_ID));
    if (pxCannon == nullptr)
        return;
    Orvan_Vector_3 xMarker, xBone;
    Orvan_Matrix_3x3 xMarkerOrientation, xBoneOrientation;
    if (!pxBody->GetMarkerLocationFromHash(GUMMI_CANNON_MARKER, &xMarker, &xMarkerOrientation, true, -1) ||
        !pxBody->GetBoneLocation(0, &xBone, &xBoneOrientation, true))
        return;
    const float dt = Orvan_Timers::s_fGameTime;
    const float fStep = std::fmin(1.0f, AIM_RATE * dt);
    Orvan_Euler_3 xAngles(0.0f, 0.0f, 0.0f);
    const Orvan_Matrix_3x3& B = xBoneOrientation;
    // For a rotation matrix the transpose is the inverse. Multiplying by it gives the marker's
    // orientation as seen from bone 0, which is the cannon's rest pose.
    const Orvan_Matrix_3x3 xBoneInverse(B[0], B[3], B[6], B[1], B[4], B[7], B[2], B[5], B[8]);
    xAngles.FromMatrix(xBoneInverse * xMarkerOrientation);
    m_fGummiAimPitch = Wrap(m_fGummiAimPitch + Wrap(m_fTargetPitch - m_fGummiAimPitch) * fStep);
    // The target yaw is a world heading, so the body's own heading is taken off first. With a
    // target of 1.0, a body at 0.4 and the aim at 0.2, the gap is 0.4, and a step of 0.5 brings
    // the aim to 0.4.
    m_fGummiAimYaw = Wrap(m_fGummiAimYaw + Wrap((m_fTargetYaw - m_fYOrientation) - m_fGummiAimYaw) * fStep);
    xAngles.x += m_fGummiAimPitch;
    xAngles.y += m_fGummiAimYaw;
    Orvan_Matrix_3x3 M;
    xAngles.ToMatrix(M);
    Orvan_Quat q;
    q.FromMatrix(M);
    pxCannon->SetBoneRelativePosition(xMarker - xBone);
    pxCannon->SetBoneRelativeOrientation(q);
}
