#pragma once
// What the AI asks of the game's actors. The AI library sits below the game,
// so it never names the game's actor classes: the game's server actor
// derives Rulk_Project_Actor beside its physical-object half and answers
// from its own state, its client half answers Rulk_Project_ClientActor, and
// the game installs a Rulk_Project_World through which the AI finds and
// walks them. An actor without AI has no brain (null).
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_ServerEntity_PhysicalObject;
class Rulk_Project_Brain;

// The AI state of an NPC that its brain and behaviours read and write and
// its client update carries. The NPC actor owns it.
struct Rulk_Project_NPCState
{
    // Weapon kinds: the rows of the weapon table.
    enum : int
    {
        WEAPON_MELEE = 0,
        WEAPON_DASH = 1,
        WEAPON_BERSERK = 2,
        WEAPON_RANGED = 3,
        WEAPON_FIFTH = 4,
        WEAPON_KINDS = 5,
    };
    // NPC flag word bits the AI library reads or writes.
    static constexpr u32 FLAG_STRAFE_CONTROL = 0x00040000u;
    static constexpr u32 FLAG_MOB_NO_CROWD = 0x04000000u;
    static constexpr u32 FLAG_RANGED_ATTACK = 0x10000000u;

    struct WeaponRow
    {
        f32 fDamage = 0.0f;
        f32 fInterval = 0.0f;
        f32 fMaxRange = 0.0f;
        f32 fMinRange = 0.0f;
        f32 fStrikeRange = 0.0f;
        f32 fStrafeTime = 0.0f;
        u32 uFlags = 0;
    };

    WeaponRow axWeapons[WEAPON_KINDS];
    u32 uFlags = 0;
    // Radians; the heading the client steers along while strafing.
    f32 fStrafeHeading = 0.0f;
    // Set at the first sight of a living playable character; never cleared.
    bool bPlayerSighted = false;
    // Set by a taunt; cleared when the player is far enough again.
    bool bTaunted = false;

    // The flag word's bits the mob behaviours write; the client update
    // carries them to the client half. Using the ranged attack is the
    // ranged flag itself, so a mob member's attack then fires; walking to a
    // task keeps the crowd out of its steering.
    static constexpr u32 MOB_ACTING = 0x80000000u;
    static constexpr u32 MOB_BUILDING = 0x40000000u;
    static constexpr u32 MOB_WAITING = 0x20000000u;
    static constexpr u32 MOB_USES_RANGED = FLAG_RANGED_ATTACK;
    static constexpr u32 MOB_WALKING_TO_TASK = FLAG_MOB_NO_CROWD;
    static constexpr u32 MOB_AIMING = 0x00100000u;
    static constexpr u32 MOB_RANGED_IN_USE = 0x00080000u;
    static constexpr u32 MOB_BITS = MOB_ACTING | MOB_BUILDING | MOB_WAITING | MOB_USES_RANGED | MOB_WALKING_TO_TASK |
                                    MOB_AIMING | MOB_RANGED_IN_USE;
    // Mob members holding this NPC as their order's target, and those of
    // them attacking it now.
    u32 uMobTargetCount = 0;
    u32 uMobAttackerCount = 0;
};

class Rulk_Project_Actor
{
public:
    virtual ~Rulk_Project_Actor() = default;

    // The actor's physical-object half: the actor itself.
    virtual Orvan_ServerEntity_PhysicalObject& GetBody() = 0;
    virtual const Orvan_ServerEntity_PhysicalObject& GetBody() const = 0;
    virtual Rulk_Project_Brain* GetBrain() const = 0;

    // State word bit 31: the actor takes part in the level.
    virtual bool IsActive() const = 0;
    // Someone's possible target and one a blow may land on: active, and not
    // held out of the fight by the level (a buddy waiting to be met).
    virtual bool IsInPlay() const { return IsActive(); }
    // State word bit 29.
    virtual bool IsInMob() const = 0;
    // Actor flag bit 26: dead, downed, dazed or busy with a hand power.
    virtual bool IsOutOfAction() const = 0;
    virtual u32 GetAllegiance() const = 0;
    // The relation table's entry for an allegiance: 2 hostile, 1 neutral,
    // 0 none.
    virtual u32 GetRelation(u32 uAllegiance) const = 0;
    bool IsHostileTowards(u32 uAllegiance) const { return GetRelation(uAllegiance) == 2; }
    virtual u32 GetCharacterType() const = 0;
    virtual f32 GetFullHealth() const = 0;

    virtual f32 GetStunTime() const { return 0.0f; }
    virtual f32 GetGuardZoneMargin() const { return 0.0f; }
    // The top behaviour the brain makes after loading; 0 none.
    virtual u32 GetDefaultBehaviourType() const { return 0; }
    virtual bool IsTooFarOutsideWaypoints() const { return false; }
    virtual bool TooManyAttackersRejection(const Rulk_Project_Actor* pxAttacker) const { return false; }
    virtual void PlayDialogueEvent(u32 uAction) const {}
    virtual void SetIsBlocking(bool bBlocking) {}
    virtual bool IsBlocking() const { return false; }
    // A melee move of the actor is striking.
    virtual bool IsMeleeAttacking() const { return false; }
    // A player's controlling local player; 999 when the AI runs it.
    virtual u32 GetControllingGUID() const { return 999; }
    // The ball character's state (1 and 4 are the rolling forms); 0 else.
    virtual u32 GetBallState() const { return 0; }
    // Null for actors that are not NPCs.
    virtual Rulk_Project_NPCState* GetNPCState() { return nullptr; }
    const Rulk_Project_NPCState* GetNPCState() const { return const_cast<Rulk_Project_Actor*>(this)->GetNPCState(); }
    virtual bool IsUsingRangedWeapon() const { return false; }
    virtual bool IsUsingMeleeWeapon() const { return false; }
    // The skin of the NPC's first weapon; 0 without one.
    virtual u32 GetFirstWeapon() const { return 0; }
    virtual u32 GetSecondWeapon() const { return 0; }
    // Bits of the actor flag word the client half reads (0x20000000 asks
    // for the berserk strike of an NPC without a second weapon).
    virtual void AddActorRequest(u32 uBits) {}
    // The object the actor is using.
    virtual void SetUseTargetGUID(u32 uGUID) {}
    // The relation table's entry for an allegiance (2 hostile, 1 neutral).
    virtual void SetRelation(u32 uAllegiance, u32 uRelation) {}
    // A named animation for the client half (the NPC's one-shot request).
    virtual void SetAnimToPlay(u32 uHash) {}
    // The barrel thrower's own actions and its target forced by the level.
    virtual void GrabBarrel() {}
    virtual void LaunchBarrel(const Orvan_Vector_3& xTarget) {}
    virtual u32 GetForcedTarget() const { return 999; }
    virtual void RequestPunch(bool bPunch) {}
    // The NPC's aim (pitch, yaw relative to its heading, roll).
    virtual void SetAimAngles(const Orvan_Euler_3& xAngles) {}
    // How a target is strafed round: 1 never, 2 for half the time.
    virtual u32 GetEvasionClass() const { return 0; }

    // Conveniences over the body.
    u32 GetGUID() const;
    u16 GetClassification() const;
    Orvan_Vector_3 GetPosition() const;
    Orvan_Matrix_3x3 GetOrientation() const;
    Orvan_Vector_3 GetVelocity() const;
    f32 GetHealth() const;
};

// A move of the client half's movement system, as the brain copies it.
struct Rulk_Project_Move
{
    u32 uHash = 0;
    u32 uFlags = 0;
    Orvan_Vector_3 xVelocity = {0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 xOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};

class Rulk_Project_ClientActor
{
public:
    // The move's flag: its velocity drives the body, not its position.
    static constexpr u32 MOVE_FLAG_VELOCITY = 0x40000000u;
    // Client actor flag bit 9: the next punch is a combo.
    static constexpr u32 ACTOR_FLAG_COMBO = 0x200u;

    virtual ~Rulk_Project_ClientActor() = default;

    // False without a movement system or without a current move.
    virtual bool GetCurrentMove(Rulk_Project_Move& rxMove) const = 0;
    virtual bool HasMovementSystem() const = 0;
    // The animation brought up to date for the frame, then the root-motion
    // velocity of its controller group (local frame); false when none.
    virtual bool GetRootMotionVelocity(Orvan_Vector_3& rxVelocity) = 0;
    // The client NPC's strafe flag and heading.
    virtual bool IsStrafing() const { return false; }
    virtual f32 GetStrafeHeading() const { return 0.0f; }
    virtual void SetInvisibleByCutscene(bool bInvisible) {}
    virtual void SetActorFlags(u32 uBits) {}
    // The average speed of the animation of the column; false when none.
    virtual bool GetAverageAnimSpeed(u32 uAnim, float& rfSpeed) const { return false; }
};
