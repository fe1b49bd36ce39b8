#pragma once
// The part every entity half shares: GUID, classification and flags. The
// server half, the client half and the player all hold it as a virtual base,
// so a class that joins several of them still has one GUID.
#include "engine/core/Orvan_Types.h"

struct Orvan_Message;

class Orvan_Entity
{
public:
    static constexpr u32 NO_GUID = 999;
    static constexpr u16 FLAG_DESTROYED = 0x8000;

    // Engine message types the entity framework itself answers.
    static constexpr u16 MSG_DESTROY = 2;

    Orvan_Entity() = default;
    virtual ~Orvan_Entity();

    Orvan_Entity(const Orvan_Entity&) = delete;
    Orvan_Entity& operator=(const Orvan_Entity&) = delete;

    // Sets the destroyed flag once and queues the entity for deletion at the
    // end of the entity system's update.
    virtual void SetAsDestroyed();
    // Type 2 destroys; every other message is left to subclasses.
    virtual bool HandleMessage(const Orvan_Message* pxMessage);
    virtual void Update() {}
    virtual bool AllowOverwriteOnLoad() const { return false; }

    // Sends from this entity: destination as given (999: the entity itself),
    // sender = own GUID, stamped and released.
    bool Send(Orvan_Message* pxMessage, unsigned int uDestination) const;

    u32 GetGUID() const { return m_uGUID; }
    void SetGUID(u32 uGUID) { m_uGUID = uGUID; }
    u16 GetClassification() const { return m_uClassification; }
    void SetClassification(u16 uClassification) { m_uClassification = uClassification; }
    u16 GetFlags() const { return m_uFlags; }
    bool IsDestroyed() const { return (m_uFlags & FLAG_DESTROYED) != 0; }

protected:
    // Sets the flag and joins the destroy list; shared by every half.
    void MarkDestroyed();

    u32 m_uGUID = NO_GUID;
    u16 m_uClassification = 0;
    u16 m_uFlags = 0;
};
