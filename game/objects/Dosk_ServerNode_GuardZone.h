#pragma once
// The game's guard zone: the library's zone with guard flags that the walk
// between guard points passes on, the wait at each point, and a patrol
// order that follows the guard points' follow-on lists. Class 57 and
// 0x801E both make one.
#include "ai/core/gamescene/Orvan_ServerNode_GuardZone.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_RecordCodec;

class Dosk_ServerNode_GuardZone : public Orvan_ServerNode_GuardZone
{
public:
    static constexpr u16 CLASS_ID = 0x801E;
    static constexpr i32 GAME_VERSION = 1002;
    static constexpr i32 FIRST_GAME_VERSION = 1000;

    explicit Dosk_ServerNode_GuardZone(unsigned int uGUID);
    ~Dosk_ServerNode_GuardZone() override;

    static Dosk_ServerNode_GuardZone* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    struct Record
    {
        // Below 1000 no game version is written: the plain zone record.
        i32 iGameVersion = GAME_VERSION;
        Orvan_ServerNode_GuardZone::Record xZone;
        u32 uGuardFlags = 0x80000000u;
        f32 fMinimumWait = 3.0f;
        f32 fMaximumWait = 6.0f;
    };
    // A first word of 1000 or more is the game's version: the zone record
    // follows, then (1002) flags and both waits, (1001) flags. Below 1000 the
    // word is the plain zone record's own version.
    static void DescribeGameGuardZone(Orvan_RecordCodec& rxRecord, Record& rxZone);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsBaseOrDerivativeOf(unsigned short uClassification) const override;
    // Frees every guard point that is a game oriented node.
    void PostLoadInitialise() override;
    // A free follow-on of the current point (or of the previous one when the
    // current has none) other than the previous point, drawn at random; a
    // dead end or no candidate gives a random free point.
    Orvan_ServerEntity_Node* GetNextGuardPoint(u32 uCurrentGUID, u32 uPreviousGUID) const override;
    u32 GetGuardFlags() const override { return m_uGuardFlags; }
    f32 GetMinimumWait() const override { return m_fMinimumWait; }
    f32 GetMaximumWait() const override { return m_fMaximumWait; }

    static Orvan_Hashed_List<Dosk_ServerNode_GuardZone> s_xList;

    u32 m_uGuardFlags = 0x80000000u;
    f32 m_fMinimumWait = 3.0f;
    f32 m_fMaximumWait = 6.0f;
};
