/*
 * Hands out the line ids that keep outlined things apart and routes the engine's drawing through
 * the game's hooks. Initialise installs the hooks, and from then on a model takes an id through
 * the animation callback. Models and particle effects draw on one counter, but a model keeps its
 * id in the low byte of its project word, with flags above it, while an effect has it one byte
 * higher.
 */
#include "game/render/Dosk_SpecialFX.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Module_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Dosk_SpecialFX::s_uTranslucentPass = 0;
u32 Dosk_SpecialFX::s_uDynamicIDCounter = 1;
bool Dosk_SpecialFX::s_bLineRenderingEnabled = true;
Orvan_RGBA Dosk_SpecialFX::s_xGlowColour(1.0f, 1.0f, 1.0f, 0.5f);

namespace
{
// The next id of the sequence that models and particle effects share.
u32 TakeLineID()
{
    // The value before the increment is returned, so 255 is given out and 1 follows it; 0 never
    // is. Ids repeat after 255 takes, so two things alive together can share one.
    const u32 c = Dosk_SpecialFX::s_uDynamicIDCounter;
    if (++Dosk_SpecialFX::s_uDynamicIDCounter > 255)
        Dosk_SpecialFX::s_uDynamicIDCounter = 1;
    return c;
}
} // namespace

void Dosk_SpecialFX::Initialise()
{
    Orvan_CommandConsole::AddVar(u"Rendering.EnableLines", &s_bLineRenderingEnabled,
                                 Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    // Runs before the hooks are installed, so that no hooked draw comes ahead of the pass's own
    // setup.
    Platform_Initialise();
    Orvan_Module_Handler::s_pfnRenderFunction = [](Orvan_Module_Handler* pxHandler) { RenderEnvironment(pxHandler); };
    Orvan_Hierarchy_System::s_pfnHierarchyRenderFunction = &RenderHierarchy;
    Orvan_Hierarchy_System::s_pfnSkinRenderFunction = &RenderSkin;
    Orvan_Animation::s_pfnProjectInitialiseCallback = &GenerateLineIDCallback;
}

void Dosk_SpecialFX::Shutdown()
{
    Platform_Shutdown();
    // The engine draws for itself again after the game has gone.
    Orvan_Module_Handler::s_pfnRenderFunction = nullptr;
    Orvan_Hierarchy_System::s_pfnHierarchyRenderFunction = nullptr;
    Orvan_Hierarchy_System::s_pfnSkinRenderFunction = nullptr;
}

void Dosk_SpecialFX::BeginGeometryLineRendering() { Platform_BeginGeometryLineRendering(); }

void Dosk_SpecialFX::RenderLines()
{
    if (s_bLineRenderingEnabled)
        Platform_RenderLines();
    // The closing step runs even when lines are switched off.
    Platform_PostLineRender();
}

void Dosk_SpecialFX::RenderEnvironment(const Orvan_Module_Handler* pxHandler)
{
    if (IsOutlinePassActive())
    {
        Platform_RenderEnvironment(pxHandler);
        return;
    }
    // With the pass inactive the engine's shared handler draws the world, in its own order of
    // begin, render and end; pxHandler is not used here.
    Orvan_Module_Handler& rxHandler = Orvan_Module_System::s_xHandler;
    rxHandler.Platform_BeginRender();
    rxHandler.Platform_Render();
    rxHandler.Platform_EndRender();
}

u32 Dosk_SpecialFX::GenerateUniqueLineID(Orvan_Animation* pxModel)
{
    const u32 uID = TakeLineID();
    // The whole word is replaced, so flags such as FLAG_GLOW must be set after the id is taken.
    pxModel->m_uProjectData = uID;
    pxModel->m_pfnProjectRelease = nullptr;
    return uID;
}

// Line id 5 gives 0x0501. The low byte is the part that GetOutlineID replaces in per-template
// mode.
u32 Dosk_SpecialFX::GetUniqueLineIDForPFX() { return (TakeLineID() << 8) | 1u; }

u32 Dosk_SpecialFX::GetLineID(const Orvan_Animation* pxModel) { return pxModel->m_uProjectData & LINE_ID_MASK; }

void Dosk_SpecialFX::CopyLineID(Orvan_Animation* pxModel, const Orvan_Animation* pxFrom)
{
    pxModel->m_uProjectData = pxFrom->m_uProjectData;
    pxModel->m_pfnProjectRelease = nullptr;
}

void Dosk_SpecialFX::SetAnimationProjectFlag(Orvan_Animation* pxModel, u32 uMask, bool bSet)
{
    // Setting FLAG_GLOW on 0x005 gives 0x105, and GetLineID still returns 5. A mask that reaches
    // into the low byte would change the line id.
    if (bSet)
        pxModel->m_uProjectData |= uMask;
    else
        pxModel->m_uProjectData &= ~uMask;
    pxModel->m_pfnProjectRelease = nullptr;
}

bool Dosk_SpecialFX::GetAnimationProjectFlag(const Orvan_Animation* pxModel, u32 uMask)
{
    // One matching bit is enough: a mask of 0x300 is true for a word of 0x105.
    return (pxModel->m_uProjectData & uMask) != 0;
}
