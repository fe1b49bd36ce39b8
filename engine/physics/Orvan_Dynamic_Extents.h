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

    // The handler's answer when it gives one; else, for a GUID other than
    // 999, the collision object of the skin of the live physical object with
    // that GUID; else the default box. Never null. (Shapes carry no
    // collision object of their own yet, so a shape hash answers nothing.)
    static const Orvan_Collision_Object* GetCollisionObject(int iBBIndex, unsigned int uShapeHash, unsigned int uGUID);
    // The collision object of the skin stored under the hash; null for 0, a
    // skin not loaded or one without a collision object.
    static const Orvan_Collision_Object* GetCollisionObjectOfSkin(unsigned int uSkinHash);
};
