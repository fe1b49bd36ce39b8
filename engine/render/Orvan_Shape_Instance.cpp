/*
 * Holds one model for an entity and brings it to the renderer. The instance has either a shape it
 * only points to or an animation it deletes itself; the setters clear one before taking the other,
 * so later methods branch on which pointer is set. A place must be stored first, because Render
 * returns while x is still NOT_PLACED. Render then queues the instance while sorted rendering is
 * active; otherwise it draws a shape for a camera mask, or colours, flags and updates the animated
 * model.
 */
#include "engine/render/Orvan_Shape_Instance.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/render/Orvan_Shape_System.h"
#include "engine/render/Orvan_SortedRender.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/effects/Orvan_Lighting_System.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Shape_Instance::~Orvan_Shape_Instance() { ReleaseAnimation(); }

// Works with nothing held too, since deleting null does nothing. The plain shape is left alone, so
// callers that switch to a model clear it themselves.
void Orvan_Shape_Instance::ReleaseAnimation()
{
    // The parent link is cut before the delete, so the animation's destructor runs without a
    // parent.
    if (m_pxAnimation)
        m_pxAnimation->m_pxParent = nullptr;
    delete m_pxAnimation;
    m_pxAnimation = nullptr;
    m_uSkinHash = 0;
    // The wrapper was built on the animation just deleted, so an empty one replaces it.
    m_xPrimary = Orvan_Animation_PrimaryWrapper();
}

void Orvan_Shape_Instance::SetShape(unsigned int uShapeHash)
{
    // While a model is held m_uShapeHash is 0, so SetShape(0) matches the comparison below and
    // returns. Releasing first is what lets that call drop the model.
    ReleaseAnimation();
    if (uShapeHash == m_uShapeHash)
        return;
    // The hash is kept even when the lookup finds no shape, so GetShapeOrSkinHashID still reports
    // it.
    m_uShapeHash = uShapeHash;
    m_pxShape = Orvan_Shape_System::FindShape(uShapeHash);
}

// There are three cases: the same skin, a new skin on the existing animation, and no animation
// yet. The first blends, while the other two pass a blend time of 0. StartAnim2 gets fStart
// negated in all three.
void Orvan_Shape_Instance::SetSkinAndAnimID(unsigned int uSkinHash, unsigned int uAnimHash, int iFlags, float fStart)
{
    m_pxShape = nullptr;
    m_uShapeHash = 0;
    if (m_pxAnimation && uSkinHash == m_uSkinHash)
    {
        if (m_xPrimary.GetPrimaryAnimHashID() != uAnimHash)
            m_xPrimary.StartAnim2(uAnimHash, iFlags, 0.2f, -fStart);
        return;
    }
    if (m_pxAnimation)
    {
        m_pxAnimation->SetSkin(uSkinHash, false);
        m_uSkinHash = uSkinHash;
        // The animation starts only if the change of skin left one in place.
        if (m_pxAnimation->GetSkin())
            m_xPrimary.StartAnim2(uAnimHash, iFlags, 0.0f, -fStart);
        return;
    }
    m_pxAnimation = new (std::nothrow) Orvan_Animation(uSkinHash);
    // On a failed allocation the instance stays empty: the shape is already cleared and the skin
    // hash is still 0.
    if (!m_pxAnimation)
        return;
    m_uSkinHash = uSkinHash;
    m_xPrimary = Orvan_Animation_PrimaryWrapper(m_pxAnimation);
    m_xPrimary.StartAnim2(uAnimHash, iFlags, 0.0f, -fStart);
}

void Orvan_Shape_Instance::SetAnimation(Orvan_Animation* pxAnimation, unsigned int uSkinHash)
{
    // Releasing first would delete the very model being handed in, so the same pointer returns
    // early and the old skin hash stays.
    if (pxAnimation == m_pxAnimation)
        return;
    ReleaseAnimation();
    m_pxShape = nullptr;
    m_uShapeHash = 0;
    m_pxAnimation = pxAnimation;
    // A null model in place of a held one leaves the instance empty, with a skin hash of 0.
    m_uSkinHash = pxAnimation ? uSkinHash : 0;
    m_xPrimary = Orvan_Animation_PrimaryWrapper(pxAnimation);
}

void Orvan_Shape_Instance::ChangeAnimation(unsigned int uAnimHash, int iFlags, float fSpeed)
{
    if (m_pxAnimation)
        m_xPrimary.StartAnim2(uAnimHash, iFlags, fSpeed, 0.0f);
}

void Orvan_Shape_Instance::ChangeAnimation(unsigned int uAnimHash, int iFlags, float fTween, float fFrom, float fTo)
{
    // PlayAnimToPos takes the range before the flags and the tween last, unlike the parameters
    // here.
    if (m_pxAnimation)
        m_xPrimary.PlayAnimToPos(uAnimHash, fFrom, fTo, iFlags, fTween);
}

unsigned int Orvan_Shape_Instance::GetShapeOrSkinHashID() const
{
    return m_pxAnimation ? m_uSkinHash : m_uShapeHash;
}

void Orvan_Shape_Instance::SetNewPosAndOri(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation)
{
    m_xPosition = xPosition;
    m_xOrientation = xOrientation;
    // Through the model's own placement, so that a model moved far enough
    // probes its ground again.
    if (m_pxAnimation)
        m_pxAnimation->StorePlace(xPosition, xOrientation);
    // The bounds follow a shape only; with an animated model m_xWorldBounds keeps its last values.
    if (m_pxShape == nullptr)
        return;
    // A shape without a mesh has no extent: its bounds hold its position.
    Orvan_Bounding_Box xLocal(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    if (m_pxShape->m_pxMesh != nullptr)
        xLocal = m_pxShape->m_pxMesh->GetBoundingBox();
    // The box is turned first and the position added to each side afterwards. A mesh box from -1
    // to 1 in x, not turned and placed at x = 10, ends as 9 to 11.
    m_xWorldBounds.FromOBB(xLocal, xOrientation, false);
    m_xWorldBounds.fMinX += xPosition.x;
    m_xWorldBounds.fMaxX += xPosition.x;
    m_xWorldBounds.fMinY += xPosition.y;
    m_xWorldBounds.fMaxY += xPosition.y;
    m_xWorldBounds.fMinZ += xPosition.z;
    m_xWorldBounds.fMaxZ += xPosition.z;
}

// Works from m_xWorldBounds, so it must run after SetNewPosAndOri. ComputeCameraMask reads the
// list up to the first 0xFFFF; when the first entry is 0xFFFF there is no list and it tests the
// world bounds instead.
void Orvan_Shape_Instance::CalculateModuleList()
{
    Orvan_Module_Handler& rxModules = Orvan_Module_System::s_xHandler;
    rxModules.TestModuleTree(m_xWorldBounds, &Orvan_Module_System::CullingListModuleCallback);
    rxModules.FillModuleList(m_ausModules);
}

void Orvan_Shape_Instance::Platform_SetAmbientRGB(u8 ucRed, u8 ucGreen, u8 ucBlue, u8 ucAlpha)
{
    // Alpha takes the top byte, then red, green and blue: red 16, green 32, blue 48 and alpha 255
    // give 0xFF102030. GetColourWord masks this alpha out and uses the opacity instead.
    m_uAmbientColour = (u32(ucAlpha) << 24) | (u32(ucRed) << 16) | (u32(ucGreen) << 8) | ucBlue;
}

u32 Orvan_Shape_Instance::GetColourWord() const
{
    // Rounds half away from zero: opacity 0.5 gives 127.5, then 128, so the alpha byte is 0x80. A
    // NaN fails the test against zero below and becomes 0, so it never reaches the integer cast.
    const float a = 255.0f * m_fOpacity;
    const float r = a > 0.0f ? a + 0.5f : a - 0.5f;
    // Opacity stays within 0 to 1; anything else is held to a byte.
    const u32 uAlpha = !(r > 0.0f) ? 0u : (r >= 255.0f ? 255u : static_cast<u32>(r));
    // FLAG_0x80 wins over FLAG_ENTITY_AMBIENT, which is set by default; the instance's own colour
    // counts only when both are clear.
    u32 uRGB = m_uAmbientColour & 0xFFFFFF;
    if (m_uFlags & FLAG_0x80)
        uRGB = 0x808080;
    else if (m_uFlags & FLAG_ENTITY_AMBIENT)
        uRGB = Orvan_Lighting_System::s_uEntityAmbientRGB & 0xFFFFFF;
    return (uAlpha << 24) | uRGB;
}

bool Orvan_Shape_Instance::IsInViewCone() const
{
    const Orvan_CameraData* c = Orvan_Camera::s_pxCurrentCamera;
    if (c == nullptr)
        return false;
    // Without a mesh the test falls back to a sphere of radius 0 at the instance's position.
    Orvan_Vector_3 m = {0.0f, 0.0f, 0.0f};
    float r = 0.0f;
    if (m_pxShape != nullptr && m_pxShape->m_pxMesh != nullptr)
    {
        const Orvan_Bounding_Box& b = m_pxShape->m_pxMesh->GetBoundingBox();
        m = {0.5f * (b.fMinX + b.fMaxX), 0.5f * (b.fMinY + b.fMaxY), 0.5f * (b.fMinZ + b.fMaxZ)};
        r = m_pxShape->m_pxMesh->m_fBoundingRadius;
    }
    const Orvan_Vector_3 xCentre = m_xPosition + m_xOrientation * m;
    const float dx = xCentre.x - c->m_xPosition.x, dy = xCentre.y - c->m_xPosition.y, dz = xCentre.z - c->m_xPosition.z;
    const Orvan_Matrix_3x3& e = c->m_xOrientation;
    // The columns of the camera's matrix are its axes, so these dot products give the offset in
    // camera space, with vz as the depth.
    const float vx = e[0] * dx + e[3] * dy + e[6] * dz;
    const float vy = e[1] * dx + e[4] * dy + e[7] * dz;
    const float vz = e[2] * dx + e[5] * dy + e[8] * dz;
    const float tH = c->m_fTanHalfHorizontalFOV, sH = c->m_fSecHalfHorizontalFOV, sV = c->m_fSecHalfVerticalFOV;
    const float k = c->m_fOneOverAspect;
    // Each side plane's distance test is divided by the cosine of the half angle, which puts the
    // tangent on the depth and the secant on the radius. With tangent 1, secant 1.414, depth 10
    // and radius 1, vx may reach 11.414. The factor k turns the horizontal tangent into the
    // vertical one. There is no far limit.
    return vz + r >= 0.0f && vx - vz * tH <= r * sH && -vx - vz * tH <= r * sH && vy - vz * tH * k <= r * sV &&
           -vy - vz * tH * k <= r * sV;
}

unsigned int Orvan_Shape_Instance::ComputeCameraMask()
{
    unsigned int uMask = 0;
    const unsigned int uCurrent = Orvan_Camera::s_uCameraIndex;
    Orvan_Module_Handler& rxModules = Orvan_Module_System::s_xHandler;
    for (int n = Orvan_Camera::GetNumberOfCameras() - 1; n >= 0; --n)
    {
        // The shift comes before any continue, so a skipped camera still gets its 0 bit. With
        // three cameras, of which 2 and 0 see the shape, the mask grows in binary as 1, 10, 101.
        uMask <<= 1;
        if (m_pxParentAnimation && Orvan_Hierarchy_System::s_bJustRenderForCurCam &&
            static_cast<unsigned int>(n) != uCurrent)
            continue;
        // The tests below and IsInViewCone read the current camera from Orvan_Camera's statics, so
        // it must be selected first.
        Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(n));
        const Orvan_CameraData& c = *Orvan_Camera::s_pxCurrentCamera;
        if (!c.m_bActive)
            continue;
        // An exclusive GUID limits the instance to cameras whose ignored entity it names. The
        // owner test below still applies, so the owner's GUID must be a different one.
        if (m_uExclusiveCameraGUID != NO_GUID && m_uExclusiveCameraGUID != c.m_uEntityToIgnore)
            continue;
        if (m_pxParentAnimation && m_pxParentAnimation->GetRootParentEntityGUID() == c.m_uEntityToIgnore)
            continue;
        if (m_uOwnerGUID == c.m_uEntityToIgnore)
            continue;
        bool bSeen = true;
        if (HasModuleList())
        {
            if ((m_uFlags & FLAG_0x40) == 0)
            {
                const u8* pucVisible = rxModules.GetVisibleFlags();
                bool bAny = false;
                // Each module has a byte with one bit per camera, and one visible module out of
                // the four is enough. Without visibility flags the shape counts as unseen.
                for (int i = 0; i < 4 && m_ausModules[i] != 0xFFFF && pucVisible != nullptr; ++i)
                {
                    if (m_ausModules[i] < rxModules.GetModuleCount() &&
                        (pucVisible[m_ausModules[i]] & Orvan_Camera::s_ucCameraIndexBitFlag) != 0)
                        bAny = true;
                }
                bSeen = bAny;
            }
            bSeen = bSeen && ((m_uFlags & FLAG_NO_CONE_TEST) != 0 || IsInViewCone());
        }
        else
        {
            bSeen = (m_uFlags & FLAG_NO_CONE_TEST) != 0 || IsInViewCone();
            // The cone was tested first, so the search through the modules is spared for a shape
            // outside it.
            bSeen = bSeen && ((m_uFlags & FLAG_0x40) != 0 ||
                              rxModules.DoesBBIntersectVisibleModule(m_xWorldBounds, &m_iModuleHint));
        }
        uMask |= bSeen ? 1u : 0u;
    }
    return uMask;
}

bool Orvan_Shape_Instance::LOSTest(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                   const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const
{
    // The place comes from the caller, not from the stored one. A shape without a mesh falls
    // through to the animation, which is null then, so the result is false.
    if (m_pxShape != nullptr && m_pxShape->m_pxMesh != nullptr)
        return m_pxShape->m_pxMesh->LOSTest(xPosition, xOrientation, pxInput, pxOutput);
    return m_pxAnimation != nullptr && m_pxAnimation->LOSTest(xPosition, xOrientation, pxInput, pxOutput);
}

void Orvan_Shape_Instance::SetTextureAnimSequence(unsigned int uSequence)
{
    if (m_pxAnimation)
        m_pxAnimation->m_xTextureAnimationController.m_uSequence = uSequence;
}

void Orvan_Shape_Instance::SetTextureAnimSpeed(float fSpeed)
{
    if (m_pxAnimation)
        m_pxAnimation->m_xTextureAnimationController.m_fSpeed = fSpeed;
}

void Orvan_Shape_Instance::Render(unsigned int uCameraMask)
{
    if (!Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_OBJECTS] || (!m_pxShape && !m_pxAnimation) ||
        m_xPosition.x == NOT_PLACED)
        return;
    if (m_pxShape != nullptr)
    {
        if (m_pxShape->IsNotDrawn())
            return;
        // A caller with a mask of its own skips the culling. A mask still 0 after it means that no
        // camera sees the shape.
        if (uCameraMask == 0)
            uCameraMask = ComputeCameraMask();
        if (uCameraMask == 0)
            return;
        // Orvan_SortedRender::End clears m_bActive before it draws, so a queued item that calls
        // Render again passes this test and is drawn instead of queued twice.
        if (Orvan_SortedRender::m_bActive)
        {
            Orvan_SortedRender::AddShape(this, uCameraMask);
            return;
        }
        m_pxShape->Project_Render(this, GetColourWord(), uCameraMask);
        return;
    }
    if (Orvan_SortedRender::m_bActive)
    {
        Orvan_SortedRender::AddShape(this, uCameraMask);
        return;
    }
    unsigned int uAnimFlags = 0;
    // The colour is chosen in the same order as in GetColourWord, but passed as fractions: a byte
    // of 51 becomes 0.2. With neither flag set, no colour is set here.
    if (m_uFlags & (FLAG_TINT | FLAG_0x80))
    {
        uAnimFlags |= 0x04000000;
        if (m_uFlags & FLAG_0x80)
        {
            m_pxAnimation->SetRGB(0.5f, 0.5f, 0.5f, true);
        }
        else
        {
            const u32 c = (m_uFlags & FLAG_ENTITY_AMBIENT) ? Orvan_Lighting_System::s_uEntityAmbientRGB : m_uAmbientColour;
            m_pxAnimation->SetRGB(((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, true);
        }
    }
    uAnimFlags |= (m_uFlags & FLAG_NO_SHADOW) ? 0x40000000u : 0u;
    uAnimFlags |= (m_uFlags & FLAG_0x40) ? 0x20000000u : 0u;
    uAnimFlags |= (m_uFlags & FLAG_0x400) ? 0x08000000u : 0u;
    uAnimFlags |= (m_uFlags & FLAG_NO_CONE_TEST) ? 0x10000000u : 0u;
    m_pxAnimation->SetAlpha(m_fOpacity, true);
    Orvan_Vector_3 xPosition = m_xPosition;
    Orvan_Matrix_3x3 xOrientation = m_xOrientation;
    // Only the local copies move. The stored place stays as it was, so the offset does not add up
    // from call to call.
    if (m_uFlags & FLAG_0x200)
    {
        Orvan_Vector_3 xOffset = {0.0f, 0.0f, 0.0f};
        Orvan_Quat xTurn;
        if (m_pxAnimation->GetMovementOffset(&xOffset, &xTurn))
        {
            const float x = xTurn.x, y = xTurn.y, z = xTurn.z, w = xTurn.w;
            // The matrix of a unit quaternion, row by row. A quarter turn about z, with z = w =
            // 0.7071, gives the rows 0 -1 0, 1 0 0 and 0 0 1.
            const Orvan_Matrix_3x3 R = {1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * w * z,     2 * x * z + 2 * w * y,
                                        2 * x * y + 2 * w * z,     1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * w * x,
                                        2 * x * z - 2 * w * y,     2 * y * z + 2 * w * x,     1 - 2 * x * x - 2 * y * y};
            // The offset is in the model's own axes, so the instance's orientation turns it before
            // it is added.
            xPosition = m_xPosition + m_xOrientation * xOffset;
            xOrientation = m_xOrientation * R;
        }
    }
    m_pxAnimation->Update(xPosition, xOrientation, m_fUpdateValue, uAnimFlags);
}
