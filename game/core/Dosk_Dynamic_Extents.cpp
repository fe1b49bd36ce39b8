/*
 * Picks the collision shape of a dynamic object from a table of fixed boxes or from the engine's
 * shapes and skins. The type functions turn a bounding-box type into a box index, and the handler
 * takes such an index, falling back step by step to a default box. The boxes are statics, so a
 * caller must not free what it receives.
 */
#include "game/core/Dosk_Dynamic_Extents.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Dynamic_Extents.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr unsigned int NO_ENTITY = 999;

const Orvan_Collision_Box s_xDefaultCollisionObject(-0.3f, 0.3f, -2.0f, 0.0f, -0.3f, 0.3f);

// x min, x max, y min, y max, z min, z max (y points down: 0 is the feet).
const Orvan_Collision_Box s_axCollisionBoxes[Dosk_Dynamic_Extents::NUMBER_OF_BOXES] = {
    {-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f},    {-0.4f, 0.4f, -0.4f, 0.4f, -0.4f, 0.4f},
    {-0.05f, 0.05f, -0.05f, 0.05f, -0.05f, 0.05f}, {-0.4f, 0.4f, -2.0f, 0.0f, -0.4f, 0.4f},
    {-0.3f, 0.3f, -2.0f, 0.0f, -0.3f, 0.3f},    {-0.3f, 0.3f, -1.2f, 0.0f, -0.3f, 0.3f},
    {-0.3f, 0.3f, -0.35f, 0.08f, -0.2f, 0.5f},  {-2.6f, 2.8f, -12.0f, 0.0f, -2.0f, 2.0f},
    {-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f},    {-1.2f, 1.2f, -3.6f, -0.4f, -1.6f, 1.5f},
    {-0.9f, 0.9f, -2.5f, 0.0f, -0.9f, 0.9f},    {-0.6f, 0.6f, -2.6f, 0.0f, -0.6f, 0.6f},
    {-0.75f, 0.75f, -2.0f, 0.0f, -0.75f, 0.75f}, {-0.7f, 0.7f, -2.0f, 0.0f, -0.7f, 0.7f},
    {-1.9f, 2.1f, -2.0f, 0.0f, -1.3f, 1.3f},
};

constexpr int BB_TYPES = 12;
constexpr int s_aiBoxOfType[BB_TYPES] = {3, 4, 5, 1, 6, 14, 8, 9, 10, 11, 12, 13};
// Types 9, 10 and 11 differ from the body table: they aim at box 3, 0.8 wide and 2.0 high, instead
// of boxes 11, 12 and 13.
constexpr int s_aiReticleBoxOfType[BB_TYPES] = {3, 4, 5, 1, 6, 14, 8, 9, 10, 3, 3, 3};
} // namespace

const Orvan_Collision_Object* Dosk_Dynamic_Extents::GetCollisionBox(int iBox)
{
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295 and gives
    // null.
    return static_cast<unsigned int>(iBox) < static_cast<unsigned int>(NUMBER_OF_BOXES) ? &s_axCollisionBoxes[iBox]
                                                                                         : nullptr;
}

const Orvan_Collision_Object* Dosk_Dynamic_Extents::GetCollisionObject_ExtentsHandler(int iBox, unsigned int uShapeHash,
                                                                                     unsigned int uGUID)
{
    // A shape's own object overrides the box index, so iBox matters only when the hash finds
    // nothing.
    if (const Orvan_Collision_Object* pxShape = Orvan_Dynamic_Extents::GetCollisionObjectOfShape(uShapeHash))
        return pxShape;
    if (const Orvan_Collision_Object* pxBox = GetCollisionBox(iBox))
        return pxBox;
    if (uGUID != NO_ENTITY)
        if (const Dosk_ServerEntity_PhysicalObject* pxOwner = Dosk_ServerEntity_PhysicalObject::FindEntity(uGUID))
            if (const Orvan_Collision_Object* pxObject =
                    Orvan_Dynamic_Extents::GetCollisionObjectOfSkin(pxOwner->GetSkinHash()))
                return pxObject;
    return &s_xDefaultCollisionObject;
}

int Dosk_Dynamic_Extents::GetCollisionBoxFromBBType(DOSK_BB_TYPE eType)
{
    // Box 0 is a real box, 1.8 high, so an unknown type still gets a shape rather than null.
    return eType >= 0 && eType < BB_TYPES ? s_aiBoxOfType[eType] : 0;
}

int Dosk_Dynamic_Extents::GetReticleCollisionBoxFromBBType(DOSK_BB_TYPE eType)
{
    return eType >= 0 && eType < BB_TYPES ? s_aiReticleBoxOfType[eType] : 0;
}
