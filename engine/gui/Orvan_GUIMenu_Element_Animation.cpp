/*
 * Keeps the settings of a 3D model (skin, animation, camera, rotation) in a GUI element and makes
 * the model late, at the first update that finds a non-zero skin hash. Before that, the setters
 * and the stream read only store values; afterwards SetSkin and SetAnim also pass changes to the
 * live model. Update turns the rotation, while Render borrows the engine's current camera,
 * advances and draws the model through it, and then puts the camera's values back. The element
 * owns the model and deletes it on destruction or before a new read.
 */
#include "engine/gui/Orvan_GUIMenu_Element_Animation.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"

#include <cmath>
#include <new>

Orvan_GUIMenu_Element_Animation::~Orvan_GUIMenu_Element_Animation()
{
    DestroyAnimation();
}

void Orvan_GUIMenu_Element_Animation::DestroyAnimation()
{
    // Deleting null does nothing, so this may run before a model exists. The cleared pointer is
    // what lets Update make another.
    delete m_pxAnimation;
    m_pxAnimation = nullptr;
}

void Orvan_GUIMenu_Element_Animation::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream,
                                                          Orvan_GUIMenu_Root* pxContainer, u32 uVersion)
{
    // The old model goes first, so the next Update builds one from the skin and animation read
    // here.
    DestroyAnimation();
    Orvan_GUIMenu_Element_Base::ReadFromChunkStream(rxStream, pxContainer, uVersion);
    rxStream >> m_uSkin;
    // A version 0 record with skin 0 holds no animation or flags; reading them there would shift
    // every field after them.
    if (uVersion >= 1 || m_uSkin != 0)
        rxStream >> m_uAnim >> m_uControllerFlags;
    rxStream >> m_fFieldOfView >> m_fZoom;
    rxStream >> m_xCameraPosition.x >> m_xCameraPosition.y >> m_xCameraPosition.z;
    rxStream >> m_xRotation.x >> m_xRotation.y >> m_xRotation.z;
    if (uVersion >= 2)
        rxStream >> m_xRotationSpeed.x >> m_xRotationSpeed.y >> m_xRotationSpeed.z;
    if (uVersion >= 3)
    {
        // The value is not used, but it must be read so that the child objects start at the right
        // byte.
        bool bUnused = false;
        rxStream >> bUnused;
    }
    ReadAllChildObjects(rxStream, this);
}

void Orvan_GUIMenu_Element_Animation::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    Orvan_GUIMenu_Element_Base::Copy(pxSource);
    const auto* px = SameTypeSource<Orvan_GUIMenu_Element_Animation>(pxSource);
    if (!px)
        return;
    // The model itself is not copied, since each element deletes its own; a copy without one makes
    // it in Update.
    m_uSkin = px->m_uSkin;
    m_uAnim = px->m_uAnim;
    m_uControllerFlags = px->m_uControllerFlags;
    m_fFieldOfView = px->m_fFieldOfView;
    m_fZoom = px->m_fZoom;
    m_xCameraPosition = px->m_xCameraPosition;
    m_xRotation = px->m_xRotation;
    m_xRotationSpeed = px->m_xRotationSpeed;
}

void Orvan_GUIMenu_Element_Animation::PlayAnim(u32 uAnimHash, u32 uFlags)
{
    if (!m_pxAnimation)
        return;
    using Leaf = Orvan_AnimationController_Animation;
    // The element's id finds the controller. A different hash replaces it, the same hash with
    // other flags restarts it, and the same hash and flags leave it running, so repeated calls do
    // not disturb the animation.
    Leaf* pxController = m_pxAnimation->GetControllerAnimationFromHash(m_uID);
    if (pxController && pxController->GetAnimationHash() != uAnimHash)
    {
        m_pxAnimation->DestroyController(m_uID);
        pxController = nullptr;
    }
    if (!pxController)
    {
        if (Leaf* pxNew = m_pxAnimation->CreateControllerAnimation(m_uID, uFlags, 0, uAnimHash, nullptr, nullptr))
            pxNew->ChangeState(Leaf::STATE_PLAYING);
        return;
    }
    if (pxController->GetFlags() == uFlags)
        return;
    // The flags are swapped while the controller is ended, and it then plays again under the new
    // ones.
    pxController->ChangeState(Leaf::STATE_ENDED);
    pxController->m_uFlags = uFlags;
    pxController->ChangeState(Leaf::STATE_PLAYING);
}

void Orvan_GUIMenu_Element_Animation::SetSkin(u32 uSkinHash)
{
    m_uSkin = uSkinHash;
    if (!m_pxAnimation)
        return;
    const Orvan_Hierarchy_Skin* pxSkin = m_pxAnimation->GetSkin();
    if (!pxSkin || pxSkin->GetNameHash() != uSkinHash)
        m_pxAnimation->SetSkin(uSkinHash, false);
}

void Orvan_GUIMenu_Element_Animation::SetAnim(u32 uAnimHash, u32 uFlags)
{
    // Stored even without a model: PlayAnim then does nothing, and Update plays the stored
    // animation once it has made the model.
    m_uAnim = uAnimHash;
    m_uControllerFlags = uFlags;
    PlayAnim(uAnimHash, uFlags);
}

void Orvan_GUIMenu_Element_Animation::Update(float fFrameTime)
{
    Orvan_GUIMenu_Element_Base::Update(fFrameTime);
    if (!m_pxAnimation && m_uSkin != 0)
    {
        // A failed allocation tries again at the next update.
        m_pxAnimation = new (std::nothrow) Orvan_Animation(m_uSkin);
        if (m_pxAnimation && m_uAnim != 0)
            PlayAnim(m_uAnim, m_uControllerFlags);
    }
    // Angles are in radians and grow without wrapping, as they only feed sine and cosine. A speed
    // of 0.5 over a frame time of 0.02 adds 0.01.
    m_xRotation.x += m_xRotationSpeed.x * fFrameTime;
    m_xRotation.y += m_xRotationSpeed.y * fFrameTime;
    m_xRotation.z += m_xRotationSpeed.z * fFrameTime;
}

Orvan_Matrix_3x3 Orvan_GUIMenu_Element_Animation::ModelOrientation(const Orvan_Euler_3& xRotation)
{
    const float sx = std::sin(xRotation.x), cx = std::cos(xRotation.x);
    const float sy = std::sin(xRotation.y), cy = std::cos(xRotation.y);
    const float sz = std::sin(xRotation.z), cz = std::cos(xRotation.z);
    // Read three to a row, this is the product Ry * Rx * Rz. A zero rotation gives the identity,
    // which leaves only the facing along negative z, against the camera's look along positive z in
    // Render.
    const Orvan_Matrix_3x3 xR(cy * cz + sx * sy * sz, -cy * sz + sx * sy * cz, cx * sy, //
                              cx * sz, cx * cz, -sx,                                    //
                              -sy * cz + sx * cy * sz, sy * sz + sx * cy * cz, cx * cy);
    Orvan_Matrix_3x3 xFacing;
    Orvan_Maths::OrientationFromDirection(xFacing, Orvan_Vector_3(0.0f, 0.0f, -1.0f));
    return xFacing * xR;
}

void Orvan_GUIMenu_Element_Animation::Render(u32, float fLeft, float fTop, float fRight, float fLower)
{
    if (!m_pxAnimation || IsHidden() || Orvan_Viewport::Width == 0 || Orvan_Viewport::Height == 0)
        return;
    Orvan_Render::Platform_FlushDisplay();
    Orvan_Render::Platform_AllowFullScreenRendering();
    Orvan_Render::Platform_ClearZBuffer();

    const Orvan_CameraData& xCamera = *Orvan_Camera::s_pxCurrentCamera;
    // Taken by value before the setters below run, because xCamera only refers to the current
    // camera.
    const Orvan_ViewingArea xSavedArea = xCamera.m_xViewingArea;
    const Orvan_Vector_3 xSavedPosition = xCamera.m_xPosition;
    const Orvan_Matrix_3x3 xSavedOrientation = xCamera.m_xOrientation;
    const float fSavedHalfFieldOfView = xCamera.m_fHalfHorizontalFOV;

    const float fW = static_cast<float>(Orvan_Viewport::Width);
    const float fH = static_cast<float>(Orvan_Viewport::Height);
    // The rectangle as fractions of the viewport: 320 to 640 in a width of 1280 gives w = 0.25,
    // 180 to 540 in a height of 720 gives h = 0.5, and the ratio passed on is 0.5.
    const float w = (fRight - fLeft) / fW;
    const float h = (fLower - fTop) / fH;
    // An empty rectangle has no proportions to keep.
    if (w > 0.0f && h > 0.0f)
    {
        // Zoom divides the angle: the default 0.654 at zoom 2 becomes 0.327, a narrower view that
        // shows the model larger.
        Orvan_Camera::SetHorizontalFieldOfView(m_fFieldOfView / m_fZoom, w / h);
        Orvan_Camera::SetPosition(m_xCameraPosition);
        Orvan_Matrix_3x3 xLook;
        Orvan_Maths::OrientationFromDirection(xLook, Orvan_Vector_3(0.0f, 0.0f, 1.0f));
        Orvan_Camera::SetOrientation(xLook);
        Orvan_Camera::SetViewingArea(w, h, fLeft / fW, fTop / fH);
        Orvan_Render::Platform_ApplyCameraSettings();

        const bool bSavedNoCulling = Orvan_Hierarchy_System::s_bNoCulling;
        Orvan_Hierarchy_System::s_bNoCulling = true;
        Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
        if (!rxStates.m_bZBufferWrite)
            rxStates.SetZBufferWriteEnabled(true);
        // The model's animation is advanced here and not in Update, so this element does not
        // advance it while hidden or while its rectangle is empty.
        m_pxAnimation->Update(Orvan_Vector_3(0.0f, 0.0f, 0.0f), ModelOrientation(m_xRotation), Orvan_Timers::s_fFrameTime,
                              RENDER_FLAGS);
        if (rxStates.m_bZBufferWrite)
            rxStates.SetZBufferWriteEnabled(false);
        Orvan_Hierarchy_System::s_bNoCulling = bSavedNoCulling;
    }

    Orvan_Camera::SetViewingArea(xSavedArea);
    // The saved angle is half the field of view and the setter takes the whole, so a saved 0.5
    // goes back as 1.0.
    Orvan_Camera::SetHorizontalFieldOfView(2.0f * fSavedHalfFieldOfView, 1.0f);
    Orvan_Camera::SetPosition(xSavedPosition);
    Orvan_Camera::SetOrientation(xSavedOrientation);
    Orvan_Render::Platform_ApplyCameraSettings();
    Orvan_Render::Platform_FlushDisplay();
    Orvan_Render::Platform_AllowFullScreenRendering();
}
