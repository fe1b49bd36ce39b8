#pragma once
// The base of the game's behaviours: a behaviour tied to its game brain,
// with the shared services of making and releasing children by type,
// re-targeting when the player swaps characters, and starting a dodge.
#include "ai/core/Rulk_Behaviour.h"

class Orvan_Vector_3;
class Rulk_Project_Brain;
class Rulk_Project_Actor;

class Rulk_Project_Behaviour : public Rulk_Behaviour
{
public:
    // The game's behaviour types that the brain and the actors name.
    static constexpr u32 TYPE_BUDDY = 1006;
    static constexpr u32 TYPE_MOB_ACTION = 1013;
    static constexpr u32 TYPE_MOB_FOLLOW = 1022;
    static constexpr u32 TYPE_DODGE = 1025;
    static constexpr u16 MSG_DODGE = 0x8046;
    static constexpr u32 DODGE_BYTES = 16;

    Rulk_Project_Behaviour(Rulk_Project_Brain* pxBrain, u32 uType) : Rulk_Behaviour(uType), m_pxBrain(pxBrain) {}

    // Drop what it is doing and start over; each behaviour says what that is.
    virtual void ResetState() {}
    // The state a behaviour with states is in (for the behaviour log); -1.
    virtual i32 GetLoggedState() const { return -1; }
    // The melee behaviour's hooks for the brain: a combo restarts its attack
    // timer at the interval; its strike recovery keeps the NPC from blocking.
    virtual void StartMeleeCombo(float fInterval) {}
    virtual bool IsInStrikeRecovery() const { return false; }
    // The mob-follow behaviour's followed actor (message 0x8047).
    virtual void SetFollowedGUID(u32 uGUID) {}

    // Made by the brain, activated and linked last; a failed activation is
    // deactivated and released. False when nothing was linked.
    bool CreateChildWithType(u32 uType, const Orvan_Message* pxConfig);
    // A child the brain made, activated and linked last; a failed activation
    // is deactivated and released. False when it was not linked.
    bool ActivateAndLinkChild(Rulk_Behaviour* pxChild);
    // The first direct child of the type, deactivated and released.
    void DestroyChildWithType(u32 uType);
    // When the guid's actor is a playable character that has changed hands
    // (a human took over the buddy, or gave it back), guid and the brain's
    // target become the entity that now plays that character, when it is in
    // play.
    bool CheckForPlayerSwitch(u32& ruGUID) const;
    // The guid's actor while the owner may still fight it: alive, in action,
    // hostile and in play. Otherwise null, with the behaviour finished unless
    // an inactive target's character went to another entity (guid follows it).
    const Rulk_Project_Actor* FindTargetToFight(const Rulk_Project_Actor& rxOwner, u32& ruGUID);
    // A dodge child along the direction (message 0x8046); the flag is not
    // used. False when none was made and activated.
    bool RequestDodgeBehaviour(const Orvan_Vector_3& xDirection, bool bFlag);

    Rulk_Project_Brain* GetBrain() const { return m_pxBrain; }

protected:
    Rulk_Project_Brain* m_pxBrain;
};
