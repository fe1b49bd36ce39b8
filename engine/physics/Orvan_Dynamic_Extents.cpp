#include "engine/physics/Orvan_Dynamic_Extents.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_Collision_Object.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Dynamic_Extents::ExtentsHandler Orvan_Dynamic_Extents::s_pfnExtentsHandler = nullptr;

namespace
{
const Orvan_Collision_Box g_xDefaultBox(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
} // namespace

const Orvan_Collision_Object* Orvan_Dynamic_Extents::GetCollisionObject(int iBBIndex, unsigned int uShapeHash,
                                                                        unsigned int uGUID)
{
    if (s_pfnExtentsHandler)
        if (const Orvan_Collision_Object* pxObject = s_pfnExtentsHandler(iBBIndex, uShapeHash, uGUID))
            return pxObject;
    return &g_xDefaultBox;
}
