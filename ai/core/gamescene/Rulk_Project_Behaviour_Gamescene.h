#pragma once
// The game's gamescene behaviour: the library's behaviour with its hooks
// filled by the game's actor. The owner moves and turns through the game
// brain, other NPCs block placement, an NPC pushed off its node walks back
// to it, a dead or staggered owner is respected, the NPC can turn and fire
// its ranged weapon at an enemy it has spotted, it can look at an entity,
// and the walk to a node is the game's go-to behaviour.
#include "ai/core/gamescene/Rulk_Behaviour_Gamescene.h"

class Rulk_Project_Brain;

class Rulk_Project_Behaviour_Gamescene : public Rulk_Behaviour_Gamescene
{
public:
    static constexpr u32 TYPE_GET_TO = 1003;
    static constexpr u16 MSG_GET_TO = 0x8001;
    static constexpr u16 MSG_LOOK_AT = 0x803C;
    static constexpr u16 CLASS_BEVVY = 0x8023;
    // Code animation flags set here.
    static constexpr u32 CODE_RUN = 0x4;
    static constexpr u32 CODE_WALK = 0x8;
    static constexpr u32 CODE_FIRE = 0x20;
    static constexpr u32 CODE_PLAY_ANIM = 0x100;
    static constexpr float DISPLACED_SQ = 0.02f;
    static constexpr float WALK_SPEED_LIMIT = 4.0f;
    static constexpr float AIM_FACING = 0.9f;
    static constexpr float FOOTSTEP_RADIUS = 10.0f;

    explicit Rulk_Project_Behaviour_Gamescene(Rulk_Project_Brain* pxBrain);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool Activate() override;
    void Deactivate() override;
    void Unpause() override;
    void PerFrameUpdate(float fDt) override;
    // A ranged attack from the gamescene on an enemy the NPC has spotted.
    void Update(float fDt) override;
    void SetOwnerPhysicsForGamescene() override;
    void ResetOwnerPhysicsAfterGamescene() override;
    Rulk_Behaviour* CreateGetToBehaviour(const GetToBehaviourParams& rxParams) override;
    void DestroyGetToBehaviour(Rulk_Behaviour* pxChild) override;
    bool HasSpottedEnemy() override;
    void GetOwnerPosition(Orvan_Vector_3& rxPosition) const override;
    bool SetOwnerPosition(const Orvan_Vector_3& xPosition, bool bSweep) override;
    void GetOwnerOrientation(Orvan_Matrix_3x3& rxOrientation) const override;
    void SetOwnerOrientation(const Orvan_Matrix_3x3& xOrientation, unsigned int uPriority) override;
    void GetOwnerAnimationVelocity(Orvan_Vector_3& rxVelocity) const override;
    void SetCrouched(bool bCrouched) override {}
    void SetCoverAnimState(RULK_COVER_ANIMATION eAnimation) override {}
    void MakeFootStepSoundForAI() override;
    // The game reports no enemy position: its NPCs take no cover.
    bool GetEnemyPosition(Orvan_Vector_3& rxPosition) const override { return false; }
    // 0 for a GUID that is no live actor.
    float GetDistanceToActor(unsigned int uGUID) override;
    void DisableNPCCollisions(bool bDisable) override;
    void ResetNPCCollisionsAfterGamescene() override;
    void UpdateExitConditions() override;
    bool IsDrivenByBrain() const override { return Rulk_Behaviour_Gamescene::IsDrivenByBrain() || m_bDisplacedAtNode; }

    // Whether the owner could stand at the place without overlapping another
    // active actor (touching counts).
    bool TestDynamicsPosition(const Orvan_Vector_3& xPosition) const;

    u32 GetEnemyGUID() const { return m_uEnemyGuid; }
    u32 GetLookAtGUID() const { return m_uLookAtGuid; }
    bool IsDisplacedAtNode() const { return m_bDisplacedAtNode; }
    bool IsBlockedByActor() const { return m_bBlockedByActor; }

private:
    // Hit reactions other than the light flinch hold the gamescene.
    bool IsStaggered() const;

    Rulk_Project_Brain* m_pxProjectBrain;
    u32 m_uEnemyGuid = 999;
    u32 m_uLookAtGuid = 999;
    float m_fAimTimer = 0.0f;
    bool m_bBlockedByActor = false;
    bool m_bDisplacedAtNode = false;
};
