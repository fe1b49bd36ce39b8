#pragma once
// The game's collision boxes of dynamic objects. Only the engine's handler so far.

class Orvan_Collision_Object;

class Dosk_Dynamic_Extents
{
public:
    // Until the game's boxes exist: none (null).
    static const Orvan_Collision_Object* GetCollisionObject_ExtentsHandler(int iBox, unsigned int uShapeHash,
                                                                          unsigned int uSkinHash);
};
