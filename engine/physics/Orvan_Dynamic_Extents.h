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

    // The handler's answer when it gives one; else the collision object of
    // the shape of that hash; else, for a GUID other than 999, the collision
    // object of the skin of the live physical object with that GUID; else
    // the default box. Never null.
    static const Orvan_Collision_Object* GetCollisionObject(int iBBIndex, unsigned int uShapeHash, unsigned int uGUID);
    // The shape's own collision mesh when it has one, else its box when its
    // flags say it has one, else its first mesh; null for 0, a shape not
    // loaded or one with nothing of these.
    static const Orvan_Collision_Object* GetCollisionObjectOfShape(unsigned int uShapeHash);
    // The collision object of the skin stored under the hash; null for 0, a
    // skin not loaded or one without a collision object.
    static const Orvan_Collision_Object* GetCollisionObjectOfSkin(unsigned int uSkinHash);
};
