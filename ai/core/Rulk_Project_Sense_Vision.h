#pragma once
// The game's sight: at every knowledge update it ages its records, then
// looks at every server actor and keeps a record of each hostile one in
// range, in view, inside the guard zone and not hidden by the static world.
// It plays the NPC's first-sight line and its taunt.
#include "ai/core/Rulk_Sense_Vision.h"

class Rulk_Project_Actor;
class Rulk_Project_Knowledge_System;

class Rulk_Project_Sense_Vision : public Rulk_Sense_Vision
{
public:
    static constexpr u32 HASH_RANGE = 0x2D5E1B05; // "vision range"
    static constexpr u32 DIALOGUE_PC_SIGHTED = 50;
    static constexpr u32 DIALOGUE_TAUNT = 83;

    explicit Rulk_Project_Sense_Vision(Rulk_Project_Knowledge_System* pxOwner);

    // The taunt ranges as console variables, per level.
    static void AddConsoleCommands();

    void InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint) override;
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    void Update(float fElapsed) override;
    // 0x8029: every player and buddy; 0x804B of sense 0: the named actor
    // when hostile. Both are taken whatever they add.
    bool HandleMessage(const Orvan_Message* pxMessage) override;

    // Makes or refreshes the actor's record without any test.
    void AddKnowledge(const Rulk_Project_Actor* pxActor);
    Rulk_Knowledge* GetClosestThreatKnowledge(u32 uExcludeGUID) const;

    static f32 s_fVisionDuration;
    static f32 s_fDialogueTauntRange;
    static f32 s_fDialogueTauntResetRange;

private:
    // The record of the actor made or refreshed with the direction.
    Rulk_Knowledge* Record(const Rulk_Project_Actor* pxActor, const Orvan_Vector_3& xDirection, float fDistance,
                           bool& rbNew);

    Rulk_Project_Knowledge_System* m_pxProjectOwner;
};
