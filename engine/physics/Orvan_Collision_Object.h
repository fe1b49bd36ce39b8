#pragma once
// The shape a physical thing collides and is ray-tested with, in its own
// frame: a box, or a triangle mesh (Orvan_CollisionMesh). The caller places
// it with a position and an orientation (row-major, the object's axes as
// columns: a point x of the object stands at position + M x), so one object
// serves every instance of a shape.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"

class Orvan_CollisionMesh;
class Orvan_LOS_InputData;
class Orvan_LOS_OutputData;

// A world-space triangle with the unit normal of (b - a) x (c - a).
struct Orvan_Collision_Poly
{
    Orvan_Vector_3 a, b, c;
    Orvan_Vector_3 xNormal;
};

class Orvan_Collision_Object
{
public:
    Orvan_Collision_Object() = default;
    virtual ~Orvan_Collision_Object() = default;
    Orvan_Collision_Object(const Orvan_Collision_Object&) = delete;
    Orvan_Collision_Object& operator=(const Orvan_Collision_Object&) = delete;

    // Writes at most iMaxCount world triangles at rpxOut, moving it on, and
    // returns how many: the box's twelve, faces y min, x max, z min, y max,
    // x min, z max. A null orientation places without turning.
    virtual int FillPolyArray(int iMaxCount, Orvan_Collision_Poly*& rpxOut, const Orvan_Vector_3& xPosition,
                              const Orvan_Matrix_3x3* pxOrientation) const;
    // Writes the output only for a hit nearer than its fraction; true then.
    virtual bool LOSTest(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                         const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const;
    virtual const Orvan_CollisionMesh* GetMesh() const { return nullptr; }

    // Widens by 0.001 each axis whose minimum equals its maximum.
    void ResetBB();
    const Orvan_Bounding_Box& GetBoundingBox() const { return m_xLocalBB; }
    Orvan_Vector_3 GetBoxCentre() const;

    bool LOSTestRotatedBB(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                          const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const;
    // Against the bounding sphere about the (unturned) box centre.
    bool LOSTestSphere(const Orvan_Vector_3& xPosition, const Orvan_LOS_InputData* pxInput,
                       Orvan_LOS_OutputData* pxOutput) const;

    Orvan_Bounding_Box m_xLocalBB = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float m_fBoundingRadius = 0.0f;
    // Poly flags and runtime material, the defaults of a mesh's polygons.
    u16 m_uFlags = 0;
    i16 m_iMaterial = -1;
    u32 m_uWord = 0;

protected:
    // The ignore test, the bounding sphere about the turned box centre, then
    // the box in the object's frame: false at the first that fails. On
    // success the ray in the object's frame, the box's t and normal.
    bool RejectOrHitRotatedBB(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                              const Orvan_LOS_InputData* pxInput, const Orvan_LOS_OutputData* pxOutput,
                              Orvan_Vector_3& rxLocalStart, Orvan_Vector_3& rxLocalDelta, float& rfT, bool& rbInside,
                              Orvan_Vector_3& rxNormal) const;
    void WriteHit(Orvan_LOS_OutputData* pxOutput, float fT, u16 uFlags, i16 iMaterial,
                  const Orvan_Vector_3& xNormal) const;
};

class Orvan_Collision_Box : public Orvan_Collision_Object
{
public:
    Orvan_Collision_Box(float fXMin, float fXMax, float fYMin, float fYMax, float fZMin, float fZMax);
    explicit Orvan_Collision_Box(const Orvan_Bounding_Box& xBox);

    // New box and radius; flags and material stay.
    void ChangeBB(const Orvan_Bounding_Box& xBox);
};
