#pragma once
// The robot guest: a client NPC (character type 7) that loops its sound
// while its one special animation plays.
#include "game/npc/Dosk_ClientActor_NPC.h"

class Dosk_ClientActor_Clunk : public Dosk_ClientActor_NPC
{
public:
    static constexpr u32 CHARACTER_TYPE = 7;
    static constexpr u32 ANIM_WITH_SOUND = 0x0944EE4D;
    static constexpr u32 LOOP_SOUND = 0x84DF461B;

    Dosk_ClientActor_Clunk() = default;
    // The sound stops with the robot.
    ~Dosk_ClientActor_Clunk() override;

    void Update() override;

    int GetLoopSoundHandle() const { return m_iLoopSound; }

private:
    int m_iLoopSound = -1;
};
