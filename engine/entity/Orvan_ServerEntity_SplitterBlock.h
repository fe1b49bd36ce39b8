#pragma once
// The level designer's fan-out: when triggered it sends the blocks of all
// its enabled outputs, of one chosen at random by weight, or of the next in
// turn; each firing may wait a random delay, and an output may switch
// itself off after firing.
#include "engine/entity/Orvan_ServerEntity_Activatable.h"

class Orvan_ServerEntity_SplitterBlock : public Orvan_ServerEntity_Activatable
{
public:
    static constexpr u16 CLASS_ID = 11;
    static constexpr u32 CHUNK_VERSION = 6;
    static constexpr u32 SETTING_RANDOM = 0x1;
    static constexpr u32 SETTING_ONCE = 0x2;
    static constexpr u32 SETTING_DELAYED = 0x4;
    static constexpr u32 SETTING_IN_TURN = 0x8;
    static constexpr u32 SETTING_IGNORE_DELAYS = 0x100;
    static constexpr u16 OUTPUT_ENABLED = 0x8000;

    enum : u16
    {
        MSG_ENABLE_OUTPUT = 6,
        MSG_DISABLE_OUTPUT = 7,
    };

    struct Output
    {
        u16 uBlock;
        u16 uFlags;
        u32 uWeight;
    };

    explicit Orvan_ServerEntity_SplitterBlock(unsigned int uGUID);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    // The activatable part, then version, settings, the outputs (block,
    // flags, weight, and the pending delay of a timed splitter), the delay
    // range (version 3 on), the next output (4 on) and extra data (5 on).
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // The splitter's own part. A splitter is timed when it has outputs and
    // delays it does not ignore (when written: when it has pending delays).
    static void DescribePart(Orvan_RecordCodec& rxRecord, u32& ruSettings, Orvan_RecordArray<Output>& raxOutputs,
                             Orvan_RecordArray<f32>& rafPending, f32& rfMinDelay, f32& rfMaxDelay, u32& ruNextOutput);
    void OnDeactivation() override;
    void OnTrigger() override;

    u32 GetSettings() const { return m_uSettings; }
    u32 GetOutputCount() const { return m_axOutputs.Size(); }
    const Output* GetOutputs() const { return m_axOutputs.Data(); }
    // One per output for a timed splitter, else none.
    const f32* GetPendingDelays() const { return m_afPending.Data(); }

private:
    void FireOutput(u32 uIndex);
    void SendOutput(u32 uIndex);

    f32 m_fMinDelay = 0.0f;
    f32 m_fMaxDelay = 0.0f;
    u32 m_uSettings = 0;
    Orvan_RecordArray<Output> m_axOutputs;
    Orvan_RecordArray<f32> m_afPending;
    u32 m_uNextOutput = 0;
};
