#pragma once
// A stand-in for the playable characters while they do not exist: a client
// player with no body that walks where the first controller's stick points,
// turned by the camera's heading, so that the game camera has someone to
// follow in headless runs and tests. Made at a level's start when
// "Player.StandIn" is set and no client player exists.
#include "game/actors/Dosk_ClientEntity_Player.h"

class Dosk_ClientEntity_StandInPlayer : public Dosk_ClientEntity_Player
{
public:
    static constexpr unsigned int GUID = 2000;
    static constexpr unsigned int OWNER = 1000;
    static constexpr u16 CLASSIFICATION = 0x8008;
    // Units a second at full stick.
    static constexpr f32 SPEED = 6.0f;

    // Takes the pending client GUID (CreateIfWanted sets it).
    Dosk_ClientEntity_StandInPlayer(const Orvan_Vector_3& xPosition, f32 fYOrientation);

    // The first controller's stick, turned by the camera's heading.
    void UpdateCommandData() override;
    // Reads the stick and walks for the frame's game time.
    void Update() override;

    // Registers "Player.StandIn" for the whole run.
    static void AddConsoleVariable();
    // The stand-in when asked for and no client player is live; else null.
    static Dosk_ClientEntity_StandInPlayer* CreateIfWanted(const Orvan_Vector_3& xPosition, f32 fYOrientation);

    static bool s_bWanted;

private:
    Orvan_Vector_3 m_xWalk{0.0f, 0.0f, 0.0f};
};
