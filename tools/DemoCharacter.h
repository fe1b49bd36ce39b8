#pragma once
// The demo's figures, made by code: a skinned figure of 17 bones (hips,
// spine, chest, neck, head, two arms of three bones and two legs of three)
// drawn as boxes around its bones, with a texture of colour bands, its
// markers for ladders, ledges and poles, and the animations the actor moves
// play, gathered in an animation table whose columns are the ids the moves
// ask for. The player's character wears one; enemies and cutscene actors can
// wear others of other colours and proportions.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "tools/ChunkFileWriter.h"
#include "tools/HierarchyWriter.h"

#include <string>
#include <vector>

struct DemoCharacterLook
{
    // The skin's name; its animations are named after it ("<skin>_run").
    std::string xSkin = "chars\\demo\\hero";
    std::string xTable = "demo_hero_table";
    std::string xTexture = "demo_hero.bmp";
    // Colour indices of the game's palette.
    u8 ucSkin = 137;
    u8 ucHair = 115;
    u8 ucShirt = 201;
    u8 ucTrousers = 22;
    u8 ucShoes = 113;
    u8 ucEyes = 1;
    // Height of the figure (about 2 units at 1.0) and the width of its body
    // and limbs.
    float fScale = 1.0f;
    float fGirth = 1.0f;
    // The outline pass's tags of its parts: body, head, arms, legs, from
    // this one on (six tags). Each figure of a level takes its own.
    u8 ucFirstTag = 208;
    // Metres a second of the walk and run.
    float fWalkSpeed = 2.5f;
    float fRunSpeed = 6.0f;
    // An enemy's table: the columns an NPC's weapon and stance ask for
    // (ready, draw, strike, the armed run and walk) take the matching
    // motions in place of the climbing ones, which enemies do not play.
    bool bEnemy = false;
};

// Bones of the figure.
enum : u32
{
    DEMO_BONE_HIPS,
    DEMO_BONE_SPINE,
    DEMO_BONE_CHEST,
    DEMO_BONE_NECK,
    DEMO_BONE_HEAD,
    DEMO_BONE_LEFT_SHOULDER,
    DEMO_BONE_LEFT_ELBOW,
    DEMO_BONE_LEFT_HAND,
    DEMO_BONE_RIGHT_SHOULDER,
    DEMO_BONE_RIGHT_ELBOW,
    DEMO_BONE_RIGHT_HAND,
    DEMO_BONE_LEFT_HIP,
    DEMO_BONE_LEFT_KNEE,
    DEMO_BONE_LEFT_FOOT,
    DEMO_BONE_RIGHT_HIP,
    DEMO_BONE_RIGHT_KNEE,
    DEMO_BONE_RIGHT_FOOT,
    DEMO_BONE_COUNT
};

// One animation of the table: its column, its name, its length and the
// flags it raises over stretches of it (fractions of its length).
struct DemoCharacterAnim
{
    u32 uColumn = 0;
    std::string xName;
    float fSeconds = 0.0f;
    std::vector<HierarchyWriter::FlagRange> xFlags;
};
// The table's columns that hold an animation, with their names, for a look.
std::vector<DemoCharacterAnim> DemoCharacter_Anims(const DemoCharacterLook& rxLook);

// Writes the figure into a level: texture (its own TEXT chunk, so material
// 0 of the mesh is its texture), skin with markers and section boxes, smooth
// skin mesh, animations and the table. The figure is made for the game's
// outline pass (colour indices and tags) unless bTrueColour asks for a true-
// colour texture.
void DemoCharacter_Add(ChunkFileWriter& rxWriter, const DemoCharacterLook& rxLook, bool bTrueColour);

// The blob shadow the game puts under every character (a dark round patch
// lying on the ground), as the effect template the game asks for by hash.
void DemoCharacter_AddBlobShadow(ChunkFileWriter& rxWriter);

// A prop of one bone drawn as boxes (corners in the model, which stands on
// its place with y pointing down), each in one band of the colour indices
// (up to eight), all outlined by one tag; its collision box holds them all.
struct DemoPropBox
{
    Orvan_Vector_3 xMin;
    Orvan_Vector_3 xMax;
    u32 uBand = 0;
};
void DemoCharacter_AddBoxProp(ChunkFileWriter& rxWriter, const std::string& xSkin, const std::string& xTexture,
                              const std::vector<u8>& xColours, const std::vector<DemoPropBox>& xBoxes, u8 ucTag,
                              bool bTrueColour);
// A prop of one bone drawn as a cube of half size fHalfSize standing on its
// place, of one colour index, outlined by its tag: the demo's pickups and
// crates.
void DemoCharacter_AddProp(ChunkFileWriter& rxWriter, const std::string& xSkin, const std::string& xTexture,
                           u8 ucColour, float fHalfSize, u8 ucTag, bool bTrueColour);
