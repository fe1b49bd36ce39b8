#pragma once
// One emitter of an effect: it owns the live particles of one source
// template, emits them from its volume, ages and removes them, lights them
// from the light grid, has the effect move them and submits them for
// drawing. It can also fill itself as if it had been running, and gives the
// box of everything it can ever emit.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/effects/Orvan_Lighting_Solution.h"
#include "engine/particles/Orvan_PFX_Effect.h"
#include "engine/particles/Orvan_PFX_Volume.h"

class Orvan_PFX_Particle_Template;
class Orvan_PFX_Source_Template;

// The light-grid colour of a lit source.
class Orvan_PFX_Lighting
{
public:
    Orvan_PFX_Lighting() : m_xSolution(true, false) {}
    void UpdateLighting(const Orvan_PFX_Particle_Template* pxTemplate, const Orvan_Vector_3& xPosition);

    f32 m_fLastBlend = -1.0f;
    Orvan_RGBA m_xColour{1.0f, 1.0f, 1.0f, 1.0f};
    Orvan_Lighting_Solution m_xSolution;
};

class Orvan_PFX_Source
{
public:
    static constexpr u32 FLAG_ENABLED = 1u << 31;

    Orvan_PFX_Source(Orvan_PFX_Effect* pxEffect, const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                     unsigned int uSourceTemplate, const Orvan_PFX_Volume& xVolume);
    ~Orvan_PFX_Source();
    Orvan_PFX_Source(const Orvan_PFX_Source&) = delete;
    Orvan_PFX_Source& operator=(const Orvan_PFX_Source&) = delete;

    // One frame; emission only when the effect is potentially visible.
    void Update(bool bVisible);
    // At most one particle that has already lived fSeconds.
    void CreateParticle(float fSeconds);
    // The particles a steadily running source would hold, aged from fStart over fSpan seconds.
    void Generate(float fStart, float fSpan);
    // Removes every particle when killed or when the template asks.
    void Stop(bool bKill);
    void Render(bool bDirect);
    void ExpandBoundingBox(Orvan_Bounding_Box& rxBox) const;
    // Moves the live particles by the offset.
    void MoveParticles(const Orvan_Vector_3& xOffset);

    bool IsUsable() const { return m_pxSourceTemplate && m_pxParticleTemplate; }
    const Orvan_PFX_Source_Template* GetSourceTemplate() const { return m_pxSourceTemplate; }
    const Orvan_PFX_Particle_Template* GetParticleTemplate() const { return m_pxParticleTemplate; }
    u32 GetParticleCount() const { return m_uParticleCount; }
    const Orvan_PFX_Particle* GetParticles() const { return m_pxParticles; }
    bool IsEnabled() const { return (m_uFlags & FLAG_ENABLED) != 0; }

    Orvan_Vector_3 m_xPosition;
    Orvan_Matrix_3x3 m_xOrientation;
    Orvan_Vector_3 m_xVelocity{0.0f, 0.0f, 0.0f};
    Orvan_PFX_Volume m_xVolume;
    f32 m_fAge = 0.0f;
    f32 m_fEmissionAccumulator = 0.0f;
    f32 m_fCameraRangeTimer = 0.0f;

private:
    float GetStep() const;
    void RemoveAll() { m_uParticleCount = 0; }

    Orvan_PFX_Effect* m_pxEffect;
    Orvan_PFX_Particle* m_pxParticles = nullptr;
    u32 m_uParticleCount = 0;
    Orvan_PFX_Source_Template* m_pxSourceTemplate = nullptr;
    Orvan_PFX_Particle_Template* m_pxParticleTemplate = nullptr;
    Orvan_PFX_Lighting* m_pxLighting = nullptr;
    u32 m_uFlags = 0;
};
