#pragma once
// The game's hearing: only sounds of live hostile actors in play other than
// the NPC itself count, inside its guard zone, from sources that are not too
// far off the waypoints and not already attacked by too many.
#include "ai/core/Rulk_Sense_Hearing.h"

class Rulk_Project_Actor;
class Rulk_Project_Knowledge_System;

class Rulk_Project_Sense_Hearing : public Rulk_Sense_Hearing
{
public:
    static constexpr u32 HASH_SENSITIVITY = 0x14F377B3; // "hearing sensitivity"

    explicit Rulk_Project_Sense_Hearing(Rulk_Project_Knowledge_System* pxOwner);

    void InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint) override;
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // 0x8029: every player and buddy in play; 0x804B of sense 1: the named
    // hostile actor in play. Both are taken whatever they add.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool ShouldCullSound(const Rulk_Sound_Registry::SoundEntry* pxEntry) const override;

    // A record of the actor without any test.
    void AddKnowledge(const Rulk_Project_Actor* pxActor);
    // The nearest record of a live actor in play other than the excluded
    // one (999 excludes nobody); the first of equals.
    Rulk_Knowledge* GetClosestThreatKnowledge(u32 uExcludeGUID) const;

private:
    Rulk_Project_Knowledge_System* m_pxProjectOwner;
};
