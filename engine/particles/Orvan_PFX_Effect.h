#pragma once
// A live particle effect, registered under its id with the particle
// system's handler. Effects are not yet made from templates, updated or
// drawn: what exists is the place and state that attachments drive.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"

class Orvan_PFX_Volume;

class Orvan_PFX_Effect
{
public:
    // The state of an effect stopped at once whose particles do not live on;
    // from state 2 on an effect is no longer updated.
    static constexpr u32 STATE_STOPPED = 3;

    Orvan_PFX_Effect() = default;
    virtual ~Orvan_PFX_Effect() = default;
    Orvan_PFX_Effect(const Orvan_PFX_Effect&) = delete;
    Orvan_PFX_Effect& operator=(const Orvan_PFX_Effect&) = delete;

    virtual bool IsEntityEffect() const { return false; }
    // Moves the effect; with bMoveParticles its live particles move along.
    virtual void SetPosition(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, bool bMoveParticles);
    // Starts the effect where it stands.
    virtual void Start();

    u32 m_uState = 0;
    u32 m_uStarts = 0;
    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 m_xOrientation{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};

// An effect placed in the world.
class Orvan_PFX_Entity_Effect : public Orvan_PFX_Effect
{
public:
    bool IsEntityEffect() const override { return true; }
    // Makes and registers a world effect from the template with that name
    // hash; its id, or 0 when none is made (no template is loaded yet).
    static unsigned int Create(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                               unsigned int uTemplateHash, const Orvan_PFX_Volume* pxVolume, unsigned short uFlags);
};
