#pragma once
// The demo level's world: the drawn counterpart of its collision world (a
// floor of stone tiles, a brick wall and two slopes), one module holding it,
// and a sky.
#include "engine/core/Orvan_Vector.h"
#include "tools/ChunkFileWriter.h"

#include <vector>

extern const char* const DEMO_DISC_FLOOR_TEXTURE;
extern const char* const DEMO_DISC_WALL_TEXTURE;
extern const char* const DEMO_DISC_WOOD_TEXTURE;
extern const char* const DEMO_DISC_METAL_TEXTURE;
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

// Surfaces of a box world: each its own texture and material, whose type
// (the low byte of the material's project flags) picks the footstep and
// landing sounds of whoever walks on it.
enum DemoDiscSurface : u8
{
    DEMO_DISC_STONE,
    DEMO_DISC_BRICK,
    DEMO_DISC_WOOD,
    DEMO_DISC_METAL,
    DEMO_DISC_SURFACES
};
// The game's material type of each surface (brick sounds as stone does).
extern const u8 DEMO_DISC_SURFACE_TYPES[DEMO_DISC_SURFACES];

// Which way a ramp's top rises: from the box's bottom at one end to its top
// at the other (a wedge; its two sloping sides are triangles).
enum DemoDiscRamp : u8
{
    DEMO_DISC_FLAT,
    DEMO_DISC_RISING_TO_PLUS_X,
    DEMO_DISC_RISING_TO_MINUS_X,
    DEMO_DISC_RISING_TO_PLUS_Z,
    DEMO_DISC_RISING_TO_MINUS_Z,
};

// A world of boxes, each with its top and sides in the collision world
// (unless it is only drawn) and drawn, outlined by tag: the top takes
// ucTag, the sides ucTag + 1. With the textures and their materials, one
// module named pszModule around everything, and the sky.
struct DemoDiscBox
{
    Orvan_Vector_3 xMin;
    Orvan_Vector_3 xMax;
    DemoDiscSurface eSides = DEMO_DISC_STONE;
    u8 ucTag = DEMO_DISC_TAG_FLOOR;
    DemoDiscSurface eTop = DEMO_DISC_STONE;
    DemoDiscRamp eRamp = DEMO_DISC_FLAT;
    // False for what is only seen (a ladder's rungs, a pole).
    bool bSolid = true;
};
// A level's look: the palette rows its stones and bricks take in the
// outline pass (the rows' entries in the same places), and tints of their
// true colours and of the sky.
struct DemoDiscLook
{
    u8 ucStoneRow = 0; // greys
    u8 ucBrickRow = 12; // reds
    float afStoneTint[3] = {1.0f, 1.0f, 1.0f};
    float afBrickTint[3] = {1.0f, 1.0f, 1.0f};
    float afSkyTint[3] = {1.0f, 1.0f, 1.0f};
};
void DemoDisc_AddBoxWorld(ChunkFileWriter& rxWriter, const char* pszModule, const std::vector<DemoDiscBox>& xBoxes,
                          bool bTrueColour, const DemoDiscLook& xLook = DemoDiscLook());

// The footsteps and landings of the box world's surfaces, written into a
// level: for each material type a short struck tone (a footstep) and a
// lower thud (a landing), their events filed under the names the game's
// material sound table looks up, so that a character is heard on what it
// walks on. The tones' pitches, in hertz, for tests that listen.
struct DemoDiscSurfaceSound
{
    float fStepHertz;
    float fLandingHertz;
};
extern const DemoDiscSurfaceSound DEMO_DISC_SURFACE_SOUNDS[DEMO_DISC_SURFACES];
void DemoDisc_AddSurfaceSounds(ChunkFileWriter& rxWriter);
