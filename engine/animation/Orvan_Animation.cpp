/*
 * Runs one animated model: its skin, a tree of blending controllers below a root group, its place
 * in the world and the models attached to it. Update stores the place, draws, advances the timers
 * and plays the frame's sounds. UpdateTimers raises a pose stamp; bone data and bounding box are
 * blended on request and remember the stamp they were made for, so asking again for the same pose
 * costs nothing. Controllers are filed by id in two trees and linked under their parent group.
 * Ground height and nearby modules are cached until the model has moved.
 */
#include "engine/animation/Orvan_Animation.h"

#include "engine/animation/Orvan_AnimationAttachment.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Anim.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/effects/Orvan_GI_Solution.h"
#include "engine/effects/Orvan_Lighting_Solution.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "engine/sound/Orvan_Sound_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void (*Orvan_Animation::s_pfnProjectInitialiseCallback)(Orvan_Animation*) = nullptr;

Orvan_Vector_3 g_xBonePositionWorkspace[Orvan_Animation::MAX_WORKSPACE_BONES];
Orvan_Matrix_3x3 g_xBoneOrientationWorkspace[Orvan_Animation::MAX_WORKSPACE_BONES];

// A ground cache survives moves below 0.01; the module list moves below 0.1.
static constexpr float GROUND_MOVE_SQUARED = 0.0001f;
static constexpr float MODULE_MOVE_SQUARED = 0.01f;
static constexpr u32 MODULE_RETEST_FRAMES = 8;
// Height grows downwards here: the probe is raised by subtracting from y and then runs towards
// larger y.
static constexpr float GROUND_PROBE_RAISE = 0.1f;
static constexpr float GROUND_PROBE_DEFAULT = 10000.0f;

// Works the hash out again from the skin's name; 0 stands for no skin, which is how SetSkin reads
// it.
static u32 SkinHashOf(const Orvan_Animation* pxModel)
{
    const Orvan_Hierarchy_Skin* pxSkin = pxModel ? pxModel->GetSkin() : nullptr;
    return pxSkin ? Orvan_GetHashID(pxSkin->GetName().GetText()) : 0;
}

Orvan_Animation::Orvan_Animation(unsigned int uSkinHash)
    : m_xRootGroup(ROOT_GROUP_ID, ROOT_GROUP_FLAGS, ROOT_GROUP_ORDER)
{
    Construct(uSkinHash);
}

Orvan_Animation::Orvan_Animation(const char* pszSkinName)
    : m_xRootGroup(ROOT_GROUP_ID, ROOT_GROUP_FLAGS, ROOT_GROUP_ORDER)
{
    Construct(Orvan_GetHashID(pszSkinName));
}

// Construct has already set the source's skin, so Copy is told to leave it alone. A null source
// gives a model without a skin.
Orvan_Animation::Orvan_Animation(const Orvan_Animation* pxSource)
    : m_xRootGroup(ROOT_GROUP_ID, ROOT_GROUP_FLAGS, ROOT_GROUP_ORDER)
{
    Construct(SkinHashOf(pxSource));
    if (pxSource != nullptr)
        Copy(pxSource, false, false, true);
}

void Orvan_Animation::Construct(unsigned int uSkinHash)
{
    m_xRootGroup.SetOwner(this);
    m_xRootGroup.m_bModelRoot = true;
    // UpdateBoundingBox gives half a length, which is never negative, so -1 marks a sphere not
    // worked out yet.
    m_fBoundingSphereRadius = -1.0f;
    SetSkin(uSkinHash, false);
    Initialise();
}

void Orvan_Animation::Initialise()
{
    m_uUpdateTimersFrame = STALE;
    m_pxAttachments = nullptr;
    // The pose stamp starts at 0 and the two cached stamps at STALE, so the first request for
    // bones or box really blends.
    m_uUpdateTimerFrameStamp = 0;
    m_uBoundingBoxStamp = STALE;
    m_uBoneDataStamp = STALE;
    m_bUpdateTimersBeforeRender = false;
    m_bPosable = false;
    m_uEntityGUID = NO_ENTITY;
    m_fAlpha = 1.0f;
    m_iTextureOverride = -1;
    m_uProjectData = 0;
    m_pfnProjectRelease = nullptr;
    m_auVisibleModules[0] = NO_MODULE;
    m_pxParent = nullptr;
    m_xWorldPosition = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    m_xWorldOrientation = Orvan_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    m_iGroundMaterialID = -1;
    m_uFlags = 0;
    m_pxLightingSolution = nullptr;
    // Runs last, so the project's hook finds every default in place and what it sets is not
    // overwritten.
    if (s_pfnProjectInitialiseCallback)
        s_pfnProjectInitialiseCallback(this);
}

Orvan_Animation::~Orvan_Animation()
{
    // Done first, so that the parent's attachment does not go on pointing at a deleted model.
    if (m_pxParent != nullptr)
        m_pxParent->UnlinkAnimation(this);
    delete m_pxLightingSolution;
    m_pxLightingSolution = nullptr;
    while (Orvan_AnimationAttachment* pxHead = m_pxAttachments)
    {
        pxHead->OnParentDeletion();
        // The call above may have taken the attachment off the list itself. The head is then a
        // different one, and the loop starts over with it without touching the old pointer.
        if (m_pxAttachments != pxHead)
            continue;
        if (pxHead->m_pxParent != this)
        {
            // Not linked through this model: it cannot unlink itself.
            m_pxAttachments = pxHead->m_pxNext;
            pxHead->m_pxNext = nullptr;
            continue;
        }
        pxHead->UnlinkAttachment();
    }
    if (m_uProjectData != 0 && m_pfnProjectRelease != nullptr)
        m_pfnProjectRelease(&m_uProjectData);
    // Done here and not left to the members' destructors, because the two id trees are still alive
    // at this point and ForgetController can still reach them.
    m_xRootGroup.DestroyAllChildControllers();
}

// Makes this model a double of the source, dropping its own attachments and controllers first.
// Copying a model onto itself is refused, since that first step would destroy what is to be
// copied. The third argument has no effect.
void Orvan_Animation::Copy(const Orvan_Animation* pxSource, bool bCopySkin, bool, bool bCopyAttachments)
{
    if (pxSource == nullptr || pxSource == this)
        return;
    UnlinkAllAnimations(true);
    if (bCopySkin && pxSource->m_pxSkin != m_pxSkin)
    {
        const u32 uHash = SkinHashOf(pxSource);
        // SetSkin is not needed for a source without a skin; a skin is looked up again by its
        // hash, which also carries markers over.
        if (uHash == 0)
            m_pxSkin = nullptr;
        else
            SetSkin(uHash, false);
    }
    m_uUpdateTimersFrame = pxSource->m_uUpdateTimersFrame;
    m_fRed = pxSource->m_fRed;
    m_fGreen = pxSource->m_fGreen;
    m_fBlue = pxSource->m_fBlue;
    m_fAlpha = pxSource->m_fAlpha;
    m_iTextureOverride = pxSource->m_iTextureOverride;
    m_xTextureAnimationController = pxSource->m_xTextureAnimationController;
    m_xWorldPosition = pxSource->m_xWorldPosition;
    m_xWorldOrientation = pxSource->m_xWorldOrientation;
    m_uFlags = pxSource->m_uFlags;
    // Offset and material mean something just while the flag is set, so they are copied on that
    // condition.
    if (m_uFlags & FLAG_GROUND_VALID)
    {
        m_fGroundOffset = pxSource->m_fGroundOffset;
        m_iGroundMaterialID = pxSource->m_iGroundMaterialID;
    }
    m_uProjectData = pxSource->m_uProjectData;
    m_pfnProjectRelease = pxSource->m_pfnProjectRelease;
    // The three stamps belong with the tween store cloned below. If the source's bones were up to
    // date, so are the copy's, and they are not blended again. They also replace the STALE that
    // SetSkin may have written above.
    m_uUpdateTimerFrameStamp = pxSource->m_uUpdateTimerFrameStamp;
    m_uBoneDataStamp = pxSource->m_uBoneDataStamp;
    m_uBoundingBoxStamp = pxSource->m_uBoundingBoxStamp;

    // The old children must go before the source's are duplicated, or both sets would hang below
    // the root.
    m_xRootGroup.DestroyAllChildControllers();
    pxSource->m_xRootGroup.Duplicate(this);
    m_xRootGroup.CloneTweenStore(pxSource->m_xRootGroup);

    if (bCopyAttachments && pxSource->m_pxAttachments != nullptr)
    {
        // The list can be assigned outright because UnlinkAllAnimations emptied it above. The
        // clones are then marked as this model's own, to be destroyed along with what they carry.
        m_pxAttachments = pxSource->m_pxAttachments->Clone(this);
        for (Orvan_AnimationAttachment* pxCopy = m_pxAttachments; pxCopy != nullptr; pxCopy = pxCopy->m_pxNext)
            pxCopy->m_uFlags |= Orvan_AnimationAttachment::FLAG_OWNED | Orvan_AnimationAttachment::FLAG_DESTROY_PAYLOAD;
    }
}

// Hash 0 takes the skin away. Otherwise the skin is looked up by hash, and markers are carried
// over when there was a skin before and the new one was found.
void Orvan_Animation::SetSkin(unsigned int uSkinHash, bool)
{
    if (uSkinHash == 0)
    {
        m_pxSkin = nullptr;
        return;
    }
    Orvan_Hierarchy_Skin* pxPrevious = m_pxSkin;
    Orvan_Hierarchy_Skin* pxSkin = Orvan_Animation_System::s_xHandler.GetSkinByHash(uSkinHash);
    m_pxSkin = pxSkin;
    if (pxPrevious != nullptr && pxSkin != nullptr)
    {
        // Attachments keep their markers by name.
        for (Orvan_AnimationAttachment* pxAttachment = m_pxAttachments; pxAttachment != nullptr;
             pxAttachment = pxAttachment->m_pxNext)
        {
            const int iMarker = pxAttachment->m_iMarkerIndex;
            if (iMarker < 0)
                continue;
            // An index means nothing in another skin, so it is translated through the marker's
            // name hash: if index 2 in the old skin has the same hash as index 5 in the new one,
            // the attachment moves to 5.
            const u32 uHash = static_cast<u32>(iMarker) < pxPrevious->m_uNumMarkers
                                  ? pxPrevious->m_pxMarkers[iMarker].m_uNameHash
                                  : 0;
            for (u32 i = 0; i < pxSkin->m_uNumMarkers; ++i)
            {
                if (pxSkin->m_pxMarkers[i].m_uNameHash == uHash)
                {
                    pxAttachment->m_iMarkerIndex = static_cast<int>(i);
                    break;
                }
            }
        }
    }
    // The cached pose was blended for the old skin, so both parts are made anew on the next
    // request.
    m_uBoundingBoxStamp = STALE;
    m_uBoneDataStamp = STALE;
}

void Orvan_Animation::SetSkin(const char* pszSkinName)
{
    SetSkin(Orvan_GetHashID(pszSkinName), false);
}

// The next free id at or above uID (never 0) with FLAG_FIND_FREE_ID, else
// uID itself; false when it cannot be had.
template <typename T>
static T* InsertControllerID(Orvan_TemplateHashTree<T>& rxTree, unsigned int& ruID, unsigned int uFlags)
{
    if (rxTree.IsLocked())
        return nullptr;
    if (!(uFlags & Orvan_AnimationController::FLAG_FIND_FREE_ID))
        return rxTree.Insert(ruID);
    // Tries one id after another, wrapping past the largest and skipping 0, and gives up after a
    // full circle. With 5 and 6 taken, asking for 5 files the controller under 7 and writes 7 back
    // to ruID, which stays as it was on failure.
    const u32 uStart = ruID;
    u32 uID = ruID;
    do
    {
        if (uID != 0 && rxTree.GetDataByHash(uID, false) == nullptr)
        {
            T* pxSlot = rxTree.Insert(uID);
            if (pxSlot != nullptr)
                ruID = uID;
            return pxSlot;
        }
        ++uID;
    } while (uID != uStart);
    return nullptr;
}

// Files the controller that pxMake builds under its id, owned by the model
// and linked under the group; null (and nothing kept) when that fails.
template <typename T, typename Make>
static T* CreateController(Orvan_Animation* pxModel, Orvan_TemplateHashTree<T*>& rxTree, unsigned int uID,
                           unsigned int uFlags, Orvan_AnimationBlend* pxBlend, Orvan_AnimationController_Group& rxParent,
                           Make pfnMake)
{
    // The id is claimed before anything is built, so a taken id costs nothing. If building then
    // fails, the empty slot is removed again.
    T** ppxSlot = InsertControllerID(rxTree, uID, uFlags);
    if (ppxSlot == nullptr)
        return nullptr;
    T* pxNew = pfnMake(uID);
    if (pxNew == nullptr)
    {
        rxTree.Remove(uID);
        return nullptr;
    }
    // Owner and slot are set before the controller is linked, so by the time the group receives
    // it, it knows its model and can be found by its id.
    pxNew->SetOwner(pxModel);
    *ppxSlot = pxNew;
    rxParent.AddChildController(*pxNew, pxBlend);
    return pxNew;
}

// A null parent means the root group. The controller is built with uUsed, the id really claimed,
// which can differ from uID under FLAG_FIND_FREE_ID; Forget later searches by the controller's own
// id, so the two must agree.
Orvan_AnimationController_Group* Orvan_Animation::CreateControllerGroup(unsigned int uID, unsigned int uFlags,
                                                                        unsigned int uOrderKey,
                                                                        Orvan_AnimationBlend* pxBlend,
                                                                        Orvan_AnimationController_Group* pxParent)
{
    return CreateController(this, m_xGroupControllers, uID, uFlags, pxBlend, pxParent ? *pxParent : m_xRootGroup,
                            [=](unsigned int uUsed) {
                                return new (std::nothrow) Orvan_AnimationController_Group(uUsed, uFlags, uOrderKey);
                            });
}

Orvan_AnimationController_Animation* Orvan_Animation::CreateControllerAnimation(
    unsigned int uID, unsigned int uFlags, unsigned int uOrderKey, unsigned int uAnimHash,
    Orvan_AnimationBlend* pxBlend, Orvan_AnimationController_Group* pxParent)
{
    return CreateController(this, m_xAnimationControllers, uID, uFlags, pxBlend, pxParent ? *pxParent : m_xRootGroup,
                            [=](unsigned int uUsed) {
                                return new (std::nothrow)
                                    Orvan_AnimationController_Animation(uUsed, uFlags, uOrderKey, uAnimHash);
                            });
}

// Groups and animations have separate trees, so one id can exist in both; the group is then the
// one destroyed. An unknown id gives 0, otherwise the parent group's answer is returned.
int Orvan_Animation::DestroyController(unsigned int uID)
{
    Orvan_AnimationController* pxController = nullptr;
    Orvan_AnimationController_Group** ppxGroup = m_xGroupControllers.GetDataByHash(uID, true);
    if (ppxGroup != nullptr && *ppxGroup != nullptr)
    {
        pxController = *ppxGroup;
    }
    else if (Orvan_AnimationController_Animation** ppxLeaf = m_xAnimationControllers.GetDataByHash(uID, true))
    {
        pxController = *ppxLeaf;
    }
    if (pxController == nullptr)
        return 0;
    // The root group is a member and is not filed in the tree by any method here, so a parent id
    // that is not found is taken to mean the root.
    Orvan_AnimationController_Group** ppxParent = m_xGroupControllers.GetDataByHash(pxController->m_uParentID, true);
    Orvan_AnimationController_Group* pxParent = ppxParent ? *ppxParent : &m_xRootGroup;
    return pxParent->DestroyChildController(pxController);
}

Orvan_AnimationController_Animation* Orvan_Animation::GetControllerAnimationFromHash(unsigned int uID) const
{
    Orvan_AnimationController_Animation** ppxLeaf = m_xAnimationControllers.GetDataByHash(uID, true);
    return ppxLeaf ? *ppxLeaf : nullptr;
}

// Takes a controller out of its tree without deleting it. The slot must still hold this very
// controller, since the id may have gone to another one or never have been filed for it.
template <typename T>
static void Forget(Orvan_TemplateHashTree<T*>& rxTree, const T* pxController)
{
    T** ppxSlot = rxTree.GetDataByHash(pxController->GetID(), false);
    if (ppxSlot == nullptr || *ppxSlot != pxController)
        return;
    *ppxSlot = nullptr;
    rxTree.Remove(pxController->GetID());
}

void Orvan_Animation::ForgetController(const Orvan_AnimationController_Group* pxGroup)
{
    Forget(m_xGroupControllers, pxGroup);
}

void Orvan_Animation::ForgetController(const Orvan_AnimationController_Animation* pxLeaf)
{
    Forget(m_xAnimationControllers, pxLeaf);
}


// False means there is no skin. The stamp is tested before the range, so the first call for a pose
// has to ask for all the bones that pose needs; later calls return at once.
bool Orvan_Animation::UpdateBoneData(unsigned int uFirst, unsigned int uLast)
{
    if (m_pxSkin == nullptr)
        return false;
    if (m_uBoneDataStamp == m_uUpdateTimerFrameStamp)
        return true;
    if (m_xRootGroup.IsActive() && uLast >= uFirst)
        m_xRootGroup.BlendBoneData(*m_pxSkin, uFirst, uLast, 1.0f, nullptr);
    // Set even when nothing was blended, so with an inactive root the old bone data stands until
    // the stamp moves on.
    m_uBoneDataStamp = m_uUpdateTimerFrameStamp;
    // Posable bones wait for the call whose range ends with the last bone: for 40 bones, uLast
    // must be 39. The test for zero bones keeps the subtraction from wrapping round.
    if (m_bPosable && m_pxSkin->m_uNumBones != 0 && uLast == m_pxSkin->m_uNumBones - 1)
        UpdatePosableBones();
    return true;
}

// Blends the box at most once for each pose stamp. GetVelocity and GetMovementOffset call it
// before they read the root group, so that their answers belong to the current pose.
void Orvan_Animation::RefreshBoundingBox() const
{
    if (m_pxSkin == nullptr || m_uBoundingBoxStamp == m_uUpdateTimerFrameStamp)
        return;
    // The blend writes the root group's own store, part of this model's pose.
    Orvan_AnimationController_Group& rxRoot = const_cast<Orvan_AnimationController_Group&>(m_xRootGroup);
    if (rxRoot.IsActive())
        rxRoot.BlendBoundingBox(*m_pxSkin, 1.0f, nullptr);
    m_uBoundingBoxStamp = m_uUpdateTimerFrameStamp;
}

int Orvan_Animation::GetVelocity(Orvan_Vector_3* pxVelocity) const
{
    RefreshBoundingBox();
    Orvan_Vector_3 xVelocity;
    const int iValid = m_xRootGroup.GetVelocity(xVelocity);
    // The output is left alone when there is no valid velocity, and it may be null for a caller
    // who just wants to know whether there is one.
    if (iValid && pxVelocity)
        *pxVelocity = xVelocity;
    return iValid;
}

int Orvan_Animation::GetMovementOffset(Orvan_Vector_3* pxOffset, Orvan_Quat* pxTurn) const
{
    RefreshBoundingBox();
    return m_xRootGroup.GetMovementOffset(pxOffset, pxTurn);
}

// Starts from the head each time, because unlinking changes the list and may delete the
// attachment; bDelete is passed on to it.
void Orvan_Animation::UnlinkAllAnimations(bool bDelete)
{
    while (Orvan_AnimationAttachment* pxHead = m_pxAttachments)
    {
        // An attachment with another parent cannot be unlinked through this model. It is cut from
        // the list by hand, or the loop would meet the same head for ever.
        if (pxHead->m_pxParent != this)
        {
            m_pxAttachments = pxHead->m_pxNext;
            pxHead->m_pxNext = nullptr;
            continue;
        }
        pxHead->UnlinkAttachment(bDelete);
    }
}

// Searches the attachments depth first, through the models they carry, and unlinks the first
// match. It returns straight after that, as the list being walked has changed.
bool Orvan_Animation::UnlinkAnimation(Orvan_Animation* pxChild)
{
    if (pxChild == nullptr)
        return false;
    for (Orvan_AnimationAttachment* pxAttachment = m_pxAttachments; pxAttachment != nullptr;
         pxAttachment = pxAttachment->m_pxNext)
    {
        Orvan_Animation* pxCarried = pxAttachment->GetAttachedAnimation();
        if (pxCarried == nullptr)
            continue;
        if (pxCarried == pxChild)
        {
            pxAttachment->UnlinkAttachment();
            return true;
        }
        // The test against this keeps a model that carries itself from recursing without end.
        if (pxCarried != this && pxCarried->UnlinkAnimation(pxChild))
            return true;
    }
    return false;
}

// Climbs to the topmost carrier. A chain that leads back to this model ends there instead of going
// round.
const Orvan_Animation* Orvan_Animation::GetRootParent() const
{
    const Orvan_Animation* pxModel = this;
    while (pxModel->m_pxParent != nullptr && pxModel->m_pxParent != this)
        pxModel = pxModel->m_pxParent;
    return pxModel;
}

u32 Orvan_Animation::GetRootParentEntityGUID() const
{
    return GetRootParent()->m_uEntityGUID;
}

void Orvan_Animation::StorePlace(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation)
{
    // Must come before the new position is stored, since it compares the two. A move of 0.02 gives
    // 0.0004, which is above 0.0001, so the ground is probed again on the next request.
    if ((m_uFlags & FLAG_GROUND_VALID) && (xPosition - m_xWorldPosition).LengthSquared() >= GROUND_MOVE_SQUARED)
        m_uFlags &= ~FLAG_GROUND_VALID;
    m_xWorldPosition = xPosition;
    m_xWorldOrientation.FromMatrix(xOrientation);
}

void Orvan_Animation::Update(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, float fFrameTime,
                             unsigned int uRenderFlags)
{
    // Stored before the timers run, so that attachments updated by them already find the model at
    // its new place. Render stores it again because it can also be called by itself.
    StorePlace(xPosition, xOrientation);
    // With the flag set, this frame's pose is drawn; without it, the pose of the last update is
    // drawn and the timers then prepare the next one.
    if (m_bUpdateTimersBeforeRender)
    {
        UpdateTimers(fFrameTime, false);
        Render(xPosition, xOrientation, uRenderFlags);
    }
    else
    {
        Render(xPosition, xOrientation, uRenderFlags);
        UpdateTimers(fFrameTime, false);
    }
    // Sounds play once per frame number, however often Update is called. The frame is marked as
    // done even under RENDER_NO_SOUNDS, so a second call in the same frame stays silent too.
    if (m_uSoundsFrame != Orvan_Timers::s_uFrameNumber)
    {
        if (!(uRenderFlags & RENDER_NO_SOUNDS))
            PlaySoundsForLastFrame();
        m_uSoundsFrame = Orvan_Timers::s_uFrameNumber;
    }
}

// A frame time of exactly -1 stands for the game's own. The model advances once per frame number
// unless bForce is set, while the attachments are updated on every call.
void Orvan_Animation::UpdateTimers(float fFrameTime, bool bForce)
{
    if (fFrameTime == -1.0f)
        fFrameTime = Orvan_Timers::s_fGameTime;
    if (bForce || m_uUpdateTimersFrame != Orvan_Timers::s_uFrameNumber)
    {
        m_xTextureAnimationController.m_fTime += m_xTextureAnimationController.m_fSpeed * fFrameTime;
        m_uUpdateTimersFrame = Orvan_Timers::s_uFrameNumber;
        if (m_xRootGroup.IsActive())
        {
            m_xRootGroup.UpdateTimers(fFrameTime, bForce);
            // Makes bones and box out of date in one step. With an inactive root the pose does not
            // change, so the stamp stays and the cached data goes on being used.
            ++m_uUpdateTimerFrameStamp;
        }
    }
    Orvan_AnimationAttachment* pxNext = nullptr;
    for (Orvan_AnimationAttachment* pxAttachment = m_pxAttachments; pxAttachment != nullptr; pxAttachment = pxNext)
    {
        // Read before the update, because an attachment that asks to be deleted may be gone by the
        // end of this turn.
        pxNext = pxAttachment->m_pxNext;
        pxAttachment->Update(fFrameTime, bForce);
        if (pxAttachment->NeedsDeleting())
            pxAttachment->UnlinkAttachment(true);
    }
}

void Orvan_Animation::Render(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                             unsigned int uRenderFlags)
{
    // Clears the mark that the dynamic lighting is up to date, before the model is drawn at what
    // may be a new place.
    if (m_pxLightingSolution != nullptr)
        m_pxLightingSolution->m_uFlags &= ~Orvan_Lighting_Solution::FLAG_DYNAMIC_VALID;
    StorePlace(xPosition, xOrientation);
    Orvan_Hierarchy_System::RenderAnimation(this, xPosition, xOrientation, uRenderFlags);
    Orvan_AnimationAttachment* pxNext = nullptr;
    for (Orvan_AnimationAttachment* pxAttachment = m_pxAttachments; pxAttachment != nullptr; pxAttachment = pxNext)
    {
        pxNext = pxAttachment->m_pxNext;
        // RENDER_WORLD_SPACE applies to this model's own draw and is removed here; the other flags
        // pass down unchanged.
        pxAttachment->Render(uRenderFlags & ~RENDER_WORLD_SPACE);
    }
}

// Called for each filed animation; pResult must point to a u32, into which the flags of the active
// ones are merged. A slot may be null, as CreateController claims it before the controller exists.
bool Orvan_Animation::GetFlagsForLastFrame_Traverse(unsigned int, Orvan_AnimationController_Animation** ppxController,
                                                    void* pResult)
{
    const Orvan_AnimationController_Animation* pxController = *ppxController;
    if (pxController != nullptr && pxController->IsActive())
        *static_cast<u32*>(pResult) |= pxController->GetFlagsForLastFrame();
    return true;
}

// Merges the flags of this model's own animations. Attached models are not asked, and an inactive
// root gives 0.
u32 Orvan_Animation::GetFlagsForAllAnimsLastFrame() const
{
    if (!m_xRootGroup.IsActive())
        return 0;
    u32 uFlags = 0;
    m_xAnimationControllers.Traverse(GetFlagsForLastFrame_Traverse, &uFlags);
    return uFlags;
}

bool Orvan_Animation::PlaySoundsForLastFrame_Traverse(unsigned int,
                                                      Orvan_AnimationController_Animation** ppxController, void*)
{
    const Orvan_AnimationController_Animation* pxController = *ppxController;
    if (pxController != nullptr && pxController->IsActive())
        pxController->PlaySoundsForLastFrame();
    return true;
}

void Orvan_Animation::PlayOwnSoundsForLastFrame() const
{
    if (m_pxSkin != nullptr && m_xRootGroup.IsActive())
        m_xAnimationControllers.Traverse(PlaySoundsForLastFrame_Traverse, nullptr);
}

// Plays this model's sounds, then those of the models it carries, all the way down.
void Orvan_Animation::PlaySoundsForLastFrame() const
{
    PlayOwnSoundsForLastFrame();
    for (const Orvan_AnimationAttachment* pxAttachment = m_pxAttachments; pxAttachment != nullptr;
         pxAttachment = pxAttachment->m_pxNext)
    {
        const Orvan_Animation* pxChild = pxAttachment->GetAttachedAnimation();
        if (pxChild != nullptr && pxChild != this)
            pxChild->PlaySoundsForLastFrame();
    }
}

// Looks in the model's own skin first, then depth first through the attachments in list order, so
// a carrier's sound wins over one with the same id further down.
const Orvan_Hierarchy_Sound* Orvan_Animation::FindSoundInTree(int iAnimSoundID) const
{
    if (m_pxSkin != nullptr)
    {
        if (const Orvan_Hierarchy_Sound* pxSound = m_pxSkin->GetSoundPropertiesFromAnimSoundID(iAnimSoundID))
            return pxSound;
    }
    for (const Orvan_AnimationAttachment* pxAttachment = m_pxAttachments; pxAttachment != nullptr;
         pxAttachment = pxAttachment->m_pxNext)
    {
        const Orvan_Animation* pxChild = pxAttachment->GetAttachedAnimation();
        if (pxChild == nullptr || pxChild == this)
            continue;
        if (const Orvan_Hierarchy_Sound* pxSound = pxChild->FindSoundInTree(iAnimSoundID))
            return pxSound;
    }
    return nullptr;
}

const Orvan_Hierarchy_Sound* Orvan_Animation::GetSoundPropertiesFromAnimSoundID(int iAnimSoundID) const
{
    return FindSoundInTree(iAnimSoundID);
}

// The skins of the model and its attachments come first, and the animation's own sounds are the
// fallback. An entry may name both an event and a plain sound; both are then played.
void Orvan_Animation::PlaySound(int iAnimSoundID, const Orvan_Hierarchy_Anim& rxAnim,
                                const Orvan_Vector_3& xPosition) const
{
    const Orvan_Hierarchy_Sound* pxSound = FindSoundInTree(iAnimSoundID);
    if (pxSound == nullptr)
        pxSound = rxAnim.GetSoundPropertiesFromAnimSoundID(iAnimSoundID);
    if (pxSound == nullptr)
        return;
    if (pxSound->m_uSoundEventHash != 0)
    {
        // Without a handle the event system refuses a looping event.
        if (const Orvan_Sound_Event* pxEvent =
                Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(pxSound->m_uSoundEventHash, false))
            Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &xPosition, 1.0f);
    }
    const Orvan_Sound_ID uSoundID = Orvan_Sound_System::GetSoundIDFromHash(pxSound->m_uSoundHash);
    if (uSoundID != 0)
    {
        // The camera index is global, so it is put back should playing the sound have changed it.
        const unsigned int uCamera = Orvan_Camera::GetCameraIndex();
        Orvan_Sound_System::PlayOneShotSound(uSoundID, &xPosition, pxSound->m_fFarRadius, pxSound->m_fNearRadius,
                                             pxSound->m_fVolume, pxSound->m_fPitch);
        if (Orvan_Camera::GetCameraIndex() != uCamera)
            Orvan_Camera::SetCameraIndex(uCamera);
    }
}

// The module search runs one model at a time.
namespace
{
// The callback receives nothing but a module index, so the model and the findings travel through
// this static. A search must therefore not start inside another.
struct ModuleSearch
{
    const Orvan_Animation* pxModel = nullptr;
    bool bFoundVisible = false;
    u32 uCount = 0;
    bool bOverflow = false;
    bool bInterior = false;
};
ModuleSearch s_xModuleSearch;
} // namespace

// Collects the modules the model's box touches, leaving out scenery. Interior modules win over
// exterior ones: for exterior 3, interior 7, exterior 4 the list ends up holding just 7.
void Orvan_Animation::IntersectingModuleCallback(unsigned int uModule)
{
    ModuleSearch& rxSearch = s_xModuleSearch;
    const Orvan_Environment* pxEnvironment = Orvan_Environment_System::s_pxCurrentEnvironment;
    if (pxEnvironment != nullptr && uModule < pxEnvironment->m_uModuleCount && pxEnvironment->m_pxModules != nullptr &&
        (pxEnvironment->m_pxModules[uModule].m_uFlags & Orvan_Environment_Module::FLAG_SCENERY))
        return;
    const Orvan_Module_Handler& rxHandler = Orvan_Module_System::s_xHandler;
    const bool bExterior = rxHandler.IsExteriorModule(uModule);
    // The first interior module throws away what the exterior ones had left, visibility included.
    if (!bExterior && !rxSearch.bInterior)
    {
        rxSearch.bInterior = true;
        rxSearch.bFoundVisible = false;
        rxSearch.uCount = 0;
        rxSearch.bOverflow = false;
    }
    // Once an interior module is found, this skips the exterior ones. Both values cannot be false
    // here, since the block above has just set bInterior for an interior module.
    if (rxSearch.bInterior == bExterior)
        return;
    const u8* pucVisible = rxHandler.GetVisibleFlags();
    // The flag byte of a module has one bit per camera. This comes before the list is filled, so
    // modules that no longer fit still count for the answer.
    if (!rxSearch.bFoundVisible && pucVisible != nullptr && uModule < static_cast<u32>(rxHandler.GetModuleCount()) &&
        (pucVisible[uModule] & Orvan_Camera::s_ucCameraIndexBitFlag))
        rxSearch.bFoundVisible = true;
    if (rxSearch.uCount < MAX_VISIBLE_MODULES)
        rxSearch.pxModel->m_auVisibleModules[rxSearch.uCount++] = static_cast<u16>(uModule);
    else
        rxSearch.bOverflow = true;
}

bool Orvan_Animation::IsInModuleVisibleToCurCam(const Orvan_Vector_3& xPosition,
                                                const Orvan_Matrix_3x3& xOrientation) const
{
    if (m_pxSkin == nullptr)
        return false;
    Orvan_Module_Handler& rxHandler = Orvan_Module_System::s_xHandler;
    const bool bMoved = (xPosition - m_xModuleTestPosition).LengthSquared() >= MODULE_MOVE_SQUARED;
    // The stored list is used again unless the model has moved at least 0.1 and the waiting time
    // is over: after a search in frame 100, a moving model searches again from 108 on, and one
    // that stands still keeps its list.
    if (m_auVisibleModules[0] != NO_MODULE && !(bMoved && Orvan_Timers::s_uFrameNumber >= m_uModuleTestFrame))
    {
        const u8* pucVisible = rxHandler.GetVisibleFlags();
        if (pucVisible == nullptr)
            return false;
        const u32 uModules = static_cast<u32>(rxHandler.GetModuleCount());
        for (u32 i = 0; i < MAX_VISIBLE_MODULES && m_auVisibleModules[i] != NO_MODULE; ++i)
        {
            // What is cached is which modules are touched. Whether the camera sees them is read
            // afresh each time, so the answer follows the camera even for a still model.
            if (m_auVisibleModules[i] < uModules && (pucVisible[m_auVisibleModules[i]] & Orvan_Camera::s_ucCameraIndexBitFlag))
                return true;
        }
        return false;
    }
    Orvan_Bounding_Box xBox;
    // Turns the model's box into an upright one around the rotated shape, still about the origin;
    // the position is added afterwards to reach the world.
    xBox.FromOBB(GetTweenStore().m_xBoundingBox, xOrientation, false);
    xBox.fMinX += xPosition.x;
    xBox.fMaxX += xPosition.x;
    xBox.fMinY += xPosition.y;
    xBox.fMaxY += xPosition.y;
    xBox.fMinZ += xPosition.z;
    xBox.fMaxZ += xPosition.z;
    // With no modules there is nothing that could hide the model, so it counts as visible.
    if (rxHandler.GetModuleCount() <= 0)
        return true;
    s_xModuleSearch = ModuleSearch();
    s_xModuleSearch.pxModel = this;
    rxHandler.TestModuleTree(xBox, IntersectingModuleCallback);
    // The result is copied out and the static cleared, so no pointer to this model stays behind.
    const ModuleSearch xResult = s_xModuleSearch;
    s_xModuleSearch = ModuleSearch();
    // A list that is empty or cut short must not be reused. Marking it as unset makes the next
    // call search again, while the answer of this search still stands.
    if (xResult.uCount == 0 || xResult.bOverflow)
    {
        m_auVisibleModules[0] = NO_MODULE;
    }
    else
    {
        // A full list has no room for the end mark; the loop that reads it stops at
        // MAX_VISIBLE_MODULES instead.
        if (xResult.uCount < MAX_VISIBLE_MODULES)
            m_auVisibleModules[xResult.uCount] = NO_MODULE;
        m_uModuleTestFrame = Orvan_Timers::s_uFrameNumber + MODULE_RETEST_FRAMES;
        m_xModuleTestPosition = xPosition;
    }
    return xResult.bFoundVisible;
}

void Orvan_Animation::SetAlpha(float fAlpha, bool bAttachments)
{
    m_fAlpha = fAlpha;
    if (!bAttachments)
        return;
    for (Orvan_AnimationAttachment* pxAttachment = m_pxAttachments; pxAttachment != nullptr;
         pxAttachment = pxAttachment->m_pxNext)
        pxAttachment->SetAlpha(fAlpha, bAttachments);
}

void Orvan_Animation::SetRGB(float fRed, float fGreen, float fBlue, bool bAttachments)
{
    m_fRed = fRed;
    m_fGreen = fGreen;
    m_fBlue = fBlue;
    if (!bAttachments)
        return;
    for (Orvan_AnimationAttachment* pxAttachment = m_pxAttachments; pxAttachment != nullptr;
         pxAttachment = pxAttachment->m_pxNext)
        pxAttachment->SetRGB(fRed, fGreen, fBlue, bAttachments);
}

// Returns the height of the ground below the topmost carrier, so attached models share its one
// probe. The probe length matters just when a new probe is made, and 0 means the default.
float Orvan_Animation::GetGroundYPosition(float* pfOffset, float fProbeLength) const
{
    const Orvan_Animation* pxTop = GetRootParent();
    if (pxTop != this)
        return pxTop->GetGroundYPosition(pfOffset, fProbeLength);
    if (!(m_uFlags & FLAG_GROUND_VALID))
    {
        Orvan_Vector_3 xStart = m_xWorldPosition;
        // Starting slightly higher lets a model standing exactly on the ground, or a little below
        // it, still hit it. The length grows by the same amount, so the reach below the model is
        // unchanged.
        xStart.y -= GROUND_PROBE_RAISE;
        const float fLength = (fProbeLength == 0.0f ? GROUND_PROBE_DEFAULT : fProbeLength) + GROUND_PROBE_RAISE;
        Orvan_LOS_InputData xInput;
        xInput.Initialise(xStart, Orvan_Vector_3(0.0f, 1.0f, 0.0f), NO_ENTITY, fLength);
        const Orvan_LOS_OutputData* pxOutput = Orvan_LOS::TestAgainstEnvironment(&xInput);
        // Kept relative to the model. At height 5 the probe starts at 4.9; a result of 2.1 puts
        // the ground at 7.0 and the offset at 2.0.
        m_fGroundOffset = (xStart.y + pxOutput->m_fFraction) - m_xWorldPosition.y;
        m_iGroundMaterialID = pxOutput->m_ucEnvironmentHit ? static_cast<i16>(pxOutput->m_uMaterial) : -1;
        m_uFlags |= FLAG_GROUND_VALID;
    }
    if (pfOffset)
        *pfOffset = m_fGroundOffset;
    return m_xWorldPosition.y + m_fGroundOffset;
}

int Orvan_Animation::GetGroundMaterialID() const
{
    const Orvan_Animation* pxTop = GetRootParent();
    // Called for its side effect: it probes if the cache is out of date, so the material read next
    // belongs to the current place.
    pxTop->GetGroundYPosition(nullptr, 0.0f);
    return pxTop->m_iGroundMaterialID;
}

// An attached model passes the request to its parent, so that everything carried is lit like its
// carrier.
void Orvan_Animation::UpdateLighting(unsigned int uRenderFlags) const
{
    if (m_pxParent != nullptr && m_pxParent != this)
    {
        m_pxParent->UpdateLighting(uRenderFlags);
        return;
    }
    // Clears all coefficients and sets the first one of each colour channel, which is the part
    // that does not depend on direction: the model is lit evenly by its own colour.
    if (uRenderFlags & RENDER_FLAT_TINT)
    {
        for (auto& afRow : Orvan_GI_Solution::s_xSHForCurrentRender)
            for (float& fCoefficient : afRow)
                fCoefficient = 0.0f;
        Orvan_GI_Solution::s_xSHForCurrentRender[0][0] = m_fRed;
        Orvan_GI_Solution::s_xSHForCurrentRender[1][0] = m_fGreen;
        Orvan_GI_Solution::s_xSHForCurrentRender[2][0] = m_fBlue;
        return;
    }
    const Orvan_Hierarchy_Tween& rxTween = GetTweenStore();
    const Orvan_Hierarchy_TweenStore_BoneData* pxRoot = rxTween.GetBoneData(0);
    // Without a skin, a valid pose or rest frames there is no place to light, and the earlier
    // lighting is left as it is.
    if (m_pxSkin == nullptr || !rxTween.IsPositionDataValid() || pxRoot == nullptr || m_pxSkin->m_pxRestFrames == nullptr)
        return;
    const Orvan_Bounding_Box& xBox = m_pxSkin->GetCollisionBB();
    const Orvan_Vector_3 xCentre((xBox.fMinX + xBox.fMaxX) * 0.5f, (xBox.fMinY + xBox.fMaxY) * 0.5f,
                                 (xBox.fMinZ + xBox.fMaxZ) * 0.5f);
    Orvan_Vector_3 xRoot = pxRoot->m_xPosition;
    // A root bone in model space is turned and moved into the world first; one that is already
    // there must not be moved twice.
    if (!rxTween.IsPositionDataInWorldspace())
    {
        Orvan_Matrix_3x3 xWorld;
        m_xWorldOrientation.ToMatrix(xWorld);
        xRoot = xWorld * xRoot + m_xWorldPosition;
    }
    // Shifts the skin's box centre by how far the root bone is from its rest place. With the
    // centre at x 1, the rest root at 0.5 and the root now at 10, the light is taken at 10.5.
    const Orvan_Vector_3 xLightPosition = xCentre + xRoot - m_pxSkin->m_pxRestFrames[0].m_xPosition;
    // Made on first use and kept by the model, whose destructor deletes it. If memory runs out,
    // the model goes without new lighting.
    if (m_pxLightingSolution == nullptr)
        m_pxLightingSolution = new (std::nothrow) Orvan_Lighting_Solution(true, true);
    if (m_pxLightingSolution == nullptr)
        return;
    m_pxLightingSolution->SetPosition(xLightPosition);
    m_pxLightingSolution->RecalculateLighting(true, true);
}

// Puts a sphere around the current pose's box. The box is in model space, so its centre is turned
// before the position is added; the attachments are then given the finished sphere.
void Orvan_Animation::UpdateBoundingBox(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation)
{
    RefreshBoundingBox();
    const Orvan_Bounding_Box& xBox = GetTweenStore().m_xBoundingBox;
    const Orvan_Vector_3 xExtent(xBox.fMaxX - xBox.fMinX, xBox.fMaxY - xBox.fMinY, xBox.fMaxZ - xBox.fMinZ);
    const Orvan_Vector_3 xCentre((xBox.fMinX + xBox.fMaxX) * 0.5f, (xBox.fMinY + xBox.fMaxY) * 0.5f,
                                 (xBox.fMinZ + xBox.fMaxZ) * 0.5f);
    // Half the diagonal reaches every corner of the box: an extent of 2, 3, 6 has length 7 and
    // gives 3.5.
    m_fBoundingSphereRadius = 0.5f * xExtent.Length();
    m_xBoundingSphereCentre = xOrientation * xCentre + xPosition;
    for (const Orvan_AnimationAttachment* pxAttachment = m_pxAttachments; pxAttachment != nullptr;
         pxAttachment = pxAttachment->m_pxNext)
        pxAttachment->UpdateBoundingSphere(m_xBoundingSphereCentre, m_fBoundingSphereRadius);
}

// Gives the position of bone 0 from the stored pose, without blending a new one. On 0 there is no
// valid position, and rxOffset keeps its old value.
int Orvan_Animation::GetOffsetFromCompassPoint(Orvan_Vector_3& rxOffset) const
{
    const Orvan_Hierarchy_Tween& rxTween = GetTweenStore();
    const Orvan_Hierarchy_TweenStore_BoneData* pxRoot = rxTween.GetBoneData(0);
    if (!rxTween.IsPositionDataValid() || pxRoot == nullptr)
        return 0;
    rxOffset = pxRoot->m_xPosition;
    return 1;
}
