#pragma once
// An object an actor can use: switched on and off by the activate and
// deactivate messages, triggered by use (its event 2 fires and it hides).
// The base of pickups, interactive devices and the hand power's port; on
// its own it never collides and no actor can use it.
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"

class Dosk_ServerEntity_Actor;

class Dosk_ServerEntity_UsableObject : public Dosk_ServerEntity_PhysicsObject
{
public:
    static constexpr u16 CLASSIFICATION = 0x8004;
    static constexpr i32 CHUNK_VERSION = 5;
    static constexpr u32 UPDATE_SIZE = 84;
    // Usable flags.
    static constexpr u32 FLAG_ACTIVE = 0x80000000u;
    static constexpr u32 FLAG_AUTO_USE = 0x40000000u;
    static constexpr u32 FLAG_UPDATE_WHILE_INACTIVE = 0x20000000u;
    static constexpr int EVENT_USED = 2;

    explicit Dosk_ServerEntity_UsableObject(unsigned int uGUID);
    ~Dosk_ServerEntity_UsableObject() override;
    // Read from the record; its body then collides with nothing, and it is
    // visible exactly when active. Null when the record was refused.
    static Dosk_ServerEntity_UsableObject* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    struct UsablePart
    {
        u32 uFlags = 0;
        u32 uPriority = 1;
        i32 iType = 0;
    };
    // The fields after the physics object's record: flags and priority from
    // version 3, the type from 5.
    static void DescribeUsablePart(Orvan_RecordCodec& rxRecord, i32 iVersion, UsablePart& rxPart);
    // Version, the physics object's record, the usable part; then the update rule.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // Activate, deactivate, trigger and untrigger, each taken whether or
    // not its state lets it act; the rest to the physics object.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The 84-byte update.
    void MakeClientUpdateMessage() override;
    // The 84 bytes of the update, which longer updates begin with.
    void FillUsableUpdate(u8* pucPayload) const;

    // A trigger message to itself.
    virtual void Use(Dosk_ServerEntity_Actor* pxActor);
    virtual bool CanUse(const Dosk_ServerEntity_Actor* pxActor, unsigned int* puReason) const { return false; }
    virtual bool IsInUseArea(const Dosk_ServerEntity_Actor* pxActor) const { return false; }
    virtual bool GetAutoUse() const { return (m_uUsableFlags & FLAG_AUTO_USE) != 0; }
    virtual u32 GetPriority() const { return m_uPriority; }
    virtual i32 GetUsableObjectType() const { return m_iUsableObjectType; }
    // Updated again (unless it always is) and shown.
    virtual void OnActivation();
    // No longer updated (unless it always is) and hidden.
    virtual void OnDeactivation();
    // Event 2, then a deactivate message to itself.
    virtual void OnTrigger();
    virtual void OnUnTrigger() {}

    bool IsActive() const { return (m_uUsableFlags & FLAG_ACTIVE) != 0; }
    // Only the bit: no handler runs; then the update rule.
    void SetActive(bool bActive);
    void SetUpdateWhileInactive(bool bUpdate);
    u32 GetUsableFlags() const { return m_uUsableFlags; }

    static Orvan_Hashed_List<Dosk_ServerEntity_UsableObject> s_xList;

protected:
    // Updated while active or kept updating while inactive.
    void ApplyUpdateRule();
    // A message of the type with no payload to itself.
    void SendToSelf(u16 uType);

    u32 m_uUsableFlags = 0;
    u32 m_uPriority = 1;
    i32 m_iUsableObjectType = 0;
};
