#pragma once
// The hand body the player steers with the hand power: a physics object
// (one at a time) that swallows damage and that the game's ray tests pass
// through. The hand power makes it when it starts and destroys it when it
// ends.
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"

class Dosk_ServerEntity_HandOfOshan_Hand : public Dosk_ServerEntity_PhysicsObject
{
public:
    explicit Dosk_ServerEntity_HandOfOshan_Hand(unsigned int uGUID);
    ~Dosk_ServerEntity_HandOfOshan_Hand() override;

    // Damage (0x804F) is taken and ignored.
    bool HandleMessage(const Orvan_Message* pxMessage) override;

    // The one live hand body, or null.
    static Dosk_ServerEntity_HandOfOshan_Hand* s_pxTheHand;
};
