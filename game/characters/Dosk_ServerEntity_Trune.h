#pragma once
// Trune's server half: the common player plus her mob, the NPCs she has
// recruited. She recruits every willing NPC in an arc in front of her, hands
// orders to the nearest idle member, takes single NPCs in on level messages,
// carries the make-up of the mob across a level transition, keeps the baby
// Wibb's server entity alive and hands its control to her player while Wibb
// is out.
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ServerEntity_Player.h"

#include <vector>

class Dosk_ServerActor_NPC;

class Dosk_ServerEntity_Trune : public Dosk_ServerEntity_Player
{
public:
    // Bit 28 of the upgrade flags: the mob power.
    static constexpr u32 UPGRADE_MOB_POWER = 0x10000000u;
    static constexpr u16 CLASS_WIBB = 0x800C;
    static constexpr u32 WIBB_GUID = 2004;
    static constexpr u32 WIBB_BLUEPRINT = 0x973783AF;
    static constexpr u32 WIBB_BLUEPRINT_TYPE = 0x3471FB4B;
    static constexpr u32 POWER_PICKUP_PFX = 0x9E08AF59;
    static constexpr float RECRUIT_RADIUS_LEVEL_1 = 10.0f;
    static constexpr float RECRUIT_RADIUS = 16.0f;
    // Her allegiance while Wibb is out.
    static constexpr u32 ALLEGIANCE_WIBB_OUT = 2;
    // Dialogue actions.
    enum : int
    {
        LINE_LOW_HEALTH = 31,
        LINE_WIBB_ACTIVATED = 32,
        LINE_ATTACK_ENEMY = 33,
        LINE_BUILD_OBJECT = 34,
        LINE_DESTROY_OBJECT = 35,
        LINE_GATHER = 36,
        LINE_WAIT_THERE = 38,
        LINE_MEMBER_ATTACK_ENEMY = 44,
        LINE_MEMBER_BUILD_OBJECT = 45,
        LINE_MEMBER_DESTROY_OBJECT = 46,
        LINE_MEMBER_WAIT = 47,
    };

    static void AddConsoleCommands();
    explicit Dosk_ServerEntity_Trune(unsigned int uGUID);
    ~Dosk_ServerEntity_Trune() override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    unsigned int GetPowerPickupPFX() const override { return POWER_PICKUP_PFX; }

    // Every eligible NPC strictly inside the arc in front of her joins.
    void IssueMobRecruit();
    // One NPC joins by GUID (dazed or not); no dialogue.
    void ForceMobRecruit(unsigned int uNpcGUID);
    // The nearest idle member takes the order, else the first that accepts.
    void IssueMobOrder(unsigned int uTargetGuid);
    // The member to order against the target; 999 for none.
    unsigned int FindNearestAvailableMobMemberToTarget(unsigned int uTargetGuid) const;
    // The members' skin hashes into the table (at most uCapacity), most
    // recent first; the rest of the table is left alone.
    bool HandleTransitionSave(unsigned int* puBuffer, unsigned int uCapacity) const;
    // For each non-zero word, one transitional NPC of that skin joins.
    bool HandleTransitionLoad(const unsigned int* puBuffer, unsigned int uCount);
    // Every transitional NPC of the level not yet in a mob joins.
    bool ActivateTransitionalMobMembers();

    // Once, at the end of the list.
    void AppendMobMember(unsigned int uNpcGUID) override;
    // The live members, most recently recruited first.
    std::vector<Dosk_ServerActor_NPC*> GetMobMembers() const;
    u32 GetNumMobMembers() const { return static_cast<u32>(GetMobMembers().size()); }
    u32 GetWibbState() const { return m_uWibbState; }
    u32 GetWibbDropOffGuid() const { return m_uWibbDropOffGuid; }
    // The radius of the mob level: 10 at level 1, 16 at any other.
    static float RecruitRadiusForMobLevel();
    static bool IsMobPowerEnabled();

    static f32 s_fMobRecruitRadius;
    static f32 s_fMobRecruitAngleInDegrees;
    static bool s_bActivateTransitionalMobMembers;
    static Orvan_Hashed_List<Dosk_ServerEntity_Trune> s_xList;

private:
    void HandleCommand(const Orvan_Message* pxMessage);
    // Wibb's server entity, built again whenever it is missing.
    void KeepWibbAlive();
    // Sends a message without payload from her to the GUID; false when none
    // could be made.
    bool SendEmpty(u16 uType, unsigned int uDestination) const;
    void SendWibbControl(unsigned int uController) const;
    // The NPC is sent the join message and added at the head of the list.
    bool Recruit(Dosk_ServerActor_NPC& rxNpc);
    // Destroyed members leave the list; the rest keep their order.
    void PurgeMembers() const;

    u32 m_uWibbState = 0;
    u32 m_uWibbDropOffGuid = 999;
    // Member GUIDs, most recent first; a member is looked up on each use.
    mutable std::vector<u32> m_auMembers;
};
