#pragma once
// The engine's server actor: only its list of live actors exists, which no
// class fills yet; the look-at trigger walks it.
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"

class Orvan_ServerEntity_Actor : public virtual Orvan_ServerEntity_PhysicalObject
{
public:
    static Orvan_Hashed_List<Orvan_ServerEntity_Actor> s_xList;
};
