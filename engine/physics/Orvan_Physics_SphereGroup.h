#pragma once
// A body's sphere group: one sphere, or a row of two to four equal spheres
// along its box's longest axis, the end spheres touching the box's end faces.
// It stands in for the box when a body moves against the static world: the
// sweeps find how far the group may travel along a direction through the
// faces and edges of an environment cache, and what stops it. Groups are
// built on the stack for one query.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_OBB;
class Orvan_Physics_EnvironmentCache;
class Orvan_Physics_RigidBodyInstance;

// One contact of the second sweep form.
class Orvan_Physics_CollisionData
{
public:
    Orvan_Physics_CollisionData() = default;
    Orvan_Physics_CollisionData(const Orvan_AVector3& xNormal, u32 uPolyFlags, u32 uFaceId, bool bEdge)
        : m_xNormal(xNormal), m_uPolyFlags(uPolyFlags), m_uFaceId(uFaceId), m_bEdge(bEdge)
    {
    }

    static constexpr u32 NO_FACE = 0xFFFFFFFFu;

    // Unit, from the world towards the sphere.
    Orvan_AVector3 m_xNormal;
    // The face's flags with its material's bits; 0 when no face is known.
    u32 m_uPolyFlags;
    // NO_FACE when no face is known.
    u32 m_uFaceId;
    // An edge or an edge's end, not a face.
    bool m_bEdge;
};

class Orvan_Physics_SphereGroup
{
public:
    static constexpr unsigned int MAX_SPHERES = 4;
    // A group that hits nothing moves this much short of what it meets.
    static constexpr float SKIN = 0.005f;

    // By the body's collision proxy: a sphere (radius the largest half
    // extent), a stack, or else one small sphere (half the smallest).
    explicit Orvan_Physics_SphereGroup(const Orvan_Physics_RigidBodyInstance& xBody);
    // A stack along the box's longest axis, or one sphere of the largest
    // half extent.
    Orvan_Physics_SphereGroup(const Orvan_OBB& xBox, bool bStack);

    unsigned int GetNumberOfSpheres() const { return m_uCount; }
    const Orvan_AVector3* GetSphereCentres() const { return m_axCentres; }
    float GetSphereRadius() const { return m_fRadius; }

    // How far the group may move along the unit direction, up to the
    // distance, against the cache's faces (approached from their front) and
    // edges; with the normal, face id and edge flag of what stops it. A
    // group already touching a face does not move. Nothing hit: the
    // distance, and the outputs as they were but the edge flag.
    float SweptSpheresVsEnvironment(const Orvan_AVector3& xDirection, float fDistance,
                                    const Orvan_Physics_EnvironmentCache& xCache, Orvan_AVector3& xNormal,
                                    unsigned int& uFaceId, bool& bEdge) const;
    // The same, describing the final contact in the records: one for a
    // face; for an edge one for each cached face that has it (up to the
    // capacity), or one without a face. The count is left alone when nothing
    // is hit.
    float SweptSpheresVsEnvironment(const Orvan_AVector3& xDirection, float fDistance,
                                    const Orvan_Physics_EnvironmentCache& xCache,
                                    Orvan_Physics_CollisionData* pxRecords, unsigned int& uCount,
                                    unsigned int uCapacity) const;

private:
    void MakeStack(const Orvan_AVector3& h, const Orvan_AVector3& xCentre, const Orvan_AVector3 axAxes[3]);
    void MakeSingle(const Orvan_AVector3& xCentre, float fRadius);
    // The sweep of both forms: records null for the first.
    float Sweep(const Orvan_AVector3& d, float fDistance, const Orvan_Physics_EnvironmentCache& xCache,
                float fTolerance, Orvan_AVector3& xNormal, unsigned int& uFaceId, bool& bEdge,
                Orvan_Physics_CollisionData* pxRecords, unsigned int* puCount, unsigned int uCapacity) const;

    u32 m_uCount;
    float m_fRadius;
    Orvan_AVector3 m_axCentres[MAX_SPHERES];
};
