#pragma once
// The game's particle effects: an entity effect that can carry an outline
// line id for the game's outline pass, and the particle object, a fixed set
// of particles pinned to points that its owner moves every frame (sparkles
// on a character's hair or necklace).
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_ID.h"

#include <vector>

class Dosk_PFX_Effect : public Orvan_PFX_Entity_Effect
{
public:
    enum : u32
    {
        OUTLINE_PER_EFFECT = 0,
        OUTLINE_PER_TEMPLATE = 1,
        OUTLINE_PER_PARTICLE = 2,
    };

    // The effect's id; 0 when the registry is full or refuses it, or the effect cannot run.
    static unsigned int Create(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                               unsigned int uEffectHash, const Orvan_PFX_Volume* pxVolume, unsigned short usFlags);
    ~Dosk_PFX_Effect() override = default;

    // The game effect an id names while it exists; null for a mark
    // (ORVAN_PFX_ID_NONE, ORVAN_PFX_ID_FAILED), a gone effect or an engine one.
    static Dosk_PFX_Effect* Find(u32 uID);

    // The line id for a batch of the particle template with that key: in
    // per-template mode the low byte comes from the key's bytes.
    u32 GetOutlineID(u32 uKey) const;
    // While the outline pass runs: the batch's tag, its colour index the
    // red of the template's colour at age 0, keyed by the template's address.
    bool Project_BeginTagBatch(const Orvan_PFX_Particle_Template* pxTemplate, TagBatch& rxBatch) const override;

    u32 m_uOutlineMode = OUTLINE_PER_EFFECT;
    u32 m_uOutlineID = 0;
    u32 m_uEnabled = 1;

protected:
    Dosk_PFX_Effect(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, unsigned int uEffectHash,
                    const Orvan_PFX_Volume* pxVolume, unsigned short usFlags);
};

class Dosk_PFX_ParticleObject : public Dosk_PFX_Effect
{
public:
    // The object's id, or ORVAN_PFX_ID_NONE when the registry is full or
    // refuses it, or memory ran out.
    static u32 Create(const Orvan_Vector_3* pxPoints, unsigned int uCount, unsigned int uEffectHash,
                      unsigned short usFlags);
    ~Dosk_PFX_ParticleObject() override = default;

    // Draws the particles at once while enabled and running.
    void Render() override;
    // The particles neither age nor move by themselves.
    void Update() override {}
    using Orvan_PFX_Entity_Effect::SetPosition;
    // Places every particle at its point turned and moved with the object.
    void SetPosition(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, bool bTeleport) override;

    u32 GetParticleCount() const { return static_cast<u32>(m_axParticles.size()); }
    const Orvan_PFX_Particle* GetParticles() const { return m_axParticles.data(); }
    const Orvan_PFX_Particle_Template* GetParticleTemplate() const { return m_pxParticleTemplate; }

private:
    Dosk_PFX_ParticleObject(const Orvan_Vector_3* pxPoints, unsigned int uCount, unsigned int uEffectHash,
                            const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                            unsigned short usFlags);

    std::vector<Orvan_PFX_Particle> m_axParticles;
    Orvan_Vector_3 m_xObjectPosition{0.0f, 0.0f, 0.0f};
    // The owner's points, kept as a copy.
    std::vector<Orvan_Vector_3> m_axPoints;
    const Orvan_PFX_Particle_Template* m_pxParticleTemplate = nullptr;
};
