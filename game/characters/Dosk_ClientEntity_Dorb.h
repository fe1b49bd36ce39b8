#pragma once
// The client half of Dorb. So far the common playable character only: it
// reads its player's controls and runs the common move graph; the ball
// forms and Dorb's own moves are not built.
#include "game/actors/Dosk_ClientEntity_Player.h"

struct Orvan_Message;

class Dosk_ClientEntity_Dorb : public Dosk_ClientEntity_Player
{
public:
    // The per-level console commands; none yet.
    static void AddConsoleCommands() {}
    // Made from the server half's first update.
    static Dosk_ClientEntity_Dorb* Create(const Orvan_Message* pxMessage);

    // Takes the pending client GUID; builds the common move graph.
    Dosk_ClientEntity_Dorb();
    void UpdateCommandData() override { UpdatePlayerCommandData(false); }
};
