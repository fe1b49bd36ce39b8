#pragma once
// The client base of triggers: tests its condition every frame on the
// client side; sends its blocks only when the class says so.
#include "engine/entity/Orvan_ClientEntity_Activatable.h"
#include "engine/entity/Orvan_ServerEntity_Trigger.h"

class Orvan_ClientEntity_Trigger : public Orvan_ClientEntity_Activatable
{
public:
    // Inactive, no blocks; joins the updateable list.
    explicit Orvan_ClientEntity_Trigger(unsigned int uGUID);
    ~Orvan_ClientEntity_Trigger() override;

    void Update() override;
    // The client activatable part, then the trigger part always in its
    // newest form: version, the five blocks, 2 bytes of padding.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    void OnActivation() override;
    void OnDeactivation() override;
    void OnTrigger() override;
    void OnUnTrigger() override;
    void OnDestruction() override;

    virtual bool IsTriggered() = 0;
    virtual bool IsUnTriggered() { return false; }
    virtual void Reset() {}
    virtual bool SendMessagesOnClient() const { return false; }

    const Orvan_ServerEntity_Trigger::Blocks& GetBlocks() const { return m_xBlocks; }

protected:
    void SendBlock(u16 uBlock) const;

    Orvan_ServerEntity_Trigger::Blocks m_xBlocks;
};
