#pragma once
// The particle system: the three template stores, the registry of live
// effects (held by id; callers keep the id and look the effect up each time),
// the id counter, the render queue that batches particles by particle
// template, and the heat-haze sources of the current pass.
#include "engine/core/Orvan_HashTree.h"
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_RandTree.h"
#include "engine/core/Orvan_Types.h"
#include "engine/particles/Orvan_PFX_Effect.h"
#include "engine/particles/Orvan_PFX_ID.h"

class Orvan_PFX_Effect_Template;
class Orvan_PFX_Entity_Effect;
class Orvan_PFX_Particle_Template;
class Orvan_PFX_Source;
class Orvan_PFX_Source_Template;

// One queued batch; the particles are not copied.
struct Orvan_PFX_QueuedRenderCommand
{
    const Orvan_PFX_Particle* pxParticles;
    u32 uCount;
    Orvan_RGBA xColour;
    Orvan_PFX_Effect* pxEffect;
    // The batch queued before it for the same template.
    Orvan_PFX_QueuedRenderCommand* pxNext;
};

class Orvan_PFX_Handler
{
public:
    static constexpr u32 MAX_EFFECTS = 1024;
    static constexpr u32 MAX_HEAT_HAZE_SOURCES = 16;

    Orvan_PFX_Handler();
    ~Orvan_PFX_Handler();
    Orvan_PFX_Handler(const Orvan_PFX_Handler&) = delete;
    Orvan_PFX_Handler& operator=(const Orvan_PFX_Handler&) = delete;

    // Only the effect's constructor registers it. False, and the effect's
    // id left 0, when it cannot be filed.
    bool RegisterEffect(Orvan_PFX_Effect* pxEffect, unsigned int uID);
    Orvan_PFX_Effect* GetEffect(unsigned int uID) const;
    // The effect, only when it is an entity effect.
    Orvan_PFX_Entity_Effect* GetEntityEffect(unsigned int uID) const;
    bool StopEntityEffect(unsigned int uID, bool bKill);
    // Marks the effect finished (its pass destroys it) and clears the id.
    void DestroyEffect(unsigned int& ruID);
    // Draws the effects of the type and destroys its finished ones.
    void Render(ORVAN_PFX_RENDER_TYPE eType);

    u32 GetEffectCount() const { return m_uEffectCount; }
    Orvan_PFX_Effect* GetEffectAt(u32 uPosition) const { return uPosition < m_uEffectCount ? m_ppxEffects[uPosition] : nullptr; }
    // Destroys every effect, last position first, and empties the tree and
    // the heat-haze list.
    void DestroyAll();
    bool AddHeatHazeSource(Orvan_PFX_Source* pxSource);
    void RenderHeatHaze();

private:
    Orvan_RandTree<unsigned int> m_xIDs;
    u32 m_uEffectCount = 0;
    Orvan_PFX_Effect** m_ppxEffects;
    Orvan_PFX_Source* m_apxHeatHaze[MAX_HEAT_HAZE_SOURCES] = {};
    u32 m_uHeatHazeCount = 0;
};

class Orvan_PFX_System
{
public:
    static constexpr u32 MAX_PARTICLE_TEMPLATES = 1024;
    static constexpr u32 MAX_SOURCE_TEMPLATES = 1024;
    static constexpr u32 MAX_EFFECT_TEMPLATES = 512;
    static constexpr i32 RENDER_QUEUE_LENGTH = 128;

    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void ClearAllEffects();
    // Updates the running and stopping effects.
    static void Update();
    // One render pass, unless "Render.Enable.PFX" is off.
    static void Render(ORVAN_PFX_RENDER_TYPE eType);
    static bool CanCreateEffect() { return s_xHandler.GetEffectCount() < Orvan_PFX_Handler::MAX_EFFECTS; }

    static void QueueParticles(Orvan_PFX_Particle_Template* pxTemplate, const Orvan_PFX_Particle* pxParticles,
                               unsigned int uCount, const Orvan_RGBA& xColour, Orvan_PFX_Effect* pxEffect);
    static void FlushQueue();
    // True when the caller must not draw the source now.
    static bool AddHeatHazeSource(Orvan_PFX_Source* pxSource) { return s_xHandler.AddHeatHazeSource(pxSource); }
    static void RenderHeatHaze() { s_xHandler.RenderHeatHaze(); }
    static const char* GetParticleTextureName() { return "\\specialfx\\partclfx.tga"; }

    // Template stores: the index, or -1 when refused (hash taken, store full).
    static int AddParticleTemplate(unsigned int uHash, Orvan_PFX_Particle_Template* pxTemplate);
    static int AddSourceTemplate(unsigned int uHash, Orvan_PFX_Source_Template* pxTemplate);
    static int AddEffectTemplate(unsigned int uHash, Orvan_PFX_Effect_Template* pxTemplate);
    static Orvan_PFX_Particle_Template* GetParticleTempByHash(unsigned int uHash);
    static Orvan_PFX_Source_Template* GetSourceTempByHash(unsigned int uHash);
    static Orvan_PFX_Effect_Template* GetEffectTempByHash(unsigned int uHash);
    static bool DoesSourceHashExist(unsigned int uHash) { return GetSourceTempByHash(uHash) != nullptr; }
    static void ClearAllTemplates();

    // The console half.
    static void Platform_Initialise();
    static void Platform_Reset();
    static void Platform_Shutdown();
    static void Platform_BeginRender();
    static void Platform_EndRender();
    static bool Platform_SupportsHeatHaze();

    static Orvan_PFX_Handler s_xHandler;
    static u32 s_uNextEffectID;
    static Orvan_PFX_QueuedRenderCommand* s_pxRenderQueue;
    static i32 s_iNumRenderQueueEntries;
    static bool s_bIsRenderingHeatHazeSources;
    static u32 s_uNumPFXSounds;

    static Orvan_HashTree s_xParticleTempTree;
    static Orvan_HashTree s_xSourceTempTree;
    static Orvan_HashTree s_xEffectTempTree;
    static Orvan_PFX_Particle_Template** s_ppxParticleTempStorage;
    static Orvan_PFX_Source_Template** s_ppxSourceTempStorage;
    static Orvan_PFX_Effect_Template** s_ppxEffectTempStorage;
    static Orvan_PFX_Particle_Template** s_ppxParticleTempStorageSorted;
    static u32 s_uFirstSortedTranslucentTemp;
    static u32 s_uNumParticleTemps;
    static u32 s_uNumSourceTemps;
    static u32 s_uNumEffectTemps;
};
