#pragma once
// Materials: how a surface is drawn and what it is made of. Up to six
// texture slots (three per layer, two layers), a flag word for the renderer
// and physics, a project flag word whose low byte is the game's material
// type, and optionally a texture animation. World geometry, models, shapes
// and collision meshes name materials by id, 1000 to 1499; -1 is none.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Handle_List;
class Orvan_TextureAnimationController;
class Orvan_TextureAnimationOutput;

class Orvan_Material
{
public:
    enum : u32
    {
        FLAG_TRANSPARENT = 0x2,
        FLAG_NOT_OPAQUE_SHAPE = 0x1000,
        FLAG_NOT_OUTLINED = 0x80000,
    };
    // Layer 0's first, layer 1's first, layer 0's second, layer 1's second,
    // layer 0's third, layer 1's third.
    i32 m_aiTextures[6];
    u32 m_uFlags;
    u32 m_uProjectFlags;
    u32 m_uTextureAnimationHash; // 0: not animated
};

class Orvan_Material_System
{
public:
    static constexpr int MAX_MATERIALS = 500;
    static constexpr int FIRST_MATERIAL_ID = 1000;

    static void Initialise();
    static void Reset();
    static void Shutdown();

    // A new material for the chunk-local index, its id stored in the
    // conversion list; -1 when every record is live.
    static int CreateMaterial(int iLocalIndex);
    // A conversion list of iCount entries, all -1.
    static void NewConversionList(int iCount);
    // The id of a chunk-local index; -1 outside the list.
    static int ConvertIndex(int iLocalIndex);
    // The live record of an id, or null.
    static Orvan_Material* GetMaterial(int iMaterial);
    // The texture slot at a position (0 to 5) of a material, or -1.
    static int GetTextureID(int iMaterial, int iPosition);
    // The material's texture offset now, for the controller (null: the
    // animation's own); false without an animation state.
    static bool GetTextureAnimationState(int iMaterial, const Orvan_TextureAnimationController* pxController,
                                         Orvan_TextureAnimationOutput* pxOutput);
    // The flags as the material's animation switches them now.
    static unsigned int GetAnimatedMaterialFlags(const Orvan_Material* pxMaterial);
    static unsigned int GetProjectFlags(int iMaterial);
    // The animated flags (the plain ones without an animation); 0 for no material.
    static unsigned int GetMaterialFlags(int iMaterial);
    // The plain flags' transparent bit.
    static bool IsMaterialTransparent(int iMaterial);

    static Orvan_Material* s_pxMaterials;
    static Orvan_Handle_List* s_pxHandleList;
    static i32* s_piLoadGroups;
    static i32* s_piConversionArray;
    static i32 s_iConversionArraySize;
};

// Chunk "MTRL": materials, each given the next chunk-local index.
class Orvan_Chunk_Material : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    int Process(int iFile) const;
};

// Chunk "MTNM": material names. Not supported: nothing is read.
class Orvan_Chunk_MaterialNames : public Orvan_Chunk_Header
{
public:
    int Process(int) const { return 0; }
};
