#pragma once
// The client base of switchable level logic: the active flag and the five
// control messages, without an update list of its own.
#include "engine/entity/Orvan_Entity_Client.h"

class Orvan_ClientEntity_Activatable : public Orvan_Entity_Client
{
public:
    // Inactive.
    explicit Orvan_ClientEntity_Activatable(unsigned int uGUID);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The client's view of the activatable part: version, the server part
    // dropped from version 3, the flag.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    virtual void OnActivation() {}
    virtual void OnDeactivation() {}
    virtual void OnTrigger() {}
    virtual void OnUnTrigger() {}
    virtual void OnDestruction() { SetAsDestroyed(); }

    bool IsActive() const { return m_bActive; }

protected:
    bool m_bActive = false;
};
