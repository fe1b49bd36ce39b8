#pragma once
// A gate over named boolean inputs combined by AND, OR or XOR; it sends its
// true block or its false block. Level record and save share one stream form.
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"

class Orvan_ServerEntity_LogicTrigger : public Orvan_ServerEntity_Activatable
{
public:
    static constexpr u16 CLASS_ID = 38;
    static constexpr i32 CHUNK_VERSION = 2;
    static constexpr u32 INPUT_ON = 0x80000000u;
    static constexpr u32 SETTING_SEND_ON_CHANGE = 1;

    enum : u32
    {
        OPERATOR_AND = 0,
        OPERATOR_OR = 1,
        OPERATOR_XOR = 2,
    };
    enum : u16
    {
        MSG_INPUT_ON = 20,
        MSG_INPUT_OFF = 21,
    };

    struct Input
    {
        u32 uGUID;
        u32 uState;
    };

    explicit Orvan_ServerEntity_LogicTrigger(unsigned int uGUID);
    ~Orvan_ServerEntity_LogicTrigger() override;

    // Null when the record was refused.
    static Orvan_ServerEntity_LogicTrigger* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    // The activatable part, then version, operator, input count, true and
    // false blocks, settings (from version 2), the inputs and extra data.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // The logic trigger's own part of that record.
    static void DescribePart(Orvan_RecordCodec& rxRecord, u32& ruOperator, u16& ruTrueBlock, u16& ruFalseBlock,
                             u32& ruSettings, Orvan_RecordArray<Input>& raxInputs);

    bool EvaluateState() const;

    u32 GetInputCount() const { return m_axInputs.Size(); }

    static Orvan_Hashed_List<Orvan_ServerEntity_LogicTrigger> s_xList;

private:
    void SendState(bool bState) const;

    Orvan_RecordArray<Input> m_axInputs;
    u32 m_uOperator = OPERATOR_AND;
    u16 m_uTrueBlock = NO_BLOCK;
    u16 m_uFalseBlock = NO_BLOCK;
    u32 m_uSettings = SETTING_SEND_ON_CHANGE;
};
