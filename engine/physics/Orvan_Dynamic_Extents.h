#pragma once
// Collision extents of dynamic objects: the one place where an object's
// collision shape is chosen, with a handler through which the game answers.
class Orvan_Collision_Object;

class Orvan_Dynamic_Extents
{
public:
    // Bounding-box index, shape hash, owning entity's GUID: the collision
    // object, or null to leave the choice to the engine.
    typedef const Orvan_Collision_Object* (*ExtentsHandler)(int iBox, unsigned int uShapeHash, unsigned int uGUID);
    // Replaces any earlier handler; null removes it.
    static void SetExtentsHandler(ExtentsHandler pfnHandler) { s_pfnExtentsHandler = pfnHandler; }
    static ExtentsHandler s_pfnExtentsHandler;

    // The handler's answer when it gives one, else the default box (shapes
    // and skins have no collision objects of their own yet). Never null.
    static const Orvan_Collision_Object* GetCollisionObject(int iBBIndex, unsigned int uShapeHash, unsigned int uGUID);
};
