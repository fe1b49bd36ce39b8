/*
 * Works out which modules of a level the current camera has to draw, and which module a position
 * or box lies in. Queries walk a bounding-box tree with plain functions as leaf callbacks, so the
 * box, the handler and the result pass through statics and queries must not overlap.
 * Orvan_Module_System::Update marks the modules around the camera and those they link to, then
 * culls them against its view; interior modules take precedence over exterior ones. PreLoad has to
 * come first, and the MLIN chunk calls it before filling in the links.
 */
#include "engine/files/Orvan_Module_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/physics/Orvan_LBAABB_Tree.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"

#include <cmath>
#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr ORVAN_RESOURCE_TYPE RESOURCE_MODULES = 10;

class ResourceScope : public Orvan_ResourceScope
{
public:
    ResourceScope() : Orvan_ResourceScope(RESOURCE_MODULES) {}
};

// Set back by Orvan_Module_System::Update before each walk. It lets AddLinksFromModule drop the
// previous render list only once a new module has really been found.
bool g_bFirstRenderListModuleFound = true;
// Set when the walk meets an interior module; from then on exterior modules are turned away.
bool g_bUpdateLinkedModules_InNonExteriorModule = false;

// Touching counts as overlapping. PointBox relies on this for a point exactly on a module's face,
// which strict comparisons would miss.
bool Overlaps(const Orvan_Bounding_Box& a, const Orvan_Bounding_Box& b)
{
    return a.fMinX <= b.fMaxX && a.fMaxX >= b.fMinX && a.fMinY <= b.fMaxY && a.fMaxY >= b.fMinY &&
           a.fMinZ <= b.fMaxZ && a.fMaxZ >= b.fMinZ;
}

Orvan_Bounding_Box PointBox(const Orvan_Vector_3& p) { return {p.x, p.x, p.y, p.y, p.z, p.z}; }

float Dot(const Orvan_Vector_3& a, const Orvan_Vector_3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
} // namespace

// ---------------------------------------------------------------------------
// Modules

Orvan_Module::~Orvan_Module()
{
    ResourceScope xScope;
    FreeLinks();
    // The module owns its mesh, so one mesh must not be given to two modules.
    delete m_pxCollisionMesh;
}

void Orvan_Module::FreeLinks()
{
    delete[] m_puLinks;
    m_puLinks = nullptr;
    m_uLinkCount = 0;
    m_uLinkCapacity = 0;
}

// A module is placed by an offset alone, without rotation, so shifting the local box is enough.
// False without a mesh, which keeps such a module out of the tree queries here.
bool Orvan_Module::GetWorldBB(Orvan_Bounding_Box& rxBox) const
{
    if (!m_pxCollisionMesh)
        return false;
    const Orvan_Bounding_Box& b = m_pxCollisionMesh->m_xLocalBB;
    rxBox = {b.fMinX + m_xOffset.x, b.fMaxX + m_xOffset.x, b.fMinY + m_xOffset.y,
             b.fMaxY + m_xOffset.y, b.fMinZ + m_xOffset.z, b.fMaxZ + m_xOffset.z};
    return true;
}

// ---------------------------------------------------------------------------
// The handler: statics and storage

Orvan_Bounding_Box Orvan_Module_Handler::s_xModuleTestBB = {0, 0, 0, 0, 0, 0};
// Set by WalkTree for the length of a walk; the leaf callbacks do nothing while it is null.
Orvan_Module_Handler* Orvan_Module_Handler::s_pxCallbackHandler = nullptr;
void (*Orvan_Module_Handler::s_pModuleTestCallbackFunction)(unsigned int) = nullptr;
i32 Orvan_Module_Handler::s_iLastModuleIndex = -1;
i32 Orvan_Module_Handler::s_iVisibleModule = -1;
bool Orvan_Module_Handler::s_bInNonExteriorModule = false;
u16 Orvan_Module_Handler::s_ausModuleList[FIXED_LIST_LENGTH] = {};
u16 Orvan_Module_Handler::s_usNumModulesInList = 0;
u16 Orvan_Module_Handler::s_ausVariableLengthModuleList[VARIABLE_LIST_LENGTH] = {};
u16 Orvan_Module_Handler::s_usNumModulesInVariableList = 0;
u16 Orvan_Module_Handler::s_usMaxNumModulesInVariableList = 0;
void (*Orvan_Module_Handler::s_pfnRenderFunction)(Orvan_Module_Handler*) = nullptr;

void Orvan_Module_Handler::AllocateModuleStorage(Orvan_Environment& rxEnvironment)
{
    if (m_bStorageAllocated)
        return;
    ResourceScope xScope;
    const u32 uCount = rxEnvironment.m_uModuleCount;
    Orvan_Module* pxModules = nullptr;
    // The limit keeps the count within the signed m_iModuleCount. An environment with no modules
    // still counts as allocated, with a null array; after a failure the flag stays clear and the
    // handler is unchanged.
    if (uCount > 0x7FFFFFFFu || (uCount && !(pxModules = new (std::nothrow) Orvan_Module[uCount])))
    {
        Orvan_CommandConsole::Printf("Modules: no room for %u modules", uCount);
        return;
    }
    m_pxModules = pxModules;
    m_iModuleCount = static_cast<i32>(uCount);
    m_bStorageAllocated = true;
}

// Does its work once until Reset clears m_bPreloaded. The links depend on that: they are emptied
// here, so a second full run after an MLIN chunk would lose them.
void Orvan_Module_Handler::PreLoad()
{
    if (m_bPreloaded)
        return;
    ResourceScope xScope;
    m_bPreloaded = true;
    m_pxEnvironment = Orvan_Environment_System::s_pxCurrentEnvironment;
    if (!m_bStorageAllocated && m_pxEnvironment)
        AllocateModuleStorage(*m_pxEnvironment);
    const u32 uCount = static_cast<u32>(m_iModuleCount);
    delete[] m_pucVisibleFlags;
    delete[] m_pucLinkedFlags;
    // One byte per module with one bit per camera, zeroed so that nothing is visible at first. If
    // an allocation fails the pointer is null, and the update, linking and culling code returns
    // early.
    m_pucVisibleFlags = uCount ? new (std::nothrow) u8[uCount]() : nullptr;
    m_pucLinkedFlags = uCount ? new (std::nothrow) u8[uCount]() : nullptr;
    for (u32 i = 0; i < uCount; ++i)
        m_pxModules[i].FreeLinks();
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_Module& rxModule = m_pxModules[i];
        // Without a mesh the centre is the module's offset. CullRenderListForCurCam uses the
        // stored result, so an offset changed after PreLoad does not move the culling sphere.
        Orvan_Vector_3 xCentre = {0.0f, 0.0f, 0.0f};
        if (rxModule.m_pxCollisionMesh)
        {
            const Orvan_Bounding_Box& b = rxModule.m_pxCollisionMesh->m_xLocalBB;
            xCentre = {0.5f * (b.fMinX + b.fMaxX), 0.5f * (b.fMinY + b.fMaxY), 0.5f * (b.fMinZ + b.fMaxZ)};
        }
        rxModule.m_xWorldCentre = {xCentre.x + rxModule.m_xOffset.x, xCentre.y + rxModule.m_xOffset.y,
                                   xCentre.z + rxModule.m_xOffset.z};
    }
    s_usNumModulesInList = 0;
    Platform_Initialise();
}

void Orvan_Module_Handler::Reset()
{
    ResourceScope xScope;
    m_pxEnvironment = nullptr;
    delete[] m_pucVisibleFlags;
    delete[] m_pucLinkedFlags;
    m_pucVisibleFlags = nullptr;
    m_pucLinkedFlags = nullptr;
    delete m_pxModuleTree;
    m_pxModuleTree = nullptr;
    delete[] m_puLeafToModule;
    m_puLeafToModule = nullptr;
    m_uLeafCount = 0;
    // Runs while the modules still exist, the reverse of PreLoad, which calls Platform_Initialise
    // once they are set up.
    Platform_Shutdown();
    if (m_bStorageAllocated)
        delete[] m_pxModules;
    m_pxModules = nullptr;
    m_iModuleCount = 0;
    m_bStorageAllocated = false;
    m_bPreloaded = false;
}

Orvan_LBAABB_Tree* Orvan_Module_Handler::CreateLBAABBModuleTree()
{
    delete m_pxModuleTree;
    m_pxModuleTree = new (std::nothrow) Orvan_LBAABB_Tree;
    return m_pxModuleTree;
}

// The caller fills the returned array with one module index per leaf. When the allocation fails
// m_uLeafCount is 0, so ModuleOfLeaf refuses every leaf.
u32* Orvan_Module_Handler::CreateModuleTreeLBAABBConversionArray(unsigned int uCount)
{
    delete[] m_puLeafToModule;
    m_puLeafToModule = uCount ? new (std::nothrow) u32[uCount]() : nullptr;
    m_uLeafCount = m_puLeafToModule ? uCount : 0;
    return m_puLeafToModule;
}

// A module without an environment record gets 0. As neither flag is then set, it counts as an
// interior module that is not scenery.
u32 Orvan_Module_Handler::GetModuleFlags(u32 uModule) const
{
    if (!m_pxEnvironment || uModule >= m_pxEnvironment->m_uModuleCount || !m_pxEnvironment->m_pxModules)
        return 0;
    return m_pxEnvironment->m_pxModules[uModule].m_uFlags;
}

bool Orvan_Module_Handler::IsExteriorModule(unsigned int uIndex) const
{
    return (GetModuleFlags(uIndex) & Orvan_Environment_Module::FLAG_EXTERIOR) != 0;
}

// Checks the leaf against the map and the map's entry against the module count, so a callback may
// index m_pxModules with any result that is not -1.
i32 Orvan_Module_Handler::ModuleOfLeaf(unsigned int uLeaf) const
{
    if (uLeaf >= m_uLeafCount || m_puLeafToModule[uLeaf] >= static_cast<u32>(m_iModuleCount))
        return -1;
    return static_cast<i32>(m_puLeafToModule[uLeaf]);
}

// Sets only the visible bits. Culling tests just the modules with the linked bit, so those without
// it stay visible.
void Orvan_Module_Handler::SetCameraBitInAll()
{
    if (!m_pucVisibleFlags || !m_pucLinkedFlags)
        return;
    for (i32 i = 0; i < m_iModuleCount; ++i)
        m_pucVisibleFlags[i] |= Orvan_Camera::s_ucCameraIndexBitFlag;
}

// Removes one camera's bit from both arrays and keeps the others: 0x05 with bit 0x01 becomes 0x04.
// The caller must have checked that both arrays exist.
void Orvan_Module_Handler::ClearCameraBit(u8 ucBit)
{
    for (i32 i = 0; i < m_iModuleCount; ++i)
    {
        m_pucVisibleFlags[i] &= static_cast<u8>(~ucBit);
        m_pucLinkedFlags[i] &= static_cast<u8>(~ucBit);
    }
}

// ---------------------------------------------------------------------------
// Tree walks

void Orvan_Module_Handler::WalkTree(const Orvan_Bounding_Box& xBox, void (*pfnLeafCallback)(unsigned int))
{
    Orvan_Module_Handler* pxSaved = s_pxCallbackHandler;
    s_xModuleTestBB = xBox;
    s_pxCallbackHandler = this;
    if (m_pxModuleTree)
        m_pxModuleTree->TestTreeWithBB(xBox, pfnLeafCallback, 0);
    // Putting the previous handler back lets a callback start a walk on another handler without
    // leaving the outer walk pointed at it.
    s_pxCallbackHandler = pxSaved;
}

// pfnCallback receives module indexes, not leaf numbers: ModuleTestInternalCallback maps each leaf
// and tests the module's own world box before passing it on.
void Orvan_Module_Handler::TestModuleTree(const Orvan_Bounding_Box& xBox, void (*pfnCallback)(unsigned int))
{
    s_pModuleTestCallbackFunction = pfnCallback;
    WalkTree(xBox, &ModuleTestInternalCallback);
}

void Orvan_Module_Handler::ModuleTestInternalCallback(unsigned int uLeaf)
{
    const Orvan_Module_Handler* pxHandler = s_pxCallbackHandler;
    const i32 iModule = pxHandler ? pxHandler->ModuleOfLeaf(uLeaf) : -1;
    Orvan_Bounding_Box xWorld;
    if (iModule >= 0 && pxHandler->m_pxModules[iModule].GetWorldBB(xWorld) && Overlaps(s_xModuleTestBB, xWorld) &&
        s_pModuleTestCallbackFunction)
        s_pModuleTestCallbackFunction(static_cast<unsigned int>(iModule));
}

// ---------------------------------------------------------------------------
// Visibility

void Orvan_Module_Handler::Update(const Orvan_Vector_3* pxPosition, const int* piModuleIndex)
{
    if (m_iModuleCount == 0 || !m_pucVisibleFlags || !m_pucLinkedFlags)
        return;
    const Orvan_Vector_3 xPosition = pxPosition ? *pxPosition : Orvan_Camera::GetPosition();
    // A given module replaces the tree walk. The bits are cleared before the index is checked, so
    // an index out of range leaves this camera with no visible module.
    if (piModuleIndex)
    {
        ClearCameraBit(Orvan_Camera::s_ucCameraIndexBitFlag);
        if (*piModuleIndex >= 0 && *piModuleIndex < m_iModuleCount)
            AddLinksFromModule(static_cast<unsigned int>(*piModuleIndex));
        return;
    }
    // The old list is cleared only when AddLinksFromModule accepts a module, so a camera outside
    // all modules keeps the list it had.
    WalkTree(PointBox(xPosition), &BuildRenderListInternalCallback);
}

void Orvan_Module_Handler::BuildRenderListInternalCallback(unsigned int uLeaf)
{
    Orvan_Module_Handler* pxHandler = s_pxCallbackHandler;
    const i32 iModule = pxHandler ? pxHandler->ModuleOfLeaf(uLeaf) : -1;
    Orvan_Bounding_Box xWorld;
    if (iModule >= 0 && pxHandler->m_pxModules[iModule].GetWorldBB(xWorld) && Overlaps(s_xModuleTestBB, xWorld))
        pxHandler->AddLinksFromModule(static_cast<unsigned int>(iModule));
}

void Orvan_Module_Handler::AddLinksFromModule(unsigned int uModule)
{
    if (uModule >= static_cast<u32>(m_iModuleCount) || !m_pucVisibleFlags || !m_pucLinkedFlags)
        return;
    const u8 ucBit = Orvan_Camera::s_ucCameraIndexBitFlag;
    const u32 uFlags = GetModuleFlags(uModule);
    if (uFlags & Orvan_Environment_Module::FLAG_SCENERY)
        return;
    const bool bInterior = (uFlags & Orvan_Environment_Module::FLAG_EXTERIOR) == 0;
    // Suppose the walk meets exterior 4, interior 2, exterior 5 and interior 3. Module 4 clears
    // the old list and enters; 2 clears it again, which removes 4 and its links; 5 is turned away;
    // 3 joins 2.
    if (bInterior != g_bUpdateLinkedModules_InNonExteriorModule)
    {
        // An interior module found first wins over every exterior one.
        if (!bInterior)
            return;
        g_bUpdateLinkedModules_InNonExteriorModule = true;
        ClearCameraBit(ucBit);
    }
    else if (g_bFirstRenderListModuleFound)
    {
        ClearCameraBit(ucBit);
    }
    g_bFirstRenderListModuleFound = false;

    m_pucVisibleFlags[uModule] |= ucBit;
    m_pucLinkedFlags[uModule] |= ucBit;
    const bool bEnvironment = m_pxEnvironment && m_pxEnvironment->m_pxModules &&
                              uModule < m_pxEnvironment->m_uModuleCount;
    if (bEnvironment)
        m_pxEnvironment->m_uModuleMask |= m_pxEnvironment->m_pxModules[uModule].m_uMask;
    // Links are followed one step only. The flags of a linked module are not checked, so an
    // interior module can make an exterior one visible.
    const Orvan_Module& rxModule = m_pxModules[uModule];
    for (u32 i = 0; i < rxModule.m_uLinkCount; ++i)
    {
        const u32 uLink = rxModule.m_puLinks[i];
        if (uLink >= static_cast<u32>(m_iModuleCount))
            continue;
        if (!(m_pucVisibleFlags[uLink] & ucBit))
        {
            m_pucVisibleFlags[uLink] |= ucBit;
            if (m_pxEnvironment && m_pxEnvironment->m_pxModules && uLink < m_pxEnvironment->m_uModuleCount)
            {
                // Six bits give 0 to 63, but the mask has 32, and shifting by 32 or more would be
                // undefined, so higher groups are left out. Group 5 sets 0x20.
                const u32 uGroup = m_pxEnvironment->m_pxModules[uLink].m_uGroup & 0x3F;
                if (uGroup < 32)
                    m_pxEnvironment->m_uGroupMask |= 1u << uGroup;
            }
        }
        m_pucLinkedFlags[uLink] |= ucBit;
    }
}

void Orvan_Module_Handler::CullRenderListForCurCam()
{
    if (m_iModuleCount == 0 || !m_pucVisibleFlags || !m_pucLinkedFlags)
        return;
    const Orvan_Vector_3 xCamera = Orvan_Camera::GetPosition();
    const u8 ucBit = Orvan_Camera::s_ucCameraIndexBitFlag;
    const Orvan_CameraData& c = *Orvan_Camera::s_pxCurrentCamera;
    const Orvan_Matrix_3x3& m = c.m_xOrientation;
    const float t = c.m_fTanHalfHorizontalFOV;
    const float s = c.m_fSecHalfHorizontalFOV;
    const float a = c.m_fOneOverAspect;
    const float sv = c.m_fSecHalfVerticalFOV;
    const Orvan_Vector_3 xRight = m.GetColumn(0);
    const Orvan_Vector_3 xUp = m.GetColumn(1);
    const Orvan_Vector_3 xForward = m.GetColumn(2);
    for (i32 i = 0; i < m_iModuleCount; ++i)
    {
        // The linked bit marks the candidates and is not changed here, so each call decides the
        // visible bit afresh and a module culled earlier can come back.
        if (!(m_pucLinkedFlags[i] & ucBit))
            continue;
        const Orvan_Module& rxModule = m_pxModules[i];
        // Stays false for a linked module without a mesh, which has no sphere to test and is
        // hidden.
        bool bVisible = false;
        if (rxModule.m_pxCollisionMesh)
        {
            const float r = rxModule.m_pxCollisionMesh->m_fBoundingRadius;
            const Orvan_Vector_3 d = {rxModule.m_xWorldCentre.x - xCamera.x, rxModule.m_xWorldCentre.y - xCamera.y,
                                      rxModule.m_xWorldCentre.z - xCamera.z};
            const float x = Dot(d, xRight);
            const float y = Dot(d, xUp);
            const float z = Dot(d, xForward);
            // Tests a sphere of radius r against the view planes. The right plane is x = z * t,
            // and the distance from it is (x - z * t) / s, hence the limit r * s. With t = 1, s =
            // 1.414, z = 10 and r = 2 the limit is 2.83: x = 12 gives 2 and passes, x = 13 gives 3
            // and fails. For the upper and lower planes t * a is the tangent. There is no far
            // limit.
            bVisible = z + r >= 0.0f && x - z * t <= r * s && -x - z * t <= r * s && y - z * t * a <= r * sv &&
                       -y - z * t * a <= r * sv;
        }
        if (bVisible)
            m_pucVisibleFlags[i] |= ucBit;
        else
            m_pucVisibleFlags[i] &= static_cast<u8>(~ucBit);
    }
    Orvan_Camera::SetPosition(xCamera);
}

bool Orvan_Module_Handler::DoesBBIntersectVisibleModule(const Orvan_Bounding_Box& xBox, int* piModuleIndex)
{
    const u8 ucBit = Orvan_Camera::s_ucCameraIndexBitFlag;
    // Only an interior hint can answer without a walk. An exterior one might be overruled by an
    // interior module overlapping the same box.
    if (piModuleIndex && *piModuleIndex >= 0 && *piModuleIndex < m_iModuleCount && m_pucVisibleFlags)
    {
        const u32 uModule = static_cast<u32>(*piModuleIndex);
        Orvan_Bounding_Box xWorld;
        if (!IsExteriorModule(uModule) && (m_pucVisibleFlags[uModule] & ucBit) &&
            m_pxModules[uModule].GetWorldBB(xWorld) && Overlaps(xBox, xWorld))
            return true;
    }
    s_iVisibleModule = -1;
    s_bInNonExteriorModule = false;
    WalkTree(xBox, &CullingTestModuleInternalCallback);
    // The hint is overwritten, with -1 when nothing visible was found, so the same variable can
    // serve as the hint of the next call.
    if (piModuleIndex)
        *piModuleIndex = s_iVisibleModule;
    return s_iVisibleModule != -1;
}

void Orvan_Module_Handler::CullingTestModuleInternalCallback(unsigned int uLeaf)
{
    const Orvan_Module_Handler* pxHandler = s_pxCallbackHandler;
    const i32 iModule = pxHandler ? pxHandler->ModuleOfLeaf(uLeaf) : -1;
    Orvan_Bounding_Box xWorld;
    if (iModule < 0 || !pxHandler->m_bPreloaded || !pxHandler->m_pucVisibleFlags ||
        !pxHandler->m_pxModules[iModule].GetWorldBB(xWorld) || !Overlaps(s_xModuleTestBB, xWorld))
        return;
    const u32 uFlags = pxHandler->GetModuleFlags(static_cast<u32>(iModule));
    if (uFlags & Orvan_Environment_Module::FLAG_SCENERY)
        return;
    if (!(uFlags & Orvan_Environment_Module::FLAG_EXTERIOR))
    {
        // The first interior module drops an exterior result even when it is not visible itself. A
        // box touching a visible exterior and a hidden interior module therefore counts as not
        // visible.
        if (!s_bInNonExteriorModule)
        {
            s_bInNonExteriorModule = true;
            s_iVisibleModule = -1;
        }
    }
    else if (s_bInNonExteriorModule)
    {
        return;
    }
    // Among modules of the same kind the last visible one met is the result.
    if (pxHandler->m_pucVisibleFlags[iModule] & Orvan_Camera::s_ucCameraIndexBitFlag)
        s_iVisibleModule = iModule;
}

int Orvan_Module_Handler::GetModuleIndexFromPosition(const Orvan_Vector_3& xPosition, int iHintIndex,
                                                     bool bIncludeScenery)
{
    if (iHintIndex >= 0 && iHintIndex < m_iModuleCount && !IsExteriorModule(static_cast<u32>(iHintIndex)))
    {
        const Orvan_Module& rxHint = m_pxModules[iHintIndex];
        if (rxHint.m_pxCollisionMesh)
        {
            // The position is moved into the module's local space, which saves building the world
            // box.
            const Orvan_Bounding_Box& b = rxHint.m_pxCollisionMesh->m_xLocalBB;
            const float x = xPosition.x - rxHint.m_xOffset.x;
            const float y = xPosition.y - rxHint.m_xOffset.y;
            const float z = xPosition.z - rxHint.m_xOffset.z;
            if (x >= b.fMinX && x <= b.fMaxX && y >= b.fMinY && y <= b.fMaxY && z >= b.fMinZ && z <= b.fMaxZ)
                return iHintIndex;
        }
    }
    // -1 is both the answer for no module and the empty state TakePositionResult looks for, so it
    // must be set before each walk.
    s_iLastModuleIndex = -1;
    WalkTree(PointBox(xPosition), bIncludeScenery ? &ModuleIndexIncludingSceneryFromPositionInternalCallback
                                                  : &ModuleIndexFromPositionInternalCallback);
    return s_iLastModuleIndex;
}

namespace
{
// An interior module always becomes the result; an exterior one only while
// there is none.
void TakePositionResult(i32 iModule, bool bInterior)
{
    if (bInterior || Orvan_Module_Handler::s_iLastModuleIndex == -1)
        Orvan_Module_Handler::s_iLastModuleIndex = iModule;
}
} // namespace

// Finds nothing without an environment, since scenery could not be told apart.
void Orvan_Module_Handler::ModuleIndexFromPositionInternalCallback(unsigned int uLeaf)
{
    const Orvan_Module_Handler* pxHandler = s_pxCallbackHandler;
    const i32 iModule = pxHandler ? pxHandler->ModuleOfLeaf(uLeaf) : -1;
    Orvan_Bounding_Box xWorld;
    if (iModule < 0 || !pxHandler->m_pxEnvironment || !pxHandler->m_pxModules[iModule].GetWorldBB(xWorld) ||
        !Overlaps(s_xModuleTestBB, xWorld))
        return;
    const u32 uFlags = pxHandler->GetModuleFlags(static_cast<u32>(iModule));
    if (uFlags & Orvan_Environment_Module::FLAG_SCENERY)
        return;
    TakePositionResult(iModule, !(uFlags & Orvan_Environment_Module::FLAG_EXTERIOR));
}

// Works without an environment too: the flags are then 0, each module counts as interior, and the
// last one met is the result.
void Orvan_Module_Handler::ModuleIndexIncludingSceneryFromPositionInternalCallback(unsigned int uLeaf)
{
    const Orvan_Module_Handler* pxHandler = s_pxCallbackHandler;
    const i32 iModule = pxHandler ? pxHandler->ModuleOfLeaf(uLeaf) : -1;
    Orvan_Bounding_Box xWorld;
    if (iModule < 0 || !pxHandler->m_pxModules[iModule].GetWorldBB(xWorld) || !Overlaps(s_xModuleTestBB, xWorld))
        return;
    const u32 uFlags = pxHandler->GetModuleFlags(static_cast<u32>(iModule));
    TakePositionResult(iModule, !(uFlags & Orvan_Environment_Module::FLAG_EXTERIOR));
}

// ---------------------------------------------------------------------------
// Culling lists

void Orvan_Module_Handler::AddToCullingList(u32 uModule, u16* pusList, u16& ruCount, u16 uCapacity) const
{
    if (!m_bPreloaded || uModule >= static_cast<u32>(m_iModuleCount))
        return;
    const u32 uFlags = GetModuleFlags(uModule);
    if (uFlags & Orvan_Environment_Module::FLAG_SCENERY)
        return;
    const bool bExterior = (uFlags & Orvan_Environment_Module::FLAG_EXTERIOR) != 0;
    // The first entry gives the kind of the whole list, as the two kinds are never mixed. With
    // exteriors 3 and 7 held, interior 2 empties the list and stands alone; exterior 9 is then
    // ignored.
    if (ruCount > 0)
    {
        // An overflow marker in front counts as not exterior, so a later interior module does not
        // empty the list and the overflow stays on record.
        const bool bListExterior = pusList[0] < NO_MODULE && IsExteriorModule(pusList[0]);
        if (bExterior && !bListExterior)
            return;
        if (!bExterior && bListExterior)
            ruCount = 0;
    }
    // A full list keeps its count and loses its first entry to the marker, so entry 0 must be
    // looked at before the rest is used.
    if (ruCount < uCapacity)
        pusList[ruCount++] = static_cast<u16>(uModule);
    else if (uCapacity > 0)
        pusList[0] = NO_MODULE;
    else
    {
        // No room at all: the list is one overflow marker.
        pusList[0] = NO_MODULE;
        ruCount = 1;
    }
}

void Orvan_Module_Handler::CullingListModuleCallback(unsigned int uModule)
{
    AddToCullingList(uModule, s_ausModuleList, s_usNumModulesInList, FIXED_LIST_LENGTH);
}

// Copies the list out and empties it for the next query. pusOut needs room for FIXED_LIST_LENGTH
// entries, and a full list has no end marker, so a reader must stop at that length too. A null
// pusOut leaves the list as it was.
void Orvan_Module_Handler::FillModuleList(unsigned short* pusOut)
{
    if (!pusOut)
        return;
    for (u16 i = 0; i < s_usNumModulesInList; ++i)
        pusOut[i] = s_ausModuleList[i];
    if (s_usNumModulesInList < FIXED_LIST_LENGTH)
        pusOut[s_usNumModulesInList] = NO_MODULE;
    s_usNumModulesInList = 0;
}

void Orvan_Module_Handler::SetLengthOfVariableLengthCullingList(unsigned short uLength)
{
    s_usMaxNumModulesInVariableList = uLength < VARIABLE_LIST_LENGTH ? uLength : VARIABLE_LIST_LENGTH;
}

void Orvan_Module_Handler::VariableLengthCullingListCallback(unsigned int uModule)
{
    AddToCullingList(uModule, s_ausVariableLengthModuleList, s_usNumModulesInVariableList,
                     s_usMaxNumModulesInVariableList);
}

bool Orvan_Module_Handler::FillVariableLengthModuleList(unsigned short* pusOut)
{
    const u16 uCount = s_usNumModulesInVariableList;
    // Emptied even when pusOut is null, so such a call asks only whether the list fitted and gives
    // up its content.
    s_usNumModulesInVariableList = 0;
    // An overflowed list is still handed out, marker first.
    const bool bFits = !(uCount > 0 && s_ausVariableLengthModuleList[0] == NO_MODULE);
    if (!pusOut)
        return bFits;
    for (u16 i = 0; i < uCount; ++i)
        pusOut[i] = s_ausVariableLengthModuleList[i];
    // The end marker comes on top of the modules: four modules under a limit of 4 write five
    // entries. A limit of 0 can still write two, the overflow marker and the end marker.
    if (uCount < VARIABLE_LIST_LENGTH)
        pusOut[uCount] = NO_MODULE;
    return bFits;
}

// ---------------------------------------------------------------------------
// The system

Orvan_Module_Handler Orvan_Module_System::s_xHandler;
bool Orvan_Module_System::UseModLinks = true;

void Orvan_Module_System::Reset() { s_xHandler.Reset(); }

void Orvan_Module_System::Shutdown() { s_xHandler.Reset(); }

void Orvan_Module_System::Update(const Orvan_Vector_3* pxPosition, const int* piModuleIndex)
{
    // Both flags must be set back before the walk. Otherwise an interior module found last time
    // would keep turning exterior ones away, and the old list would not be cleared.
    g_bUpdateLinkedModules_InNonExteriorModule = false;
    g_bFirstRenderListModuleFound = true;
    if (UseModLinks)
    {
        s_xHandler.Update(pxPosition, piModuleIndex);
    }
    else
    {
        s_xHandler.SetCameraBitInAll();
    }
    // Comes last because it narrows down the linked modules that the step above has marked.
    s_xHandler.CullRenderListForCurCam();
}

void Orvan_Module_System::Render()
{
    if (!Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_ENVIRONMENT])
        return;
    // An installed function takes the place of the whole platform sequence, begin and end
    // included.
    if (Orvan_Module_Handler::s_pfnRenderFunction)
    {
        Orvan_Module_Handler::s_pfnRenderFunction(&s_xHandler);
        return;
    }
    s_xHandler.Platform_BeginRender();
    s_xHandler.Platform_Render();
    s_xHandler.Platform_EndRender();
}

void Orvan_Module_System::CullingListModuleCallback(unsigned int uModule)
{
    s_xHandler.CullingListModuleCallback(uModule);
}

void Orvan_Module_System::VariableLengthCullingListCallback(unsigned int uModule)
{
    s_xHandler.VariableLengthCullingListCallback(uModule);
}

// ---------------------------------------------------------------------------
// Index conversion

i32 Orvan_ModuleIndex_Conversion::NumberOfModules = 0;
i32* Orvan_ModuleIndex_Conversion::ConversionArray = nullptr;
bool Orvan_ModuleIndex_Conversion::ConversionValid = false;

void Orvan_ModuleIndex_Conversion::ClearArray()
{
    ResourceScope xScope;
    delete[] ConversionArray;
    ConversionArray = nullptr;
    NumberOfModules = 0;
    ConversionValid = false;
}

void Orvan_ModuleIndex_Conversion::CheckNumberOfModules(int iChunkCount, int iLevelCount)
{
    // With a conversion the chunk must count as many modules as the conversion does, without one
    // as many as the level. On a mismatch ConvertIndex gives -1 for every index, so no links are
    // loaded.
    ConversionValid = NumberOfModules != 0 ? iChunkCount == NumberOfModules : iChunkCount == iLevelCount;
}

int Orvan_ModuleIndex_Conversion::ConvertIndex(int iIndex)
{
    if (!ConversionValid || iIndex < 0)
        return -1;
    // These indexes pass through unchanged and without a check against the module count, so the
    // range is left to the caller.
    if (iIndex >= 0x10000 || NumberOfModules == 0)
        return iIndex;
    if (!ConversionArray || iIndex >= NumberOfModules)
        return -1;
    return ConversionArray[iIndex];
}

// ---------------------------------------------------------------------------
// MLIN

int Orvan_Chunk_ModuleLinking::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_ModuleLinking::Process(Orvan_Chunk_Stream& rxStream) const
{
    ResourceScope xScope;
    Orvan_Module_Handler& rxHandler = Orvan_Module_System::s_xHandler;
    rxHandler.PreLoad();
    if (m_uVersion == 1)
    {
        const u32 uEntries = m_auExtra[0];
        // Keeps the reads within this chunk's body, whatever the counts in it claim. A size below
        // the header length gives an empty body instead of wrapping round.
        Orvan_Chunk_Bounded_Stream xBody(rxStream,
                                         m_uSize > HEADER_LENGTH ? m_uSize - HEADER_LENGTH : 0);
        if (!xBody.Fits(uEntries, 4) || uEntries > 0x7FFFFFFFu)
        {
            Orvan_CommandConsole::Printf("MLIN: %u modules do not fit the chunk", uEntries);
        }
        else
        {
            Orvan_ModuleIndex_Conversion::CheckNumberOfModules(static_cast<int>(uEntries), rxHandler.GetModuleCount());
            for (u32 i = 0; i < uEntries; ++i)
            {
                u32 uLinks = 0;
                xBody >> uLinks;
                // Ends the reading, as the next module's start cannot be found without a good
                // count. The modules already read keep their links.
                if (xBody.HasFailed() || !xBody.Fits(uLinks, 4))
                {
                    Orvan_CommandConsole::Printf("MLIN: the links of module %u do not fit the chunk", i);
                    break;
                }
                if (uLinks == 0)
                    continue;
                const int iTarget = Orvan_ModuleIndex_Conversion::ConvertIndex(static_cast<int>(i));
                u32* puLinks = nullptr;
                if (iTarget < 0 || iTarget >= rxHandler.GetModuleCount() ||
                    !(puLinks = new (std::nothrow) u32[uLinks]))
                {
                    // The words must be passed over, or the next count would be read from the
                    // middle of these links. The product cannot overflow, since the links were
                    // found to fit the chunk.
                    xBody.Skip(uLinks * 4);
                    continue;
                }
                Orvan_Module& rxModule = rxHandler.GetModules()[iTarget];
                // If two entries convert to the same module, the later list replaces the earlier
                // one.
                rxModule.FreeLinks();
                rxModule.m_puLinks = puLinks;
                rxModule.m_uLinkCapacity = uLinks;
                for (u32 l = 0; l < uLinks; ++l)
                {
                    u32 uWord = 0;
                    xBody >> uWord;
                    const int iLink =
                        uWord > 0x7FFFFFFFu ? -1 : Orvan_ModuleIndex_Conversion::ConvertIndex(static_cast<int>(uWord));
                    // Links that do not convert are dropped, so with one of 4 refused the count is
                    // 3 and the capacity 4. An index beyond the module count can be kept here;
                    // AddLinksFromModule passes over it.
                    if (iLink >= 0)
                        rxModule.m_puLinks[rxModule.m_uLinkCount++] = static_cast<u32>(iLink);
                }
                Orvan_ChunkLoading_System::YieldBackgroundProcessing();
            }
        }
    }
    // A conversion serves one MLIN chunk and is dropped even when the version is not 1 or the
    // links did not fit. The result is 1 in those cases too.
    Orvan_ModuleIndex_Conversion::ClearArray();
    return 1;
}
