#pragma once
// Body helpers the two halves of the actors share.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Physics_Object;

// Changes a body to type 1 to 3 (others leave it as it is), keeping its place
// and, with bKeepMomentum, its motion; without a body a new one of the type
// is made for the entity. The body to keep, which may be the one given.
Orvan_Physics_Object* Dosk_ChangeActorBodyType(Orvan_Physics_Object* pxBody, int iType, bool bKeepMomentum,
                                               unsigned int uGUID);
// The body's collision box moved to a place; false without a body or a box.
bool Dosk_GetCollisionBoxAt(const Orvan_Physics_Object* pxBody, const Orvan_Vector_3& xPosition,
                            Orvan_Bounding_Box& rxOut);
// A move start (0x8040) of a hash to the client halves of an entity, from it.
void Dosk_SendMoveStart(unsigned int uGUID, u32 uMoveHash, bool bForce);
