#pragma once
// The client half of a projectile: made from its first update, it asks its
// server half to hang the launch effects of its type on it, plays the
// impact sounds and effect that the updates report, and the destruction
// effect, camera shake and rumble of its type when it goes.
#include "game/objects/Dosk_ClientEntity_PhysicsObject.h"

class Dosk_ClientEntity_Projectile : public Dosk_ClientEntity_PhysicsObject
{
public:
    static constexpr u16 CLASS_ID = 0x800F;
    static constexpr u32 UPDATE_SIZE = 100;
    static constexpr u32 IMPACT_EFFECT = 0xB9AEEBBBu;
    static constexpr float IMPACT_EFFECT_VOLUME = 0.25f;
    static constexpr u32 ACTOR_HIT_SOUND = 0x202659DFu;
    static constexpr u32 ALTERNATE_AMMO_SOUND = 0x6928E8F7u;

    // Takes the pending client GUID; joins s_xList.
    Dosk_ClientEntity_Projectile();
    ~Dosk_ClientEntity_Projectile() override;
    // Made from the update that found no client half, which it applies;
    // then the launch effects are asked for. Null when memory runs out.
    static Dosk_ClientEntity_Projectile* Create(const Orvan_Message* pxMessage);

    // Destruction effects before the physics object's handling; the 100-byte update.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The update of the payload (at least 100 bytes) stamped with fTime.
    void ProcessProjectileUpdate(const u8* pucPayload, float fTime);
    // The impact sound of the type, for an actor hit or an environment impact.
    void PlayProjectileImpactSound(const u8* pucPayload, bool bActorHit);
    void PlayAlternateAmmoImpactSound(u32 uType, float fVolume);
    // The effect requests (0x8022 to its own GUID) that hang the type's launch effects on it.
    void RequestLaunchEffects() const;

    u32 GetType() const { return m_uType; }

    static Orvan_Hashed_List<Dosk_ClientEntity_Projectile> s_xList;

protected:
    // Where the sounds and effects go; a test may watch them.
    virtual void PlaySoundHere(u32 uHash, float fVolume);
    virtual void PlayMaterialImpactHere(u32 uMaterial, u32 uOwnerGUID, float fVolume);
    virtual void CreateEffectHere(u32 uHash, const Orvan_Vector_3& xDirection);

private:
    void PlayDestroyEffects();

    u32 m_uType = 0;
};
