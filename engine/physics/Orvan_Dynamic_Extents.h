#pragma once
// Collision extents of dynamic objects. Only the game's handler so far.

class Orvan_Collision_Object;

class Orvan_Dynamic_Extents
{
public:
    // Box index, shape hash, skin hash: the collision object, or null.
    typedef const Orvan_Collision_Object* (*ExtentsHandler)(int iBox, unsigned int uShapeHash, unsigned int uSkinHash);
    // Replaces any earlier handler; null removes it.
    static void SetExtentsHandler(ExtentsHandler pfnHandler) { s_pfnExtentsHandler = pfnHandler; }
    static ExtentsHandler s_pfnExtentsHandler;
};
