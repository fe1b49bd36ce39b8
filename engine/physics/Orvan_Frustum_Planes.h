#pragma once
// A set of planes with a flag that says they must be recomputed before use.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Frustum_Planes
{
public:
    // Both arrays allocated, their contents unset; changed is 1.
    explicit Orvan_Frustum_Planes(int iCount);
    virtual ~Orvan_Frustum_Planes();
    Orvan_Frustum_Planes(const Orvan_Frustum_Planes&) = delete;
    Orvan_Frustum_Planes& operator=(const Orvan_Frustum_Planes&) = delete;

    u8 m_ucChanged = 1;
    int m_iCount = 0;
    f32* m_pfValues = nullptr;
    Orvan_Vector_3* m_pxVectors = nullptr;
};
