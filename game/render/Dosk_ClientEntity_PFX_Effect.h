#pragma once
// The game's client half of a placed particle effect: the engine's, making
// the game's kind of effect.
#include "engine/particles/Orvan_ClientEntity_PFX_Effect.h"

class Dosk_ClientEntity_PFX_Effect : public Orvan_ClientEntity_PFX_Effect
{
public:
    // Takes the pending client GUID (Orvan_Entity_System::NextClientGuid).
    Dosk_ClientEntity_PFX_Effect();

    // The engine half's record, then the game's note of its making.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    unsigned int CreateEffect(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                              unsigned int uTemplateHash, const Orvan_PFX_Volume* pxVolume) override;
};
