#pragma once
// The game's touch: records keep the distance of the touch, allies can pass
// a target on by touch (0x804B, sense 2), and touches last 5 seconds once
// the first game touch sense is set up.
#include "ai/core/Rulk_Sense_Touch.h"

class Rulk_Project_Knowledge_System;

class Rulk_Project_Sense_Touch : public Rulk_Sense_Touch
{
public:
    explicit Rulk_Project_Sense_Touch(Rulk_Project_Knowledge_System* pxOwner);

    // Reads nothing: sets the shared touch duration to 5.0.
    void InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint) override;
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool HandleMessage(const Orvan_Message* pxMessage) override;

    // The nearest record of a live, active actor; the first of equals.
    Rulk_Knowledge* GetClosestThreatKnowledge() const;
    // The actor of the GUID's record struck or shot the NPC (or the player
    // it follows): the record takes the next strike number.
    void NoteStrikeBy(u32 uGUID);
    // The GUID's actor struck or shot the NPC (or the player it follows),
    // as far as touch remembers: the two are fighting.
    bool HasStruck(u32 uGUID) const;
    // The nearest record, as GetClosestThreatKnowledge, of those whose
    // actor struck after strike uAfter (0: any that struck).
    Rulk_Knowledge* GetClosestStrikerKnowledge(u32 uAfter) const;
    // The number of the last strike noted, by any NPC's touch.
    static u32 GetLastStrike() { return s_uLastStrike; }

protected:
    // From the NPC to where the touch was.
    f32 MeasureTouchDistance(const Orvan_Vector_3& xPosition) const override;

private:
    Rulk_Project_Knowledge_System* m_pxProjectOwner;
    static u32 s_uLastStrike;
};
