#pragma once
// The server half of an NPC. Only what the entity hooks use exists so far:
// the lists of buddies, of the other NPCs and of the mob, the buddy look-up and the type of the
// brain's current behaviour; its factory records the call and skips the
// entity's part of the level data.
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"

class Orvan_RecordCodec;

class Dosk_ServerActor_NPC : public Dosk_ServerEntity_Actor
{
public:
    // The per-level console commands; none yet.
    static void AddConsoleCommands() {}
    // Whether a dropping-in player may take this buddy; none may yet.
    bool CanSwitch() const { return false; }
    // Joins the list of live NPCs.
    explicit Dosk_ServerActor_NPC(unsigned int uGUID);
    // Leaves the lists.
    ~Dosk_ServerActor_NPC() override;

    static Dosk_ServerActor_NPC* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // 2010 to 2013: the buddy of character type 1 to 4; null otherwise.
    static Dosk_ServerActor_NPC* FindBuddyForMetaGUID(unsigned int uMetaGUID);

    // The type id of the brain's current behaviour; -1 while there is no
    // brain (until the AI is built) or no current behaviour.
    virtual int GetCurrentBehaviourType() const { return -1; }

    // The buddy's character type, 1 to 4; 0 for other NPCs.
    int m_iCharacterType = 0;

    // The first word of each attack entry; bit 31 marks a heavy attack.
    static constexpr u32 ATTACK_HEAVY = 0x80000000u;
    static constexpr u32 MAX_ATTACKS = 8;
    // False for an attack number the NPC does not have.
    bool IsAttackHeavy(int iAttack) const
    {
        return iAttack >= 0 && static_cast<u32>(iAttack) < m_uAttackCount && (m_auAttackFlags[iAttack] & ATTACK_HEAVY);
    }
    u32 m_auAttackFlags[MAX_ATTACKS] = {};
    u32 m_uAttackCount = 0;
    // NPC flags: bit 31 makes its projectiles' damage heavy.
    static constexpr u32 NPC_HEAVY_PROJECTILES = 0x80000000u;
    u32 m_uNPCFlags = 0;
    // Bit 16: held at a mob slot (the brain is told to hold every frame).
    static constexpr u32 NPC_HOLD = 0x00010000u;

    // The mob's calls: back to the mob from the object it works at; nothing
    // until the mob behaviour exists.
    virtual void RecallToMob() {}
    // The fire-breathing boss's answers (classification 0x8023): whether it
    // aims at an actor now, and the burn damage of its fire.
    virtual bool IsTargettingAnActor() const { return false; }
    virtual float GetFireDamageRate() const { return 20.0f; }

    static Orvan_Hashed_List<Dosk_ServerActor_NPC> s_xList;
    static Orvan_Hashed_List<Dosk_ServerActor_NPC> s_xBuddies;
    // The NPCs that are not buddies.
    static Orvan_Hashed_List<Dosk_ServerActor_NPC> s_xNotBuddies;
    static Orvan_Hashed_List<Dosk_ServerActor_NPC> s_xMob;
};
