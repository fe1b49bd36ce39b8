/*
 * Answers the AI's questions about the game through one static world object. Finds and walks go to
 * the game's live lists and give back AI actors: an entity that is one itself, or else a view kept
 * by GUID. Pickups and mob objects are copied into plain records instead. Damage, effects, rumbles
 * and line tests are passed on to the game's own systems. InstallForLevel empties the view tables
 * before making the world current, and Uninstall withdraws it before emptying them.
 */
#include "game/core/Dosk_AI_World.h"

#include "ai/core/Rulk_Project_Actor.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"
#include "game/core/Dosk_Dialogue_Manager.h"
#include "game/core/Dosk_LOS.h"
#include "game/core/Dosk_Rumble_System.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/objects/Dosk_ClientEntity_DestructibleObject.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "game/objects/Dosk_ServerEntity_PickupObject.h"
#include "game/npc/Dosk_ClientActor_NPC.h"
#include "game/npc/Dosk_ServerActor_NPC.h"

#include <map>
#include <memory>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// A server actor without an AI part of its own, as the AI sees it.
class ActorView : public Rulk_Project_Actor
{
public:
    // Borrowed, not owned. AIOf sets it before handing the view out and the methods below use it
    // untested, so a view held after its entity is destroyed must be looked up again before use.
    Dosk_ServerEntity_Actor* m_pxActor = nullptr;

    Orvan_ServerEntity_PhysicalObject& GetBody() override { return *m_pxActor; }
    const Orvan_ServerEntity_PhysicalObject& GetBody() const override { return *m_pxActor; }
    Rulk_Project_Brain* GetBrain() const override { return m_pxActor->GetBrain(); }
    bool IsActive() const override { return m_pxActor->IsActive(); }
    bool IsInPlay() const override { return m_pxActor->IsInPlay(); }
    // Read from the actor's own state bit, not from the mob list that WalkMob goes through.
    bool IsInMob() const override { return (m_pxActor->GetStateFlags() & Dosk_ServerEntity_Actor::STATE_IN_MOB) != 0; }
    bool IsOutOfAction() const override { return m_pxActor->IsDowned(); }
    u32 GetAllegiance() const override { return m_pxActor->GetAllegiance(); }
    u32 GetRelation(u32 uAllegiance) const override { return m_pxActor->GetRelation(uAllegiance); }
    u32 GetCharacterType() const override { return m_pxActor->GetCharacterType(); }
    f32 GetFullHealth() const override { return m_pxActor->GetInitialHealth(); }
    bool IsTooFarOutsideWaypoints() const override { return m_pxActor->IsTooFarOutsideWaypoints(); }
    void PlayDialogueEvent(u32 uAction) const override { m_pxActor->PlayDialogueEvent(static_cast<int>(uAction)); }
    void SetIsBlocking(bool bBlocking) override { m_pxActor->SetIsBlocking(bBlocking); }
    bool IsBlocking() const override { return m_pxActor->IsBlocking(); }
    bool IsMeleeAttacking() const override { return m_pxActor->IsMeleeAttacking(); }
    // The AI's stun time is the actor's damage accumulator, passed on unscaled.
    f32 GetStunTime() const override { return m_pxActor->GetDamageAccumulator(); }
    u32 GetControllingGUID() const override
    {
        // Only a player is asked for a controller; any other actor answers 999, the value for no
        // GUID.
        const auto* pxPlayer = dynamic_cast<const Dosk_ServerEntity_Player*>(m_pxActor);
        return pxPlayer ? pxPlayer->GetControllingPlayer() : 999;
    }
    u32 GetBallState() const override
    {
        // Any actor other than Dorb reads as state 0.
        const auto* pxDorb = dynamic_cast<const Dosk_ServerEntity_Dorb*>(m_pxActor);
        return pxDorb ? static_cast<u32>(pxDorb->GetBallState()) : 0;
    }
};

// A client half as the brain reads it.
class ClientView : public Rulk_Project_ClientActor
{
public:
    // Borrowed like the server view's pointer; FindClientActor sets it on each lookup.
    Dosk_ClientEntity_Actor* m_pxClient = nullptr;

    bool GetCurrentMove(Rulk_Project_Move& rxMove) const override
    {
        const Dosk_Movement_System* pxSystem = m_pxClient->GetMovementSystem();
        // A missing movement system and a missing move give the same answer: false, with rxMove
        // left untouched.
        const Dosk_Move* pxMove = pxSystem ? pxSystem->GetCurrentMove() : nullptr;
        if (!pxMove)
            return false;
        rxMove.uHash = pxMove->GetHash();
        // The flag tells the reader whether the move is velocity based; velocity, position and
        // orientation are asked for either way.
        rxMove.uFlags = pxMove->IsVelocityBased() ? MOVE_FLAG_VELOCITY : 0;
        pxMove->GetVelocity(rxMove.xVelocity);
        pxMove->GetPosition(rxMove.xPosition);
        pxMove->GetOrient(rxMove.xOrientation);
        return true;
    }
    bool HasMovementSystem() const override { return m_pxClient->GetMovementSystem() != nullptr; }
    bool GetRootMotionVelocity(Orvan_Vector_3& rxVelocity) override
    {
        Orvan_Animation* pxAnimation = m_pxClient->GetAnimation();
        if (!pxAnimation)
            return false;
        Orvan_AnimationController_Group** ppxGroup =
            pxAnimation->m_xGroupControllers.GetDataByHash(m_pxClient->GetMovementAnimationGroup(), true);
        // The lookup gives a pointer to the stored group pointer, so both levels are tested before
        // the group is used.
        return ppxGroup && *ppxGroup && (*ppxGroup)->GetVelocity(rxVelocity) != 0;
    }
    bool IsStrafing() const override
    {
        const auto* pxNPC = dynamic_cast<const Dosk_ClientActor_NPC*>(m_pxClient);
        // The client's flags are tested with the server class's constant, so both halves must keep
        // strafing on the same bit.
        return pxNPC && (pxNPC->GetNPCFlags() & Dosk_ServerActor_NPC::NPC_STRAFE);
    }
    f32 GetStrafeHeading() const override
    {
        const auto* pxNPC = dynamic_cast<const Dosk_ClientActor_NPC*>(m_pxClient);
        // 0 can also be a real heading, so IsStrafing has to be asked to tell an NPC that strafes
        // from a client that is no NPC.
        return pxNPC ? pxNPC->GetStrafeHeading() : 0.0f;
    }
    void SetActorFlags(u32 uBits) override { m_pxClient->SetActorFlags(uBits, true); }
    bool GetAverageAnimSpeed(u32 uAnim, float& rfSpeed) const override
    {
        return m_pxClient->GetAverageAnimSpeed(uAnim, rfSpeed, false);
    }
};

Dosk_AI_World s_xWorld;
// Views by GUID, kept for the level; each lookup points its view at the
// live entity again.
std::map<u32, std::unique_ptr<ActorView>> s_xActorViews;
std::map<u32, std::unique_ptr<ClientView>> s_xClientViews;

// Turns a server actor into the pointer the AI works with. One that derives from
// Rulk_Project_Actor is returned as itself; any other gets a view, made on the first lookup and
// reused, so one GUID gives the same pointer until the tables are cleared. Null gives null, which
// lets callers pass in the result of a failed find.
Rulk_Project_Actor* AIOf(Dosk_ServerEntity_Actor* pxActor)
{
    if (!pxActor)
        return nullptr;
    if (auto* pxOwn = dynamic_cast<Rulk_Project_Actor*>(pxActor))
        return pxOwn;
    // The index operator adds an empty entry for a new GUID, and the test below fills it.
    std::unique_ptr<ActorView>& rxView = s_xActorViews[pxActor->GetGUID()];
    if (!rxView)
        rxView = std::make_unique<ActorView>();
    // Without this, a view reused for a new entity under the same GUID would still point at the
    // old one.
    rxView->m_pxActor = pxActor;
    return rxView.get();
}

// Visits the list in its order until the visitor returns false: with three actors and a false on
// the second, the third is not visited. An entry without an AI pointer is skipped and does not end
// the walk.
template <class T> void Walk(Orvan_Hashed_List<T>& rxList, const Rulk_Project_World::Visitor& rxVisit)
{
    for (Orvan_Hashed_List_It<T> it(&rxList); !it.Done(); it.Next())
        if (Rulk_Project_Actor* pxActor = AIOf(it.GetCurrent()))
            if (!rxVisit(pxActor))
                return;
}
} // namespace

namespace
{
// Copies the values out, so the record does not follow the pickup when it later moves or changes
// state.
Rulk_Project_Pickup Describe(const Dosk_ServerEntity_PickupObject& rxPickup)
{
    Rulk_Project_Pickup x;
    x.uGUID = rxPickup.GetGUID();
    x.uType = rxPickup.GetTail().uType;
    // Says only that the pickup is active; whether a given actor may take it is what CanUsePickup
    // answers.
    x.bUsable = rxPickup.IsActive();
    const Orvan_Vector_3 p = rxPickup.GetPosition();
    x.afPosition[0] = p.x;
    x.afPosition[1] = p.y;
    x.afPosition[2] = p.z;
    return x;
}

// The way back from AIOf. It works for views and for actors that are their own AI part, because
// GetBody leads to the server entity in both cases. A body that is no server actor gives null, as
// does a null argument.
Dosk_ServerEntity_Actor* GameActor(const Rulk_Project_Actor* pxActor)
{
    return pxActor ? dynamic_cast<Dosk_ServerEntity_Actor*>(&const_cast<Rulk_Project_Actor*>(pxActor)->GetBody())
                   : nullptr;
}
} // namespace

// This visitor returns nothing, so it cannot stop the walk as the actor visitors can. Inactive
// pickups are passed too, with bUsable false. The record is a temporary that lives only for the
// call, so a visitor that wants to keep it must copy it.
void Dosk_AI_World::WalkPickups(void (*pfnVisit)(void* pContext, const Rulk_Project_Pickup& rxPickup),
                                void* pContext) const
{
    for (Orvan_Hashed_List_It<Dosk_ServerEntity_PickupObject> it(&Dosk_ServerEntity_PickupObject::s_xList); !it.Done();
         it.Next())
        pfnVisit(pContext, Describe(*it.GetCurrent()));
}

bool Dosk_AI_World::FindPickup(u32 uGUID, Rulk_Project_Pickup& rxPickup) const
{
    // 999 means no pickup and is turned away before the list is searched.
    const Dosk_ServerEntity_PickupObject* pxPickup =
        uGUID == 999 ? nullptr : Dosk_ServerEntity_PickupObject::s_xList.FindLive(uGUID);
    if (!pxPickup)
        return false;
    rxPickup = Describe(*pxPickup);
    return true;
}

bool Dosk_AI_World::FindMobObject(u32 uGUID, Rulk_Project_MobObject& rxObject) const
{
    const Dosk_ServerEntity_DestructibleObject* pxObject = Dosk_ServerEntity_DestructibleObject::FindEntity(uGUID);
    // On a false return rxObject is left as it was, so the caller must test the result before
    // reading it.
    if (!pxObject)
        return false;
    rxObject.uGUID = uGUID;
    rxObject.uActionKind = pxObject->GetMobTask();
    rxObject.fHealth = pxObject->GetHealth();
    rxObject.fFullHealth = pxObject->GetMaxHealth();
    rxObject.bWaitOver = pxObject->IsWaitOver();
    const Orvan_Vector_3 P = pxObject->GetPosition();
    rxObject.afPosition[0] = P.x;
    rxObject.afPosition[1] = P.y;
    rxObject.afPosition[2] = P.z;
    return true;
}

bool Dosk_AI_World::GetMobSlot(u32 uObject, u32 uMember, float afPosition[3], float afOrientation[3]) const
{
    const Dosk_ServerEntity_DestructibleObject* pxObject = Dosk_ServerEntity_DestructibleObject::FindEntity(uObject);
    const Orvan_Vector_3* pxPosition = pxObject ? pxObject->GetMyAttractorPosition(uMember) : nullptr;
    const Orvan_Euler_3* pxOrientation = pxObject ? pxObject->GetMyAttractorOrientation(uMember) : nullptr;
    // Both arrays are written only when position and orientation are both there, so the caller
    // never gets half a slot.
    if (!pxPosition || !pxOrientation)
        return false;
    afPosition[0] = pxPosition->x;
    afPosition[1] = pxPosition->y;
    afPosition[2] = pxPosition->z;
    afOrientation[0] = pxOrientation->x;
    afOrientation[1] = pxOrientation->y;
    afOrientation[2] = pxOrientation->z;
    return true;
}

void Dosk_AI_World::AddMobMember(u32 uObject, u32 uMember) const
{
    // The object is looked up by GUID on each call here and in the two methods below, so a call
    // for an object that has gone does nothing.
    if (Dosk_ServerEntity_DestructibleObject* pxObject = Dosk_ServerEntity_DestructibleObject::FindEntity(uObject))
        pxObject->AddMobMember(uMember);
}

void Dosk_AI_World::RemoveMobMember(u32 uObject, u32 uMember) const
{
    if (Dosk_ServerEntity_DestructibleObject* pxObject = Dosk_ServerEntity_DestructibleObject::FindEntity(uObject))
        pxObject->RemoveMobMember(uMember);
}

void Dosk_AI_World::UpdateMobMemberStatus(u32 uObject, u32 uMember, bool bAtSlot) const
{
    if (Dosk_ServerEntity_DestructibleObject* pxObject = Dosk_ServerEntity_DestructibleObject::FindEntity(uObject))
        pxObject->UpdateMobMemberStatus(uMember, bAtSlot);
}

u32 Dosk_AI_World::GetMobLevel() const { return Dosk_PlayerUpgrades::GetTruneMobLevel(); }

bool Dosk_AI_World::CanUsePickup(u32 uGUID, const Rulk_Project_Actor* pxUser) const
{
    const Dosk_ServerEntity_PickupObject* pxPickup =
        uGUID == 999 ? nullptr : Dosk_ServerEntity_PickupObject::s_xList.FindLive(uGUID);
    // The user is turned back into the game's actor, since the pickup takes that and not an AI
    // view.
    return pxPickup && pxPickup->CanUse(GameActor(pxUser), nullptr);
}

void Dosk_AI_World::UsePickup(u32 uGUID, Rulk_Project_Actor* pxUser) const
{
    Dosk_ServerEntity_PickupObject* pxPickup =
        uGUID == 999 ? nullptr : Dosk_ServerEntity_PickupObject::s_xList.FindLive(uGUID);
    // Nothing happens unless both the pickup and the game's actor are found. CanUse is not asked
    // here, so a caller that needs the answer asks CanUsePickup first.
    if (Dosk_ServerEntity_Actor* pxActor = GameActor(pxUser); pxPickup && pxActor)
        pxPickup->Use(pxActor);
}

void Dosk_AI_World::RespawnPickup(u32 uGUID) const
{
    if (Dosk_ServerEntity_PickupObject* pxPickup =
            uGUID == 999 ? nullptr : Dosk_ServerEntity_PickupObject::s_xList.FindLive(uGUID))
        pxPickup->InstantRespawn();
}

Dosk_AI_World& Dosk_AI_World::Get() { return s_xWorld; }

// Drops the views of an earlier level, whose entity pointers no longer hold, and resets the
// taunted player to 999 for none, all before the AI can reach the world.
void Dosk_AI_World::InstallForLevel()
{
    s_xActorViews.clear();
    s_xClientViews.clear();
    s_xWorld.m_uTauntedPlayer = 999;
    Rulk_Project_World::Install(&s_xWorld);
}

void Dosk_AI_World::Uninstall()
{
    // Withdrawn first, so that the AI cannot look up a view while the tables are being emptied.
    // View pointers taken earlier are invalid after the clears.
    Rulk_Project_World::Install(nullptr);
    s_xActorViews.clear();
    s_xClientViews.clear();
}

Rulk_Project_Actor* Dosk_AI_World::FindActor(u32 uGUID) const { return AIOf(Dosk_ServerEntity_Actor::FindEntity(uGUID)); }

Rulk_Project_Actor* Dosk_AI_World::FindPlayer(u32 uGUID) const
{
    // Only the player list is searched, so the GUID of an actor outside it gives null even where
    // FindActor would find it.
    return uGUID == 999 ? nullptr : AIOf(Dosk_ServerEntity_Player::s_xList.FindLive(uGUID));
}

Rulk_Project_ClientActor* Dosk_AI_World::FindClientActor(u32 uGUID) const
{
    Dosk_ClientEntity_Actor* pxClient = uGUID == 999 ? nullptr : Dosk_ClientEntity_Actor::s_xList.FindLive(uGUID);
    // Returning here keeps a GUID without a client half from adding an entry to the table.
    if (!pxClient)
        return nullptr;
    // Client halves are always wrapped in a view; AIOf's shortcut for actors that are their own AI
    // part has no counterpart here.
    std::unique_ptr<ClientView>& rxView = s_xClientViews[uGUID];
    if (!rxView)
        rxView = std::make_unique<ClientView>();
    rxView->m_pxClient = pxClient;
    return rxView.get();
}

// This walk and the four below differ only in the list they go through, so an actor held in
// several lists is met by several walks.
void Dosk_AI_World::WalkActors(const Visitor& rxVisit) const { Walk(Dosk_ServerEntity_Actor::s_xList, rxVisit); }
void Dosk_AI_World::WalkPlayers(const Visitor& rxVisit) const { Walk(Dosk_ServerEntity_Player::s_xList, rxVisit); }
void Dosk_AI_World::WalkNPCs(const Visitor& rxVisit) const { Walk(Dosk_ServerActor_NPC::s_xList, rxVisit); }
void Dosk_AI_World::WalkBuddies(const Visitor& rxVisit) const { Walk(Dosk_ServerActor_NPC::s_xBuddies, rxVisit); }
void Dosk_AI_World::WalkMob(const Visitor& rxVisit) const { Walk(Dosk_ServerActor_NPC::s_xMob, rxVisit); }

Rulk_Project_Actor* Dosk_AI_World::FindPlayerForMetaGUID(u32 uMetaGUID) const
{
    return AIOf(Dosk_ServerEntity_Player::FindPlayerForMetaGUID(uMetaGUID));
}

Rulk_Project_Actor* Dosk_AI_World::FindBuddyForMetaGUID(u32 uMetaGUID) const
{
    return AIOf(Dosk_ServerActor_NPC::FindBuddyForMetaGUID(uMetaGUID));
}

bool Dosk_AI_World::IsBuddy(u32 uGUID) const
{
    // Being in the buddy list decides, and no view is made just to answer.
    return uGUID != 999 && Dosk_ServerActor_NPC::s_xBuddies.FindLive(uGUID) != nullptr;
}

u32 Dosk_AI_World::FindDialogueEventHash(const char* pszCharacter, const char* pszAction) const
{
    return Dosk_Dialogue_Manager::FindDialogueEventHashForCharacterAction(pszCharacter, pszAction);
}

void Dosk_AI_World::PlayRumble(u32 uEffect, const Orvan_Vector_3& xPosition) const
{
    // The number is cast without a range check, so the caller must pass a value of
    // DoskRumbleEffect.
    Dosk_Rumble_System::PlayRumble(static_cast<DoskRumbleEffect>(uEffect), xPosition);
}

bool Dosk_AI_World::IsDestructibleBelowThreshold(u32 uGUID) const
{
    const Dosk_ClientEntity_DestructibleObject* pxObject =
        uGUID != 999 ? Dosk_ClientEntity_DestructibleObject::s_xList.FindLive(uGUID) : nullptr;
    // Health is read from the client half, while FindMobObject reads the server's. The comparison
    // is strict: at a threshold of 50, health 49 gives true and 50 gives false. Without a client
    // half the answer is false.
    return pxObject != nullptr && pxObject->GetHealth() < pxObject->GetThresholdHealth();
}

Orvan_LOS_OutputData* Dosk_AI_World::TestAgainstEnvironmentAndStatics(const Orvan_LOS_InputData* pxInput) const
{
    // This and the two line tests below hand the result pointer straight back, neither keeping nor
    // freeing it.
    return Dosk_LOS::TestAgainstEnvironmentAndStatics(pxInput);
}

Orvan_LOS_OutputData* Dosk_AI_World::TestAgainstEverythingExceptActors(const Orvan_LOS_InputData* pxInput) const
{
    return Dosk_LOS::TestAgainstEverythingExceptActors(pxInput);
}

Orvan_LOS_OutputData* Dosk_AI_World::TestAgainstPhysicsObjectsLiftsSeeSawsAndActors(
    const Orvan_LOS_InputData* pxInput) const
{
    return Dosk_LOS::TestAgainstPhysicsObjectsLiftsSeeSawsAndActors(pxInput);
}

void Dosk_AI_World::DealDamage(u32 uAttacker, u32 uTarget, const Orvan_Vector_3& xDirection, float fDamage, u32 uType,
                               u32 uFlags) const
{
    // The two zeros and the zero vector are fixed here, so the AI chooses only attacker, target,
    // direction, amount, type and flags.
    Dosk_Damage_System::DealDamage(uAttacker, uTarget, xDirection, fDamage, static_cast<DOSK_DAMAGETYPE>(uType), 0, 0,
                                   {0.0f, 0.0f, 0.0f}, uFlags);
}

void Dosk_AI_World::Explode(u32 uAttacker, const Orvan_Vector_3& xCentre, float fRadius, float fDamage,
                            u32 uType) const
{
    // The last four arguments are the same for every explosion the AI sets off; the type is cast
    // unchecked, as in DealDamage.
    Dosk_Damage_System::Explode(uAttacker, xCentre, fRadius, fDamage, static_cast<DOSK_DAMAGETYPE>(uType), true, false,
                                2, 1);
}

void Dosk_AI_World::CreateEffect(const Orvan_Vector_3& xPosition, const Orvan_Vector_3& xDirection, u32 uEffect,
                                 u32 uFlags) const
{
    // The flags are cut to their low 16 bits: 0x10001 arrives as 0x0001, so higher bits passed by
    // the AI are lost.
    Orvan_PFX_Entity_Effect::Create(xPosition, xDirection, uEffect, nullptr, static_cast<unsigned short>(uFlags));
}
