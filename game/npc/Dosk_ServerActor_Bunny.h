#pragma once
// The bunny, server half: a small melee NPC with a pickup inside. Killed by
// an actor, it lies dead with the pickup beside its body until the pickup
// is taken, then switches itself off; killed by anything else it switches
// off at once with no reward. A respawn brings it back, with a new pickup
// when the old one has gone.
#include "game/npc/Dosk_ServerActor_NPC.h"

class Dosk_ServerEntity_PickupObject;

class Dosk_ServerActor_Bunny : public Dosk_ServerActor_NPC
{
public:
    static constexpr u16 CLASSIFICATION = 0x8011;
    static constexpr u32 SHAPE = 0xA04DDBC1;
    // The pickup's set-up.
    static constexpr float PICKUP_RADIUS = 2.0f;
    static constexpr u32 PICKUP_PHYSICAL_FLAGS = 0x44;
    static constexpr float PICKUP_ARC_HEIGHT = 0.5f;
    static constexpr u32 PICKUP_SOUND = 0x893B99C1;
    // Messages: the death to the client half, and the body back in play.
    static constexpr u16 MSG_DIED = 0x804D;
    static constexpr u16 MSG_REVIVE_BODY = 0x804E;
    static constexpr int EVENT_SWITCHED_OFF = 10012;
    static constexpr int EVENT_BODY_BACK = 10135;

    // With its pickup, in the bunny list.
    explicit Dosk_ServerActor_Bunny(unsigned int uGUID);
    ~Dosk_ServerActor_Bunny() override;

    static Dosk_ServerActor_Bunny* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // 0x804E: the pickup off and the body in play again.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage) override;
    // While dead, the pickup stays at the body until it is taken.
    void Update() override;
    void Respawn(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation) override;
    // A bunny never flinches.
    u32 ChooseDamageFlinchMove(const Dosk_Msg_Damage*) override { return 0; }
    bool IsUsingMeleeWeapon() const override { return true; }

    u32 GetPickupGUID() const { return m_uPickupGuid; }
    bool IsDead() const { return (m_uActorFlags & ACTOR_DOWNED) != 0; }

    static Orvan_Hashed_List<Dosk_ServerActor_Bunny> s_xList;

private:
    // A run-time pickup set up as the reward; 999 when none could be made.
    void MakePickup();
    Dosk_ServerEntity_PickupObject* FindPickup() const;
    // Message 3 or 4 from the bunny to the GUID, handled at once.
    void Switch(u32 uGUID, bool bOn);

    u32 m_uPickupGuid = 999;
};
