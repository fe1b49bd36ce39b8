#pragma once
// Unit boxes dropped onto a floor until they all sleep: the scene of the
// phys_drop program, the box-drop benchmark and the tests that check that
// bodies come to rest on the static world.
#include "engine/core/Orvan_Vector.h"
#include "tools/PhysicsEnvironmentWriter.h"

#include <vector>

class Orvan_Physics_Object;

namespace BoxDrop
{
constexpr float HALF_EXTENT = 0.5f;

struct Start
{
    Orvan_Vector_3 xAt;
    Orvan_Vector_3 xSpin; // radians per second
};

// n boxes in layers of a square grid, `spacing` apart and centred over the
// origin, their lowest points 1.5 to 3.5 above the floor at y 0 (world y
// points down), each turning a little; a layer holds at most `perLayer`
// boxes and the next starts 2.5 higher.
std::vector<Start> Grid(int iBoxes, float fSpacing, int iPerLayer);

// A square floor at y 0 of tiles by tiles quads, each `size` wide, centred
// on the origin, in sectors of at most 16 by 16 tiles.
PhysicsEnvironmentWriter::World TiledFloor(int iTiles, float fTileSize);

// How far the boxes reach from the origin along x or z at the start.
float GridHalfWidth(const std::vector<Start>& axStarts);

// A square tiled floor at y 0 wide enough for a scene: centred on the
// origin, it reaches beyond every box's side at the start by the box's
// height above it and by eight units at least, so that boxes tumbling off a
// stack stay on it.
struct Floor
{
    int iTiles;
    float fTileSize;

    float HalfWidth() const { return 0.5f * fTileSize * static_cast<float>(iTiles); }
    PhysicsEnvironmentWriter::World World() const { return TiledFloor(iTiles, fTileSize); }
};
Floor FloorFor(const std::vector<Start>& axStarts, float fTileSize = 2.0f);

// Loads the world into the static collision world (the physics system must
// be initialised); false when the chunk is refused.
bool Load(const PhysicsEnvironmentWriter::World& rxWorld);

// The boxes of a scene, made by Make (after a physics reset) and measured.
class Scene
{
public:
    void Make(const std::vector<Start>& axStarts, float fElasticity = 0.0f, float fFriction = 1.0f);
    // One step of the physics system.
    static void Step();
    bool AllAsleep() const;
    int CountAsleep() const;
    // How far the deepest corner of any box, where it stands now, reaches
    // below y 0 (negative when every box is clear of it).
    float Deepest() const;
    // How far the two boxes that overlap most reach into one another, along
    // the axis that parts them soonest (negative when no two overlap).
    float DeepestOverlap() const;
    // Boxes whose centre is not above y 0 while over a floor reaching
    // `halfWidth` from the origin along x and z: they went through it.
    int CountBelowFloor(float fHalfWidth) const;
    // Boxes whose centre is beyond the edge of such a floor.
    int CountOffFloor(float fHalfWidth) const;
    // A hash of the bits of every box's centre and orientation, in the
    // order made: the same scene stepped alike gives the same hash on every
    // machine.
    u64 Hash() const;
    const std::vector<Orvan_Physics_Object*>& GetBoxes() const { return m_axBoxes; }

private:
    std::vector<Orvan_Physics_Object*> m_axBoxes;
};
} // namespace BoxDrop
