/*
 * Turns one trigger into messages to a set of output blocks: all enabled ones, the next in turn,
 * or one drawn by weight. OnTrigger chooses, FireOutput sends at once or stores a random delay,
 * and Update counts delays down and sends when they run out; both routes end in SendOutput.
 * m_afPending is either empty, meaning the block is untimed, or holds one delay per output, with 0
 * for nothing pending. DescribePart sets up that pairing, and the other methods index both arrays
 * alike because of it.
 */
#include "engine/entity/Orvan_ServerEntity_SplitterBlock.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_SplitterBlock::Orvan_ServerEntity_SplitterBlock(unsigned int uGUID)
    : Orvan_ServerEntity_Activatable(uGUID)
{
    SetClassification(CLASS_ID);
}

void Orvan_ServerEntity_SplitterBlock::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_Activatable::DescribeRecord(rxRecord);
    DescribePart(rxRecord, m_uSettings, m_axOutputs, m_afPending, m_fMinDelay, m_fMaxDelay, m_uNextOutput);
    // Without pending slots Update would return at once, so the block can do without it.
    if (rxRecord.IsReading() && rxRecord.Ok() && !m_axOutputs.Empty() && m_afPending.Empty())
        SetNeverUpdates(true);
}

void Orvan_ServerEntity_SplitterBlock::DescribePart(Orvan_RecordCodec& rxRecord, u32& ruSettings,
                                                    Orvan_RecordArray<Output>& raxOutputs,
                                                    Orvan_RecordArray<f32>& rafPending, f32& rfMinDelay,
                                                    f32& rfMaxDelay, u32& ruNextOutput)
{
    const u32 uVersion = static_cast<u32>(rxRecord.Version(CHUNK_VERSION));
    rxRecord.U32(ruSettings);
    // In records up to version 2 these two bits are dropped, so such a block neither draws at
    // random nor disables an output after sending.
    if (rxRecord.IsReading() && uVersion <= 2)
        ruSettings &= ~(SETTING_RANDOM | SETTING_ONCE);

    // An output and its pending delay lie side by side in the record.
    struct Slot
    {
        Output xOutput;
        f32 fPending;
    };
    Orvan_RecordArray<Slot> axSlots;
    u32 uCount = raxOutputs.Size();
    if (!rxRecord.IsReading())
    {
        if (!axSlots.Allocate(uCount))
        {
            rxRecord.Fail("no memory for its outputs");
            return;
        }
        // An untimed block has no delays to copy, and its slots get 0.
        for (u32 i = 0; i < uCount; ++i)
            axSlots[i] = {raxOutputs[i], rafPending.Empty() ? 0.0f : rafPending[i]};
    }
    rxRecord.U32(uCount);
    // A reader works out from the settings whether delays follow; a writer goes by whether the
    // block holds any. Three outputs take 36 bytes with delays and 24 without.
    const bool bTimed = rxRecord.IsReading()
                            ? uCount && (ruSettings & SETTING_DELAYED) && !(ruSettings & SETTING_IGNORE_DELAYS)
                            : !rafPending.Empty();
    rxRecord.Elements(axSlots, uCount, bTimed ? 12 : 8, [&](Orvan_RecordCodec& c, Slot& rxSlot) {
        c.U16(rxSlot.xOutput.uBlock).U16(rxSlot.xOutput.uFlags).U32(rxSlot.xOutput.uWeight);
        if (bTimed)
            c.F32(rxSlot.fPending);
        // Before version 2 only the enabled bit of the flags is kept.
        if (c.IsReading() && uVersion < 2)
            rxSlot.xOutput.uFlags &= OUTPUT_ENABLED;
    });
    // Each later version adds to the end of the record; reading an older one leaves the caller's
    // values for what it lacks.
    if (uVersion >= 3)
        rxRecord.F32(rfMinDelay).F32(rfMaxDelay);
    if (uVersion >= 4)
        rxRecord.U32(ruNextOutput);
    if (uVersion >= 5)
        rxRecord.Extra();
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;

    // Both arrays are built in full before either is swapped in, so a failed allocation cannot
    // leave outputs and delays of different lengths.
    Orvan_RecordArray<Output> axOutputs;
    Orvan_RecordArray<f32> afPending;
    if (!axOutputs.Allocate(uCount) || !afPending.Allocate(bTimed ? uCount : 0))
    {
        rxRecord.Fail("no memory for its outputs");
        return;
    }
    for (u32 i = 0; i < uCount; ++i)
    {
        axOutputs[i] = axSlots[i].xOutput;
        if (bTimed)
            afPending[i] = axSlots[i].fPending;
    }
    raxOutputs.Swap(axOutputs);
    rafPending.Swap(afPending);
}

void Orvan_ServerEntity_SplitterBlock::SendOutput(u32 uIndex)
{
    if (m_axOutputs[uIndex].uBlock != NO_BLOCK)
        Orvan_StaticMessage_System::s_xHandler.SendMessages(m_axOutputs[uIndex].uBlock, m_uGUID, 0.0f);
    // The flag goes when the message is sent, not when the output is chosen, so a delayed output
    // stays enabled until its time is up. An output without a block uses up its one firing too.
    if (m_uSettings & SETTING_ONCE)
        m_axOutputs[uIndex].uFlags &= static_cast<u16>(~OUTPUT_ENABLED);
}

void Orvan_ServerEntity_SplitterBlock::FireOutput(u32 uIndex)
{
    f32 fDelay = 0.0f;
    // Scales a roll from 0 to 1 into the delay range: with a minimum of 2, a maximum of 6 and a
    // roll of 0.25 the delay is 3.
    if (m_uSettings & SETTING_DELAYED)
        fDelay = m_fMinDelay + (m_fMaxDelay - m_fMinDelay) * Orvan_Random::s_xSharedGenerator.GetFloat01();
    if (fDelay == 0.0f || (m_uSettings & SETTING_IGNORE_DELAYS) || m_afPending.Empty())
    {
        SendOutput(uIndex);
        return;
    }
    // An earlier pending firing wins.
    if (m_afPending[uIndex] <= 0.0f || fDelay < m_afPending[uIndex])
        m_afPending[uIndex] = fDelay;
}

void Orvan_ServerEntity_SplitterBlock::OnTrigger()
{
    if (m_axOutputs.Size() == 0)
        return;
    if (m_uSettings & SETTING_IN_TURN)
    {
        // Looks at each output at most once, so the search ends even when all are disabled. With
        // three outputs, the next index at 2 and output 2 disabled, it passes 2, wraps to 0, fires
        // 0 and leaves 1 for the next trigger.
        for (u32 uTry = 0; uTry < m_axOutputs.Size(); ++uTry)
        {
            // Tested before use, which also covers an index read from a record that is beyond the
            // outputs.
            if (m_uNextOutput >= m_axOutputs.Size())
                m_uNextOutput = 0;
            const u32 uIndex = m_uNextOutput++;
            if (m_axOutputs[uIndex].uFlags & OUTPUT_ENABLED)
            {
                FireOutput(uIndex);
                return;
            }
        }
        return;
    }
    if (m_uSettings & SETTING_RANDOM)
    {
        // Summed in 64 bits, since 32-bit weights could overflow a 32-bit total.
        u64 uTotal = 0;
        for (u32 i = 0; i < m_axOutputs.Size(); ++i)
            if (m_axOutputs[i].uFlags & OUTPUT_ENABLED)
                uTotal += m_axOutputs[i].uWeight;
        // No enabled output has any weight: nothing fires, and the remainder below is never taken
        // by zero.
        if (uTotal == 0)
            return;
        // Walks the weights until the pick falls inside one. Weights 1, 3 and 2 total 6; a pick of
        // 4 drops to 3, then to 0, which is below 2, so the third output fires. An output of
        // weight 0 can't be drawn.
        u64 uPick = Orvan_Random::s_xSharedGenerator.GetRandom31() % uTotal;
        for (u32 i = 0; i < m_axOutputs.Size(); ++i)
        {
            if (!(m_axOutputs[i].uFlags & OUTPUT_ENABLED))
                continue;
            if (uPick < m_axOutputs[i].uWeight)
            {
                FireOutput(i);
                return;
            }
            uPick -= m_axOutputs[i].uWeight;
        }
        return;
    }
    // With neither mode set every enabled output fires, each rolling its own delay, so they may go
    // out at different times.
    for (u32 i = 0; i < m_axOutputs.Size(); ++i)
        if (m_axOutputs[i].uFlags & OUTPUT_ENABLED)
            FireOutput(i);
}

void Orvan_ServerEntity_SplitterBlock::Update()
{
    // An inactive block does not count down.
    if (!m_bActive || m_afPending.Empty())
        return;
    for (u32 i = 0; i < m_axOutputs.Size(); ++i)
    {
        if (m_afPending[i] <= 0.0f)
            continue;
        m_afPending[i] -= Orvan_Timers::s_fGameTime;
        if (m_afPending[i] <= 0.0f)
        {
            // Cleared before sending, so that a new delay stored for this output while the message
            // is being handled would not be wiped afterwards.
            m_afPending[i] = 0.0f;
            SendOutput(i);
        }
    }
}

// Cancels waiting outputs, so none of them goes out after a later activation.
void Orvan_ServerEntity_SplitterBlock::OnDeactivation()
{
    for (u32 i = 0; !m_afPending.Empty() && i < m_axOutputs.Size(); ++i)
        m_afPending[i] = 0.0f;
    Orvan_ServerEntity_Activatable::OnDeactivation();
}

bool Orvan_ServerEntity_SplitterBlock::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (!IsDestroyed() && (pxMessage->uType == MSG_ENABLE_OUTPUT || pxMessage->uType == MSG_DISABLE_OUTPUT))
    {
        // A message without a word gets an index one past the last output, which the range test
        // below turns away.
        const u32 uIndex = pxMessage->HasData(4) ? Orvan_BE_ReadU32(pxMessage->GetData()) : m_axOutputs.Size();
        if (uIndex < m_axOutputs.Size())
        {
            if (pxMessage->uType == MSG_ENABLE_OUTPUT)
                m_axOutputs[uIndex].uFlags |= OUTPUT_ENABLED;
            else
            {
                // Disabling also cancels a waiting firing; Update does not look at the enabled
                // flag and would still send it.
                m_axOutputs[uIndex].uFlags &= static_cast<u16>(~OUTPUT_ENABLED);
                if (!m_afPending.Empty())
                    m_afPending[uIndex] = 0.0f;
            }
        }
        return true;
    }
    // Other messages go to the base class, as do these two once the block is destroyed.
    return Orvan_ServerEntity_Activatable::HandleMessage(pxMessage);
}
