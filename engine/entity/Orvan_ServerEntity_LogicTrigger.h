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

    // Reads the record through a stream over the buffer; null when refused.
    static Orvan_ServerEntity_LogicTrigger* CreateFromChunkBuffer(unsigned int uGUID, const char*& rpcBuffer);
    ~Orvan_ServerEntity_LogicTrigger() override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    // Refuses the record (false) when it is cut short; the inputs are replaced.
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    bool EvaluateState() const;

    u32 GetInputCount() const { return m_uInputCount; }

    static Orvan_Hashed_List<Orvan_ServerEntity_LogicTrigger> s_xList;

private:
    explicit Orvan_ServerEntity_LogicTrigger(unsigned int uGUID);
    void SendState(bool bState) const;

    u32 m_uInputCount = 0;
    Input* m_pxInputs = nullptr;
    u32 m_uOperator = OPERATOR_AND;
    u16 m_uTrueBlock = NO_BLOCK;
    u16 m_uFalseBlock = NO_BLOCK;
    u32 m_uSettings = SETTING_SEND_ON_CHANGE;
};
