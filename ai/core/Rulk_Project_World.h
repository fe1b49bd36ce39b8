#pragma once
// The game's actors as the AI finds them: the game installs a world at
// start-up whose lookups and walks reach its actor lists and its ray tests.
// Without one the AI sees an empty world whose rays meet only the static
// environment.
#include "engine/core/Orvan_Types.h"

#include <type_traits>

class Orvan_LOS_InputData;
class Orvan_Vector_3;
class Orvan_LOS_OutputData;
class Rulk_Project_Actor;
class Rulk_Project_ClientActor;

// A pickup as the AI sees it.
struct Rulk_Project_Pickup
{
    u32 uGUID = 999;
    u32 uType = 0;
    bool bUsable = false;
    float afPosition[3] = {0.0f, 0.0f, 0.0f};
};

// A destructible object as the mob sees it: what its members do at its
// slots (0 destroy, 1 build, 2 wait, 3 build up to full health).
struct Rulk_Project_MobObject
{
    u32 uGUID = 999;
    u32 uActionKind = 0;
    f32 fHealth = 0.0f;
    f32 fFullHealth = 0.0f;
    bool bWaitOver = false;
    float afPosition[3] = {0.0f, 0.0f, 0.0f};
};

class Rulk_Project_World
{
public:
    // A walk's visitor: answers false to stop the walk.
    class Visitor
    {
    public:
        template <class F>
        Visitor(F&& f)
            : m_pContext(const_cast<void*>(static_cast<const void*>(&f))),
              m_pfnCall([](void* pContext, Rulk_Project_Actor* pxActor) {
                  return (*static_cast<std::remove_reference_t<F>*>(pContext))(pxActor);
              })
        {
        }
        bool operator()(Rulk_Project_Actor* pxActor) const { return m_pfnCall(m_pContext, pxActor); }

    private:
        void* m_pContext;
        bool (*m_pfnCall)(void*, Rulk_Project_Actor*);
    };

    virtual ~Rulk_Project_World() = default;

    // The live server actor of the GUID (not 999, destroyed or dead).
    virtual Rulk_Project_Actor* FindActor(u32 uGUID) const { return nullptr; }
    // The live player entity of the GUID.
    virtual Rulk_Project_Actor* FindPlayer(u32 uGUID) const { return nullptr; }
    // The live client actor of the GUID.
    virtual Rulk_Project_ClientActor* FindClientActor(u32 uGUID) const { return nullptr; }
    // Walks in list order, each holding its list's walk counter: every
    // server actor, the players, the NPCs, the buddies, the player's mob.
    virtual void WalkActors(const Visitor& rxVisit) const {}
    virtual void WalkPlayers(const Visitor& rxVisit) const {}
    virtual void WalkNPCs(const Visitor& rxVisit) const {}
    virtual void WalkBuddies(const Visitor& rxVisit) const {}
    virtual void WalkMob(const Visitor& rxVisit) const {}
    // 2010-2013 and 2020-2023: the player of that character; null otherwise.
    virtual Rulk_Project_Actor* FindPlayerForMetaGUID(u32 uMetaGUID) const { return nullptr; }
    // 2010-2013: the buddy of that character; null otherwise.
    virtual Rulk_Project_Actor* FindBuddyForMetaGUID(u32 uMetaGUID) const { return nullptr; }
    // The GUID is listed among the buddies.
    virtual bool IsBuddy(u32 uGUID) const { return false; }
    // The player an NPC taunted last.
    virtual void SetTauntedPlayer(u32 uGUID) {}

    // The live pickups in list order, each holding the list's walk counter;
    // a pickup by GUID; using one and putting it back at once.
    virtual void WalkPickups(void (*pfnVisit)(void* pContext, const Rulk_Project_Pickup& rxPickup), void* pContext) const
    {
    }
    virtual bool FindPickup(u32 uGUID, Rulk_Project_Pickup& rxPickup) const { return false; }
    virtual bool CanUsePickup(u32 uGUID, const Rulk_Project_Actor* pxUser) const { return false; }
    virtual void UsePickup(u32 uGUID, Rulk_Project_Actor* pxUser) const {}
    virtual void RespawnPickup(u32 uGUID) const {}

    // Destructible objects and their mob slots (a slot's position and its
    // Euler orientation), and the mob leader's upgrade level.
    virtual bool FindMobObject(u32 uGUID, Rulk_Project_MobObject& rxObject) const { return false; }
    virtual bool GetMobSlot(u32 uObject, u32 uMember, float afPosition[3], float afOrientation[3]) const
    {
        return false;
    }
    virtual void AddMobMember(u32 uObject, u32 uMember) const {}
    virtual void RemoveMobMember(u32 uObject, u32 uMember) const {}
    virtual void UpdateMobMemberStatus(u32 uObject, u32 uMember, bool bAtSlot) const {}
    virtual u32 GetMobLevel() const { return 0; }

    // The game's damage and effects; nothing happens in the empty world.
    virtual void DealDamage(u32 uAttacker, u32 uTarget, const Orvan_Vector_3& xDirection, float fDamage, u32 uType,
                            u32 uFlags) const
    {
    }
    virtual void Explode(u32 uAttacker, const Orvan_Vector_3& xCentre, float fRadius, float fDamage, u32 uType) const {}
    virtual void CreateEffect(const Orvan_Vector_3& xPosition, const Orvan_Vector_3& xDirection, u32 uEffect,
                              u32 uFlags) const
    {
    }

    // A rumble felt by the players near the point.
    virtual void PlayRumble(u32 uEffect, const Orvan_Vector_3& xPosition) const {}
    // A destructible object whose health on its client half is below the
    // threshold its last update carried.
    virtual bool IsDestructibleBelowThreshold(u32 uGUID) const { return false; }
    // The dialogue event of a character's action; 0 when there is none.
    virtual u32 FindDialogueEventHash(const char* pszCharacter, const char* pszAction) const { return 0; }

    // The game's ray tests; the static environment alone by default.
    virtual Orvan_LOS_OutputData* TestAgainstEnvironmentAndStatics(const Orvan_LOS_InputData* pxInput) const;
    virtual Orvan_LOS_OutputData* TestAgainstEverythingExceptActors(const Orvan_LOS_InputData* pxInput) const;
    virtual Orvan_LOS_OutputData* TestAgainstPhysicsObjectsLiftsSeeSawsAndActors(
        const Orvan_LOS_InputData* pxInput) const;

    // Character types 1 to 4 and 6.
    static bool IsPlayerCharacter(u32 uCharacterType);

    // The installed world, or the empty one.
    static Rulk_Project_World& Get();
    // Null goes back to the empty world.
    static void Install(Rulk_Project_World* pxWorld);

private:
    static Rulk_Project_World* s_pxInstalled;
};
