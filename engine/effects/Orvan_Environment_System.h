#pragma once
// The level environment. Lifecycle entry points only, so far.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

// Per module of the environment, as its module list gives them.
struct Orvan_Environment_Module
{
    static constexpr u32 FLAG_SCENERY = 2;
    static constexpr u32 FLAG_EXTERIOR = 4;
    u32 m_uGroup = 0; // low 6 bits: a bit of the group mask
    u32 m_uMask = 0;  // ORed into the module mask
    u32 m_uFlags = 0;
};

struct Orvan_Environment_StartPosition
{
    Orvan_Vector_3 m_xPosition = {0.0f, -0.2f, 0.0f};
    Orvan_Matrix_3x3 m_xOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    u32 m_uWord = 0;
};

// A level's environment: only what the module system and the start
// positions use so far. Owns its arrays.
class Orvan_Environment
{
public:
    Orvan_Environment() = default;
    ~Orvan_Environment();
    Orvan_Environment(const Orvan_Environment&) = delete;
    Orvan_Environment& operator=(const Orvan_Environment&) = delete;

    u32 m_uModuleCount = 0;
    Orvan_Environment_Module* m_pxModules = nullptr;
    // Cleared by the environment's frame update; the module update ORs into them.
    u32 m_uModuleMask = 0;
    u32 m_uGroupMask = 0;
    i32 m_iStartPositionCount = 0;
    Orvan_Environment_StartPosition* m_pxStartPositions = nullptr;
};

class Orvan_Environment_System
{
public:
    static void Initialise();
    // Forget the current environment; nothing makes or owns environments yet.
    static void Reset();
    static void Shutdown();
    // Once a frame before drawing; nothing to do until lighting exists.
    static void Update() {}

    static Orvan_Environment* s_pxCurrentEnvironment;
};

// Chunk "FOG ": fog settings. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Fog : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "REND": render settings. Until its reader is built the chunk is skipped.
class Orvan_Chunk_RenderSettings : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "EMOD": the environment's module list. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Environment_ModuleList : public Orvan_Chunk_Header
{
public:
    int Process(int iFile);
};
