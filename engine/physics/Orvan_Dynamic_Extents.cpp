/*
 * Chooses the collision object for a dynamic object by asking several sources in turn and taking
 * the first that is not null. The game's handler comes first, then the shape, then the owner's
 * skin, and last a fixed box, so callers of GetCollisionObject need no null test. The two lookups
 * by hash may return null, and that null is what passes the choice on.
 */
#include "engine/physics/Orvan_Dynamic_Extents.h"

#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/render/Orvan_Shape_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Dynamic_Extents::ExtentsHandler Orvan_Dynamic_Extents::s_pfnExtentsHandler = nullptr;

namespace
{
constexpr unsigned int NO_ENTITY = 999;
// 0.6 by 1.8 by 0.6, lying wholly on the negative y side of the origin. It has static storage, so
// the pointer handed out must not be deleted.
const Orvan_Collision_Box g_xDefaultBox(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
} // namespace

const Orvan_Collision_Object* Orvan_Dynamic_Extents::GetCollisionObjectOfSkin(unsigned int uSkinHash)
{
    if (uSkinHash == 0)
        return nullptr;
    const Orvan_Hierarchy_Skin* pxSkin = Orvan_Animation_System::s_xHandler.GetSkinByHash(uSkinHash);
    return pxSkin != nullptr ? pxSkin->GetCollisionObject() : nullptr;
}

const Orvan_Collision_Object* Orvan_Dynamic_Extents::GetCollisionObjectOfShape(unsigned int uShapeHash)
{
    const Orvan_Shape* pxShape = uShapeHash != 0 ? Orvan_Shape_System::FindShape(uShapeHash) : nullptr;
    if (pxShape == nullptr)
        return nullptr;
    if (pxShape->m_pxSecondMesh != nullptr)
        return pxShape->m_pxSecondMesh;
    // The flag alone decides here: once it is set, the box pointer is returned and the first mesh
    // is not considered.
    if (pxShape->m_uFlags & Orvan_Shape::FLAG_HAS_BOX)
        return pxShape->m_pxCollisionBox;
    return pxShape->m_pxMesh;
}

const Orvan_Collision_Object* Orvan_Dynamic_Extents::GetCollisionObject(int iBBIndex, unsigned int uShapeHash,
                                                                        unsigned int uGUID)
{
    // The handler is the only reader of iBBIndex. A null answer from it falls through to the
    // engine's own choice.
    if (s_pfnExtentsHandler)
        if (const Orvan_Collision_Object* pxObject = s_pfnExtentsHandler(iBBIndex, uShapeHash, uGUID))
            return pxObject;
    if (const Orvan_Collision_Object* pxObject = GetCollisionObjectOfShape(uShapeHash))
        return pxObject;
    // 999 marks an object without an owner, so no entity is looked up for it.
    if (uGUID != NO_ENTITY)
        if (const Orvan_ServerEntity_PhysicalObject* pxOwner = Orvan_ServerEntity_PhysicalObject::FindEntity(uGUID))
            if (const Orvan_Collision_Object* pxObject = GetCollisionObjectOfSkin(pxOwner->GetSkinHash()))
                return pxObject;
    return &g_xDefaultBox;
}
