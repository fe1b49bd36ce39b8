/*
 * Sets up a box-drop scene and measures how it settles. Grid gives the starts, FloorFor sizes a
 * floor to suit them, TiledFloor makes its quads and Load passes the world to the static zone;
 * Scene::Make then creates the bodies and Step advances them. The measuring methods change nothing
 * and work from each body's state as it is now. World y points down, so heights are negative and
 * the deepest point is the one with the greatest y.
 */
#include "tools/BoxDrop.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_System.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace BoxDrop
{
namespace
{
// All boxes are given this one object's address, so it has to outlive them.
const Orvan_Collision_Box g_xUnitBox(-HALF_EXTENT, HALF_EXTENT, -HALF_EXTENT, HALF_EXTENT, -HALF_EXTENT,
                                     HALF_EXTENT);
constexpr float SLICE = 0.02f;
} // namespace

std::vector<Start> Grid(int iBoxes, float fSpacing, int iPerLayer)
{
    std::vector<Start> axStarts;
    if (iBoxes <= 0)
        return axStarts;
    // Keeps the divisor below at least 1, and centres a scene smaller than one layer by its own
    // size.
    iPerLayer = std::max(1, std::min(iPerLayer, iBoxes));
    // The smallest square that holds a layer: 10 boxes need a side of 4, and at spacing 2 the
    // columns run from -3 to 3.
    const int iSide = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(iPerLayer))));
    const float fFirst = -0.5f * fSpacing * static_cast<float>(iSide - 1);
    for (int i = 0; i < iBoxes; ++i)
    {
        const int iLayer = i / iPerLayer, k = i % iPerLayer;
        const float x = fFirst + fSpacing * static_cast<float>(k % iSide);
        const float z = fFirst + fSpacing * static_cast<float>(k / iSide);
        // Neighbours are staggered by 0, 1 or 2, so the lowest layer has centres at -2.5, -3.5 and
        // -4.5. Boxes above one another share k and so the same stagger, which keeps them exactly
        // 2.5 apart.
        const float y = -(2.0f + HALF_EXTENT) - static_cast<float>(k % 3) - 2.5f * static_cast<float>(iLayer);
        axStarts.push_back({{x, y, z},
                            {0.3f * static_cast<float>(i % 7) - 0.9f, 0.5f, 0.2f * static_cast<float>(i % 5) - 0.4f}});
    }
    return axStarts;
}

PhysicsEnvironmentWriter::World TiledFloor(int iTiles, float fTileSize)
{
    constexpr int SECTOR_TILES = 16;
    PhysicsEnvironmentWriter::World w;
    // Centre of the first tile: three tiles of size 2 have centres at -2, 0 and 2, and the floor
    // spans -3 to 3.
    const float fFirst = -0.5f * fTileSize * static_cast<float>(iTiles - 1);
    for (int sz = 0; sz < iTiles; sz += SECTOR_TILES)
        for (int sx = 0; sx < iTiles; sx += SECTOR_TILES)
        {
            PhysicsEnvironmentWriter::Sector s;
            // The min trims the last sectors of a row or column: 40 tiles a side are cut into 16,
            // 16 and 8.
            for (int z = sz; z < std::min(iTiles, sz + SECTOR_TILES); ++z)
                for (int x = sx; x < std::min(iTiles, sx + SECTOR_TILES); ++x)
                    s.xFaces.push_back(PhysicsEnvironmentWriter::FloorQuad(
                        s, {fFirst + fTileSize * static_cast<float>(x), 0.0f, fFirst + fTileSize * static_cast<float>(z)},
                        0.5f * fTileSize));
            w.xSectors.push_back(s);
        }
    return w;
}

float GridHalfWidth(const std::vector<Start>& axStarts)
{
    float fReach = 0.0f;
    for (const Start& s : axStarts)
        fReach = std::max({fReach, std::fabs(s.xAt.x) + HALF_EXTENT, std::fabs(s.xAt.z) + HALF_EXTENT});
    return fReach;
}

Floor FloorFor(const std::vector<Start>& axStarts, float fTileSize)
{
    constexpr float LEAST_MARGIN = 8.0f;
    float fReach = 0.0f;
    for (const Start& s : axStarts)
    {
        // A box at x 5 and y -10 gets a margin of 0.5 + 10.5 = 11 and so a reach of 16, which
        // takes 16 tiles of size 2.
        const float fMargin = HALF_EXTENT + std::max(LEAST_MARGIN, -s.xAt.y + HALF_EXTENT);
        fReach = std::max({fReach, std::fabs(s.xAt.x) + fMargin, std::fabs(s.xAt.z) + fMargin});
    }
    // Rounding up keeps the floor no narrower than the reach; an empty scene still gets one tile.
    return {std::max(1, static_cast<int>(std::ceil(2.0f * fReach / fTileSize))), fTileSize};
}

bool Load(const PhysicsEnvironmentWriter::World& rxWorld)
{
    // Body and header come from the same layout, so that they describe the same data.
    const PhysicsEnvironmentWriter::Layout L = PhysicsEnvironmentWriter::Build(rxWorld);
    const std::vector<u8> xBody = PhysicsEnvironmentWriter::Body(L);
    return Orvan_Physics_Environment::s_xZone.Process(xBody.data(), static_cast<u32>(xBody.size()),
                                                      PhysicsEnvironmentWriter::Header(L, xBody.size())) == 1;
}

void Scene::Make(const std::vector<Start>& axStarts, float fElasticity, float fFriction)
{
    // Only forgets the pointers; boxes of an earlier call are not destroyed here.
    m_axBoxes.clear();
    for (const Start& s : axStarts)
    {
        Orvan_Physics_Object* pxObject = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
        // A box that can't be created is left out, so places in m_axBoxes need not match those in
        // axStarts.
        if (pxObject == nullptr)
            continue;
        pxObject->SetCollisionObject(&g_xUnitBox);
        pxObject->SetElasticity(fElasticity);
        pxObject->SetFriction(fFriction);
        pxObject->TeleportTo(s.xAt);
        pxObject->SetAngVelocity(s.xSpin);
        m_axBoxes.push_back(pxObject);
    }
}

void Scene::Step()
{
    // Set again before each update, so that a step does not hang on the real clock.
    Orvan_Timers::s_fGameTime = SLICE;
    Orvan_Physics_System::Update();
}

bool Scene::AllAsleep() const
{
    // A scene without boxes counts as asleep.
    return CountAsleep() == static_cast<int>(m_axBoxes.size());
}

int Scene::CountAsleep() const
{
    return static_cast<int>(
        std::count_if(m_axBoxes.begin(), m_axBoxes.end(), [](const Orvan_Physics_Object* o) { return o->IsAsleep(); }));
}

float Scene::Deepest() const
{
    // From where each box stands now: the world vertices a body keeps are
    // those of its last contact test, before its contacts moved it.
    float fDeepest = -1e30f;
    for (const Orvan_Physics_Object* o : m_axBoxes)
    {
        const Orvan_Physics_RigidBodyInstance& b = *o->GetBody();
        const Orvan_AMatrix3x3& M = b.m_xOrientation;
        for (int i = 0; i < 8; ++i)
        {
            // The three bits of i pick the side along each of the box's own axes: i = 5 is plus,
            // minus, plus.
            const Orvan_AVector3 xCorner = b.m_xCentreOfMass + M.GetColumn1() * ((i & 1) ? HALF_EXTENT : -HALF_EXTENT) +
                                           M.GetColumn2() * ((i & 2) ? HALF_EXTENT : -HALF_EXTENT) +
                                           M.GetColumn3() * ((i & 4) ? HALF_EXTENT : -HALF_EXTENT);
            fDeepest = Orvan_Maths::Max(fDeepest, xCorner.y);
        }
    }
    return fDeepest;
}

float Scene::DeepestOverlap() const
{
    // Two unit boxes whose centres are further apart than their corners
    // reach cannot meet.
    const float fReach = 2.0f * std::sqrt(3.0f) * HALF_EXTENT;
    // Starts at the lowest value, about -1.73, which is also the answer when no pair comes within
    // reach.
    float fDeepest = -fReach;
    for (size_t i = 0; i < m_axBoxes.size(); ++i)
        for (size_t j = i + 1; j < m_axBoxes.size(); ++j)
        {
            const Orvan_Physics_RigidBodyInstance& A = *m_axBoxes[i]->GetBody();
            const Orvan_Physics_RigidBodyInstance& B = *m_axBoxes[j]->GetBody();
            const Orvan_AVector3 d = B.m_xCentreOfMass - A.m_xCentreOfMass;
            // Compares squares to spare a root for the many pairs that are far apart.
            if (d.MagnitudeSquared() > fReach * fReach)
                continue;
            const Orvan_AVector3 a[3] = {A.m_xOrientation.GetColumn1(), A.m_xOrientation.GetColumn2(),
                                         A.m_xOrientation.GetColumn3()};
            const Orvan_AVector3 b[3] = {B.m_xOrientation.GetColumn1(), B.m_xOrientation.GetColumn2(),
                                         B.m_xOrientation.GetColumn3()};
            // Half the length of the box's shadow on the unit axis L, where * between vectors is
            // the dot product.
            auto Reach = [](const Orvan_AVector3* e, const Orvan_AVector3& L) {
                return HALF_EXTENT * (std::fabs(L * e[0]) + std::fabs(L * e[1]) + std::fabs(L * e[2]));
            };
            // The least overlap over the separating axes: the faces' normals
            // and the edges' crossings (those of nearly parallel edges left out).
            float fLeast = 1e30f;
            auto Axis = [&](Orvan_AVector3 L) {
                const float fLength = L.Magnitude();
                // The cross product of nearly parallel edges is almost zero, and scaling it to
                // unit length would magnify rounding errors into a false axis.
                if (fLength < 1e-3f)
                    return;
                L = L * (1.0f / fLength);
                // Both half shadows less the distance of the centres along L; a negative value
                // means L parts the boxes. Two aligned boxes 0.9 apart along x overlap by 0.1
                // there and by 1 along y and z, so 0.1 is kept.
                fLeast = std::min(fLeast, Reach(a, L) + Reach(b, L) - std::fabs(L * d));
            };
            // Three normals of each box and nine edge pairs make the 15 axes that settle whether
            // two boxes meet.
            for (int k = 0; k < 3; ++k)
            {
                Axis(a[k]);
                Axis(b[k]);
                for (int m = 0; m < 3; ++m)
                    Axis(a[k] ^ b[m]);
            }
            fDeepest = std::max(fDeepest, fLeast);
        }
    return fDeepest;
}

u64 Scene::Hash() const
{
    // FNV-1a over the words.
    u64 uHash = 1469598103934665603ull;
    auto Add = [&uHash](float f) {
        // Takes the bits rather than the value, so even 0 and -0 hash differently.
        u32 u;
        std::memcpy(&u, &f, sizeof u);
        uHash = (uHash ^ u) * 1099511628211ull;
    };
    for (const Orvan_Physics_Object* o : m_axBoxes)
    {
        const Orvan_Physics_RigidBodyInstance& b = *o->GetBody();
        Add(b.m_xCentreOfMass.x);
        Add(b.m_xCentreOfMass.y);
        Add(b.m_xCentreOfMass.z);
        for (float f : b.m_xOrientation.m)
            Add(f);
    }
    return uHash;
}

namespace
{
bool OverFloor(const Orvan_Physics_Object* o, float fHalfWidth)
{
    // The edge itself counts as over the floor. A centre that is not a number fails the test and
    // so counts as off it.
    const Orvan_AVector3& c = o->GetBody()->m_xCentreOfMass;
    return std::fabs(c.x) <= fHalfWidth && std::fabs(c.z) <= fHalfWidth;
}
} // namespace

int Scene::CountBelowFloor(float fHalfWidth) const
{
    return static_cast<int>(std::count_if(m_axBoxes.begin(), m_axBoxes.end(), [fHalfWidth](const Orvan_Physics_Object* o) {
        // Written as a negation so that a centre exactly at y 0 counts as below too.
        return OverFloor(o, fHalfWidth) && !(o->GetBody()->m_xCentreOfMass.y < 0.0f);
    }));
}

int Scene::CountOffFloor(float fHalfWidth) const
{
    return static_cast<int>(std::count_if(m_axBoxes.begin(), m_axBoxes.end(), [fHalfWidth](const Orvan_Physics_Object* o) {
        return !OverFloor(o, fHalfWidth);
    }));
}
} // namespace BoxDrop
