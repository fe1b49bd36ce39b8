#pragma once
// The game's client half of a placed particle effect. Not built yet: it
// records its making and skips the entity's part of the level data.
#include "engine/particles/Orvan_ClientEntity_PFX_Effect.h"

class Dosk_ClientEntity_PFX_Effect : public Orvan_ClientEntity_PFX_Effect
{
public:
    // Takes the pending client GUID (Orvan_Entity_System::NextClientGuid).
    Dosk_ClientEntity_PFX_Effect();

    // The engine half's record, then the game's note of its making.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
};
