/*
 * Turns each camera's view of a head into timeline positions and blend weights for animation
 * controllers. The Init methods create those controllers and, when asked, the view copy;
 * UpdateOnModelAnim then measures the camera's angles in the head's frame and drives either one
 * controller or the head and hair sets. Both sides meet through controller ids, so the static id
 * arrays have to be filled before the controllers are made. Eyelids, eyelashes and hair are child
 * models found by attachment id, and UpdateForcedEyeAttachments swaps eyelid pairs, keeping its
 * state in the caller's two ids.
 */
#include "game/core/Dosk_OnModelAnimation_System.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/render/Orvan_Camera.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/core/Dosk_Animation_Posable.h"
#include "game/render/Dosk_SpecialFX.h"
#include "engine/core/Orvan_GetHashID.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// PlayController and Drive both skip an id of 0, so an unset entry plays nothing. The order of the
// hair ids matters: SetOnModelAnimPositionWithHair pairs them by index with its weights.
u32 Dosk_OnModelAnimation_System::s_auHeadControllerIDs[2] = {0, 0};
u32 Dosk_OnModelAnimation_System::s_auHairControllerIDs[5] = {0, 0, 0, 0, 0};
u32 Dosk_OnModelAnimation_System::s_auAlternativeHairAnimations[5] = {0, 0, 0, 0, 0};

u32 Dosk_OnModelAnimation_System::YelaAlternativeSkin()
{
    // Hashed on the first call and kept for the later ones.
    static const u32 s_uSkin = Orvan_GetHashID("yela_alt");
    return s_uSkin;
}

namespace
{
constexpr float PI = 3.14159265358979f;
// The actor flag that lets the camera hide the eyelashes seen from behind.
constexpr u32 ACTOR_EYELASHES_FROM_BEHIND = 0x80;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// A model without the attachment is left as it is, so callers need not know which eyelids or
// eyelashes a character has.
void SetHidden(Orvan_Animation* pxModel, int iID, bool bHidden)
{
    if (Orvan_AnimationAttachment* pxAttachment = pxModel->GetAttachmentByID(iID))
        pxAttachment->SetHidden(bHidden);
}

// Shows an eyelid with the model's texture.
void ShowEyelid(Orvan_Animation* pxModel, int iID)
{
    Orvan_AnimationAttachment* pxAttachment = pxModel->GetAttachmentByID(iID);
    if (pxAttachment == nullptr)
        return;
    // Copied again at each showing, because the model's texture override may have changed since
    // the eyelid was linked.
    if (Orvan_Animation* pxEyelid = pxAttachment->GetAttachedAnimation())
        pxEyelid->m_iTextureOverride = pxModel->m_iTextureOverride;
    pxAttachment->SetHidden(false);
}

// A controller's timeline position, and its own blend's weight.
void Drive(Orvan_Animation* pxModel, u32 uID, float fPosition, float fWeight)
{
    if (uID == 0)
        return;
    Orvan_AnimationController_Animation* pxController = pxModel->GetControllerAnimationFromHash(uID);
    // PlayController can fail to make a controller, so a missing one is passed over.
    if (pxController == nullptr)
        return;
    pxController->SetParametricTimer(fPosition, true);
    if (Orvan_AnimationBlend* pxBlend = pxController->GetBlendToPreviousController())
        pxBlend->SetWeight(fWeight);
}

constexpr int HEAD_ORDER_KEY = 1;
constexpr int HAIR_ORDER_KEY = 16;

// A playing controller under the id (none for id 0) with its own full blend.
void PlayController(Orvan_Animation* pxModel, u32 uID, u32 uAnimation, int iOrderKey)
{
    if (uID == 0)
        return;
    // The blend starts at full weight and Drive changes it later. Until a controller has taken it
    // the blend belongs to this function, hence the delete when creation fails.
    Orvan_AnimationBlend* pxBlend = new (std::nothrow) Orvan_AnimationBlend(1.0f);
    if (pxBlend == nullptr)
        return;
    Orvan_AnimationController_Animation* pxController =
        pxModel->CreateControllerAnimation(uID, 0x1, iOrderKey, uAnimation, pxBlend, nullptr);
    if (pxController != nullptr)
        pxController->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING);
    else
        delete pxBlend;
}

// Makes a child model, hangs it on the marker under uID and returns whether that worked. A child
// that could not be linked is deleted here, so a false result leaves nothing behind. The texture
// override is handed on for eyelids only; hair and eyelashes go without.
bool LinkModel(Orvan_Animation* pxModel, unsigned int uSkin, u32 uMarker, unsigned int uID, bool bTexture)
{
    Orvan_Animation* pxChild = new (std::nothrow) Orvan_Animation(uSkin);
    if (pxChild == nullptr)
        return false;
    if (bTexture)
        pxChild->m_iTextureOverride = pxModel->m_iTextureOverride;
    if (pxModel->LinkAnimation(pxChild, uMarker, true, static_cast<int>(uID)))
    {
        // Outlined with the model, not from it.
        Dosk_SpecialFX::CopyLineID(pxChild, pxModel);
        return true;
    }
    delete pxChild;
    return false;
}

// One forced expression: the animation flag that asks for it, the attachment ids of its two
// eyelids and the blueprint parameters that name their skins.
struct ForcedPair
{
    u32 uFlag;
    u32 uLeftID, uRightID;
    u32 uLeftParameter, uRightParameter;
};
// Searched from the top, so the order is a priority: with 0x80 and 0x400 both set, the 0x80 pair
// wins. The last pair has the ids of the ordinary eyelids, which are shown and hidden instead of
// being linked and deleted.
const ForcedPair FORCED_PAIRS[] = {
    {0x80, 50002, 50003, 0x088A66E4, 0xF014382F},
    {0x100, 50004, 50005, 0x7C30CA8F, 0x8A04729A},
    {0x200, 50006, 50007, 0x860A95D1, 0x8FBAEDE6},
    {0x400, 50000, 50001, 0x8B07F20E, 0x49699CA3},
};
} // namespace

// Returns false only for a null model or an animation the handler does not know. A controller or
// view copy that could not be made still gives true, so the caller has to check *ppxViewCopy
// itself.
bool Dosk_OnModelAnimation_System::InitOnModelAnim(Orvan_Animation* pxModel, unsigned int uAnimHash,
                                                   unsigned int uControllerFlags, unsigned int uEntityGUID,
                                                   Orvan_Animation** ppxViewCopy)
{
    if (pxModel == nullptr || uAnimHash == 0 ||
        Orvan_Animation_System::s_xHandler.GetAnimationByHash(uAnimHash) == nullptr)
        return false;
    Orvan_AnimationBlend* pxBlend = new (std::nothrow) Orvan_AnimationBlend(1.0f);
    if (pxBlend != nullptr)
    {
        // The animation's hash doubles as the controller id; UpdateOnModelAnim must be given the
        // same hash to find it again through Drive.
        Orvan_AnimationController_Animation* pxController =
            pxModel->CreateControllerAnimation(uAnimHash, uControllerFlags | 0x1, 1, uAnimHash, pxBlend, nullptr);
        if (pxController != nullptr)
            pxController->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING);
        else
            delete pxBlend;
    }
    // Without a skin there is no name to build the copy from, and *ppxViewCopy keeps its old
    // value, so the caller should set it to null beforehand. A failed allocation writes null.
    if (ppxViewCopy != nullptr && pxModel->GetSkin() != nullptr)
    {
        const char* pszSkin = pxModel->GetSkin()->GetName().GetText();
        Dosk_Animation_Posable* pxCopy = new (std::nothrow) Dosk_Animation_Posable(pszSkin);
        if (pxCopy != nullptr)
            pxCopy->m_uEntityGUID = uEntityGUID;
        *ppxViewCopy = pxCopy;
    }
    return true;
}

// Pitch is the arcsine of -y, yaw the angle of x against z. A direction of (0, 0, 1), the camera
// looking the way the head faces, gives 0 for both; (1, 0, 0) gives a yaw of PI/2 and (0, -1, 0) a
// pitch of PI/2.
Orvan_Euler_3 Dosk_OnModelAnimation_System::AnglesFromDirection(const Orvan_Vector_3& xLocal)
{
    Orvan_Vector_3 f = xLocal;
    f.Normalise();
    const float s = -f.y;
    // Rounding in the normalise can push s just past 1 or -1, where asin returns NaN, so both ends
    // are set by hand.
    const float fPitch = s >= 1.0f ? 0.5f * PI : (s <= -1.0f ? -0.5f * PI : std::asin(s));
    // Straight along +y there is no yaw to measure; -PI is used, which the callers wrap to
    // position 0.5.
    const float fYaw = (s <= -1.0f && f.x == 0.0f && f.z == 0.0f) ? -PI : std::atan2(f.x, f.z);
    return Orvan_Euler_3(fPitch, fYaw, 0.0f);
}

// Call it after the model has been posed for the frame, since the view copy and the head marker
// are both taken from the model as it stands. A hair id above 0 selects the head and hair
// controllers, otherwise the single controller under uAnimHash is driven.
void Dosk_OnModelAnimation_System::UpdateOnModelAnim(Orvan_Animation* pxModel, unsigned int uAnimHash,
                                                     Orvan_Animation* pxViewCopy, int iHairID,
                                                     const Dosk_ClientEntity_Actor* pxActor)
{
    if (pxModel == nullptr)
        return;
    // Marked before the copy and the marker read, so that neither relies on bones or bounds
    // stamped earlier.
    pxModel->m_uBoneDataStamp = Orvan_Animation::STALE;
    pxModel->m_uBoundingBoxStamp = Orvan_Animation::STALE;
    int n = Orvan_Camera::GetNumberOfCameras();
    if (n > 1)
    {
        if (pxViewCopy != nullptr)
        {
            // The order matters: the copy takes over the model's attachments at each update, so
            // the owning bits have to be cleared after it, every time.
            pxViewCopy->Copy(pxModel, true, true, true);
            SafeguardPFX(pxViewCopy);
        }
        else
        {
            // With no copy to pose, only the first camera is served.
            n = 1;
        }
    }
    Orvan_Vector_3 P;
    Orvan_Matrix_3x3 H;
    // Without a head marker there is no frame to measure in, so the controllers keep their last
    // position and weight.
    if (!pxModel->GetMarkerLocationFromHash(MARKER_HEAD, &P, &H, true, -1))
        return;
    for (int c = 0; c < n; ++c)
    {
        Orvan_Animation* pxTarget = c == 0 ? pxModel : pxViewCopy;
        Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(c));
        const Orvan_Vector_3 d = P - Orvan_Camera::GetPosition();
        // Dot products with the columns of H, which is the transposed matrix, take the world
        // direction into the head's frame.
        const Orvan_Vector_3 l(d.x * H[0] + d.y * H[3] + d.z * H[6], d.x * H[1] + d.y * H[4] + d.z * H[7],
                               d.x * H[2] + d.y * H[5] + d.z * H[8]);
        const Orvan_Euler_3 xAngles = AnglesFromDirection(l);
        if (pxActor != nullptr && (pxActor->GetActorFlags() & ACTOR_EYELASHES_FROM_BEHIND) && pxTarget != nullptr)
        {
            const Orvan_Matrix_3x3& e = Orvan_Camera::GetOrientation();
            // The forward axes of camera and head are flattened to the horizontal plane, so
            // looking up or down does not count. A dot product of 0.5 means 60 degrees: within
            // that angle the camera looks the same way as the head, so it sees the back of it and
            // the eyelashes are hidden.
            Orvan_Vector_3 a(e[2], 0.0f, e[8]);
            Orvan_Vector_3 b(H[2], 0.0f, H[8]);
            a.Normalise();
            b.Normalise();
            SetHidden(pxTarget, ID_EYELASHES, a.Dot(b) >= 0.5f);
        }
        if (iHairID > 0)
        {
            SetOnModelAnimPositionWithHair(xAngles, pxTarget, iHairID);
        }
        else if (pxTarget != nullptr)
        {
            // fmod keeps the sign: a yaw of -PI/2 gives -0.25, and adding 1 makes it 0.75.
            float fPosition = std::fmod(xAngles.y / (2.0f * PI), 1.0f);
            if (fPosition < 0.0f)
                fPosition += 1.0f;
            // Full weight at level pitch, half at PI/8 and none from PI/4 upwards or downwards.
            float fWeight = 1.0f - std::fabs(xAngles.x) / (0.25f * PI);
            if (fWeight <= 0.0f)
                fWeight = 0.0f;
            Drive(pxTarget, uAnimHash, fPosition, fWeight);
        }
    }
}

void Dosk_OnModelAnimation_System::SetOnModelAnimPositionWithHair(const Orvan_Euler_3& xAngles,
                                                                  Orvan_Animation* pxTarget, int iHairID)
{
    if (pxTarget == nullptr)
        return;
    // The hair is looked up before anything is driven, so a model without it gets no head update
    // either.
    Orvan_AnimationAttachment* pxAttachment = pxTarget->GetAttachmentByID(iHairID);
    Orvan_Animation* pxHair = pxAttachment ? pxAttachment->GetAttachedAnimation() : nullptr;
    if (pxHair == nullptr)
        return;
    pxHair->m_uBoneDataStamp = Orvan_Animation::STALE;
    pxHair->m_uBoundingBoxStamp = Orvan_Animation::STALE;
    float fYaw, fLevel, fMiddle, fNegativeFar, fNegativeNear, fPositiveNear, fPositiveFar;
    CalculateHairProportions(xAngles, fYaw, fLevel, fMiddle, fNegativeFar, fNegativeNear, fPositiveNear,
                             fPositiveFar);
    Drive(pxTarget, s_auHeadControllerIDs[0], fYaw, fLevel);
    Drive(pxTarget, s_auHeadControllerIDs[1], fYaw, fMiddle);
    // Index for index with s_auHairControllerIDs. The first controller stays at full weight
    // whatever the angle; note that the near weight precedes the far one on the negative side,
    // unlike in the argument list above.
    const float afWeights[5] = {1.0f, fNegativeNear, fNegativeFar, fPositiveNear, fPositiveFar};
    for (int i = 0; i < 5; ++i)
        Drive(pxHair, s_auHairControllerIDs[i], fYaw, afWeights[i]);
}

// Splits the pitch into weights for three stages: level, middle and far. The head uses the first
// two, the hair the near and far weights of the side the pitch leans to.
void Dosk_OnModelAnimation_System::CalculateHairProportions(const Orvan_Euler_3& xAngles, float& rfYaw,
                                                            float& rfLevel, float& rfMiddle, float& rfNegativeFar,
                                                            float& rfNegativeNear, float& rfPositiveNear,
                                                            float& rfPositiveFar)
{
    const float p = xAngles.x;
    // The factor is 1 / (2 * PI), so a full turn becomes 1.
    float fYaw = std::fmod(xAngles.y * 0.15915494f, 1.0f);
    if (fYaw < 0.0f)
        fYaw += 1.0f;
    rfYaw = fYaw;
    const float t = std::fabs(p) / (0.5f * PI);
    // N rises over the first 45 degrees of pitch, F over the next 45. At 22.5 degrees t is 0.25,
    // so N is 0.5 and F is 0: level 0.5, middle 0.5. At 67.5 degrees t is 0.75, so N is 1 and F is
    // 0.5: level 0, middle 0.5. Level, middle and F add up to 1.
    const float N = Clamp01(2.0f * t);
    const float F = Clamp01(2.0f * (t - 0.5f));
    rfLevel = 1.0f - N;
    rfMiddle = N - F;
    float fFar = F;
    float d = 0.0f;
    bool bAdjust = false;
    if (p < 0.0f)
    {
        rfNegativeNear = N;
        rfPositiveNear = rfPositiveFar = 0.0f;
        if (fYaw < 0.25f || fYaw > 0.75f)
        {
            bAdjust = true;
            // A ramp that is 0 at the edges of this half turn and 0.5 at its centre, yaw 0: yaws
            // of 0.1 and 0.9 both give 0.3.
            d = fYaw < 0.25f ? 0.5f - 2.0f * fYaw : 2.0f * (fYaw - 0.75f);
        }
    }
    else
    {
        rfPositiveNear = N;
        rfNegativeNear = rfNegativeFar = 0.0f;
        if (fYaw > 0.25f && fYaw < 0.75f)
        {
            bAdjust = true;
            // The same ramp centred on yaw 0.5: yaws of 0.4 and 0.6 both give 0.3.
            d = fYaw < 0.5f ? 2.0f * (fYaw - 0.25f) : 0.5f - 2.0f * (fYaw - 0.5f);
        }
    }
    // Pushes the far weight away from 0.5 and so steepens the change: with d at 0.3, 0.6 becomes
    // 0.9 and 0.4 becomes 0.1; with d at 0.5 it is a plain switch. Only the hair gets this, as
    // rfMiddle was taken from the unadjusted F.
    if (bAdjust && fFar > 0.0f)
        fFar = fFar > 0.5f ? Clamp01(fFar + d) : Clamp01(fFar - d);
    (p < 0.0f ? rfNegativeFar : rfPositiveFar) = fFar;
}

bool Dosk_OnModelAnimation_System::IsSafeguardedID(int iID)
{
    // Both ends of each range count, so 50017, 50018 and 50019 all match.
    return (iID >= 50009 && iID <= 50010) || (iID >= 50017 && iID <= 50019) || iID == 50053 ||
           (iID >= 50059 && iID <= 50068) || (iID >= 50070 && iID <= 50071) || (iID >= 50074 && iID <= 50075);
}

void Dosk_OnModelAnimation_System::SafeguardPFX(Orvan_Animation* pxModel)
{
    if (pxModel == nullptr)
        return;
    for (Orvan_AnimationAttachment* p = pxModel->GetFirstAttachment(); p != nullptr; p = p->m_pxNext)
    {
        if (IsSafeguardedID(p->GetID()))
            p->m_uFlags &= ~Orvan_AnimationAttachment::FLAG_DESTROY_PAYLOAD;
        Orvan_Animation* pxChild = p->GetAttachedAnimation();
        // The listed effects may hang on attached models too. The second test keeps a model
        // attached to itself from recursing without end.
        if (pxChild != nullptr && pxChild != pxModel)
            SafeguardPFX(pxChild);
    }
}

bool Dosk_OnModelAnimation_System::AttachEyelids(Orvan_Animation* pxModel, unsigned int uLeftSkin,
                                                 unsigned int uRightSkin, unsigned int uLeftID, unsigned int uRightID)
{
    if (pxModel == nullptr)
        return false;
    bool bLinked = LinkModel(pxModel, uLeftSkin, MARKER_LEFT_EYELID, uLeftID, true);
    // The call stands before the || so that the right eyelid is linked even when the left one
    // already was. One success is enough for true.
    bLinked = LinkModel(pxModel, uRightSkin, MARKER_RIGHT_EYELID, uRightID, true) || bLinked;
    return bLinked;
}

void Dosk_OnModelAnimation_System::AttachEyelashes(Orvan_Animation* pxModel, unsigned int uSkin, unsigned int uID)
{
    if (pxModel == nullptr || pxModel->GetAttachmentByID(ID_EYELASHES) != nullptr)
        return;
    LinkModel(pxModel, uSkin, MARKER_HEAD, uID, false);
}

// The baby is linked first and then dressed. A failure to link its hair or eyelashes does not undo
// that: the baby is still returned.
Orvan_Animation* Dosk_OnModelAnimation_System::TruneAttachWibb(Orvan_Animation* pxModel)
{
    if (pxModel == nullptr)
        return nullptr;
    Orvan_Animation* pxWibb = new (std::nothrow) Orvan_Animation("wibb");
    if (pxWibb == nullptr)
        return nullptr;
    if (!pxModel->LinkAnimation(pxWibb, "wibb", true, static_cast<int>(ID_WIBB)))
    {
        delete pxWibb;
        return nullptr;
    }
    const bool bAlternative = pxModel->GetSkin() != nullptr && pxModel->GetSkin()->GetNameHash() == TRUNE_ALTERNATIVE_SKIN;
    if (bAlternative)
        LinkModel(pxWibb, Orvan_GetHashID("wibb_eyelashes"), MARKER_HEAD, ID_WIBB_EYELASHES, false);
    else
        AttachWibbHair(pxWibb);
    return pxWibb;
}

Orvan_AnimationController_Animation* Dosk_OnModelAnimation_System::StartWibbAnimation(Orvan_Animation* pxWibb,
                                                                                     unsigned int uHash, bool bLoop)
{
    constexpr u32 PLAY_FLAGS = 9;
    constexpr u32 GROUP = 16;
    constexpr float TWEEN_IN = 0.2f;
    if (pxWibb == nullptr)
        return nullptr;
    Orvan_AnimationBlend* pxBlend = new (std::nothrow) Orvan_AnimationBlend_AnimatedTween(TWEEN_IN, false);
    if (pxBlend == nullptr)
        return nullptr;
    // The animation's hash is also the controller id. A looping call passes 0x10009, a single one
    // 9.
    Orvan_AnimationController_Animation* pxController =
        pxWibb->CreateControllerAnimation(uHash, PLAY_FLAGS | (bLoop ? WIBB_LOOP_FLAG : 0), GROUP, uHash, pxBlend, nullptr);
    if (pxController == nullptr)
    {
        delete pxBlend;
        return nullptr;
    }
    // When the state change is refused the controller stays on the model; only the caller's
    // pointer is null.
    return pxController->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING) ? pxController : nullptr;
}

void Dosk_OnModelAnimation_System::AttachWibbHair(Orvan_Animation* pxModel)
{
    if (pxModel == nullptr || !LinkModel(pxModel, Orvan_GetHashID("wibb_hair"), MARKER_HAIR, ID_WIBB_HAIR, false))
        return;
    Orvan_AnimationAttachment* pxAttachment = pxModel->GetAttachmentByID(ID_WIBB_HAIR);
    Orvan_Animation* pxHair = pxAttachment != nullptr ? pxAttachment->GetAttachedAnimation() : nullptr;
    if (pxHair == nullptr)
        return;
    // Each controller plays the animation whose hash is its own id, which lets
    // SetOnModelAnimPositionWithHair drive this hair as it does Yela's.
    for (u32 uID : s_auHairControllerIDs)
        PlayController(pxHair, uID, uID, HAIR_ORDER_KEY);
    Dosk_SpecialFX::CopyLineID(pxHair, pxModel);
}

bool Dosk_OnModelAnimation_System::InitYelaOnModelAnim(Orvan_Animation* pxModel, unsigned int uEntityGUID,
                                                      Orvan_Animation** ppxViewCopy)
{
    if (pxModel == nullptr)
        return false;
    for (u32 uID : s_auHeadControllerIDs)
        PlayController(pxModel, uID, uID, HEAD_ORDER_KEY);
    static const u32 s_uHair = Orvan_GetHashID("yela_hair"), s_uAlternativeHair = Orvan_GetHashID("yela_alt_hair"),
                     s_uEyelashes = Orvan_GetHashID("yela_eyelashes");
    const Orvan_Hierarchy_Skin* pxSkin = pxModel->GetSkin();
    if (ppxViewCopy != nullptr && pxSkin != nullptr)
        if ((*ppxViewCopy = new (std::nothrow) Orvan_Animation(pxSkin->GetName().GetText())) != nullptr)
            (*ppxViewCopy)->m_uEntityGUID = uEntityGUID;
    // Hair that is already attached is kept with its controllers, so a second call does not add
    // another.
    if (pxModel->GetAttachmentByID(ID_YELA_HAIR) == nullptr)
    {
        const bool bAlternative = pxSkin != nullptr && pxSkin->GetNameHash() == YelaAlternativeSkin();
        if (LinkModel(pxModel, bAlternative ? s_uAlternativeHair : s_uHair, MARKER_HAIR, ID_YELA_HAIR, false))
        {
            Orvan_Animation* pxHair = pxModel->GetAttachmentByID(ID_YELA_HAIR)->GetAttachedAnimation();
            for (u32 i = 0; i < 5; ++i)
            {
                const u32 uID = s_auHairControllerIDs[i];
                // The replacement animation still runs under the ordinary controller id, so the
                // update code need not know which hair is worn.
                const u32 uAnimation =
                    bAlternative && s_auAlternativeHairAnimations[i] != 0 ? s_auAlternativeHairAnimations[i] : uID;
                PlayController(pxHair, uID, uAnimation, HAIR_ORDER_KEY);
            }
            Dosk_SpecialFX::CopyLineID(pxHair, pxModel);
        }
    }
    if (pxModel->GetAttachmentByID(ID_EYELASHES) == nullptr &&
        LinkModel(pxModel, s_uEyelashes, MARKER_HEAD, ID_EYELASHES, false))
        Dosk_SpecialFX::CopyLineID(pxModel->GetAttachmentByID(ID_EYELASHES)->GetAttachedAnimation(), pxModel);
    return true;
}

// Swaps the eyelashes for the ordinary eyelids; OpenEyes is the exact reverse. Neither touches the
// separately linked pairs of UpdateForcedEyeAttachments.
void Dosk_OnModelAnimation_System::CloseEyes(Orvan_Animation* pxModel)
{
    if (pxModel == nullptr)
        return;
    ShowEyelid(pxModel, ID_LEFT_EYELID);
    ShowEyelid(pxModel, ID_RIGHT_EYELID);
    SetHidden(pxModel, ID_EYELASHES, true);
}

void Dosk_OnModelAnimation_System::OpenEyes(Orvan_Animation* pxModel)
{
    if (pxModel == nullptr)
        return;
    SetHidden(pxModel, ID_LEFT_EYELID, true);
    SetHidden(pxModel, ID_RIGHT_EYELID, true);
    SetHidden(pxModel, ID_EYELASHES, false);
}

// Moves from the eyelid pair in ruLeftID and ruRightID (0 for none) to the one the flags ask for.
// From 0 with flag 0x100, the ordinary eyelids and the eyelashes are hidden and a pair is linked
// as 50004 and 50005; the same flag next time changes nothing; with the flag gone the pair is
// deleted and the eyelashes return. Without a model or blueprint nothing changes, the ids
// included.
bool Dosk_OnModelAnimation_System::UpdateForcedEyeAttachments(Orvan_Animation* pxModel, unsigned int& ruLeftID,
                                                              unsigned int& ruRightID, bool bEyelidsAttached,
                                                              bool bEyesClosed, unsigned int uAnimFlags,
                                                              unsigned int uBlueprintID)
{
    Orvan_Blueprint* pxBlueprint = nullptr;
    if (pxModel == nullptr || !Orvan_Blueprint_System::GetBlueprint(EYELID_BLUEPRINT_TYPE, uBlueprintID, pxBlueprint) ||
        pxBlueprint == nullptr)
        return bEyelidsAttached;
    const u32 uOld = ruLeftID;
    const ForcedPair* pxPair = nullptr;
    for (const ForcedPair& p : FORCED_PAIRS)
    {
        if (uAnimFlags & p.uFlag)
        {
            pxPair = &p;
            break;
        }
    }
    const u32 uNewLeft = pxPair ? pxPair->uLeftID : 0;
    const u32 uNewRight = pxPair ? pxPair->uRightID : 0;
    Orvan_Value xValue;
    // A parameter the blueprint lacks gives skin 0, which counts as no eyelid to show.
    const u32 uSkinL = pxPair && pxBlueprint->GetParameterValue(pxPair->uLeftParameter, xValue) ? xValue.GetHash() : 0;
    const u32 uSkinR = pxPair && pxBlueprint->GetParameterValue(pxPair->uRightParameter, xValue) ? xValue.GetHash() : 0;
    bool bResult = bEyelidsAttached;
    // The old pair stays only if the same one is wanted again and its skin was found.
    if (!(uSkinL != 0 && uNewLeft == uOld))
    {
        if (uOld == ID_LEFT_EYELID)
        {
            SetHidden(pxModel, ID_LEFT_EYELID, true);
            SetHidden(pxModel, ID_RIGHT_EYELID, true);
        }
        else if (uOld != 0)
        {
            // The pairs made here own their models: unlinking deletes both.
            for (u32 uID : {uOld, ruRightID})
            {
                if (Orvan_AnimationAttachment* pxAttachment = pxModel->GetAttachmentByID(static_cast<int>(uID)))
                    pxAttachment->UnlinkAttachment(true);
            }
        }
    }
    // Has to come before the showing below: when the forced pair is the ordinary one, its eyelids
    // are hidden here and shown again there.
    if (uOld == 0 && uSkinL != 0)
    {
        SetHidden(pxModel, ID_LEFT_EYELID, true);
        SetHidden(pxModel, ID_RIGHT_EYELID, true);
        SetHidden(pxModel, ID_EYELASHES, true);
    }
    if (uNewLeft != uOld)
    {
        if (uNewLeft != ID_LEFT_EYELID && uSkinL != 0)
        {
            bResult = AttachEyelids(pxModel, uSkinL, uSkinR, uNewLeft, uNewRight);
        }
        else if (uNewLeft == ID_LEFT_EYELID)
        {
            ShowEyelid(pxModel, ID_LEFT_EYELID);
            ShowEyelid(pxModel, ID_RIGHT_EYELID);
        }
    }
    // With the eyes closed the eyelashes must stay hidden, as CloseEyes left them.
    if (uNewLeft == 0 && !bEyesClosed)
        SetHidden(pxModel, ID_EYELASHES, false);
    // Written last, because the unlinking above still needs the old right id.
    ruLeftID = uNewLeft;
    ruRightID = uNewRight;
    return bResult;
}
