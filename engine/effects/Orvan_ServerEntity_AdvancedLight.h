#pragma once
// The level's animated light: a destructible light whose photon and corona
// can flicker, cycle between two colours and two ranges, be switched on and
// off (messages 3 and 4), and ride on a parent entity or one of its
// markers. The server half holds the settings, follows its parent, and
// answers a client half's request (0x5E) with the creation message (0x6D)
// to that machine only.
#include "engine/effects/Orvan_ServerEntity_DestructibleLight.h"

class Orvan_ServerEntity_AdvancedLight : public virtual Orvan_ServerEntity_DestructibleLight
{
public:
    static constexpr u16 CLASSIFICATION = 17;
    static constexpr i32 CHUNK_VERSION = 4;
    static constexpr u32 CHUNK_BUFFER_SIZE = 200;
    static constexpr u32 SETTINGS = 28;
    static constexpr u32 CREATE_SIZE = 260;
    static constexpr u16 MSG_REQUEST_CREATION = 0x5E;
    static constexpr u16 MSG_CREATE = 0x6D;
    // Flags as records, messages and the client half hold them.
    static constexpr u32 FLAG_COLOUR_LOOP = 0x80000000u;
    static constexpr u32 FLAG_RANGE_LOOP = 0x40000000u;
    static constexpr u32 FLAG_FOLLOW_ORIENTATION = 0x20000000u;
    static constexpr u32 FLAG_ON = 0x10000000u;
    static constexpr u32 ALL_FLAGS = 0xF0000000u;

    // Settings 1 to 28, in record order.
    enum Setting
    {
        OFF_MIN, OFF_MAX, ON_MIN, ON_MAX,
        COLOUR1_R, COLOUR1_G, COLOUR1_B, COLOUR2_R, COLOUR2_G, COLOUR2_B,
        FADE_TO_1_MIN, FADE_TO_1_MAX, FADE_TO_2_MIN, FADE_TO_2_MAX,
        HOLD_2_MIN, HOLD_2_MAX, HOLD_1_MIN, HOLD_1_MAX,
        RANGE1, RANGE2,
        GROW_MIN, GROW_MAX, SHRINK_MIN, SHRINK_MAX,
        HOLD_RANGE1_MIN, HOLD_RANGE1_MAX, HOLD_RANGE2_MIN, HOLD_RANGE2_MAX,
    };

    struct Part
    {
        i32 iVersion = CHUNK_VERSION;
        f32 afSettings[SETTINGS] = {-1, -1, -1, -1, 0, 0, 0, 255, 255, 255, 1, 1, 1, 1,
                                    -1, -1, -1, -1, 10, 10, 1, 1, 1, 1, -1, -1, -1, -1};
        // In the record layout.
        u32 uFlags = ALL_FLAGS;
        u32 uParentGUID = 999;
        Orvan_Vector_3 xOffset{0.0f, 0.0f, 0.0f};
        u32 uMarkerHash = 0;
    };

    explicit Orvan_ServerEntity_AdvancedLight(unsigned int uGUID);
    ~Orvan_ServerEntity_AdvancedLight() override;

    // Version (written 4), the 28 settings, from 3 the flags, parent and
    // offset (colours of at most 1.0 in every channel are taken as 0 to 1
    // and made 0 to 255), from 4 the marker hash.
    static void DescribeAdvancedPart(Orvan_RecordCodec& rxRecord, Part& rxPart);
    // The advanced part, then the destructible light's.
    void DescribeAdvancedLight(Orvan_RecordCodec& rxRecord);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override { DescribeAdvancedLight(rxRecord); }
    unsigned int GetChunkBufferSize() override { return CHUNK_BUFFER_SIZE; }

    // 0x5E: the creation message to the sender's machine; 3 on; 4 off.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // Follows the parent (turned by its orientation when asked).
    void Update() override;
    // The light update with the on bit.
    void MakeClientUpdateMessage() override;
    virtual void MakeCreateMessage(unsigned int uMachine);

    bool IsOn() const { return (m_xPart.uFlags & FLAG_ON) != 0; }
    const Part& GetAdvancedPart() const { return m_xPart; }

    static Orvan_Hashed_List<Orvan_ServerEntity_AdvancedLight> s_xList;

protected:
    Part m_xPart;
};
