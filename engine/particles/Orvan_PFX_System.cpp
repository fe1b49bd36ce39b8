/*
 * Keeps the live effects and the templates they share, and draws them in passes. Update advances
 * the effects, then Render draws one render type at a time: batches given to QueueParticles are
 * handed back to their effects by FlushQueue in sorted template order, and the heat-haze sources
 * follow in a pass of their own. Finished effects are destroyed during the render pass, not in
 * Update. Tree indices and array positions are kept equal, so a lookup by id or hash leads
 * straight into a plain array. Templates can only be added after Initialise.
 */
#include "engine/particles/Orvan_PFX_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_Source.h"
#include "engine/particles/Orvan_PFX_Templates.h"
#include "engine/render/Orvan_Render.h"

#include <new>

// Statics in one file are built in the order of their definitions and destroyed in reverse. This
// one stands before s_xHandler, whose constructor and destructor use new and delete, so keep it
// first.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_PFX_Handler Orvan_PFX_System::s_xHandler;
u32 Orvan_PFX_System::s_uNextEffectID = 1;
Orvan_PFX_QueuedRenderCommand* Orvan_PFX_System::s_pxRenderQueue = nullptr;
i32 Orvan_PFX_System::s_iNumRenderQueueEntries = 0;
bool Orvan_PFX_System::s_bIsRenderingHeatHazeSources = false;
u32 Orvan_PFX_System::s_uNumPFXSounds = 0;
Orvan_HashTree Orvan_PFX_System::s_xParticleTempTree;
Orvan_HashTree Orvan_PFX_System::s_xSourceTempTree;
Orvan_HashTree Orvan_PFX_System::s_xEffectTempTree;
Orvan_PFX_Particle_Template** Orvan_PFX_System::s_ppxParticleTempStorage = nullptr;
Orvan_PFX_Source_Template** Orvan_PFX_System::s_ppxSourceTempStorage = nullptr;
Orvan_PFX_Effect_Template** Orvan_PFX_System::s_ppxEffectTempStorage = nullptr;
Orvan_PFX_Particle_Template** Orvan_PFX_System::s_ppxParticleTempStorageSorted = nullptr;
// Position of the first translucent template in the sorted array, which is also the number of
// opaque ones: 3 with 3 opaque and 2 translucent templates.
u32 Orvan_PFX_System::s_uFirstSortedTranslucentTemp = 0;
u32 Orvan_PFX_System::s_uNumParticleTemps = 0;
u32 Orvan_PFX_System::s_uNumSourceTemps = 0;
u32 Orvan_PFX_System::s_uNumEffectTemps = 0;

// --- The registry ----------------------------------------------------------------------

Orvan_PFX_Handler::Orvan_PFX_Handler() : m_ppxEffects(new (std::nothrow) Orvan_PFX_Effect*[MAX_EFFECTS]()) {}

Orvan_PFX_Handler::~Orvan_PFX_Handler()
{
    DestroyAll();
    delete[] m_ppxEffects;
}

// Files the effect at the end of the array. The tree must give the new id an index equal to that
// position, because GetEffect uses the index directly: the sixth effect gets index 5 and slot 5.
bool Orvan_PFX_Handler::RegisterEffect(Orvan_PFX_Effect* pxEffect, unsigned int uID)
{
    pxEffect->m_uID = 0;
    bool bNew = false;
    const i32 iIndex = m_xIDs.Insert(uID, &bNew);
    // An effect that cannot be filed (its id still held after the ids wrap,
    // the array full or never made) keeps id 0: its creator destroys it.
    if (!bNew || !m_ppxEffects || iIndex != static_cast<i32>(m_uEffectCount) || m_uEffectCount >= MAX_EFFECTS)
    {
        // Only an id inserted by this call is taken out again; a duplicate belongs to an effect
        // already filed and must stay.
        if (bNew)
            m_xIDs.Delete(uID);
        return false;
    }
    pxEffect->m_uID = uID;
    m_ppxEffects[m_uEffectCount++] = pxEffect;
    return true;
}

Orvan_PFX_Effect* Orvan_PFX_Handler::GetEffect(unsigned int uID) const
{
    if (uID == 0)
        return nullptr;
    const i32 iIndex = m_xIDs.FindIndex(uID);
    return iIndex >= 0 && static_cast<u32>(iIndex) < m_uEffectCount ? m_ppxEffects[iIndex] : nullptr;
}

Orvan_PFX_Entity_Effect* Orvan_PFX_Handler::GetEntityEffect(unsigned int uID) const
{
    Orvan_PFX_Effect* pxEffect = GetEffect(uID);
    return pxEffect && pxEffect->IsEntityEffect() ? static_cast<Orvan_PFX_Entity_Effect*>(pxEffect) : nullptr;
}

bool Orvan_PFX_Handler::StopEntityEffect(unsigned int uID, bool bKill)
{
    Orvan_PFX_Entity_Effect* pxEffect = GetEntityEffect(uID);
    if (!pxEffect)
        return false;
    pxEffect->Stop(bKill);
    return true;
}

void Orvan_PFX_Handler::DestroyEffect(unsigned int& ruID)
{
    // The effect keeps its place until Render reaches it, so positions do not shift under a loop
    // that is walking them.
    if (Orvan_PFX_Effect* pxEffect = GetEffect(ruID))
        pxEffect->m_iState = Orvan_PFX_Effect::STATE_FINISHED;
    ruID = 0;
}

// After a removal p stays where it is, because the effect moved into the hole comes from the end
// and has not been visited yet.
void Orvan_PFX_Handler::Render(ORVAN_PFX_RENDER_TYPE eType)
{
    Orvan_PFX_System::Platform_BeginRender();
    for (u32 p = 0; p < m_uEffectCount;)
    {
        Orvan_PFX_Effect* pxEffect = m_ppxEffects[p];
        if (pxEffect->GetRenderType() != eType)
        {
            ++p;
            continue;
        }
        if (pxEffect->m_iState != Orvan_PFX_Effect::STATE_FINISHED)
        {
            pxEffect->Render();
            ++p;
            continue;
        }
        // The last effect fills the hole; the tree follows it there.
        const i32 iFreed = m_xIDs.Delete(pxEffect->GetID());
        // After Delete the new count is the index the last effect had. With 5 effects and the one
        // at 1 removed, the count is 4, so the node with index 4 is given 1, matching the array
        // move below. If the last effect itself was removed, no node has that index.
        if (iFreed >= 0 && m_xIDs.GetCount() > 0)
            if (Orvan_RandTree_Node<unsigned int>* pxMoved = m_xIDs.FindNodeByIndex(static_cast<i32>(m_xIDs.GetCount())))
                pxMoved->m_iIndex = iFreed;
        delete pxEffect;
        --m_uEffectCount;
        m_ppxEffects[p] = m_ppxEffects[m_uEffectCount];
        m_ppxEffects[m_uEffectCount] = nullptr;
    }
    Orvan_PFX_System::FlushQueue();
    Orvan_PFX_System::Platform_EndRender();
    RenderHeatHaze();
}

void Orvan_PFX_Handler::DestroyAll()
{
    for (u32 p = m_uEffectCount; p-- > 0;)
    {
        delete m_ppxEffects[p];
        m_ppxEffects[p] = nullptr;
    }
    m_uEffectCount = 0;
    m_xIDs.FreeAll();
    m_uHeatHazeCount = 0;
}

// Returns false only while the heat-haze pass runs, which tells the caller to draw the source
// itself. Otherwise it returns true, even if the platform has no heat haze or the list already
// holds 16, and then the source is not kept.
bool Orvan_PFX_Handler::AddHeatHazeSource(Orvan_PFX_Source* pxSource)
{
    if (Orvan_PFX_System::s_bIsRenderingHeatHazeSources)
        return false;
    if (Orvan_PFX_System::Platform_SupportsHeatHaze() && m_uHeatHazeCount < MAX_HEAT_HAZE_SOURCES)
        m_apxHeatHaze[m_uHeatHazeCount++] = pxSource;
    return true;
}

// The flag makes AddHeatHazeSource answer false, so a source that asks again during this pass is
// told to draw rather than listed once more. The list holds plain pointers and is emptied after
// each pass.
void Orvan_PFX_Handler::RenderHeatHaze()
{
    Orvan_PFX_System::s_bIsRenderingHeatHazeSources = true;
    if (m_uHeatHazeCount)
    {
        Orvan_PFX_System::Platform_BeginRender();
        for (u32 i = 0; i < m_uHeatHazeCount; ++i)
            m_apxHeatHaze[i]->Render(false);
        Orvan_PFX_System::FlushQueue();
        Orvan_PFX_System::Platform_EndRender();
    }
    Orvan_PFX_System::s_bIsRenderingHeatHazeSources = false;
    m_uHeatHazeCount = 0;
}

// --- The system ------------------------------------------------------------------------

void Orvan_PFX_System::Initialise()
{
    // Effects made before the start (none is filed twice under an id handed
    // out again) go with it.
    ClearAllEffects();
    s_uNextEffectID = 1;
    s_bIsRenderingHeatHazeSources = false;
    s_uNumParticleTemps = s_uNumSourceTemps = s_uNumEffectTemps = 0;
    s_uFirstSortedTranslucentTemp = 0;
    // Started again without a shutdown: what the last start made goes first.
    if (s_ppxParticleTempStorage || s_pxRenderQueue)
        Shutdown();
    // The arrays start out filled with nulls. A failed allocation leaves a null pointer, which the
    // add, find and queue functions test for.
    s_ppxParticleTempStorage = new (std::nothrow) Orvan_PFX_Particle_Template*[MAX_PARTICLE_TEMPLATES]();
    s_ppxSourceTempStorage = new (std::nothrow) Orvan_PFX_Source_Template*[MAX_SOURCE_TEMPLATES]();
    s_ppxEffectTempStorage = new (std::nothrow) Orvan_PFX_Effect_Template*[MAX_EFFECT_TEMPLATES]();
    s_ppxParticleTempStorageSorted = new (std::nothrow) Orvan_PFX_Particle_Template*[MAX_PARTICLE_TEMPLATES]();
    s_xParticleTempTree.Reset();
    s_xSourceTempTree.Reset();
    s_xEffectTempTree.Reset();
    s_pxRenderQueue = new (std::nothrow) Orvan_PFX_QueuedRenderCommand[RENDER_QUEUE_LENGTH]();
    s_iNumRenderQueueEntries = 0;
    Platform_Initialise();
}

void Orvan_PFX_System::ClearAllEffects()
{
    s_bIsRenderingHeatHazeSources = false;
    s_xHandler.DestroyAll();
}

void Orvan_PFX_System::Reset()
{
    Platform_Reset();
    // Effects go first because their sources keep plain pointers to the templates destroyed next.
    ClearAllEffects();
    ClearAllTemplates();
}

void Orvan_PFX_System::Shutdown()
{
    Platform_Shutdown();
    ClearAllEffects();
    ClearAllTemplates();
    delete[] s_ppxParticleTempStorage;
    delete[] s_ppxSourceTempStorage;
    delete[] s_ppxEffectTempStorage;
    delete[] s_ppxParticleTempStorageSorted;
    delete[] s_pxRenderQueue;
    s_ppxParticleTempStorage = s_ppxParticleTempStorageSorted = nullptr;
    s_ppxSourceTempStorage = nullptr;
    s_ppxEffectTempStorage = nullptr;
    s_pxRenderQueue = nullptr;
    s_iNumRenderQueueEntries = 0;
}

void Orvan_PFX_System::Update()
{
    s_uNumPFXSounds = 0;
    // The count is read again on each turn, so an effect filed during an update is reached in the
    // same loop. This loop removes nothing, so positions stay valid.
    for (u32 p = 0; p < s_xHandler.GetEffectCount(); ++p)
    {
        Orvan_PFX_Effect* pxEffect = s_xHandler.GetEffectAt(p);
        if (pxEffect->m_iState == Orvan_PFX_Effect::STATE_RUNNING ||
            pxEffect->m_iState == Orvan_PFX_Effect::STATE_STOPPING)
            pxEffect->Update();
    }
}

void Orvan_PFX_System::Render(ORVAN_PFX_RENDER_TYPE eType)
{
    // Finished effects are destroyed in the handler's Render, so they keep their slots while this
    // switch is off.
    if (!Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_PFX])
        return;
    s_xHandler.Render(eType);
}

// Puts the batch at the head of its template's list, linked through the queue array itself. The
// particles must stay in place until the flush.
void Orvan_PFX_System::QueueParticles(Orvan_PFX_Particle_Template* pxTemplate, const Orvan_PFX_Particle* pxParticles,
                                      unsigned int uCount, const Orvan_RGBA& xColour, Orvan_PFX_Effect* pxEffect)
{
    if (!s_pxRenderQueue || !pxTemplate)
        return;
    // The 129th batch first draws the 128 before it and then takes entry 0.
    if (s_iNumRenderQueueEntries >= RENDER_QUEUE_LENGTH)
        FlushQueue();
    Orvan_PFX_QueuedRenderCommand& c = s_pxRenderQueue[s_iNumRenderQueueEntries++];
    c = {pxParticles, uCount, xColour, pxEffect, pxTemplate->m_pxQueued};
    pxTemplate->m_pxQueued = &c;
}

void Orvan_PFX_System::FlushQueue()
{
    if (s_iNumRenderQueueEntries == 0)
        return;
    // Opaque templates come before translucent ones, and equal textures within a group lie side by
    // side. Within one template the newest batch is drawn first.
    for (u32 i = 0; i < s_uNumParticleTemps && s_ppxParticleTempStorageSorted; ++i)
    {
        Orvan_PFX_Particle_Template* pxTemplate = s_ppxParticleTempStorageSorted[i];
        for (Orvan_PFX_QueuedRenderCommand* c = pxTemplate->m_pxQueued; c; c = c->pxNext)
            c->pxEffect->RenderParticles(c->pxParticles, c->uCount, pxTemplate, c->xColour, nullptr);
        // Entries are reused from 0 after this, so a head left behind would point into later
        // batches.
        pxTemplate->m_pxQueued = nullptr;
    }
    s_iNumRenderQueueEntries = 0;
}

// --- Template stores -------------------------------------------------------------------

namespace
{
// On success the store owns the template and ClearTemplates deletes it; on -1 the caller still
// owns it. The tree's index must be the next free slot, or lookups would reach the wrong template.
template <class T> int AddTemplate(Orvan_HashTree& rxTree, T** ppxStorage, u32& ruCount, u32 uCapacity, unsigned int uHash,
                                   T* pxTemplate)
{
    if (!ppxStorage || !pxTemplate || ruCount >= uCapacity)
        return -1;
    const i32 iIndex = rxTree.Insert(uHash);
    if (iIndex < 0 || static_cast<u32>(iIndex) != ruCount)
        return -1;
    ppxStorage[ruCount++] = pxTemplate;
    return iIndex;
}

template <class T> T* FindTemplate(const Orvan_HashTree& rxTree, T** ppxStorage, u32 uCount, unsigned int uHash)
{
    const i32 iIndex = rxTree.Find(uHash);
    return ppxStorage && iIndex >= 0 && static_cast<u32>(iIndex) < uCount ? ppxStorage[iIndex] : nullptr;
}

template <class T> void ClearTemplates(Orvan_HashTree& rxTree, T** ppxStorage, u32& ruCount)
{
    for (u32 i = ruCount; ppxStorage && i-- > 0;)
    {
        delete ppxStorage[i];
        ppxStorage[i] = nullptr;
    }
    ruCount = 0;
    rxTree.Reset();
}
} // namespace

// Stores the template by hash, then places it in the sorted array that FlushQueue walks. Its
// translucency and texture decide the place once, here, so both must be final before it is added.
int Orvan_PFX_System::AddParticleTemplate(unsigned int uHash, Orvan_PFX_Particle_Template* pxTemplate)
{
    // Tested first so that a template never ends up in the store but not in the sorted array.
    if (!s_ppxParticleTempStorageSorted)
        return -1;
    const int iIndex = AddTemplate(s_xParticleTempTree, s_ppxParticleTempStorage, s_uNumParticleTemps,
                                   MAX_PARTICLE_TEMPLATES, uHash, pxTemplate);
    if (iIndex < 0)
        return -1;
    // In front of the first template of its group with the same texture, or
    // at the end of its group.
    Orvan_PFX_Particle_Template** pp = s_ppxParticleTempStorageSorted;
    const u32 uUsed = s_uNumParticleTemps - 1;
    const bool bTranslucent = pxTemplate->IsTranslucent();
    const u32 uBegin = bTranslucent ? s_uFirstSortedTranslucentTemp : 0;
    const u32 uEnd = bTranslucent ? uUsed : s_uFirstSortedTranslucentTemp;
    // With opaque textures 5 and 7 and one translucent 5, a new opaque 7 finds its match at 1,
    // entries 1 and 2 move up to 2 and 3, and the translucent group then starts at 3. An opaque 9
    // finds no match and goes in at 2.
    u32 uAt = uEnd;
    for (u32 i = uBegin; i < uEnd; ++i)
        if (pp[i]->m_iTexture == pxTemplate->m_iTexture)
        {
            uAt = i;
            break;
        }
    for (u32 i = uUsed; i > uAt; --i)
        pp[i] = pp[i - 1];
    pp[uAt] = pxTemplate;
    if (!bTranslucent)
        ++s_uFirstSortedTranslucentTemp;
    return iIndex;
}

int Orvan_PFX_System::AddSourceTemplate(unsigned int uHash, Orvan_PFX_Source_Template* pxTemplate)
{
    return AddTemplate(s_xSourceTempTree, s_ppxSourceTempStorage, s_uNumSourceTemps, MAX_SOURCE_TEMPLATES, uHash,
                       pxTemplate);
}

int Orvan_PFX_System::AddEffectTemplate(unsigned int uHash, Orvan_PFX_Effect_Template* pxTemplate)
{
    return AddTemplate(s_xEffectTempTree, s_ppxEffectTempStorage, s_uNumEffectTemps, MAX_EFFECT_TEMPLATES, uHash,
                       pxTemplate);
}

Orvan_PFX_Particle_Template* Orvan_PFX_System::GetParticleTempByHash(unsigned int uHash)
{
    return FindTemplate(s_xParticleTempTree, s_ppxParticleTempStorage, s_uNumParticleTemps, uHash);
}

Orvan_PFX_Source_Template* Orvan_PFX_System::GetSourceTempByHash(unsigned int uHash)
{
    return FindTemplate(s_xSourceTempTree, s_ppxSourceTempStorage, s_uNumSourceTemps, uHash);
}

Orvan_PFX_Effect_Template* Orvan_PFX_System::GetEffectTempByHash(unsigned int uHash)
{
    return FindTemplate(s_xEffectTempTree, s_ppxEffectTempStorage, s_uNumEffectTemps, uHash);
}

void Orvan_PFX_System::ClearAllTemplates()
{
    ClearTemplates(s_xParticleTempTree, s_ppxParticleTempStorage, s_uNumParticleTemps);
    s_uFirstSortedTranslucentTemp = 0;
    // This array only repeats pointers the store has just deleted, so its entries are nulled and
    // not deleted again.
    if (s_ppxParticleTempStorageSorted)
        for (u32 i = 0; i < MAX_PARTICLE_TEMPLATES; ++i)
            s_ppxParticleTempStorageSorted[i] = nullptr;
    ClearTemplates(s_xSourceTempTree, s_ppxSourceTempStorage, s_uNumSourceTemps);
    ClearTemplates(s_xEffectTempTree, s_ppxEffectTempStorage, s_uNumEffectTemps);
}
