#pragma once
// The statue boss's moving flap: a game lift that passes the hits of one
// damage type on to the boss it is linked to and absorbs the rest, shows
// its client half targetable while active, and offers the centre of its
// model as its target point.
#include "game/objects/Dosk_ServerEntity_Lift.h"

class Dosk_ServerEntity_GorganFlap : public Dosk_ServerEntity_Lift
{
public:
    static constexpr u16 CLASS_ID = 0x8028;
    static constexpr float START_HEALTH = 100.0f;
    // The damage type the boss takes through its flaps.
    static constexpr u32 DAMAGE_TYPE_PASSED_ON = 9;

    explicit Dosk_ServerEntity_GorganFlap(unsigned int uGUID);
    ~Dosk_ServerEntity_GorganFlap() override;
    // A flap with a run-time GUID whose first update makes its client half.
    static Dosk_ServerEntity_GorganFlap* Create();
    // Null when the record was refused.
    static Dosk_ServerEntity_GorganFlap* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    // The live flap of the GUID; null for 999 or none.
    static Dosk_ServerEntity_GorganFlap* FindEntity(unsigned int uGUID);

    // 3 and 4 go to the client halves (4 also switches the lift off); damage
    // of the passed-on type goes to the parent, other damage is absorbed.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The client half's position plus its skin's box centre (unturned).
    void GetTargetPoint(Orvan_Vector_3& rxOut) const override;

    static Orvan_Hashed_List<Dosk_ServerEntity_GorganFlap> s_xList;
};
