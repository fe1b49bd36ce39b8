#pragma once
// Particle effects: the registry of live effects by id. Effects are not yet
// made from templates, updated or drawn; code that makes one registers it.
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Types.h"

class Orvan_PFX_Effect;
class Orvan_PFX_Entity_Effect;

class Orvan_PFX_Handler
{
public:
    // The registered effect with this id; null for 0 or an unknown id.
    Orvan_PFX_Effect* GetEffect(unsigned int uID) const;
    // The same, only when it is a world effect.
    Orvan_PFX_Entity_Effect* GetEntityEffect(unsigned int uID) const;
    // Files the effect (not owned) under a new nonzero id; 0 when it cannot.
    unsigned int RegisterEffect(Orvan_PFX_Effect* pxEffect);
    void UnregisterEffect(unsigned int uID);

private:
    Orvan_TemplateHashTree<Orvan_PFX_Effect*> m_xEffects;
    u32 m_uNextID = 1;
};

class Orvan_PFX_System
{
public:
    static Orvan_PFX_Handler s_xHandler;
    // Stops and removes every effect; there are none yet.
    static void ClearAllEffects() {}
};
