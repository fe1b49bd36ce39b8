#pragma once
// The client half of the game's lifts: made from its first client update,
// a game physical object on the engine's client lift. It takes the game's
// 76-byte update (the physical-object part and the model's opacity), plays
// the lift's sounds, and counts every pose update as movement while seen.
#include "engine/entity/Orvan_ClientEntity_Lift.h"
#include "game/objects/Dosk_ClientEntity_PhysicalObject.h"

class Dosk_ClientEntity_Lift : public Dosk_ClientEntity_PhysicalObject, public virtual Orvan_ClientEntity_Lift
{
public:
    static constexpr u32 UPDATE_SIZE = 76;

    // Takes the pending client GUID.
    Dosk_ClientEntity_Lift() = default;
    // Made from the update that found no client half, which it then applies;
    // null when memory runs out.
    static Dosk_ClientEntity_Lift* Create(const Orvan_Message* pxMessage);

    // The update with its opacity; then the lift's messages, then the
    // physical object's.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void OnVisibilityChanged() override;

    f32 GetOpacity() const { return m_fOpacity; }

private:
    f32 m_fOpacity = 1.0f;
};
