/*
 * Takes one model through a draw: RenderAnimation tests it against the cameras, has its bones
 * blended into its tween store and hands it to Render, which either queues it or lays the bones
 * out in shared arrays and calls a renderer. The skin, store, place and bone arrays are statics
 * that describe one model at a time, so drawing another model replaces them. The bone getters
 * therefore fit a model only after BonesToWorldspaceFromTweenStorage has run for it and while its
 * place is still set. Game hooks, where installed, take the place of the default draws and skin
 * maker.
 */
#include "engine/animation/Orvan_Hierarchy_System.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/animation/Orvan_Hierarchy_Tween.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_SortedRender.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
const Orvan_Matrix_3x3 IDENTITY{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
Orvan_Vector_3 s_xPosCopy{0.0f, 0.0f, 0.0f};
Orvan_Matrix_3x3 s_xOriCopy = IDENTITY;

Orvan_Hierarchy_Skin* AllocatePlainSkin() { return new (std::nothrow) Orvan_Hierarchy_Skin; }
} // namespace

Orvan_Vector_3 Orvan_Hierarchy_System::s_axBonePos[MAX_BONES];
Orvan_Matrix_3x3 Orvan_Hierarchy_System::s_axBoneOri[MAX_BONES];
bool Orvan_Hierarchy_System::s_bBonesInWorldspace = false;
Orvan_Hierarchy_Skin* Orvan_Hierarchy_System::s_pxSkin = nullptr;
Orvan_Hierarchy_Tween* Orvan_Hierarchy_System::s_pxTweenStorage = nullptr;
const Orvan_Vector_3* Orvan_Hierarchy_System::s_pxPos = &s_xPosCopy;
const Orvan_Matrix_3x3* Orvan_Hierarchy_System::s_pxOri = &s_xOriCopy;
bool Orvan_Hierarchy_System::s_bJustRenderForCurCam = false;
bool Orvan_Hierarchy_System::s_bNoCulling = false;
Orvan_Hierarchy_System::RenderFunction Orvan_Hierarchy_System::s_pfnSkinRenderFunction = nullptr;
Orvan_Hierarchy_System::RenderFunction Orvan_Hierarchy_System::s_pfnHierarchyRenderFunction = nullptr;
Orvan_Hierarchy_Skin* (*Orvan_Hierarchy_System::s_pfnProjectAllocateSkin)() = AllocatePlainSkin;

// Nothing to start or stop: the arrays are fixed. The draw statics are
// forgotten so that no dropped skin or model is read.
void Orvan_Hierarchy_System::Initialise() { Reset(); }

void Orvan_Hierarchy_System::Reset()
{
    s_pxSkin = nullptr;
    s_pxTweenStorage = nullptr;
    s_bBonesInWorldspace = false;
}

void Orvan_Hierarchy_System::Shutdown() { Reset(); }

Orvan_Hierarchy_Skin* Orvan_Hierarchy_System::Project_AllocateSkin()
{
    return s_pfnProjectAllocateSkin ? s_pfnProjectAllocateSkin() : AllocatePlainSkin();
}

void Orvan_Hierarchy_System::SetCurrentPlace(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation)
{
    s_xPosCopy = xPosition;
    s_xOriCopy = xOrientation;
    s_pxPos = &s_xPosCopy;
    s_pxOri = &s_xOriCopy;
}

// Tests a sphere with centre C and radius r against the current camera: the camera must be active
// and not set to ignore the model's root parent, then come the frustum and the module test, each
// of which has its own flag to skip it.
bool Orvan_Hierarchy_System::IsVisibleToCurrentCamera(const Orvan_Animation* pxModel, const Orvan_Vector_3& xPosition,
                                                      const Orvan_Matrix_3x3& xOrientation, unsigned int uFlags,
                                                      const Orvan_Vector_3& C, float r)
{
    const Orvan_CameraData& c = *Orvan_Camera::s_pxCurrentCamera;
    if (!c.m_bActive || c.m_uEntityToIgnore == pxModel->GetRootParentEntityGUID())
        return false;
    if (!(uFlags & RENDER_NO_FRUSTUM_TEST))
    {
        // Dotting d with the columns of the camera's orientation applies its transpose, which for
        // a rotation is the inverse, so x, y and z are the centre in the camera's own axes with z
        // along the view.
        const Orvan_Vector_3 d = C - c.m_xPosition;
        const Orvan_Matrix_3x3& e = c.m_xOrientation;
        const float x = d.x * e[0] + d.y * e[3] + d.z * e[6];
        const float y = d.x * e[1] + d.y * e[4] + d.z * e[7];
        const float z = d.x * e[2] + d.y * e[5] + d.z * e[8];
        if (z + r < 0.0f)
            return false;
        // A side plane lies at |x| = z * tan, and the sphere is wholly outside when its centre is
        // more than r beyond that plane; the secant turns r into a distance along x. With tan 1,
        // secant 1.414, z 10 and r 1, the centre may reach |x| = 11.414 before it is culled.
        if (std::fabs(x) - z * c.m_fTanHalfHorizontalFOV > r * c.m_fSecHalfHorizontalFOV)
            return false;
        if (std::fabs(y) - z * c.m_fTanHalfHorizontalFOV * c.m_fOneOverAspect > r * c.m_fSecHalfVerticalFOV)
            return false;
    }
    return (uFlags & RENDER_NO_MODULE_TEST) || pxModel->IsInModuleVisibleToCurCam(xPosition, xOrientation);
}

void Orvan_Hierarchy_System::RenderAnimation(Orvan_Animation* pxModel, const Orvan_Vector_3& xPosition,
                                             const Orvan_Matrix_3x3& xOrientation, unsigned int uFlags)
{
    if (pxModel == nullptr || pxModel->GetSkin() == nullptr)
        return;
    s_pxSkin = pxModel->GetSkin();
    s_pxTweenStorage = &pxModel->GetTweenStore();
    SetCurrentPlace(xPosition, xOrientation);
    pxModel->UpdateBoundingBox(xPosition, xOrientation);
    const Orvan_Vector_3 xCentre = pxModel->m_xBoundingSphereCentre;
    const float fRadius = pxModel->m_fBoundingSphereRadius;
    if (s_bNoCulling)
        uFlags |= RENDER_NO_FRUSTUM_TEST | RENDER_NO_MODULE_TEST;

    u32 uMask = 0;
    for (int n = Orvan_Camera::GetNumberOfCameras() - 1; n >= 0; --n)
    {
        // The shift comes before the skip below, so camera n ends up at bit n. With three cameras
        // of which 0 and 2 see the model, the mask goes 1, 2, 5.
        uMask <<= 1;
        if (s_bJustRenderForCurCam)
        {
            if (static_cast<unsigned int>(n) != Orvan_Camera::GetCameraIndex())
                continue;
        }
        else
        {
            Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(n));
        }
        if (IsVisibleToCurrentCamera(pxModel, xPosition, xOrientation, uFlags, xCentre, fRadius))
            uMask |= 1;
    }
    if (uMask == 0 && !(uFlags & RENDER_BLEND_UNSEEN))
        return;
    const u32 uBones = s_pxSkin->GetNumberOfBones();
    // Bone 0 is not in this range, and the test also keeps uBones - 1 from wrapping to a huge
    // number for a skin with no bones.
    if (uBones > 1)
        pxModel->UpdateBoneData(1, uBones - 1);
    Orvan_Hierarchy_Tween& rxTween = pxModel->GetTweenStore();
    rxTween.SetPositionDataValid(true);
    rxTween.SetPositionDataInWorldspace((uFlags & RENDER_WORLD_SPACE) != 0);
    // The pose is blended by now, so a blend-only call, or an unseen model let through by
    // RENDER_BLEND_UNSEEN, ends here with its store filled.
    if ((uFlags & RENDER_BLEND_ONLY) || uMask == 0)
        return;
    Render(pxModel, xPosition, xOrientation, uMask, uFlags, xCentre, fRadius, false);
}

void Orvan_Hierarchy_System::Render(Orvan_Animation* pxModel, const Orvan_Vector_3& xPosition,
                                    const Orvan_Matrix_3x3& xOrientation, unsigned int uMask, unsigned int uFlags,
                                    const Orvan_Vector_3& xCentre, float fRadius, bool bSetCurrent)
{
    if (!Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_OBJECTS] || pxModel == nullptr)
        return;
    if (bSetCurrent)
    {
        // A queued model is drawn later, when other models may have taken over the statics, so
        // they are set again from the arguments.
        SetCurrentPlace(xPosition, xOrientation);
        s_pxSkin = pxModel->GetSkin();
        s_pxTweenStorage = &pxModel->GetTweenStore();
    }
    if (Orvan_SortedRender::m_bActive)
    {
        // While sorted rendering is active this call only queues, even with bSetCurrent, so
        // drawing the queue needs m_bActive cleared first.
        Orvan_SortedRender::AddAnimation(pxModel, xPosition, xOrientation, uMask, uFlags, xCentre, fRadius);
        return;
    }
    if (!BonesToWorldspaceFromTweenStorage())
        return;
    pxModel->UpdateLighting(uFlags);
    if (s_pxSkin->Platform_IsSmoothSkin())
    {
        if (s_pfnSkinRenderFunction)
            s_pfnSkinRenderFunction(pxModel, uMask, uFlags, xCentre, fRadius);
        else
            Project_RenderSkin(pxModel, uMask, uFlags, xCentre, fRadius);
        ++Orvan_Render::s_uNumSmoothSkinsRendered;
    }
    else
    {
        if (s_pfnHierarchyRenderFunction)
            s_pfnHierarchyRenderFunction(pxModel, uMask, uFlags, xCentre, fRadius);
        else
            Project_RenderHierarchy(pxModel, uMask, uFlags, xCentre, fRadius);
        ++Orvan_Render::s_uNumHierarchiesRendered;
    }
}

bool Orvan_Hierarchy_System::BonesToWorldspaceFromTweenStorage()
{
    if (s_pxSkin == nullptr || s_pxTweenStorage == nullptr || s_pxTweenStorage->GetNumberOfBones() == 0)
        return false;
    // The arrays hold 45 bones; a pose shorter than the skin leaves the rest
    // at the last bone the pose reached.
    u32 n = s_pxSkin->GetNumberOfBones();
    n = n < MAX_BONES ? n : MAX_BONES;
    const u32 uPose = s_pxTweenStorage->GetNumberOfBones();
    const bool bWorld = s_pxTweenStorage->IsPositionDataInWorldspace();
    for (u32 i = 0; i < n; ++i)
    {
        const Orvan_Hierarchy_TweenStore_BoneData* pxBone = s_pxTweenStorage->GetBoneData(i < uPose ? i : 0);
        Orvan_Matrix_3x3 R;
        pxBone->GetOrientation(R);
        Orvan_Vector_3 t;
        pxBone->GetPosition(t);
        const u32 p = (i == 0 || bWorld) ? 0 : s_pxSkin->m_puParents[i];
        // A parent must come before its children, because only lower entries are finished in this
        // single pass; the root, world-space data and a bone whose parent index is not below its
        // own take the stored frame as it is.
        if (i == 0 || bWorld || p >= i)
        {
            s_axBoneOri[i] = R;
            s_axBonePos[i] = t;
            continue;
        }
        // The parent's rotation turns the offset, then its position is added: a parent at (0, 1,
        // 0) with no rotation and an offset of (0, 2, 0) put the bone at (0, 3, 0).
        s_axBonePos[i] = s_axBonePos[p] + s_axBoneOri[p] * t;
        s_axBoneOri[i] = s_axBoneOri[p] * R;
    }
    // The getters use this to decide whether the model's place still has to be applied, so it must
    // match what the loop wrote.
    s_bBonesInWorldspace = bWorld;
    return true;
}

Orvan_Vector_3 Orvan_Hierarchy_System::GetWorldspaceBonePos(int iBone)
{
    const Orvan_Vector_3& p = s_axBonePos[iBone >= 0 && iBone < static_cast<int>(MAX_BONES) ? iBone : 0];
    // Model-space entries are rotated by the model's orientation and then moved by its position;
    // world-space ones already include both.
    return s_bBonesInWorldspace ? p : *s_pxOri * p + *s_pxPos;
}

Orvan_Matrix_3x3 Orvan_Hierarchy_System::GetWorldspaceBoneOri(int iBone)
{
    const Orvan_Matrix_3x3& o = s_axBoneOri[iBone >= 0 && iBone < static_cast<int>(MAX_BONES) ? iBone : 0];
    return s_bBonesInWorldspace ? o : *s_pxOri * o;
}

void Orvan_Hierarchy_System::Project_RenderSkin(const Orvan_Animation* pxModel, unsigned int uCameraMask,
                                                unsigned int uFlags, const Orvan_Vector_3& xCentre, float fRadius)
{
    Platform_RenderSkin(pxModel, pxModel->m_fAlpha, pxModel->m_iTextureOverride, uCameraMask, uFlags, xCentre,
                        fRadius, nullptr);
}

void Orvan_Hierarchy_System::Project_RenderHierarchy(const Orvan_Animation* pxModel, unsigned int uCameraMask,
                                                     unsigned int uFlags, const Orvan_Vector_3& xCentre, float fRadius)
{
    Platform_RenderHierarchy(pxModel, uCameraMask, uFlags, xCentre, fRadius, pxModel->m_iTextureOverride, nullptr);
}
