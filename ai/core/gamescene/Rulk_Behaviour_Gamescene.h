#pragma once
// The library's gamescene behaviour (type 5): it takes an NPC out of free AI
// control and plays it through the level's gamescene graph. The NPC walks to
// a node, stands there playing the node's animation template and waiting
// for its exit condition, leaves along a link, and so on until an exit
// condition that allows it ends the gamescene. While it holds the NPC the
// behaviour places the owner on the node or along the link every frame.
// Most of its virtual operations are hooks the game's class fills.
#include "ai/core/Rulk_Behaviour.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Gamescene_Node_Base;
class Orvan_ServerEntity_Node;
class Orvan_ServerEntity_PhysicalObject;
class Orvan_ServerNode_GamesceneNode;
class Orvan_ServerNode_GamesceneSpline;
class Rulk_Brain;
class Rulk_Gamescene_AnimTemplate;

class Rulk_Behaviour_Gamescene : public Rulk_Behaviour
{
public:
    static constexpr u32 TYPE = 5;
    static constexpr i32 RECORD_VERSION = 2;

    enum : i32
    {
        STATE_NONE = 0,
        STATE_ATTRACTED = 1,
        STATE_AT_NODE = 2,
        STATE_ON_LINK = 3,
        STATE_TRANSITION = 4,
        STATE_ENDED = 6,
        STATE_CHANGING = 7,
    };
    enum : i32
    {
        ANIM_NONE = 0,
        ANIM_WAITING = 1,
        ANIM_PLAYING = 2,
        ANIM_PLAYING_RIGID = 3,
        ANIM_FINISHED = 4,
        ANIM_RIGID_FINISHED = 5,
    };
    enum RULK_COVER_STATE : i32
    {
        COVER_NONE = 0,
        COVER_EMERGING = 1,
        COVER_OUT = 2,
        COVER_RETURNING = 3,
        COVER_IN = 4,
    };
    // 1-3 emerge with type 0-2, 4-6 return into cover with type 0-2.
    enum RULK_COVER_ANIMATION : i32
    {
        COVER_ANIM_NONE = 0,
        COVER_ANIM_EMERGE = 1,
        COVER_ANIM_RETURN = 4,
    };

    // Behaviour flags.
    static constexpr u32 FLAG_EXIT_MET = 0x80000000u;
    static constexpr u32 FLAG_LEAVING = 0x40000000u;
    static constexpr u32 FLAG_STATIONARY = 0x20000000u;
    static constexpr u32 FLAG_EXIT_REQUESTED = 0x10000000u;
    static constexpr u32 FLAG_KEEP_GROUNDED = 0x08000000u;
    static constexpr u32 FLAG_GROUNDED = 0x04000000u;
    static constexpr u32 FLAG_MOVEMENT_PAUSED = 0x02000000u;
    static constexpr u32 FLAG_NO_END_RESERVATION = 0x00400000u;
    static constexpr u32 FLAG_END = 0x00200000u;
    static constexpr u32 FLAG_HOLD = 0x00100000u;
    static constexpr u32 FLAG_STARTED = 0x00080000u;

    enum : u16
    {
        MSG_END = 57,
        MSG_DESTINATION = 58,
        MSG_RELEASE = 59,
        MSG_EXIT_AT = 60,
        MSG_SEQUENCE = 61,
        MSG_TELEPORT = 62,
        MSG_ATTRACT = 63,
        MSG_CANCEL = 64,
        MSG_ARRIVED = 65,
        MSG_EXIT = 76,
        MSG_EXIT_LINK = 78,
        MSG_RESTART = 79,
        MSG_HOLD = 81,
        MSG_ATTRACT_FROM_NODE = 89,
    };

    // The request for a get-to child: kind 1 to the node at the speed, kind
    // 2 to the node along a walked link at its final speed.
    struct GetToBehaviourParams
    {
        u32 uKind;
        Orvan_ServerNode_GamesceneNode* pxNode;
        Orvan_ServerNode_GamesceneSpline* pxLink;
        float fSpeed;
    };

    explicit Rulk_Behaviour_Gamescene(Rulk_Brain* pxBrain);

    // Version 2: the base record, then the behaviour's fields; versions 0
    // and 1 are read too. A current node or link that cannot be found (or
    // is not a gamescene entity) ends the behaviour as failed.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool Activate() override;
    void Deactivate() override;
    void Pause() override;
    void Unpause() override;
    void PerFrameUpdate(float fDt) override;
    void Update(float fDt) override {}

    virtual void SetOwnerPhysicsForGamescene();
    virtual void ResetOwnerPhysicsAfterGamescene();
    virtual bool CanUpdateMovement() const { return true; }
    virtual Rulk_Behaviour* CreateGetToBehaviour(const GetToBehaviourParams& rxParams) { return nullptr; }
    virtual void DestroyGetToBehaviour(Rulk_Behaviour* pxChild) = 0;
    virtual bool HasBeenAlerted() const { return false; }
    virtual bool HasSpottedEnemy() { return false; }
    virtual bool HasSpottedAlly() const { return false; }
    virtual bool HasSpottedSpecificGuid(unsigned int uGUID) const { return false; }
    virtual bool ShouldFlee() const { return false; }
    virtual bool ShouldKeepWithinRange() const { return false; }
    virtual float GetKeepWithinRangeLinkMovementMultiplier() const { return 1.0f; }
    virtual bool ShouldReEnterCover() const { return false; }
    virtual void GetOwnerPosition(Orvan_Vector_3& rxPosition) const;
    // Sweeps the owner's box to the place unless asked not to; false when
    // something is in the way (nothing moves then).
    virtual bool SetOwnerPosition(const Orvan_Vector_3& xPosition, bool bSweep);
    virtual void GetOwnerOrientation(Orvan_Matrix_3x3& rxOrientation) const;
    virtual void SetOwnerOrientation(const Orvan_Matrix_3x3& xOrientation, unsigned int uPriority);
    virtual void CalculateDesiredOrientation() {}
    virtual void GetOwnerAnimationVelocity(Orvan_Vector_3& rxVelocity) const;
    virtual void SetCrouched(bool bCrouched) = 0;
    virtual void SetCoverAnimState(RULK_COVER_ANIMATION eAnimation) = 0;
    virtual void MakeFootStepSoundForAI() = 0;
    virtual bool GetEnemyPosition(Orvan_Vector_3& rxPosition) const = 0;
    virtual float GetDistanceToActor(unsigned int uGUID);
    virtual void DisableNPCCollisions(bool bDisable) = 0;
    virtual void ResetNPCCollisionsAfterGamescene() = 0;
    virtual void UpdateExitConditions();
    virtual void UpdateSpecialActions() {}
    virtual void TeleportToNode(Orvan_ServerNode_GamesceneNode* pxNode);
    virtual bool CalculateCustomLinkMovement(const Orvan_ServerNode_GamesceneSpline* pxLink, float fStep,
                                             Orvan_Vector_3& rxVelocity)
    {
        return false;
    }
    // The brain steers the owner's body while the NPC walks under normal
    // physics (attracted to a node).
    virtual bool IsDrivenByBrain() const { return m_eState == STATE_ATTRACTED; }

    // Leaving whatever the NPC is doing, before something else starts.
    void ExitCurrentState();
    // Nodes, attraction and link choice.
    void HandleNavWidgetEntry(Orvan_ServerEntity_Node* pxWidget);
    void EnterState_AttractedToNode(Orvan_ServerNode_GamesceneNode* pxNode, Orvan_ServerNode_GamesceneSpline* pxLink,
                                    float fSpeed);
    void UpdateState_AttractedToNode();
    void ExitState_AttractedToNode();
    void EnterState_AtNode(Orvan_ServerNode_GamesceneNode* pxNode);
    void UpdateState_AtNode();
    Orvan_ServerNode_GamesceneSpline* ChooseLink();
    bool PassesLinkTest(const Orvan_ServerNode_GamesceneSpline* pxLink) const;
    // Link movement.
    void UpdateState_OnLink();
    void UpdateMovement();
    void UpdateLinkMovement(float& rfRemaining);
    void UpdateTransitionMovement(float& rfRemaining);
    void UpdatePauseStatus();
    bool IsStopped() const;
    bool TeleportToValidDynamicsPosition();
    void GroundStep(bool bSweep);
    // Sequences and cover.
    void UpdateAnimState_Playing();
    void InformActorOfSequenceStart() const;
    void InformActorOfSequenceEnd();
    void UpdateCover(const Orvan_Vector_3& xPlacement);
    bool StopUsingCover();
    void ChooseNewCoverEmerge();
    void EnterCoverState(RULK_COVER_STATE eState);

    i32 GetState() const { return m_eState; }
    u32 GetGamesceneFlags() const { return m_uFlags; }
    i32 GetAnimState() const { return m_eAnimState; }
    RULK_COVER_STATE GetCoverState() const { return m_eCoverState; }
    u32 GetCurrentWidgetGUID() const { return m_uCurrentWidgetGUID; }
    u32 GetReservedNodeGUID() const { return m_uReservedNodeGuid; }
    u32 GetReservedNextNodeGUID() const { return m_uReservedNextNodeGuid; }
    u32 GetDestinationNodeGUID() const { return m_uDestinationNodeGuid; }
    float GetLinkTime() const { return m_fLinkTime; }
    float GetExitTimer() const { return m_fExitTimer; }
    u32 GetOwnerGUID() const;

protected:
    // The live node or link the NPC is at or on; null when gone.
    Orvan_ServerEntity_Node* CurrentWidget() const;
    // Its gamescene settings (those of the link under test while a walked
    // link's exit conditions are tested).
    Orvan_Gamescene_Node_Base* CurrentWidgetBase() const;
    Orvan_ServerNode_GamesceneNode* CurrentNode() const;
    Orvan_ServerNode_GamesceneSpline* CurrentLink() const;
    Orvan_ServerEntity_PhysicalObject* Owner() const;
    static Orvan_ServerNode_GamesceneNode* FindNode(u32 uGUID);
    static Orvan_ServerNode_GamesceneSpline* FindLink(u32 uGUID);
    static void Release(u32& ruGUID);
    static void Reserve(Orvan_ServerNode_GamesceneNode* pxNode, u32& ruGUID);
    // Message 61 from the owner to itself.
    void SendSequence(const struct Rulk_Gamescene_AnimSequenceData& rxData) const;
    // Sets failed, stationary, releases both reservations, state 6, finished.
    void Fail();
    void RequestOrientation(const Orvan_Matrix_3x3& xOrientation, u32 uPriority);
    // The owner on the node: its x and z, and its y unless kept grounded.
    void PlaceAtNode(Orvan_ServerNode_GamesceneNode* pxNode, Orvan_Vector_3& rxPlaced);
    // Onto a link taken at a node: the link becomes the current widget.
    void StartOnLink(Orvan_ServerNode_GamesceneSpline* pxLink);
    void ApplyChainRule(const Orvan_ServerNode_GamesceneSpline* pxLink);
    // The exit timer drawn anew from the current settings' waits.
    void DrawExitTimer();
    void ResetFields();
    // The orientation of the settings of a rigid template's start.
    bool RigidStart(Orvan_Vector_3& rxStart, Orvan_Matrix_3x3& rxFrame) const;
    float RandomFloat() const;

    Rulk_Brain* m_pxBrain;
    u32 m_uOwnerGUID;
    i32 m_eState = STATE_NONE;
    float m_fFrameTime = 0.0f;
    u32 m_uCurrentWidgetGUID = 999;
    u32 m_uWidgetBaseGUID = 999;
    u32 m_uFlags = 0;
    float m_fExitTimer = 0.0f;
    float m_fTransitionDistance = 0.0f;
    float m_fLinkTime = 0.0f;
    float m_fLinkDistance = 0.0f;
    float m_fTimeInWidget = 0.0f;
    float m_fTransitionLength = 0.0f;
    float m_fLastOwnerHeight = 0.0f;
    Orvan_Vector_3 m_axTransitionPoints[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    Orvan_Vector_3 m_xLastOwnerPosition = {0.0f, 0.0f, 0.0f};
    u32 m_uPendingLinkGuid = 999;
    u32 m_uReservedNodeGuid = 999;
    u32 m_uReservedNextNodeGuid = 999;
    u32 m_uForcedNextLinkGuid = 999;
    u32 m_uDestinationNodeGuid = 999;
    i32 m_eAnimState = ANIM_NONE;
    u32 m_uAnimTemplateID = 0xFFFFFFFFu;
    float m_fSequenceStartTime = 0.0f;
    u32 m_uSequenceEntryTag = 0;
    RULK_COVER_STATE m_eCoverState = COVER_NONE;
    i32 m_iCoverEmergeType = 0;
    float m_fCoverEmergeAmount = 0.0f;
    float m_fCoverTimer = 0.0f;
    float m_fFootstepTimer = 0.0f;
    u32 m_uOrientationPriority = 0;
    Orvan_Matrix_3x3 m_xDesiredOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};
