#include "engine/render/Orvan_Shape_Instance.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/render/Orvan_Shape_System.h"
#include "engine/render/Orvan_SortedRender.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Shape_Instance::~Orvan_Shape_Instance() { ReleaseAnimation(); }

void Orvan_Shape_Instance::ReleaseAnimation()
{
    if (m_pxAnimation)
        m_pxAnimation->m_pxParent = nullptr;
    delete m_pxAnimation;
    m_pxAnimation = nullptr;
    m_uSkinHash = 0;
    m_xPrimary = Orvan_Animation_PrimaryWrapper();
}

void Orvan_Shape_Instance::SetShape(unsigned int uShapeHash)
{
    ReleaseAnimation();
    if (uShapeHash == m_uShapeHash)
        return;
    m_uShapeHash = uShapeHash;
    m_pxShape = Orvan_Shape_System::FindShape(uShapeHash);
}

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
        if (m_pxAnimation->GetSkin())
            m_xPrimary.StartAnim2(uAnimHash, iFlags, 0.0f, -fStart);
        return;
    }
    m_pxAnimation = new (std::nothrow) Orvan_Animation(uSkinHash);
    if (!m_pxAnimation)
        return;
    m_uSkinHash = uSkinHash;
    m_xPrimary = Orvan_Animation_PrimaryWrapper(m_pxAnimation);
    m_xPrimary.StartAnim2(uAnimHash, iFlags, 0.0f, -fStart);
}

void Orvan_Shape_Instance::SetAnimation(Orvan_Animation* pxAnimation, unsigned int uSkinHash)
{
    if (pxAnimation == m_pxAnimation)
        return;
    ReleaseAnimation();
    m_pxShape = nullptr;
    m_uShapeHash = 0;
    m_pxAnimation = pxAnimation;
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
}

bool Orvan_Shape_Instance::LOSTest(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                   const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const
{
    // Shapes have no collision meshes yet.
    return !m_pxShape && m_pxAnimation && m_pxAnimation->LOSTest(xPosition, xOrientation, pxInput, pxOutput);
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
    if (Orvan_SortedRender::m_bActive)
        Orvan_SortedRender::AddShape(this, uCameraMask);
}
