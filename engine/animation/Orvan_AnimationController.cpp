#include "engine/animation/Orvan_AnimationController.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_AnimationController::Orvan_AnimationController(unsigned int uID, unsigned int uFlags, unsigned int uGroupFlags)
    : m_uID(uID), m_uFlags(uFlags), m_uGroupFlags(uGroupFlags)
{
}

Orvan_AnimationController::~Orvan_AnimationController()
{
    delete m_pxBlend;
}

Orvan_AnimationBlend* Orvan_AnimationController::CloneBlend() const
{
    return m_pxBlend ? m_pxBlend->Clone() : nullptr;
}

// The group that a copy hangs under in the target model.
static Orvan_AnimationController_Group* FindCopyParent(Orvan_Animation* pxModel, u32 uParentID, bool bRoot)
{
    if (bRoot)
        return &pxModel->GetRootGroup();
    Orvan_AnimationController_Group** ppxGroup = pxModel->m_xGroupControllers.GetDataByHash(uParentID, true);
    return ppxGroup ? *ppxGroup : &pxModel->GetRootGroup();
}

Orvan_AnimationController_Group::Orvan_AnimationController_Group(unsigned int uID, unsigned int uFlags,
                                                                 unsigned int uGroupFlags)
    : Orvan_AnimationController(uID, uFlags, uGroupFlags)
{
}

Orvan_AnimationController_Group::~Orvan_AnimationController_Group()
{
    DestroyAllChildControllers();
    if (m_pxOwner != nullptr && !m_bModelRoot)
        m_pxOwner->m_xGroupControllers.Remove(m_uID);
}

void Orvan_AnimationController_Group::UpdateTimers(float fFrameTime, bool bForce)
{
    for (Orvan_AnimationController* pxChild = m_pxFirstChild; pxChild != nullptr; pxChild = pxChild->m_pxNext)
    {
        if (pxChild->IsActive())
            pxChild->UpdateTimers(fFrameTime, bForce);
    }
}

void Orvan_AnimationController_Group::Duplicate(Orvan_Animation* pxModel) const
{
    Orvan_AnimationController_Group* pxParent = FindCopyParent(pxModel, m_uParentID, m_bModelRoot);
    Orvan_AnimationBlend* pxBlend = CloneBlend();
    Orvan_AnimationController_Group* pxCopy =
        pxModel->CreateControllerGroup(m_uID, m_uFlags, m_uGroupFlags, pxBlend, pxParent);
    if (pxCopy == nullptr)
    {
        delete pxBlend;
        return;
    }
    for (const Orvan_AnimationController* pxChild = m_pxFirstChild; pxChild != nullptr; pxChild = pxChild->m_pxNext)
        pxChild->Duplicate(pxModel);
}

int Orvan_AnimationController_Group::AddChildController(Orvan_AnimationController& rxController,
                                                        Orvan_AnimationBlend* pxBlend)
{
    if (rxController.m_pxBlend != nullptr)
        return 0;
    rxController.m_uParentID = m_uID;
    rxController.m_pxNext = nullptr;
    if (pxBlend == nullptr)
    {
        DestroyAllChildControllers();
        m_pxFirstChild = &rxController;
        return 1;
    }
    if (m_pxFirstChild == nullptr)
    {
        delete pxBlend;
        m_pxFirstChild = &rxController;
        return 1;
    }
    rxController.m_pxBlend = pxBlend;
    // After the last child whose order key is not lower, else first.
    Orvan_AnimationController* pxAfter = nullptr;
    for (Orvan_AnimationController* pxChild = m_pxFirstChild; pxChild != nullptr; pxChild = pxChild->m_pxNext)
    {
        if (pxChild->m_uGroupFlags >= rxController.m_uGroupFlags)
            pxAfter = pxChild;
    }
    if (pxAfter == nullptr)
    {
        rxController.m_pxNext = m_pxFirstChild;
        m_pxFirstChild = &rxController;
    }
    else
    {
        rxController.m_pxNext = pxAfter->m_pxNext;
        pxAfter->m_pxNext = &rxController;
    }
    return 1;
}

int Orvan_AnimationController_Group::DestroyChildController(Orvan_AnimationController* pxController)
{
    for (Orvan_AnimationController** ppxLink = &m_pxFirstChild; *ppxLink != nullptr; ppxLink = &(*ppxLink)->m_pxNext)
    {
        if (*ppxLink == pxController)
        {
            *ppxLink = pxController->m_pxNext;
            pxController->m_pxNext = nullptr;
            delete pxController;
            return 1;
        }
    }
    return 0;
}

void Orvan_AnimationController_Group::DestroyAllChildControllers()
{
    while (Orvan_AnimationController* pxChild = m_pxFirstChild)
    {
        m_pxFirstChild = pxChild->m_pxNext;
        pxChild->m_pxNext = nullptr;
        delete pxChild;
    }
}

void Orvan_AnimationController_Group::CloneTweenStore(const Orvan_AnimationController_Group& xOther)
{
    m_xTweenStore.CopyFrom(xOther.m_xTweenStore);
}

void Orvan_AnimationController_Group::BlendBoneData(const Orvan_Hierarchy_Skin&, unsigned int, unsigned int, float,
                                                    Orvan_Hierarchy_Tween*)
{
}

void Orvan_AnimationController_Group::BlendBoundingBox(const Orvan_Hierarchy_Skin&, float, Orvan_Hierarchy_Tween*)
{
}

int Orvan_AnimationController_Group::GetVelocity(Orvan_Vector_3&) const
{
    return 0;
}

int Orvan_AnimationController_Group::GetMovementOffset(Orvan_Vector_3*, Orvan_Quat*) const
{
    return 0;
}

Orvan_AnimationController_Animation::Orvan_AnimationController_Animation(unsigned int uID, unsigned int uFlags,
                                                                         unsigned int uGroupFlags,
                                                                         unsigned int uAnimHash)
    : Orvan_AnimationController(uID, uFlags, uGroupFlags), m_uAnimHash(uAnimHash)
{
}

Orvan_AnimationController_Animation::~Orvan_AnimationController_Animation()
{
    if (m_pxOwner != nullptr)
        m_pxOwner->m_xAnimationControllers.Remove(m_uID);
}

void Orvan_AnimationController_Animation::Duplicate(Orvan_Animation* pxModel) const
{
    Orvan_AnimationController_Group* pxParent = FindCopyParent(pxModel, m_uParentID, false);
    Orvan_AnimationBlend* pxBlend = CloneBlend();
    if (pxModel->CreateControllerAnimation(m_uID, m_uFlags, m_uGroupFlags, m_uAnimHash, pxBlend, pxParent) == nullptr)
        delete pxBlend;
}
