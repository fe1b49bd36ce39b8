/*
 * Stores environments by name hash and fills the level's one from its module list chunk. Process
 * reads the name, checks the count against the bytes left, creates the environment and then reads
 * module by module, giving offsets and collision meshes to the module handler while group, mask
 * and flags stay in the environment. Reset and Shutdown drop the platform geometry, then the tree
 * and the current pointer.
 */
#include "engine/effects/Orvan_Environment_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/effects/Orvan_GX_Environment.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/physics/Orvan_CollisionMesh.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_TemplateHashTree<Orvan_Environment> Orvan_Environment_System::s_xEnvironmentTree;
Orvan_Environment* Orvan_Environment_System::s_pxCurrentEnvironment = nullptr;

Orvan_Environment::~Orvan_Environment()
{
    // An array that is not owned is left for its owner, while the start positions are always
    // deleted with the environment.
    if (m_bOwnsModules && m_uModuleCount != 0)
    {
        delete[] m_pxModules;
        m_pxModules = nullptr;
        m_uModuleCount = 0;
    }
    delete[] m_pxStartPositions;
}

void Orvan_Environment_System::Initialise()
{
    Platform_Initialise();
    s_pxCurrentEnvironment = nullptr;
}

void Orvan_Environment_System::Platform_Reset() { Orvan_GX_Environment::Reset(); }

void Orvan_Environment_System::Platform_Shutdown() { Orvan_GX_Environment::Shutdown(); }

void Orvan_Environment_System::Platform_Update() { Orvan_GX_Environment::Update(); }

void Orvan_Environment_System::Reset()
{
    Platform_Reset();
    s_xEnvironmentTree.Reset();
    // The pointer refers to an entry of the tree, so it must not outlive the tree's contents.
    s_pxCurrentEnvironment = nullptr;
}

void Orvan_Environment_System::Shutdown()
{
    Platform_Shutdown();
    s_xEnvironmentTree.Reset();
    s_pxCurrentEnvironment = nullptr;
}

void Orvan_Environment_System::Update()
{
    Platform_Update();
    if (s_pxCurrentEnvironment)
    {
        // The module updates OR their bits in, so without this a bit once set would stay set in
        // later frames.
        s_pxCurrentEnvironment->m_uModuleMask = 0;
        s_pxCurrentEnvironment->m_uGroupMask = 0;
    }
}

Orvan_Environment* Orvan_Environment_System::CreateEnvironment(const char* szName)
{
    const u32 uHash = Orvan_GetHashID(szName ? szName : "");
    // The lookup goes by hash alone: names with equal hashes share one environment, which keeps
    // the name it was first given.
    Orvan_Environment* pxEnvironment = s_xEnvironmentTree.GetDataByHash(uHash, true);
    if (!pxEnvironment)
    {
        pxEnvironment = s_xEnvironmentTree.Insert(uHash);
        if (!pxEnvironment)
            return nullptr;
        pxEnvironment->m_xName.Set(szName);
    }
    if (!s_pxCurrentEnvironment)
        s_pxCurrentEnvironment = pxEnvironment;
    return pxEnvironment;
}

int Orvan_Chunk_Environment_ModuleList::Process(int iFile)
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_Environment_ModuleList::Process(Orvan_Chunk_Stream& rxStream)
{
    // Name, 12-byte offset and four words: no module takes fewer bytes.
    static constexpr u32 LEAST_MODULE_BYTES = 32;
    const u32 uCount = GetWord(4);
    // Limits reading to this chunk's body, so a wrong length inside it cannot run into the next
    // chunk.
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    Orvan_String xName;
    xBody.ReadString(&xName);
    if (xBody.HasFailed())
    {
        Orvan_CommandConsole::Printf("EMOD: the environment's name is cut");
        return 0;
    }
    // Checked before anything is created, so a second list leaves the first environment untouched.
    if (Orvan_Environment_System::s_xEnvironmentTree.GetCount() != 0)
    {
        Orvan_CommandConsole::Printf("EMOD: the level already has an environment");
        return 0;
    }
    // Checks the count before it sizes an allocation: 10 modules need at least 320 bytes left in
    // the body.
    if (!xBody.Fits(uCount, LEAST_MODULE_BYTES))
    {
        Orvan_CommandConsole::Printf("EMOD: %u modules do not fit the chunk", uCount);
        return 0;
    }
    Orvan_Environment* pxEnvironment = Orvan_Environment_System::CreateEnvironment(xName.GetText());
    if (!pxEnvironment)
        return 0;
    // CreateEnvironment only fills an empty current pointer; the level's environment has to become
    // current in any case.
    Orvan_Environment_System::s_pxCurrentEnvironment = pxEnvironment;
    pxEnvironment->m_bOwnsModules = true;
    pxEnvironment->m_pxModules = uCount ? new (std::nothrow) Orvan_Environment_Module[uCount] : nullptr;
    if (uCount && !pxEnvironment->m_pxModules)
    {
        Orvan_CommandConsole::Printf("EMOD: no memory for %u modules", uCount);
        return 0;
    }
    // Set only once the array exists, so the count never promises records that are not there, and
    // before the handler is given the environment to make its storage.
    pxEnvironment->m_uModuleCount = uCount;
    Orvan_Module_Handler& rxHandler = Orvan_Module_System::s_xHandler;
    rxHandler.AllocateModuleStorage(*pxEnvironment);
    // The handler keeps modules of an earlier list when its storage was
    // made already: only what both have is filled.
    Orvan_Module* pxModules = rxHandler.GetModules();
    const u32 uHandlerCount = static_cast<u32>(rxHandler.GetModuleCount());
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_Environment_Module& rxRecord = pxEnvironment->m_pxModules[i];
        Orvan_Vector_3 xOffset = {0.0f, 0.0f, 0.0f};
        i32 iCollisionSize = 0;
        // The module's name is read only to move past it.
        xBody.ReadString(nullptr);
        xBody >> xOffset >> rxRecord.m_uGroup >> rxRecord.m_uMask >> rxRecord.m_uFlags >> iCollisionSize;
        // The size is signed: zero or less means no mesh, and a positive one must fit in what is
        // left. Returning 0 here keeps the environment and the modules read so far.
        if (xBody.HasFailed() || (iCollisionSize > 0 && static_cast<u32>(iCollisionSize) > xBody.Left()))
        {
            Orvan_CommandConsole::Printf("EMOD: module %u is cut", i);
            return 0;
        }
        // Null for modules beyond the handler's storage. Their records are still read, so that the
        // stream stays in step for the next one.
        Orvan_Module* pxModule = pxModules && i < uHandlerCount ? &pxModules[i] : nullptr;
        if (pxModule)
            pxModule->m_xOffset = xOffset;
        if (iCollisionSize > 0)
        {
            const u32 uSize = static_cast<u32>(iCollisionSize);
            // A stream of its own for the mesh, so that its reader cannot go past the stated size
            // into the next module.
            Orvan_Chunk_Bounded_Stream xMeshBytes(xBody, uSize);
            Orvan_CollisionMesh* pxMesh = new (std::nothrow) Orvan_CollisionMesh;
            if (!pxMesh || !pxMesh->ReadFromChunkStream(xMeshBytes))
            {
                // Where a refused record ends is unknown: the rest is skipped.
                Orvan_CommandConsole::Printf("EMOD: module %u's collision mesh is refused", i);
                delete pxMesh;
                return 0;
            }
            if (pxModule)
            {
                // The handler's module may still hold a mesh from an earlier list; it is freed
                // before the module takes over the new one.
                delete pxModule->m_pxCollisionMesh;
                pxModule->m_pxCollisionMesh = pxMesh;
            }
            else
            {
                delete pxMesh;
            }
            // Whatever the mesh left of its bytes.
            xMeshBytes.Skip(xMeshBytes.Left());
        }
        // Gives way after each module, since a long list with many meshes would otherwise hold up
        // other work.
        Orvan_ChunkLoading_System::YieldBackgroundProcessing();
    }
    return 1;
}
