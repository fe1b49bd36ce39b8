#pragma once
// The demo level's world: the drawn counterpart of its collision world (a
// floor of stone tiles, a brick wall and two slopes), one module holding it,
// and a sky.
#include "engine/core/Orvan_Vector.h"
#include "tools/ChunkFileWriter.h"

#include <vector>

extern const char* const DEMO_DISC_FLOOR_TEXTURE;
extern const char* const DEMO_DISC_WALL_TEXTURE;
extern const char* const DEMO_DISC_SKY_TEXTURES[3]; // sides, overhead, below

// Tag ids of the world's surfaces (the green of their vertex colours) and
// the tag flags of an outlined surface (their blue).
enum : u8
{
    DEMO_DISC_TAG_FLOOR = 16,
    DEMO_DISC_TAG_WALL = 32,
    DEMO_DISC_TAG_SLOPES = 48, // and 49
    DEMO_DISC_TAG_GARDEN = 64,
    DEMO_DISC_TAG_GARDEN_WALL = 80,
    DEMO_DISC_TAG_MODEL = 200, // the skinned model's vertices
    DEMO_DISC_OUTLINED = 0x04,
};
// The flag of a world strip that the outline pass draws again darkened.
constexpr u32 DEMO_DISC_STRIP_DARKENED = 1;

// The textures (names and embedded images), the module list with its tree
// and links, the world geometry and the skybox. The world is made for the
// game's outline pass (textures of colour indices into the game's palette,
// vertex colours that carry tags) unless bTrueColour asks for true-colour
// textures shaded by their vertex colours. The sky is true colour in both.
void DemoDisc_AddWorld(ChunkFileWriter& rxWriter, bool bTrueColour);

// A world of boxes, each with its top and sides in the collision world and
// drawn (stone on top, stone or brick on the sides), outlined by tag: the top
// takes ucTag, the sides ucTag + 1. With the textures, one module named
// pszModule around everything, and the sky.
struct DemoDiscBox
{
    Orvan_Vector_3 xMin;
    Orvan_Vector_3 xMax;
    bool bBrick = false;
    u8 ucTag = DEMO_DISC_TAG_FLOOR;
};
void DemoDisc_AddBoxWorld(ChunkFileWriter& rxWriter, const char* pszModule, const std::vector<DemoDiscBox>& xBoxes,
                          bool bTrueColour);
