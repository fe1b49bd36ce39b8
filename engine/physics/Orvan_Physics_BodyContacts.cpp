// A body's contacts with the static world: found in its environment cache,
// gathered into clusters that share a normal, turned into velocity changes by
// sequential impulses with elasticity and friction, and relaxed out of the
// world by moving the centre of mass along the cluster normals.
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_RigidBodyDefinition.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_SphereGroup.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "engine/physics/Orvan_Physics_Tri.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
typedef Orvan_Physics_RigidBodyInstance Body;
typedef Orvan_Physics_ContactCluster Cluster;
typedef Orvan_AVector3 V;

constexpr float SAME = 1e-6f;
constexpr float FLOOR_LIMIT = -0.70710677f;
constexpr float FACING = -0.1f;
constexpr float SWEPT_RAY_STEPS = 2.0f;
constexpr float NO_BOUNCE_SPEED = -0.01f;
constexpr int SWEEPS = 10;
constexpr u32 MAX_VEHICLE_CONTACTS = 50;
constexpr float STILL = 0.0001f;
constexpr float SPIN_DAMPING = 0.1f;
constexpr float RELAX_PUSH = 0.0002f;
constexpr float RELAX_SHARE = 0.5f;
constexpr int RELAX_MORE_PASSES = 9;
constexpr float RELAX_DEEP = 0.05f;
// A corner this close to a face touches it. The push-out leaves a body up to
// half its extra push clear of the face, and its contacts, solved again at
// the next step, held it there: no corner reached the face and the contact
// was gone for a step. A box resting on the floor under another lost its
// floor contact, and the friction with it, at every other step.
constexpr float TOUCHING = RELAX_PUSH;

// One contact point of the solver.
struct VelocityContact
{
    V r;
    V n;
    float fTargetNormalVelocity;
    float fEffectiveMass;
};

bool Corners(unsigned int uFaceId, V& A, V& B, V& C)
{
    const Orvan_Physics_Environment_Vertex* a = Orvan_Physics_Environment::GetFaceVertex(uFaceId, 0);
    const Orvan_Physics_Environment_Vertex* b = Orvan_Physics_Environment::GetFaceVertex(uFaceId, 1);
    const Orvan_Physics_Environment_Vertex* c = Orvan_Physics_Environment::GetFaceVertex(uFaceId, 2);
    if (a == nullptr || b == nullptr || c == nullptr)
        return false;
    A = V(*a);
    B = V(*b);
    C = V(*c);
    return true;
}

V Normalised(V v)
{
    v.Normalise();
    return v;
}

bool Inside(const Orvan_Bounding_Box& b, const V& p)
{
    return p.x >= b.fMinX && p.x <= b.fMaxX && p.y >= b.fMinY && p.y <= b.fMaxY && p.z >= b.fMinZ &&
           p.z <= b.fMaxZ;
}

void ZeroWhenStill(V& v)
{
    if (v.Magnitude() < STILL)
        v.Zero();
}

// 1 / (inverse mass + n . (((r x n) I^-1) x r)), 0 when that sum is 0.
float EffectiveMass(float fInvMass, const Orvan_AMatrix3x3& xInvInertia, const V& r, const V& n)
{
    const float K = fInvMass + ((((r ^ n) * xInvInertia) ^ r) * n);
    return K != 0.0f ? 1.0f / K : 0.0f;
}

V VelocityAt(const Body& xBody, const V& r)
{
    V v;
    xBody.CalculateVelocityOfRelativePointOnBody(r, v);
    return v;
}

// The point a body's contact responses turn about: its centre of mass, or the
// rendering position of an actor moved as a vehicle. False for any other
// actor, which takes no responses.
bool ResponseOrigin(Body& rxBody, V& rxOrigin)
{
    if (rxBody.m_bActor && !rxBody.m_bActorMoveAsVehicle)
        return false;
    rxOrigin = rxBody.m_xCentreOfMass;
    if (rxBody.m_bActorMoveAsVehicle)
    {
        rxBody.CalculateRenderingPosition();
        rxOrigin = rxBody.m_xPosition;
    }
    return true;
}
} // namespace

void Orvan_Physics_RigidBodyInstance::TestForNewContacts()
{
    SetCollisionTestAABB(true);
    if (m_uCollisionProxy == PROXY_SPHERE || m_uCollisionProxy == PROXY_SPHERE_STACK)
    {
        TestForNewContacts_SphereStack();
    }
    else
    {
        TestForNewContacts_ObjectVertices();
        TestForNewContacts_EnvironmentVertices();
        TestForNewContacts_Edges();
    }
    if (m_xContactClusters.IsEmpty())
        return;
    if (m_bActorMoveAsVehicle)
        CalculateAllCollisionResponses(false);
    else
        for (const Cluster* pxCluster = m_xContactClusters.GetFirstCluster(); pxCluster != nullptr;
             pxCluster = pxCluster->GetNextCluster())
            CalculateCollisionResponses(pxCluster, false);
    RelaxPositionConstraints();
}

void Orvan_Physics_RigidBodyInstance::AddContactPosition(const V& p, const V& n, float fDepth)
{
    if (n * GetGravityDirection() < FLOOR_LIMIT)
    {
        m_bInContactWithFloor = 1;
        m_bSupported = 1;
    }
    m_bHitSomething = 1;

    Cluster* pxCluster = m_xContactClusters.GetFirstCluster();
    for (; pxCluster != nullptr; pxCluster = pxCluster->m_pxNext)
    {
        if (pxCluster->m_uNumberOfContacts == 0)
        {
            pxCluster->m_xNormal = n;
            break;
        }
        if ((n - pxCluster->m_xNormal).MagnitudeSquared() < SAME &&
            pxCluster->m_uNumberOfContacts < Cluster::MAX_CONTACTS)
            break;
    }
    if (pxCluster == nullptr)
    {
        pxCluster = Cluster::Create();
        // No record to be had: the contact is lost, as an allocation that
        // fails is skipped.
        if (pxCluster == nullptr)
            return;
        pxCluster->m_xNormal = n;
        m_xContactClusters.Push(pxCluster);
    }
    pxCluster->m_fPlaneDistance =
        Orvan_Maths::Max(pxCluster->m_fPlaneDistance, fDepth + m_xCentreOfMass * pxCluster->m_xNormal);
    for (u32 i = 0; i < pxCluster->m_uNumberOfContacts; ++i)
        if ((pxCluster->m_axPositions[i] - p).MagnitudeSquared() < SAME)
            return;
    pxCluster->m_axPositions[pxCluster->m_uNumberOfContacts++] = p;
}

void Orvan_Physics_RigidBodyInstance::TestForNewContacts_ObjectVertices()
{
    if (m_pxDefinition == nullptr)
        return;
    const Orvan_Physics_RigidBody_ObjectMesh* pxMesh = m_pxDefinition->GetObjectMesh();
    const u32 uCount = Orvan_Maths::Min(m_uNumberOfWorldVertices, pxMesh->GetNumberOfVertices());
    // What a corner brings to every face, worked out for the first face
    // that needs it: its normal in the world, and the two lines it is
    // tested along with their lengths.
    struct Corner
    {
        V xNormal;
        V xPathFrom, xPath, xOut;
        float fMoved, fOut;
        bool bNormal, bLines;
    };
    constexpr u32 MOST_CORNERS = 16;
    Corner axCorners[MOST_CORNERS];
    for (u32 i = 0; i < Orvan_Maths::Min(uCount, MOST_CORNERS); ++i)
        axCorners[i].bNormal = axCorners[i].bLines = false;
    Corner xSpare;
    auto CornerOf = [&](u32 i) -> Corner& {
        Corner& c = i < MOST_CORNERS ? axCorners[i] : xSpare;
        if (i >= MOST_CORNERS)
            c.bNormal = c.bLines = false;
        return c;
    };

    // Faces within touching distance of the swept body.
    Orvan_Bounding_Box xReach = m_xCollisionTestBox;
    xReach.Grow(TOUCHING);
    for (const Orvan_Physics_EnvironmentCache_Face* pxFace = m_xEnvironmentCache.GetFaceList(); pxFace != nullptr;
         pxFace = pxFace->m_pxNext)
    {
        V A, B, C;
        if (!Corners(pxFace->m_uFaceID, A, B, C) || !Orvan_Physics_Environment::DoesFaceIntersectAABB(A, B, C, xReach))
            continue;
        const V n = Normalised((B - A) ^ (C - A));
        const Orvan_Physics_RayTri xTri(A, B, C);
        for (u32 i = 0; i < uCount; ++i)
        {
            Corner& c = CornerOf(i);
            if (!c.bNormal)
            {
                c.xNormal = V(pxMesh->GetVertexNormal(i)) * m_xOrientation;
                c.bNormal = true;
            }
            if (c.xNormal * n >= FACING)
                continue;
            const V& P = m_pxCurrentWorldVertices[i];
            const float fDepth = (A - P) * n;
            // A corner just clear of the face has a depth a little below 0.
            if (!(fDepth >= -TOUCHING))
                continue;
            if (!c.bLines)
            {
                const V& Q = m_pxPreviousWorldVertices[i];
                const V m = P - Q;
                c.fMoved = m.Magnitude();
                if (c.fMoved != 0.0f)
                {
                    c.xPathFrom = Q * 2.0f - P;
                    c.xPath = m * (1.0f / c.fMoved);
                }
                c.xOut = P - m_xCentreOfMass;
                c.fOut = c.xOut.Magnitude();
                if (c.fOut != 0.0f)
                    c.xOut = c.xOut * (1.0f / c.fOut);
                c.bLines = true;
            }
            float t = 0.0f;
            // The corner's path of the step, from a step before where it
            // started, must cross the face...
            if (c.fMoved != 0.0f && xTri.IntersectsFront(c.xPathFrom, c.xPath, t, 0.0f) && t >= 0.0f &&
                t <= SWEPT_RAY_STEPS * c.fMoved)
            {
                AddEnvironmentCollisionReport(pxFace->m_uFaceID, n);
                AddContactPosition(P, n, fDepth);
                continue;
            }
            // ... or else the line from the centre out to the corner.
            if (c.fOut == 0.0f)
                continue;
            // (which meets a face the corner stands clear of a little beyond
            // the corner).
            if (xTri.IntersectsFront(m_xCentreOfMass, c.xOut, t, 0.0f) && t >= 0.0f &&
                (t - c.fOut) * -(c.xOut * n) <= TOUCHING)
            {
                AddEnvironmentCollisionReport(pxFace->m_uFaceID, n);
                AddContactPosition(P, n, fDepth);
            }
        }
    }
}

void Orvan_Physics_RigidBodyInstance::TestForNewContacts_EnvironmentVertices()
{
    if (m_pxDefinition == nullptr)
        return;
    const Orvan_Physics_RigidBody_ObjectMesh* pxMesh = m_pxDefinition->GetObjectMesh();
    // The body's face normals in the world, worked out for the first world
    // corner inside the box.
    constexpr u32 MOST_FACES = 16;
    V axNormals[MOST_FACES];
    bool bNormals = false;
    auto NormalOf = [&](u32 f) {
        return f < MOST_FACES ? axNormals[f] : V(pxMesh->m_pxFaceNormals[f]) * m_xOrientation;
    };
    for (const Orvan_Physics_EnvironmentCache_Corner* pxCorner = m_xEnvironmentCache.GetCornerList();
         pxCorner != nullptr; pxCorner = pxCorner->m_pxNext)
    {
        const Orvan_Physics_Environment_Vertex* pxVertex = Orvan_Physics_Environment::GetVertex(pxCorner->m_uVertex);
        if (pxVertex == nullptr)
            continue;
        const V xV(*pxVertex);
        if (!Inside(m_xCollisionTestBox, xV))
            continue;
        if (!bNormals)
        {
            for (u32 f = 0; f < Orvan_Maths::Min(pxMesh->m_uNumberOfFaces, MOST_FACES); ++f)
                axNormals[f] = V(pxMesh->m_pxFaceNormals[f]) * m_xOrientation;
            bNormals = true;
        }
        bool bOutside = false, bAny = false;
        float fLeast = 0.0f;
        V xNormal(0.0f, 0.0f, 0.0f);
        for (u32 f = 0; f < pxMesh->m_uNumberOfFaces && !bOutside; ++f)
        {
            const u16 uFirst = pxMesh->m_pauFaceVertices[f][0];
            if (uFirst >= m_uNumberOfWorldVertices)
                continue;
            const V N = NormalOf(f);
            const float d = (m_pxCurrentWorldVertices[uFirst] - xV) * N;
            if (!(d >= 0.0f))
                bOutside = true;
            else if (!bAny || d < fLeast)
            {
                bAny = true;
                fLeast = d;
                xNormal = -N;
            }
        }
        if (!bOutside && bAny)
            AddContactPosition(xV, xNormal, fLeast);
    }
}

void Orvan_Physics_RigidBodyInstance::TestForNewContacts_Edges()
{
    if (m_pxDefinition == nullptr)
        return;
    const Orvan_Physics_RigidBody_ObjectMesh* pxMesh = m_pxDefinition->GetObjectMesh();
    // A world edge with its unit direction and length, worked out once for
    // all the body's edges.
    struct WorldEdge
    {
        V E0, E1, e;
        float L;
    };
    auto Along = [](const V& E0, const V& E1) {
        WorldEdge w{E0, E1, E1 - E0, 0.0f};
        w.L = w.e.Magnitude();
        if (w.L != 0.0f)
            w.e *= 1.0f / w.L;
        return w;
    };
    // One body edge against a world edge that passes through the triangle
    // of the body edge's ends and the centre: a contact where the two edges
    // come nearest inside both.
    auto Meet = [this](const V& P0, const V& P1, const V& xEdgeNormal, const WorldEdge& w) {
        const V& E0 = w.E0;
        const V& E1 = w.E1;
        float s = 0.0f, u = 0.0f;
        if (!Orvan_Physics_System::SmallestVectorBetweenTwoLines(P0, P1, E0, E1, s, u))
            return;
        const V qb = P0 + (P1 - P0) * s;
        const V qe = E0 + (E1 - E0) * u;
        V n = Normalised((E1 - E0) ^ (P1 - P0));
        if (n * xEdgeNormal > 0.0f)
            n = -n;
        const float fDepth = (qe - qb) * n;
        if (fDepth > 0.0f)
            AddContactPosition(qb, n, fDepth);
    };
    auto Through = [](float t, const WorldEdge& w) { return t >= 0.0f && t <= w.L; };

    // The world's edges that reach the box are found once for all the
    // body's edges, and tested four at a time; a longer list than the table
    // holds is walked whole for each body edge.
    constexpr u32 MOST_EDGES = 64;
    WorldEdge axEdges[MOST_EDGES];
    Orvan_Physics_RayTri::Lines4 axLines[MOST_EDGES / 4];
    u32 uEdges = 0;
    bool bOverflow = false;
    for (const Orvan_Physics_EnvironmentCache_Edge* pxEdge = m_xEnvironmentCache.GetEdgeList(); pxEdge != nullptr;
         pxEdge = pxEdge->m_pxNext)
    {
        V E0, E1;
        if (!pxEdge->GetEnds(E0, E1) || !Orvan_Physics_Environment::DoesEdgeIntersectAABB(E0, E1, m_xCollisionTestBox))
            continue;
        if (uEdges == MOST_EDGES)
        {
            bOverflow = true;
            break;
        }
        axEdges[uEdges++] = Along(E0, E1);
    }
    if (uEdges == 0)
        return;
    const u32 uGroups = (uEdges + 3) / 4;
    for (u32 i = 0; i < 4 * uGroups; ++i)
    {
        Orvan_Physics_RayTri::Lines4& l = axLines[i / 4];
        const u32 j = i % 4;
        const bool bEdge = i < uEdges;
        l.ox[j] = bEdge ? axEdges[i].E0.x : 0.0f;
        l.oy[j] = bEdge ? axEdges[i].E0.y : 0.0f;
        l.oz[j] = bEdge ? axEdges[i].E0.z : 0.0f;
        l.dx[j] = bEdge ? axEdges[i].e.x : 0.0f;
        l.dy[j] = bEdge ? axEdges[i].e.y : 0.0f;
        l.dz[j] = bEdge ? axEdges[i].e.z : 0.0f;
    }

    for (u32 k = 0; k < pxMesh->m_uNumberOfEdges; ++k)
    {
        const Orvan_Physics_RigidBody_ObjectEdge& xBodyEdge = pxMesh->m_pxEdges[k];
        if (xBodyEdge.m_auVertices[0] >= m_uNumberOfWorldVertices ||
            xBodyEdge.m_auVertices[1] >= m_uNumberOfWorldVertices)
            continue;
        const V& P0 = m_pxCurrentWorldVertices[xBodyEdge.m_auVertices[0]];
        const V& P1 = m_pxCurrentWorldVertices[xBodyEdge.m_auVertices[1]];
        const V xEdgeNormal = V(xBodyEdge.m_xNormal) * m_xOrientation;
        // The world edge must pass through the triangle of the body's edge
        // and its centre.
        const Orvan_Physics_RayTri xTri(P0, P1, m_xCentreOfMass);
        if (!bOverflow)
        {
            for (u32 g = 0; g < uGroups; ++g)
            {
                float afT[4];
                const unsigned int uHits = xTri.IntersectsFour(axLines[g], afT);
                for (u32 j = 0; uHits != 0 && j < 4; ++j)
                    if ((uHits >> j) & 1u && Through(afT[j], axEdges[4 * g + j]))
                        Meet(P0, P1, xEdgeNormal, axEdges[4 * g + j]);
            }
            continue;
        }
        for (const Orvan_Physics_EnvironmentCache_Edge* pxEdge = m_xEnvironmentCache.GetEdgeList(); pxEdge != nullptr;
             pxEdge = pxEdge->m_pxNext)
        {
            V E0, E1;
            if (!pxEdge->GetEnds(E0, E1) || !Orvan_Physics_Environment::DoesEdgeIntersectAABB(E0, E1, m_xCollisionTestBox))
                continue;
            const WorldEdge w = Along(E0, E1);
            bool bFront = false;
            float t = 0.0f;
            if (xTri.Intersects(w.E0, w.e, bFront, t, 0.0f) && Through(t, w))
                Meet(P0, P1, xEdgeNormal, w);
        }
    }
}

void Orvan_Physics_RigidBodyInstance::TestForNewContacts_SphereStack()
{
    if (m_pxDefinition == nullptr)
        return;
    const Orvan_Physics_SphereGroup xGroup(*this);
    const u32 uSpheres = xGroup.GetNumberOfSpheres();
    const V* pxCentres = xGroup.GetSphereCentres();
    const float r = xGroup.GetSphereRadius();
    V W(0.0f, 0.0f, 0.0f);
    float Lh = 0.0f;
    if (uSpheres > 1)
    {
        const V h = GetHalfExtents();
        if (h.x > h.y && h.x > h.z)
        {
            W = m_xOrientation.GetColumn1();
            Lh = h.x;
        }
        else if (h.y > h.z)
        {
            W = m_xOrientation.GetColumn2();
            Lh = h.y;
        }
        else
        {
            W = m_xOrientation.GetColumn3();
            Lh = h.z;
        }
    }

    for (const Orvan_Physics_EnvironmentCache_Face* pxFace = m_xEnvironmentCache.GetFaceList(); pxFace != nullptr;
         pxFace = pxFace->m_pxNext)
    {
        V A, B, C;
        if (!Corners(pxFace->m_uFaceID, A, B, C))
            continue;
        const V n = Normalised((B - A) ^ (C - A));
        bool bFront = false;
        float t = 0.0f;
        for (u32 i = 0; i < uSpheres; ++i)
        {
            if (Orvan_Physics_System::RayIntersectsTri(pxCentres[i], -n, A, B, C, bFront, t, 0.0f) && bFront &&
                t >= 0.0f && r - t > 0.0f)
            {
                AddEnvironmentCollisionReport(pxFace->m_uFaceID, n);
                AddContactPosition(pxCentres[i] - n * t, n, r - t);
            }
        }
        if (uSpheres > 1 && Orvan_Physics_System::RayIntersectsTri(m_xCentreOfMass, W, A, B, C, bFront, t, 0.0f))
        {
            if (bFront && t >= 0.0f && Lh - t > 0.0f)
            {
                AddEnvironmentCollisionReport(pxFace->m_uFaceID, -W);
                AddContactPosition(m_xCentreOfMass + W * t, -W, Lh - t);
            }
            else if (!bFront && t < 0.0f && Lh + t > 0.0f)
            {
                AddEnvironmentCollisionReport(pxFace->m_uFaceID, W);
                AddContactPosition(m_xCentreOfMass + W * t, W, Lh + t);
            }
        }
    }

    for (const Orvan_Physics_EnvironmentCache_Edge* pxEdge = m_xEnvironmentCache.GetEdgeList(); pxEdge != nullptr;
         pxEdge = pxEdge->m_pxNext)
    {
        V E0, E1;
        if (!pxEdge->GetEnds(E0, E1))
            continue;
        for (u32 i = 0; i < uSpheres; ++i)
        {
            V q;
            Orvan_Maths::GetNearestPointOnLineSegment(E0, E1, pxCentres[i], q);
            const V d = pxCentres[i] - q;
            const float d2 = d.MagnitudeSquared();
            if (d2 > 0.0f && d2 < r * r)
            {
                const float fLength = Orvan_Maths::Sqrt(d2);
                AddContactPosition(q, d * (1.0f / fLength), r - fLength);
            }
        }
    }
}

void Orvan_Physics_RigidBodyInstance::CalculateCollisionResponses(const Cluster* pxCluster, bool bNoBounce)
{
    V o;
    if (!ResponseOrigin(*this, o))
        return;
    const float fInvMass = GetInvMass(true);
    const float fFriction = m_fFriction;
    const float k = Orvan_Maths::Min(fFriction, 1.0f);
    const V& n = pxCluster->m_xNormal;
    const u32 uCount = Orvan_Maths::Min(pxCluster->m_uNumberOfContacts, Cluster::MAX_CONTACTS);
    const Orvan_AMatrix3x3& I = m_xWorldInvInertiaTensor;

    VelocityContact axContacts[Cluster::MAX_CONTACTS];
    float fImpulses = 0.0f;
    V xPositions(0.0f, 0.0f, 0.0f);
    u32 uApproaching = 0;
    for (u32 i = 0; i < uCount; ++i)
    {
        VelocityContact& c = axContacts[i];
        const V& p = pxCluster->m_axPositions[i];
        c.r = p - o;
        c.fEffectiveMass = EffectiveMass(fInvMass, I, c.r, n);
        const float vn = VelocityAt(*this, c.r) * n;
        if (vn < 0.0f)
        {
            float e = bNoBounce ? 0.0f : m_fElasticity;
            if (vn > NO_BOUNCE_SPEED)
                e = 0.0f;
            c.fTargetNormalVelocity = -vn * e;
            fImpulses += c.fEffectiveMass * (-vn * (1.0f + e));
            xPositions += p;
            ++uApproaching;
        }
        else
        {
            c.fTargetNormalVelocity = vn;
        }
    }

    // With nothing approaching every impulse would be nought.
    if (uApproaching != 0)
    {
        const int iSweeps = uCount == 1 ? 1 : SWEEPS;
        for (int iSweep = 0; iSweep < iSweeps; ++iSweep)
            for (u32 i = 0; i < uCount; ++i)
            {
                const VelocityContact& c = axContacts[i];
                if (c.fEffectiveMass > 0.0f)
                    ApplyImpulseAtRelativePosition(
                        c.r, n * ((c.fTargetNormalVelocity - VelocityAt(*this, c.r) * n) * c.fEffectiveMass));
            }
    }
    ZeroWhenStill(m_xAngularVelocity);

    if (uApproaching != 0)
    {
        const float fInvCount = 1.0f / static_cast<float>(uApproaching);
        const V c = xPositions * fInvCount;
        // Friction is bounded by the whole normal impulse: one point's share
        // of it made friction 1 hold a box resting on four corners like 0.25.
        const float J = fImpulses;
        const V v = CalculateVelocityOfPointOnBody(c);
        const V rc = c - o;
        V t = v - n * (v * n);
        const float s = t.Magnitude();
        if (s > STILL)
        {
            t *= 1.0f / s;
            const V w = ((rc ^ t) * I) ^ rc;
            const float fTurn = fInvMass + w * t;
            const float jt = Orvan_Maths::Min(s / fTurn, Orvan_Maths::Abs(J) * fFriction);
            // A sliding contact on a body that takes no impulse gives 0 / 0.
            if (jt == jt)
                ApplyImpulseAtRelativePosition(rc, t * -jt);
            m_xAngularVelocity -= n * (SPIN_DAMPING * k * (m_xAngularVelocity * n));
        }
    }
    ZeroWhenStill(m_xAngularVelocity);
    ZeroWhenStill(m_xLinearVelocity);
}

void Orvan_Physics_RigidBodyInstance::CalculateAllCollisionResponses(bool bNoBounce)
{
    V o;
    if (!ResponseOrigin(*this, o))
        return;
    const float fInvMass = GetInvMass(true);
    const Orvan_AMatrix3x3& I = m_xWorldInvInertiaTensor;

    VelocityContact axContacts[MAX_VEHICLE_CONTACTS];
    u32 uCount = 0;
    for (const Cluster* pxCluster = m_xContactClusters.GetFirstCluster();
         pxCluster != nullptr && uCount < MAX_VEHICLE_CONTACTS; pxCluster = pxCluster->m_pxNext)
    {
        const u32 uInCluster = Orvan_Maths::Min(pxCluster->m_uNumberOfContacts, Cluster::MAX_CONTACTS);
        for (u32 i = 0; i < uInCluster && uCount < MAX_VEHICLE_CONTACTS; ++i)
        {
            VelocityContact& c = axContacts[uCount++];
            c.n = pxCluster->m_xNormal;
            c.r = pxCluster->m_axPositions[i] - o;
            c.fEffectiveMass = EffectiveMass(fInvMass, I, c.r, c.n);
            const float vn = VelocityAt(*this, c.r) * c.n;
            if (vn < 0.0f)
            {
                float e = bNoBounce ? 0.0f : m_fElasticity;
                if (vn > NO_BOUNCE_SPEED)
                    e = 0.0f;
                c.fTargetNormalVelocity = -vn * e;
            }
            else
            {
                c.fTargetNormalVelocity = vn;
            }
        }
    }

    const int iSweeps = uCount == 1 ? 1 : SWEEPS;
    for (int iSweep = 0; iSweep < iSweeps; ++iSweep)
        for (u32 i = 0; i < uCount; ++i)
        {
            const VelocityContact& c = axContacts[i];
            if (c.fEffectiveMass > 0.0f)
                ApplyImpulseAtRelativePosition(
                    c.r, c.n * ((c.fTargetNormalVelocity - VelocityAt(*this, c.r) * c.n) * c.fEffectiveMass));
        }
    ZeroWhenStill(m_xAngularVelocity);
    ZeroWhenStill(m_xLinearVelocity);
}

void Orvan_Physics_RigidBodyInstance::RelaxPositionConstraints()
{
    // Where friction holds, a free body goes back the way it came this step
    // (no further than it came), as far as each push needs along its normal:
    // pushed out along a slope's normal instead, a body that sank straight
    // down into the slope crept down it at every step.
    const V m = m_xCentreOfMass - m_xPreviousCentreOfMass;
    const float fMoved = m.Magnitude();
    const float k = Orvan_Maths::Min(m_fFriction, 1.0f);
    float fBackLeft = m_bActor ? 0.0f : fMoved;
    for (int iPass = 0; iPass <= RELAX_MORE_PASSES; ++iPass)
    {
        bool bMoved = false;
        float fDeepest = 0.0f;
        for (const Cluster* pxCluster = m_xContactClusters.GetFirstCluster(); pxCluster != nullptr;
             pxCluster = pxCluster->m_pxNext)
        {
            const V& n = pxCluster->m_xNormal;
            const float d = pxCluster->m_fPlaneDistance - m_xCentreOfMass * n;
            if (d > 0.0f)
            {
                const float fPush = (RELAX_PUSH + d) * RELAX_SHARE;
                const float fInto = -(m * n);
                const float fBack = fInto > 0.0f ? fPush * fMoved / fInto : 0.0f;
                if (fInto > 0.0f && fInto * fInto * (1.0f + k * k) >= fMoved * fMoved && fBack <= fBackLeft)
                {
                    m_xCentreOfMass -= m * (fBack / fMoved);
                    fBackLeft -= fBack;
                }
                else
                {
                    m_xCentreOfMass += n * fPush;
                }
                bMoved = true;
                fDeepest = Orvan_Maths::Max(fDeepest, d);
            }
        }
        if (!bMoved)
            return;
        if (iPass == 0 && !m_bActor && fDeepest < RELAX_DEEP)
            return;
    }
}
