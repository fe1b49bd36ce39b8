#pragma once
// The client half of a usable object: the physics object's half with the
// auto-use bit of its 84-byte update, the actor's use animation and whether
// it is eaten.
#include "game/objects/Dosk_ClientEntity_PhysicsObject.h"

class Dosk_ClientEntity_Actor;

class Dosk_ClientEntity_UsableObject : public Dosk_ClientEntity_PhysicsObject
{
public:
    static constexpr u16 CLASSIFICATION = 0x8004;
    static constexpr u32 UPDATE_SIZE = 84;
    static constexpr u32 CLIENT_FLAG_AUTO_USE = 0x80000000u;
    // The actor's animation for using an object.
    static constexpr int USE_ANIM_ID = 124;

    // Takes the pending client GUID; joins s_xList.
    Dosk_ClientEntity_UsableObject();
    ~Dosk_ClientEntity_UsableObject() override;
    // Made from the update that found no client half, which it then applies;
    // null when memory runs out.
    static Dosk_ClientEntity_UsableObject* Create(const Orvan_Message* pxMessage);

    // The 84-byte update (a short one is taken and ignored), then the
    // physics object's messages.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The physics object's update, then the auto-use bit.
    void ProcessUsableUpdate(const u8* pucPayload, float fTime);
    virtual int GetUseAnimID(const Dosk_ClientEntity_Actor* pxActor) const { return USE_ANIM_ID; }
    virtual bool IsEdible() const { return false; }

    bool GetAutoUse() const { return (m_uClientUsableFlags & CLIENT_FLAG_AUTO_USE) != 0; }

    static Orvan_Hashed_List<Dosk_ClientEntity_UsableObject> s_xList;

protected:
    u32 m_uClientUsableFlags = 0;
};
