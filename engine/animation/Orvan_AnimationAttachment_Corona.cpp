/*
 * Keeps a light corona, held by id, at an attachment's place by moving it whenever the attachment
 * is drawn. Cloning copies the corona itself, and the destroy flag decides whether the corona goes
 * when the parent does.
 */
#include "engine/animation/Orvan_AnimationAttachment_Corona.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/effects/Orvan_Corona_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_AnimationAttachment_Corona::Orvan_AnimationAttachment_Corona(int iCorona, bool bDestroyCoronaWithParent)
    : m_iCorona(iCorona)
{
    SetFlag(FLAG_DESTROY_PAYLOAD, bDestroyCoronaWithParent);
}

// A copy has a corona of its own, which it destroys with its parent.
Orvan_AnimationAttachment_Corona::Orvan_AnimationAttachment_Corona(const Orvan_AnimationAttachment_Corona* pxOther)
    : Orvan_AnimationAttachment(pxOther), m_iCorona(Orvan_Corona_System::s_xHandler.CopyCorona(pxOther->m_iCorona))
{
    SetFlag(FLAG_DESTROY_PAYLOAD, true);
}

Orvan_AnimationAttachment* Orvan_AnimationAttachment_Corona::Clone(Orvan_Animation* pxNewParent)
{
    return FinishClone(new (std::nothrow) Orvan_AnimationAttachment_Corona(this), pxNewParent);
}

void Orvan_AnimationAttachment_Corona::Render(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                              unsigned int)
{
    Orvan_Corona_Handler& rxHandler = Orvan_Corona_System::s_xHandler;
    // Looked up at each draw, since the corona may have gone while its id is still held here.
    Orvan_Corona* pxCorona = rxHandler.GetCorona(m_iCorona);
    if (pxCorona == nullptr)
        return;
    pxCorona->SetPosition(xPosition);
    // Column 2 is the third axis of the attachment's orientation.
    pxCorona->m_xDirection = xOrientation.GetColumn(2);
}

// Without the flag the corona is left alive for whoever else holds its id.
void Orvan_AnimationAttachment_Corona::OnParentDeletion()
{
    if (m_uFlags & FLAG_DESTROY_PAYLOAD)
        Orvan_Corona_System::s_xHandler.DestroyCorona(m_iCorona);
}
