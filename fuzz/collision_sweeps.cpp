// The narrow-phase tests, contact points, sphere groups and placement over
// shapes and poses made from arbitrary bytes, in a small static world. The
// first byte picks how values are read: as small fixed-point numbers (the
// outputs must then be finite and in range) or as raw floats, with zeros,
// huge values, infinities and NaN (the answers must still be defined: no
// fault, no endless loop, counts within their arrays).
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_CCD.h"
#include "engine/physics/Orvan_Physics_Clip.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_EnvironmentCache.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_SphereGroup.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "fuzz/driver/DoskFuzz.h"
#include "tools/PhysicsEnvironmentWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace PEW = PhysicsEnvironmentWriter;

namespace
{
// Turns one input into shapes, poses and counts through a single Reader, which Sweeps, Clipping,
// Bodies and Groups use in that order, each starting at the byte where the one before stopped.
// SetUp builds the static world once and later runs share it, while physics objects live only
// within a run. Limits on counts and hit times are checked in both modes, finiteness only in the
// bounded one. The seeds spell out values in the order the stages read them, so a read added or
// removed shifts the meaning of all the bytes after it.
typedef Orvan_AVector3 V;

// Keeps a pointer to the input, not a copy, and is passed by reference so that the stages share
// one position. Running out of bytes is no error: the remaining values are all zero.
class Reader
{
public:
    Reader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    uint8_t Byte() { return m_i < m_n ? m_p[m_i++] : 0; }
    // Fixed point of 1/64 in bounded mode, raw bits otherwise.
    float Float()
    {
        // Four bytes, highest first, become the bits of the float: 3F 80 00 00 gives 1.0.
        if (m_bRaw)
        {
            u32 u = 0;
            for (int i = 0; i < 4; ++i)
                u = (u << 8) | Byte();
            float f;
            std::memcpy(&f, &u, 4);
            return f;
        }
        // Dividing a signed 16-bit number by 64 gives values from -512 to just under 512, so
        // bounded input can hold no NaN or infinity.
        const int16_t i = static_cast<int16_t>((Byte() << 8) | Byte());
        return static_cast<float>(i) / 64.0f;
    }
    V Vector()
    {
        // x and y are read before the constructor call because C++ leaves the order of argument
        // evaluation open; separate declarators fix which bytes go where.
        const float x = Float(), y = Float();
        return V(x, y, Float());
    }
    Orvan_AMatrix3x3 Orientation()
    {
        Orvan_AMatrix3x3 m;
        // Raw elements are used as they come, so the matrix need not be a rotation at all.
        if (m_bRaw)
        {
            for (float& f : m.m)
                f = Float();
            return m;
        }
        Orvan_Quat q;
        q.x = Float(), q.y = Float(), q.z = Float(), q.w = Float();
        const float L = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // The smallest non-zero component is 1/64, about 0.016, so in bounded mode only an
        // all-zero quaternion falls back to identity. That is also what an exhausted input gives,
        // and it avoids a division by zero.
        if (!(L > 1e-3f))
        {
            m.Identity();
            return m;
        }
        q.x /= L, q.y /= L, q.z /= L, q.w /= L;
        q.ToMatrix(m);
        return m;
    }
    Orvan_OBB Box()
    {
        V h = Vector();
        // Sizes are made non-negative only in bounded mode; raw boxes may have negative or NaN
        // sizes.
        if (!m_bRaw)
            h = V(std::fabs(h.x), std::fabs(h.y), std::fabs(h.z));
        const V c = Vector();
        return Orvan_OBB(h, c, Orientation());
    }
    // Has to be set before the first Float, since it decides how many bytes a value takes: two or
    // four.
    bool m_bRaw = false;

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_i = 0;
};

// A macro, so that the report carries the text and line of the failing condition. The condition is
// evaluated once, which lets callers put the tested call itself inside it.
#define Check(x) ((x) ? (void)0 : Fail(#x, __LINE__))
[[noreturn]] void Fail(const char* pszWhat, int iLine)
{
    std::fprintf(stderr, "collision_sweeps:%d: %s\n", iLine, pszWhat);
    std::abort();
}

bool Finite(const V& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void SetUp()
{
    // Runs after the first return at once and reuse the world already in s_xZone.
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    Orvan_CommandConsole::EarlyInitialise();
    Orvan_Physics_System::Initialise();
    // Body and header are both made from this one layout, so they describe the same data.
    const PEW::Layout L = PEW::Build(PEW::DemoWorld());
    const std::vector<u8> xBody = PEW::Body(L);
    Orvan_Physics_Environment::s_xZone.Process(xBody.data(), static_cast<u32>(xBody.size()),
                                               PEW::Header(L, xBody.size()));
}

void Sweeps(Reader& r, bool bBounded)
{
    const Orvan_OBB A = r.Box(), B = r.Box();
    const Orvan_Physics_Tri T(r.Vector(), r.Vector(), r.Vector());
    const V v = r.Vector(), c = r.Vector();
    float R = r.Float();
    if (bBounded)
        R = std::fabs(R);

    float t = 1.0f;
    V n(0, 0, 0);
    // A hit has to come strictly before the starting time of 1, with a small tolerance below 0.
    // Comparisons with NaN are false, so a NaN time fails here in raw mode as well.
    if (Orvan_Physics_CCD::FindTimeOfIntersection_SweptOBBVsOBB(A, B, v, t, n, r.Byte() & 1))
        Check(t >= -0.0001f && t < 1.0f && (!bBounded || Finite(n)));

    // Handed in with any value from 0 to 255, not limited to a valid range first.
    unsigned int uAxis = r.Byte();
    bool bEdge = false;
    const float s = Orvan_Physics_CCD::FindTimeOfIntersection_SweptOBBVsTri(A, v, T, n, uAxis, bEdge, r.Byte() & 1);
    // Besides a time from 0 up to but not including 1, exactly 2 and -1 are accepted as answers;
    // for those two the normal is not looked at.
    Check(s == 2.0f || s == -1.0f || (s >= 0.0f && s < 1.0f));
    Check(s == 2.0f || s == -1.0f || !bBounded || Finite(n));

    // Both outputs start finite, so a call that finds nothing and leaves them alone still passes
    // the check.
    float fDepth = 0.0f;
    n = V(0, 0, 0);
    Orvan_Physics_CCD::DoesOBBIntersectTri(A, T, fDepth, n);
    Check(!bBounded || (std::isfinite(fDepth) && Finite(n)));
    Orvan_Physics_CCD::DoesOBBIntersectSphere(A, c, R, fDepth, n);
    Check(!bBounded || (std::isfinite(fDepth) && Finite(n)));
    V q(0, 0, 0);
    Orvan_Physics_CCD::FindPenetration_SphereVsTri(T, c, R, fDepth, n, q);
    Orvan_Physics_CCD::FindClosestPointOnTriangle(c, T.P0, T.P1, T.P2, q);
    Check(!bBounded || Finite(q));

    V axSupport[3];
    // The count must fit the three slots of axSupport, whatever the mode.
    const int k = T.GetSupportFeature(axSupport, v);
    Check(k >= 1 && k <= 3);

    bool bFront;
    float fT = 0.0f;
    // The results of this call and the next are not checked; they only have to return.
    Orvan_Physics_System::RayIntersectsTri(c, v, T.P0, T.P1, T.P2, bFront, fT, 0.001f);
    float fS;
    Orvan_Physics_System::SmallestVectorBetweenTwoLines(T.P0, T.P1, c, c + v, fS, fT);
    V xContact;
    // The time is looked at only on a hit, since a miss may leave the value from the calls above.
    if (Orvan_Physics_System::SweptSphereVsEdge(R, c, v, T.P0, T.P1, xContact, fT))
        Check(fT >= 0.0f && fT <= 1.0f);
}

void Clipping(Reader& r, bool bBounded)
{
    using namespace Orvan_Physics_Clip;
    V axClip[8], axSubject[8], axOut[8], axOther[8];
    // Corners beyond m and n stay zero. The edge calls below take no corner count for their edges,
    // so they need defined values even when m or n is 0.
    for (int i = 0; i < 8; ++i)
        axClip[i] = axSubject[i] = V(0, 0, 0);
    // The remainder by 9 gives 0 to 8, which fits the arrays of eight: a byte of 200 gives 2.
    const unsigned int m = r.Byte() % 9, n = r.Byte() % 9;
    for (unsigned int i = 0; i < m; ++i)
        axClip[i] = r.Vector();
    for (unsigned int i = 0; i < n; ++i)
        axSubject[i] = r.Vector();
    const unsigned int k = ClipPolyToPoly(axClip, m, axSubject, n, axOut);
    // Checked before the loop, which uses k to index axOut.
    Check(k <= MAX_WORKING_CORNERS);
    for (unsigned int i = 0; i < k; ++i)
        Check(!bBounded || Finite(axOut[i]));
    const unsigned int e = ClipEdgeToPoly(axClip, m, axSubject, axOut);
    // An edge is either clipped away or keeps both ends; a single point would be wrong.
    Check(e == 0 || e == 2);
    // Faces are projected only when both sides have the three corners a polygon needs.
    if (m >= 3 && n >= 3)
        Check(ProjectFaceOntoFace(axClip, axSubject, axOut, axOther, m, n) <= MAX_WORKING_CORNERS);
    V a, b;
    ProjectEdgeOntoEdge(axClip, axSubject, a, b);
    Check(!bBounded || (Finite(a) && Finite(b)));
}

void Bodies(Reader& r)
{
    const Orvan_Collision_Box xBoxA(r.Float(), r.Float(), r.Float(), r.Float(), r.Float(), r.Float());
    const Orvan_Collision_Box xBoxB(r.Float(), r.Float(), r.Float(), r.Float(), r.Float(), r.Float());
    Orvan_Physics_Object* pxA = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    Orvan_Physics_Object* pxB = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    // Aborts instead of returning, so that a failed creation cannot pass as a finished run.
    if (!pxA || !pxB)
        std::abort();
    pxA->SetCollisionObject(&xBoxA);
    pxB->SetCollisionObject(&xBoxB);
    Orvan_Physics_RigidBodyInstance* A = pxA->GetBody();
    Orvan_Physics_RigidBodyInstance* B = pxB->GetBody();
    A->SetOrientation(r.Orientation());
    A->TeleportTo(r.Vector());
    B->SetOrientation(r.Orientation());
    B->TeleportTo(r.Vector());
    const V n = r.Vector();
    // Two slots more than the eight contacts allowed, so a slight overshoot shows up as a bad
    // count instead of a write past the array.
    V axOnA[10], axOnB[10];
    Check(Orvan_Physics_CCD::FindContactPointsFromSupportFeatures(axOnA, axOnB, A, B, n) <= 8);
    const Orvan_Physics_Tri T(r.Vector(), r.Vector(), r.Vector());
    Check(Orvan_Physics_CCD::FindContactPoints_OBBTri(axOnA, axOnB, A, T, n) <= 8);

    const Orvan_Physics_SphereGroup g(*A);
    Check(g.GetNumberOfSpheres() >= 1 && g.GetNumberOfSpheres() <= 4);
    // The boxes are locals of this function, so both objects let go of them before they are
    // destroyed and the boxes go out of scope.
    pxA->SetCollisionObject(nullptr);
    pxB->SetCollisionObject(nullptr);
    Orvan_Physics_Object::Destroy(pxA);
    Orvan_Physics_Object::Destroy(pxB);
}

void Groups(Reader& r, bool bBounded)
{
    const Orvan_OBB xBox = r.Box();
    const Orvan_Physics_SphereGroup g(xBox, r.Byte() & 1);
    Check(g.GetNumberOfSpheres() >= 1 && g.GetNumberOfSpheres() <= 4);
    V d = r.Vector();
    // Splits the movement into direction and length: (0, 4, 0) becomes (0, 1, 0) and 4.
    float fDistance = d.NormaliseReturningMagnitude();
    Orvan_Physics_EnvironmentCache c;
    c.Reset();
    Orvan_Bounding_Box xSwept;
    xSwept.Reset();
    // Collects each sphere centre at the start and end of the movement; growing the box by the
    // radius afterwards makes it cover the whole spheres.
    for (unsigned int i = 0; i < g.GetNumberOfSpheres(); ++i)
    {
        xSwept.Set(g.GetSphereCentres()[i]);
        xSwept.Set(g.GetSphereCentres()[i] + d * fDistance);
    }
    // In raw mode the bounds may be NaN or huge, so the cache stays as Reset left it and the
    // sweeps run against that.
    if (bBounded)
    {
        xSwept.Grow(g.GetSphereRadius());
        c.Update(xSwept, 0.1f);
    }
    V n(0, 0, 0);
    unsigned int uFace = 0;
    bool bEdge = false;
    const float s = g.SweptSpheresVsEnvironment(d, fDistance, c, n, uFace, bEdge);
    // The answer may not exceed the distance asked for; with no movement it has to be exactly 0.
    Check(!bBounded || (s >= 0.0f && s <= fDistance));
    Orvan_Physics_CollisionData axRecords[8];
    unsigned int uCount = 0;
    // The limit passed in is 0 to 8, while the check below compares the count with the array size
    // and not with that limit.
    g.SweptSpheresVsEnvironment(d, fDistance, c, axRecords, uCount, r.Byte() % 9);
    Check(uCount <= 8);

    const Orvan_Collision_Box xShape(r.Float(), r.Float(), r.Float(), r.Float(), r.Float(), r.Float());
    const Orvan_Vector_3 p = r.Vector().ToVector3();
    const Orvan_Matrix_3x3 M = r.Orientation().ToMat3();
    // Boxes larger than the world only cost time.
    const Orvan_Bounding_Box& b = xShape.GetBoundingBox();
    // Written as a negated "all below 64" so that NaN extents, for which each comparison is false,
    // also return here.
    if (!(b.fMaxX - b.fMinX < 64.0f && b.fMaxY - b.fMinY < 64.0f && b.fMaxZ - b.fMinZ < 64.0f))
        return;
    const unsigned short uBlocking = static_cast<unsigned short>(r.Byte() << 8 | r.Byte());
    Orvan_Physics_System::CanPlaceObjectAt(p, xShape, 0, -1, uBlocking, true, true);
    Orvan_Physics_System::CanPlaceObjectAt(p, M, xShape, 0, -1, uBlocking, true, true);
    Orvan_Physics_System::CanPlaceSphereStackAt(b, p, 0, r.Float(), -1, true, true, (r.Byte() & 1) ? &M : nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUp();
    Reader r(data, size);
    // Only the lowest bit counts: even first bytes select bounded mode, odd ones raw mode. An
    // empty input reads as 0 and is bounded.
    r.m_bRaw = r.Byte() & 1;
    const bool bBounded = !r.m_bRaw;
    Sweeps(r, bBounded);
    Clipping(r, bBounded);
    Bodies(r);
    Groups(r, bBounded);
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    // Bounded: values as 16-bit fixed point of 1/64.
    auto Fixed = [](std::vector<uint8_t>& s, std::initializer_list<float> xValues) {
        for (float f : xValues)
        {
            // Truncates toward zero: -0.3 becomes -19, stored as FF ED and read back as -0.296875.
            // Values have to stay within the 16-bit range, below 512.
            const int16_t i = static_cast<int16_t>(f * 64.0f);
            s.push_back(static_cast<uint8_t>(static_cast<uint16_t>(i) >> 8));
            s.push_back(static_cast<uint8_t>(i));
        }
    };
    // Highest byte first, to match how Float rebuilds raw values.
    auto Raw = [](std::vector<uint8_t>& s, std::initializer_list<float> xValues) {
        for (float f : xValues)
        {
            u32 u;
            std::memcpy(&u, &f, 4);
            for (int k = 3; k >= 0; --k)
                s.push_back(static_cast<uint8_t>(u >> (8 * k)));
        }
    };
    // A box falling onto a floor triangle, touching boxes, a square over a
    // square, a stack on the demo floor.
    {
        std::vector<uint8_t> s = {0};
        // Ten values for each box: sizes, centre, then the quaternion as x, y, z, w.
        Fixed(s, {0.5f, 0.5f, 0.5f, -1, -2, -1, 0, 0, 0, 1, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 1});
        Fixed(s, {-2, 0, -2, 2, 0, -2, -2, 0, 2, 0, 4, 0, 0, -0.3f, 0, 0.5f});
        // Two flag bytes with the starting uAxis of 3 between them, followed by the two corner
        // counts of 4 for Clipping.
        s.push_back(1);
        s.push_back(3);
        s.push_back(1);
        s.push_back(4);
        s.push_back(4);
        // A square over a turned square, the edge across it.
        Fixed(s, {-1, 0, -1, -1, 0, 1, 1, 0, 1, 1, 0, -1});
        Fixed(s, {0, -0.1f, -1.4f, 1.4f, -0.1f, 0, 0, -0.1f, 1.4f, -1.4f, -0.1f, 0});
        // Two unit boxes, one turned, touching face to face; the floor triangle.
        Fixed(s, {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f});
        // The first box sits one unit below the second, so they meet at y = -0.5. The quaternion
        // (0, 0.38, 0, 0.92) turns the second by about 45 degrees around y.
        Fixed(s, {0, 0, 0, 1, 0, -1, 0, 0, 0.38f, 0, 0.92f, 0, 0, 0, 0, -1, 0});
        Fixed(s, {-2, 0, -2, 2, 0, -2, -2, 0, 2});
        Fixed(s, {0.5f, 2, 0.5f, 0, -3, 0, 0, 0, 0, 1});
        s.push_back(1);
        Fixed(s, {0, 4, 0});
        s.push_back(8);
        Fixed(s, {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0, -0.49f, 0, 0, 0, 0, 1});
        s.push_back(0xFF);
        s.push_back(0xFF);
        Fixed(s, {0.01f});
        s.push_back(1);
        seeds.push_back(s);
    }
    // Raw: NaN, infinities, zero sizes and huge values.
    {
        const float NaN = std::nanf(""), Inf = INFINITY;
        std::vector<uint8_t> s = {1};
        Raw(s, {NaN, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1e30f, -1e30f, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
        // The triangle shrinks to a single point and the movement is infinite along x.
        Raw(s, {0, 0, 0, 0, 0, 0, 0, 0, 0, Inf, 0, 0, 0, 0, 0, 0});
        s.push_back(0);
        s.push_back(200);
        s.push_back(0);
        s.push_back(3);
        s.push_back(3);
        // Two polygons of three corners in one line, so neither has an area. The input ends here,
        // and the later stages read zeros.
        Raw(s, {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0});
        seeds.push_back(s);
    }
    // No bytes and a single zero read the same: bounded mode with every value zero.
    seeds.push_back({});
    seeds.push_back({0});
    return seeds;
}
