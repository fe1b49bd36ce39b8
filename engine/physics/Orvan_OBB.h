#pragma once
// An oriented box: half extents along its own axes, its centre in world
// space, and its axes in world space as the columns of its orientation.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_OBB
{
public:
    Orvan_OBB() = default;
    Orvan_OBB(const Orvan_AVector3& xHalfExtents, const Orvan_AVector3& xCentre, const Orvan_AMatrix3x3& xOrientation)
        : m_xHalfExtents(xHalfExtents), m_xCentre(xCentre), m_xOrientation(xOrientation)
    {
    }
    // A box in a body's frame, placed at the position and turned by the orientation.
    Orvan_OBB(const Orvan_Bounding_Box& xBox, const Orvan_AVector3& xPosition, const Orvan_AMatrix3x3& xOrientation);
    // As above, unturned.
    Orvan_OBB(const Orvan_Bounding_Box& xBox, const Orvan_AVector3& xPosition);

    // Separating-axis test over the fifteen axes; touching boxes intersect.
    bool Intersects(const Orvan_OBB& xOther) const;

    Orvan_AVector3 m_xHalfExtents;
    Orvan_AVector3 m_xCentre;
    Orvan_AMatrix3x3 m_xOrientation;
};
