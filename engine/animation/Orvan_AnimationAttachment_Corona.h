#pragma once
// An attachment that places a light corona at a marker each time it is
// drawn: a corona that needs placing is drawn only in frames in which its
// model drew the attachment.
#include "engine/animation/Orvan_AnimationAttachment.h"

class Orvan_AnimationAttachment_Corona : public Orvan_AnimationAttachment
{
public:
    Orvan_AnimationAttachment_Corona(int iCorona, bool bDestroyCoronaWithParent);

    Orvan_AnimationAttachment* Clone(Orvan_Animation* pxNewParent) override;
    using Orvan_AnimationAttachment::Render;
    void Render(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, unsigned int uRenderFlags) override;
    void OnParentDeletion() override;

    int m_iCorona;

protected:
    explicit Orvan_AnimationAttachment_Corona(const Orvan_AnimationAttachment_Corona* pxOther);
};
