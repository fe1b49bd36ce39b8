#pragma once
// The game's collision boxes of dynamic objects: fifteen boxes chosen by the
// game's bounding-box types, with the answer the engine asks for when it
// gives an object its collision shape.

class Orvan_Collision_Object;

// The game's bounding-box types, 0 to 11.
typedef int DOSK_BB_TYPE;

class Dosk_Dynamic_Extents
{
public:
    static constexpr int NUMBER_OF_BOXES = 15;

    // The shape's collision object when the shape has one; else box iBox
    // (0 to 14) when there is one; else, for a GUID other than
    // 999, the collision object of the skin of the game's physical object
    // with that GUID; else the default box. Never null.
    static const Orvan_Collision_Object* GetCollisionObject_ExtentsHandler(int iBox, unsigned int uShapeHash,
                                                                          unsigned int uGUID);
    // The box index of a bounding-box type, for the body and for the aiming
    // reticle; 0 for a type outside 0 to 11.
    static int GetCollisionBoxFromBBType(DOSK_BB_TYPE eType);
    static int GetReticleCollisionBoxFromBBType(DOSK_BB_TYPE eType);
    // Null outside 0 to 14.
    static const Orvan_Collision_Object* GetCollisionBox(int iBox);
};
