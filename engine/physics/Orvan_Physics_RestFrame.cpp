/*
 * Keeps a singly linked list of frames, each pairing a platform body's placement at the previous
 * step with its present one. UpdateAll shifts present into previous once a step, and the two
 * transforms carry a point or an orientation by the difference. Destroy only cuts the tie to the
 * body; the freeing waits in UpdateAll until the link count is 0, so a rider's pointer outlasts
 * the platform.
 */
#include "engine/physics/Orvan_Physics_RestFrame.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Physics_RestFrame* Orvan_Physics_RestFrame::s_pxHeadOfList = nullptr;

void Orvan_Physics_RestFrame::Initialise() { s_pxHeadOfList = nullptr; }

void Orvan_Physics_RestFrame::Reset()
{
    while (s_pxHeadOfList != nullptr)
    {
        Orvan_Physics_RestFrame* pxNext = s_pxHeadOfList->m_pxNext;
        delete s_pxHeadOfList;
        s_pxHeadOfList = pxNext;
    }
}

void Orvan_Physics_RestFrame::Shutdown() { Reset(); }

void Orvan_Physics_RestFrame::Record()
{
    m_xCurrentPosition = m_pxBody->GetCentreOfMass();
    m_xCurrentOrientation = m_pxBody->GetOrientation();
}

Orvan_Physics_RestFrame* Orvan_Physics_RestFrame::Create(const Orvan_Physics_RigidBodyInstance* pxBody)
{
    if (pxBody == nullptr)
        return nullptr;
    Orvan_Physics_RestFrame* pxFrame = new (std::nothrow) Orvan_Physics_RestFrame;
    if (pxFrame == nullptr)
        return nullptr;
    pxFrame->m_pxBody = pxBody;
    pxFrame->Record();
    // Previous starts equal to current, so a new frame carries nothing until an UpdateAll finds
    // its body moved.
    pxFrame->m_xPreviousPosition = pxFrame->m_xCurrentPosition;
    pxFrame->m_xInversePreviousOrientation = pxFrame->m_xCurrentOrientation;
    pxFrame->m_xInversePreviousOrientation.Transpose();
    pxFrame->m_pxNext = s_pxHeadOfList;
    s_pxHeadOfList = pxFrame;
    return pxFrame;
}

void Orvan_Physics_RestFrame::Destroy(Orvan_Physics_RestFrame* pxFrame)
{
    if (pxFrame != nullptr)
        pxFrame->m_pxBody = nullptr;
}

void Orvan_Physics_RestFrame::UpdateAll()
{
    // Walking by the address of the link lets the head and the middle be unlinked alike. A frame
    // without a body but still linked stays as it is.
    for (Orvan_Physics_RestFrame** ppxLink = &s_pxHeadOfList; *ppxLink != nullptr;)
    {
        Orvan_Physics_RestFrame* pxFrame = *ppxLink;
        if (pxFrame->m_pxBody == nullptr)
        {
            if (pxFrame->m_uLinkCount == 0)
            {
                *ppxLink = pxFrame->m_pxNext;
                delete pxFrame;
                continue;
            }
        }
        else
        {
            // Has to be done before Record overwrites the current placement.
            pxFrame->m_xPreviousPosition = pxFrame->m_xCurrentPosition;
            pxFrame->m_xInversePreviousOrientation = pxFrame->m_xCurrentOrientation;
            pxFrame->m_xInversePreviousOrientation.Transpose();
            pxFrame->Record();
        }
        ppxLink = &pxFrame->m_pxNext;
    }
}

// Goes into the old frame and out through the new one: a platform gone from (0, 0, 0) to (1, 0, 0)
// without turning takes (2, 1, 0) to (3, 1, 0).
void Orvan_Physics_RestFrame::TransformPosition(Orvan_AVector3& p) const
{
    // AVector3 * AMatrix3x3 applies the matrix to the vector.
    p = ((p - m_xPreviousPosition) * m_xInversePreviousOrientation) * m_xCurrentOrientation + m_xCurrentPosition;
}

void Orvan_Physics_RestFrame::TransformOrientation(Orvan_AMatrix3x3& M) const
{
    M.SetColumn1((M.GetColumn1() * m_xInversePreviousOrientation) * m_xCurrentOrientation);
    M.SetColumn2((M.GetColumn2() * m_xInversePreviousOrientation) * m_xCurrentOrientation);
    M.SetColumn3((M.GetColumn3() * m_xInversePreviousOrientation) * m_xCurrentOrientation);
}
