#pragma once
// Rest frames: the moving frame a body owns as a platform. It keeps where
// its body stood at the previous step and where it stands now, so that a
// body standing on it is carried and turned by its motion of the last step.
// A frame outlives its body until the last body linked to it lets go.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Physics_RigidBodyInstance;

class Orvan_Physics_RestFrame
{
public:
    // The list becomes empty (frames left from before are not freed).
    static void Initialise();
    // Frees every frame, whatever its links.
    static void Reset();
    static void Shutdown();
    // Once a step: frames whose body is gone and that nobody holds are
    // freed; the others take their body's new placement.
    static void UpdateAll();

    // A frame at the body's present placement, pushed on the list; null
    // when memory runs out.
    static Orvan_Physics_RestFrame* Create(const Orvan_Physics_RigidBodyInstance* pxBody);
    // Lets go of the body; the frame is freed once nobody is linked to it.
    static void Destroy(Orvan_Physics_RestFrame* pxFrame);

    void Link() { ++m_uLinkCount; }
    // Never below 0.
    void Unlink()
    {
        if (m_uLinkCount > 0)
            --m_uLinkCount;
    }
    // Carries a point by the frame's motion over the last step.
    void TransformPosition(Orvan_AVector3& xPosition) const;
    // Turns an orientation by the frame's rotation over the last step.
    void TransformOrientation(Orvan_AMatrix3x3& xOrientation) const;

    const Orvan_Physics_RigidBodyInstance* GetBody() const { return m_pxBody; }
    u32 GetLinkCount() const { return m_uLinkCount; }
    static Orvan_Physics_RestFrame* GetHeadOfList() { return s_pxHeadOfList; }
    Orvan_Physics_RestFrame* GetNext() const { return m_pxNext; }

    Orvan_AMatrix3x3 m_xInversePreviousOrientation;
    Orvan_AMatrix3x3 m_xCurrentOrientation;
    Orvan_AVector3 m_xCurrentPosition;
    Orvan_AVector3 m_xPreviousPosition;
    const Orvan_Physics_RigidBodyInstance* m_pxBody = nullptr;
    u32 m_uLinkCount = 0;
    Orvan_Physics_RestFrame* m_pxNext = nullptr;

    static Orvan_Physics_RestFrame* s_pxHeadOfList;

private:
    // Where the frame's body stands: its centre of mass, which moves with it
    // at every step.
    void Record();
};
