#pragma once
// The game's side of the AI's view of the world: the server actors, the
// players, the NPCs, the buddies and the player's mob from the game's own
// lists, the client halves' moves and root motion, and the game's ray
// tests. Installed at every level start; actors that are not NPCs (the
// players, bosses without an NPC part) answer through views kept by GUID.
#include "ai/core/Rulk_Project_World.h"

class Dosk_AI_World : public Rulk_Project_World
{
public:
    Rulk_Project_Actor* FindActor(u32 uGUID) const override;
    Rulk_Project_Actor* FindPlayer(u32 uGUID) const override;
    Rulk_Project_ClientActor* FindClientActor(u32 uGUID) const override;
    void WalkActors(const Visitor& rxVisit) const override;
    void WalkPlayers(const Visitor& rxVisit) const override;
    void WalkNPCs(const Visitor& rxVisit) const override;
    void WalkBuddies(const Visitor& rxVisit) const override;
    void WalkMob(const Visitor& rxVisit) const override;
    Rulk_Project_Actor* FindPlayerForMetaGUID(u32 uMetaGUID) const override;
    Rulk_Project_Actor* FindBuddyForMetaGUID(u32 uMetaGUID) const override;
    bool IsBuddy(u32 uGUID) const override;
    bool IsDestructibleBelowThreshold(u32 uGUID) const override;
    void PlayRumble(u32 uEffect, const Orvan_Vector_3& xPosition) const override;
    u32 FindDialogueEventHash(const char* pszCharacter, const char* pszAction) const override;
    void SetTauntedPlayer(u32 uGUID) override { m_uTauntedPlayer = uGUID; }
    u32 GetTauntedPlayer() const { return m_uTauntedPlayer; }
    void WalkPickups(void (*pfnVisit)(void* pContext, const Rulk_Project_Pickup& rxPickup),
                     void* pContext) const override;
    bool FindPickup(u32 uGUID, Rulk_Project_Pickup& rxPickup) const override;
    bool CanUsePickup(u32 uGUID, const Rulk_Project_Actor* pxUser) const override;
    void UsePickup(u32 uGUID, Rulk_Project_Actor* pxUser) const override;
    void RespawnPickup(u32 uGUID) const override;
    bool FindMobObject(u32 uGUID, Rulk_Project_MobObject& rxObject) const override;
    bool GetMobSlot(u32 uObject, u32 uMember, float afPosition[3], float afOrientation[3]) const override;
    void AddMobMember(u32 uObject, u32 uMember) const override;
    void RemoveMobMember(u32 uObject, u32 uMember) const override;
    void UpdateMobMemberStatus(u32 uObject, u32 uMember, bool bAtSlot) const override;
    u32 GetMobLevel() const override;
    void DealDamage(u32 uAttacker, u32 uTarget, const Orvan_Vector_3& xDirection, float fDamage, u32 uType,
                    u32 uFlags) const override;
    void Explode(u32 uAttacker, const Orvan_Vector_3& xCentre, float fRadius, float fDamage, u32 uType) const override;
    void CreateEffect(const Orvan_Vector_3& xPosition, const Orvan_Vector_3& xDirection, u32 uEffect,
                      u32 uFlags) const override;
    Orvan_LOS_OutputData* TestAgainstEnvironmentAndStatics(const Orvan_LOS_InputData* pxInput) const override;
    Orvan_LOS_OutputData* TestAgainstEverythingExceptActors(const Orvan_LOS_InputData* pxInput) const override;
    Orvan_LOS_OutputData* TestAgainstPhysicsObjectsLiftsSeeSawsAndActors(
        const Orvan_LOS_InputData* pxInput) const override;

    // Drops the views of the last level and installs the game's world.
    static void InstallForLevel();
    // Back to the empty world; the views go.
    static void Uninstall();
    static Dosk_AI_World& Get();

private:
    u32 m_uTauntedPlayer = 999;
};
