#pragma once
// The server base of triggers: an activatable that tests a condition every
// frame and sends the designer's static-message blocks for its activation,
// deactivation, trigger, destruction and untrigger.
#include "engine/entity/Orvan_ServerEntity_Activatable.h"

class Orvan_ServerEntity_Trigger : public Orvan_ServerEntity_Activatable
{
public:
    static constexpr u32 CHUNK_VERSION = 4;

    // The five block numbers in chunk order.
    struct Blocks
    {
        u16 uActivation = NO_BLOCK;
        u16 uDeactivation = NO_BLOCK;
        u16 uTrigger = NO_BLOCK;
        u16 uDestruction = NO_BLOCK;
        u16 uUnTrigger = NO_BLOCK;
    };

    // Active, no blocks: for triggers made at run time.
    explicit Orvan_ServerEntity_Trigger(unsigned int uGUID);

    // Without a latch: a condition that stays true triggers every frame.
    void Update() override;
    // The activatable part, then the trigger part.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    void OnActivation() override;
    void OnDeactivation() override;
    void OnTrigger() override;
    void OnUnTrigger() override;
    void OnDestruction() override;

    virtual bool IsTriggered() = 0;
    virtual bool IsUnTriggered() { return false; }
    virtual void Reset() {}

    // The trigger part by its version: the newest holds the version, the
    // five blocks and 2 bytes of padding; version 3 has no padding; older
    // ones have no untrigger block, and version 1 ends with the active flag
    // (taken through pbActive when given).
    static void DescribePart(Orvan_RecordCodec& rxRecord, Blocks& rxBlocks, bool* pbActive);
    // The blocks in chunk order, the untrigger block when asked for.
    static void DescribeBlocks(Orvan_RecordCodec& rxRecord, Blocks& rxBlocks, bool bUnTrigger);

    const Blocks& GetBlocks() const { return m_xBlocks; }

protected:
    void SendBlock(u16 uBlock) const;

    Blocks m_xBlocks;
};

// One frame of a trigger of either half, without a latch: nothing while
// destroyed or inactive; else the trigger, or failing that the untrigger.
template <class T> void Orvan_Trigger_Update(T& rxTrigger)
{
    if (rxTrigger.IsDestroyed() || !rxTrigger.IsActive())
        return;
    if (rxTrigger.IsTriggered())
        rxTrigger.OnTrigger();
    else if (rxTrigger.IsUnTriggered())
        rxTrigger.OnUnTrigger();
}
