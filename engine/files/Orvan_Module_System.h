#pragma once
// The level's modules (sections of world geometry, each with its collision
// mesh), the tree that finds them by box, the links between them (which can
// be seen from which) and, per camera, which of them are visible.
//
// The environment's module list allocates the modules and gives their meshes
// and offsets, the physics' box-tree chunk gives the module tree, and the
// module-links chunk (MLIN) gives the links.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;
class Orvan_CollisionMesh;
class Orvan_Environment;
class Orvan_LBAABB_Tree;

class Orvan_Module
{
public:
    Orvan_Module() = default;
    ~Orvan_Module();
    Orvan_Module(const Orvan_Module&) = delete;
    Orvan_Module& operator=(const Orvan_Module&) = delete;

    void FreeLinks();
    // The mesh's local box moved by the offset; false without a mesh.
    bool GetWorldBB(Orvan_Bounding_Box& rxBox) const;

    Orvan_CollisionMesh* m_pxCollisionMesh = nullptr; // owned
    u32* m_puLinks = nullptr;
    u32 m_uLinkCount = 0;
    u32 m_uLinkCapacity = 0;
    Orvan_Vector_3 m_xWorldCentre = {0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xOffset = {0.0f, 0.0f, 0.0f};
};

class Orvan_Module_Handler
{
public:
    static constexpr u16 NO_MODULE = 65535;
    static constexpr u16 FIXED_LIST_LENGTH = 4;
    static constexpr u16 VARIABLE_LIST_LENGTH = 16;

    Orvan_Module_Handler() = default;
    ~Orvan_Module_Handler() { Reset(); }
    Orvan_Module_Handler(const Orvan_Module_Handler&) = delete;
    Orvan_Module_Handler& operator=(const Orvan_Module_Handler&) = delete;

    // Once per level: as many modules as the environment names.
    void AllocateModuleStorage(Orvan_Environment& rxEnvironment);
    // First call per level: flag arrays, world centres, links dropped.
    void PreLoad();
    void Reset();
    // Replace the module tree, or the array from its leaves to modules, with
    // an empty one for the box-tree chunk to fill.
    Orvan_LBAABB_Tree* CreateLBAABBModuleTree();
    u32* CreateModuleTreeLBAABBConversionArray(unsigned int uCount);

    // Per camera pass: the modules linked to the camera's, then culled.
    void Update(const Orvan_Vector_3* pxPosition, const int* piModuleIndex);
    void AddLinksFromModule(unsigned int uModule);
    void CullRenderListForCurCam();

    // Calls back every module whose world box overlaps the box.
    void TestModuleTree(const Orvan_Bounding_Box& xBox, void (*pfnCallback)(unsigned int));
    static void ModuleTestInternalCallback(unsigned int uLeaf);

    // Culling lists: run TestModuleTree with the callback, then the fill.
    void CullingListModuleCallback(unsigned int uModule);
    void FillModuleList(unsigned short* pusOut);
    void SetLengthOfVariableLengthCullingList(unsigned short uLength);
    void VariableLengthCullingListCallback(unsigned int uModule);
    // False when the list overflowed.
    bool FillVariableLengthModuleList(unsigned short* pusOut);

    bool DoesBBIntersectVisibleModule(const Orvan_Bounding_Box& xBox, int* piModuleIndex);
    // The module holding the point, or -1.
    int GetModuleIndexFromPosition(const Orvan_Vector_3& xPosition, int iHintIndex, bool bIncludeScenery);
    // No range check: the index must name a module.
    const Orvan_Module& GetModuleData(int iIndex) const { return m_pxModules[iIndex]; }
    bool IsExteriorModule(unsigned int uIndex) const;
    // Every module visible to the current camera (links not used).
    void SetCameraBitInAll();

    i32 GetModuleCount() const { return m_iModuleCount; }
    bool IsPreloaded() const { return m_bPreloaded; }
    const u8* GetVisibleFlags() const { return m_pucVisibleFlags; }
    const u8* GetLinkedFlags() const { return m_pucLinkedFlags; }
    Orvan_Module* GetModules() { return m_pxModules; }
    Orvan_LBAABB_Tree* GetModuleTree() { return m_pxModuleTree; }

    void Platform_Initialise();
    void Platform_Shutdown();
    void Platform_BeginRender();
    void Platform_Render();
    void Platform_EndRender();

    // The walk's context: a tree walk passes only a leaf to its callback.
    static Orvan_Bounding_Box s_xModuleTestBB;
    static Orvan_Module_Handler* s_pxCallbackHandler;
    static void (*s_pModuleTestCallbackFunction)(unsigned int);
    static i32 s_iLastModuleIndex;
    static i32 s_iVisibleModule;
    static bool s_bInNonExteriorModule;
    static u16 s_ausModuleList[FIXED_LIST_LENGTH];
    static u16 s_usNumModulesInList;
    static u16 s_ausVariableLengthModuleList[VARIABLE_LIST_LENGTH];
    static u16 s_usNumModulesInVariableList;
    static u16 s_usMaxNumModulesInVariableList;
    static void (*s_pfnRenderFunction)(Orvan_Module_Handler*);

private:
    // The environment's record of the module; flags, mask and group 0 when
    // there is none.
    u32 GetModuleFlags(u32 uModule) const;
    void ClearCameraBit(u8 ucBit);
    void WalkTree(const Orvan_Bounding_Box& xBox, void (*pfnLeafCallback)(unsigned int));
    void AddToCullingList(u32 uModule, u16* pusList, u16& ruCount, u16 uCapacity) const;

    static void BuildRenderListInternalCallback(unsigned int uLeaf);
    static void CullingTestModuleInternalCallback(unsigned int uLeaf);
    static void ModuleIndexFromPositionInternalCallback(unsigned int uLeaf);
    static void ModuleIndexIncludingSceneryFromPositionInternalCallback(unsigned int uLeaf);
    // The module of a leaf, or -1 for a leaf the array does not cover.
    i32 ModuleOfLeaf(unsigned int uLeaf) const;

    Orvan_Module* m_pxModules = nullptr;
    Orvan_LBAABB_Tree* m_pxModuleTree = nullptr;
    u32* m_puLeafToModule = nullptr;
    u32 m_uLeafCount = 0;
    i32 m_iModuleCount = 0;
    u8* m_pucVisibleFlags = nullptr;
    u8* m_pucLinkedFlags = nullptr;
    bool m_bStorageAllocated = false;
    bool m_bPreloaded = false;
    Orvan_Environment* m_pxEnvironment = nullptr;
};

class Orvan_Module_System
{
public:
    static void Initialise() {}
    static void Reset();
    static void Shutdown();
    static void Update(const Orvan_Vector_3* pxPosition, const int* piModuleIndex);
    static void Render();
    static void CullingListModuleCallback(unsigned int uModule);
    static void VariableLengthCullingListCallback(unsigned int uModule);

    static Orvan_Module_Handler s_xHandler;
    static bool UseModLinks;
};

// Translates module indices stored in module-indexed chunks to the level's.
// Nothing fills the array, so a valid conversion is the identity.
class Orvan_ModuleIndex_Conversion
{
public:
    static void ClearArray();
    static void CheckNumberOfModules(int iChunkCount, int iLevelCount);
    // -1 while the conversion is invalid.
    static int ConvertIndex(int iIndex);

    static i32 NumberOfModules;
    static i32* ConversionArray;
    static bool ConversionValid;
};

// Chunk "MLIN": the links of every module.
class Orvan_Chunk_ModuleLinking : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    int Process(int iFile) const;
    // The body through a stream positioned after the header.
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
