#pragma once
// The client base of switchable level logic: the active flag and the five
// control messages, without an update list of its own.
#include "engine/entity/Orvan_Entity_Client.h"

class Orvan_Chunk_Stream;

class Orvan_ClientEntity_Activatable : public Orvan_Entity_Client
{
public:
    // Inactive.
    explicit Orvan_ClientEntity_Activatable(unsigned int uGUID);
    // The client's view of the activatable part: version, the server part
    // skipped from version 3, the flag.
    Orvan_ClientEntity_Activatable(unsigned int uGUID, const char*& rpcBuffer);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    virtual void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);

    virtual void OnActivation() {}
    virtual void OnDeactivation() {}
    virtual void OnTrigger() {}
    virtual void OnUnTrigger() {}
    virtual void OnDestruction() { SetAsDestroyed(); }

    bool IsActive() const { return m_bActive; }

protected:
    bool m_bActive = false;
    // False when the buffer given to the constructor was refused.
    bool m_bPartRead = true;
};
