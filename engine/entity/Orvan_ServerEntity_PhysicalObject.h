#pragma once
// The server half of a physical object. Only its list of live instances and
// its line-of-sight test exist so far.
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_LOS_InputData;
class Orvan_LOS_OutputData;

class Orvan_ServerEntity_PhysicalObject : public Orvan_Entity_Server
{
public:
    explicit Orvan_ServerEntity_PhysicalObject(unsigned int uGUID);
    ~Orvan_ServerEntity_PhysicalObject() override;

    // Records a hit in the output; false when the ray misses.
    virtual bool LOSTest(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) { return false; }

    // The object's place; the origin until physical objects are built.
    virtual Orvan_Vector_3 GetPosition() const { return {0.0f, 0.0f, 0.0f}; }

    f32 m_fHealth = 0.0f;

    static Orvan_Hashed_List<Orvan_ServerEntity_PhysicalObject> s_xList;
};
