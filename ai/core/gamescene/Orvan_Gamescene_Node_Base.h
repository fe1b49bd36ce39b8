#pragma once
// The gamescene settings every gamescene node and link carries: how the
// gamescene behaviour treats the NPC there (its flag word), how long it
// waits, which animation template it plays and when it leaves.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Orvan_Gamescene_Node_Base
{
public:
    static constexpr u16 CLASSIFICATION = 61;
    static constexpr i32 SETTINGS_VERSION = 2;
    static constexpr u32 DEFAULT_FLAGS = 0xC4000000u;
    static constexpr u32 NO_TEMPLATE = 0xFFFFFFFFu;

    // Settings flag bits the behaviour reads.
    static constexpr u32 FLAG_CROUCH = 1u << 31;
    static constexpr u32 FLAG_STAND = 1u << 30;
    static constexpr u32 FLAG_MAY_END = 1u << 29;
    static constexpr u32 FLAG_NO_NPC_COLLISIONS = 1u << 28;
    static constexpr u32 FLAG_NO_SWEEP = 1u << 27;
    static constexpr u32 FLAG_KEEP_GROUNDED = 1u << 26;
    static constexpr u32 FLAG_NOT_GROUNDED = 1u << 24;

    virtual ~Orvan_Gamescene_Node_Base() = default;
    virtual bool IsSettingsBaseOrDerivativeOf(u16 uClassification) const
    {
        return uClassification == CLASSIFICATION;
    }

    // The settings record as readers and writers hold it.
    struct Settings
    {
        i32 iVersion = SETTINGS_VERSION;
        u32 uFlags = DEFAULT_FLAGS;
        f32 fMinimumWait = 0.0f;
        f32 fMaximumWait = 0.0f;
        f32 fFactor = 1.0f;
        f32 fExitDistance = 0.0f;
        u32 uExitActor = 999;
        u32 uAnimTemplateID = NO_TEMPLATE;
        u32 uExitConditionKind = 0;
        u32 uExitConditionValue = 0;
    };
    // Version 2: flags, minimum and maximum wait, factor, exit distance,
    // exit actor, template id, exit kind and value. Version 0 adds a skipped
    // word before and after; before version 2 the maximum is the minimum.
    // Another version reads nothing further.
    static void DescribeSettings(Orvan_RecordCodec& rxRecord, Settings& rxSettings);
    void LendSettings(Settings& rxSettings) const;
    // Takes what was read when the record was read whole.
    void TakeSettings(const Settings& rxSettings, const Orvan_RecordCodec& rxRecord);

    u32 m_uGamesceneFlags = DEFAULT_FLAGS;
    // The record of this node or link in the gamescene route search.
    i32 m_iSearchIndex = -1;
    f32 m_fFactor = 1.0f;
    f32 m_fMinimumWait = 0.0f;
    f32 m_fMaximumWait = 0.0f;
    u32 m_uAnimTemplateID = NO_TEMPLATE;
    u32 m_uExitConditionKind = 0;
    u32 m_uExitConditionValue = 0;
    f32 m_fExitDistance = 0.0f;
    u32 m_uExitActor = 999;
};
