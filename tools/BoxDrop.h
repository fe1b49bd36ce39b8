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
    // How far the deepest corner of any box reaches below y 0 (negative
    // when every box is clear of it).
    float Deepest() const;
    // Boxes whose centre is not above y 0.
    int CountBelowFloor() const;
    const std::vector<Orvan_Physics_Object*>& GetBoxes() const { return m_axBoxes; }

private:
    std::vector<Orvan_Physics_Object*> m_axBoxes;
};
} // namespace BoxDrop
