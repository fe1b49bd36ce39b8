#pragma once
// Rest frames: the moving frame a body owns as a platform, which carries the
// bodies standing on it. Only the entry points the bodies and the step loop
// call so far: no frame can be made yet, and a frame moves nothing.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Physics_RigidBodyInstance;

class Orvan_Physics_RestFrame
{
public:
    explicit Orvan_Physics_RestFrame(Orvan_Physics_RigidBodyInstance* pxOwner) : m_pxOwner(pxOwner) {}

    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void UpdateAll();

    // The frame of a body; null when none can be made.
    static Orvan_Physics_RestFrame* Create(Orvan_Physics_RigidBodyInstance* pxOwner);
    static void Destroy(Orvan_Physics_RestFrame* pxFrame);

    // A body standing on the frame joins or leaves it.
    void Link();
    void Unlink();
    // The frame's motion of this step applied to a point and an orientation.
    void TransformPosition(Orvan_AVector3& xPosition) const;
    void TransformOrientation(Orvan_AMatrix3x3& xOrientation) const;

    Orvan_Physics_RigidBodyInstance* m_pxOwner;
};
