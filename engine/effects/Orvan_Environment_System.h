#pragma once
// The level's environment: its modules (group, mask, scenery and exterior
// flags), its start positions and the two per-frame masks the module update
// fills. The environments are kept by name hash; the current one is the
// module system's. The world geometry itself is Orvan_GX_Environment's.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;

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

class Orvan_Environment
{
public:
    Orvan_Environment() = default;
    // The module array goes with the environment only when it owns it.
    ~Orvan_Environment();
    Orvan_Environment(const Orvan_Environment&) = delete;
    Orvan_Environment& operator=(const Orvan_Environment&) = delete;

    Orvan_String m_xName;
    u32 m_uModuleCount = 0;
    Orvan_Environment_Module* m_pxModules = nullptr;
    i32 m_iStartPositionCount = 0;
    Orvan_Environment_StartPosition* m_pxStartPositions = nullptr;
    bool m_bOwnsModules = false;
    // Cleared by the environment's frame update; the module update ORs into them.
    u32 m_uModuleMask = 0;
    u32 m_uGroupMask = 0;
};

class Orvan_Environment_System
{
public:
    static void Initialise();
    // Forget the world geometry and every environment.
    static void Reset();
    static void Shutdown();
    // Once a frame, after the module updates: the masks start again.
    static void Update();
    // The environment of that name, made when there is none (null while the
    // store is walked); it becomes current when none is.
    static Orvan_Environment* CreateEnvironment(const char* szName);

    static void Platform_Initialise() {}
    static void Platform_Reset();
    static void Platform_Shutdown();
    static void Platform_Update();

    static Orvan_TemplateHashTree<Orvan_Environment> s_xEnvironmentTree;
    static Orvan_Environment* s_pxCurrentEnvironment;
};

// Chunk "EMOD": the environment's module list, one environment per level.
class Orvan_Chunk_Environment_ModuleList : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    int Process(int iFile);
    int Process(Orvan_Chunk_Stream& rxStream);
};
