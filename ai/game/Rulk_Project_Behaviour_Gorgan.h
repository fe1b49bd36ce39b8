#pragma once
// The giant statue boss (type 1014): it patrols the guard points of one
// guard zone, attacks what it sees (a stomp when near, else a chase with
// its eye laser), searches where it heard something, shows its flaps when
// one opens and then walks to its other zone, and fires at a billboard the
// level names. All its walking goes through one route-following child that
// keeps to the boss's own links.
#include "ai/core/Rulk_Project_Behaviour.h"
#include "engine/core/Orvan_Vector.h"

struct Rulk_Knowledge;
class Orvan_ServerNode_GuardZone;
class Rulk_Project_Actor;
class Rulk_Project_Behaviour_Shared_GetToPosition;

// What the statue boss does for its behaviour.
class Rulk_Project_GorganActor
{
public:
    virtual ~Rulk_Project_GorganActor() = default;
    // 0 none, 1 a flap has just opened, 2 one was destroyed and others
    // remain, 3 the last was destroyed.
    virtual int GetFlapOpenState() const = 0;
    virtual u32 GetBillboardGUID() const = 0;
    virtual void SetBillboardGUID(u32 uGUID) = 0;
    virtual void SwitchOnShovers() = 0;
    virtual void SwitchOffShovers() = 0;
    virtual void StartEyeGlow() = 0;
    virtual void StopEyeGlow() = 0;
    virtual void FireLaser(const Orvan_Vector_3& xTarget) = 0;
    virtual void SetNextFlapAsTargetable() = 0;
    // The boss dies (after its last flap).
    virtual void Die() = 0;
    // The client half turns its head to the aim angles.
    virtual void SetUseHeadAimEuler(bool bOn) = 0;
    virtual void PlayAnnouncedDialogueEvent(u32 uAction) const = 0;
    // The client half's animation of the hash has ended, or it has none.
    virtual bool HasAnimationFinished(u32 uHash) const = 0;
    // No move runs on the client half, or the one running has finished.
    virtual bool HasUseAnimMoveFinished() const = 0;
};

class Rulk_Project_Behaviour_Gorgan : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1014;
    static constexpr u32 ANIM_STOMP = 0xDF9CD5DA;
    static constexpr u32 ANIM_ALARM = 0xD849C2B0;
    static constexpr u32 ANIM_SEARCH = 0xEE0BD0AA;
    static constexpr u32 ANIM_FLAP_OPEN = 0x8DE2F418;
    static constexpr u32 ANIM_FLAP_HELD = 0xA9BEAA94;
    static constexpr u32 ANIM_FLAP_CLOSED = 0xA9BD23DE;
    static constexpr u32 ANIM_FLAP_DESTROYED = 0x444DB12E;
    static constexpr u32 ANIM_TURN_FRONT_POSITIVE = 0x6B3E9FFB;
    static constexpr u32 ANIM_TURN_FRONT_NEGATIVE = 0x1C390A48;
    static constexpr u32 ANIM_TURN_BACK_POSITIVE = 0x6B358D25;
    static constexpr u32 ANIM_TURN_BACK_NEGATIVE = 0x247ACFDE;
    static constexpr u32 STOMP_EFFECT = 0x6EE64606;
    static constexpr u32 STOMP_RUMBLE = 12;
    static constexpr u32 STOMP_DAMAGE_TYPE = 10;
    static constexpr u32 ZONE_A = 100962;
    static constexpr u32 ZONE_B = 100367;
    static constexpr float SENSE_RANGE = 40.0f;
    static constexpr float DEFAULT_ATTACK_RANGE = 7.0f;
    // Dialogue actions.
    static constexpr u32 LINE_BILLBOARD = 7;
    static constexpr u32 LINE_LASER = 24;
    static constexpr u32 LINE_ATTACKING = 25;
    static constexpr u32 LINE_ALERTED = 26;
    static constexpr u32 LINE_STOMP = 27;
    // Meta GUIDs of its two targets.
    static constexpr u32 META_SLINGSHOT = 2011;
    static constexpr u32 META_BALL = 2010;

    enum GorganState : u32
    {
        STATE_INITIAL = 0,
        STATE_GUARDING = 1,
        STATE_ATTACKING = 2,
        STATE_ALERTED = 3,
        STATE_FLAP_OPEN = 4,
        STATE_SWAP_ZONES = 5,
        STATE_BILLBOARD = 6,
    };

    explicit Rulk_Project_Behaviour_Gorgan(Rulk_Project_Brain* pxBrain);

    void Deactivate() override;
    void PerFrameUpdate(float fDt) override;

    void SwitchToState(u32 eState);
    void PlayAnim(u32 uHash, u32 uFlags);
    bool HasAnimFinished() const;
    bool HasUseAnimMoveFinished() const;
    static u32 ConvertMetaGuidToActualGuid(u32 uMeta);
    const Rulk_Knowledge* GetTargetKnowledge(u32 uMeta, bool bUseHearing) const;
    u32 GetTarget() const;
    bool CreateGetToBehaviour();
    bool GotoHere(u32 uGUID, bool bGoTo);
    bool GotoHere(const Orvan_Vector_3& xPosition, bool bGoTo);
    void Stop();
    bool ChooseTurnAnimNeeded(const Orvan_Vector_3& xPoint);

    u32 GetState() const { return m_eState; }
    u32 GetSubState() const { return m_uSubState; }
    float GetStateTime() const { return m_fStateTime; }
    float GetAttackRange() const { return m_fAttackRange; }
    u32 GetNextGuardPoint() const { return m_uNextGuardPoint; }
    u32 GetCurrentGuardPoint() const { return m_uCurrentGuardPoint; }
    Rulk_Project_Behaviour_Shared_GetToPosition* GetGetToChild() const;

private:
    void UpdateStateGuarding(float fDt);
    void UpdateStateAttacking(float fDt);
    void UpdateStateAlerted(float fDt);
    void UpdateStateFlapOpen(float fDt);
    void UpdateStateSwapZones(float fDt);
    void UpdateStateFireAtBillboard(float fDt);
    // The two guard-zone states share their walk between points.
    void UpdatePatrol(bool bGoTo, bool bSwap);
    // The turn animation is asked for again until its move has finished.
    bool TurnDone();
    void LoadAttackRange();
    bool Sees() const;
    bool Hears() const;
    Rulk_Project_GorganActor* Boss() const;

    u32 m_eState = STATE_INITIAL;
    u32 m_uSubState = 0;
    f32 m_fStateTime = 0.0f;
    f32 m_fLaserCountdown = 0.0f;
    f32 m_fAttackRange = DEFAULT_ATTACK_RANGE;
    f32 m_fAttackRangeSq = DEFAULT_ATTACK_RANGE * DEFAULT_ATTACK_RANGE;
    u32 m_uBillboardGuid = 999;
    u32 m_uNextGuardPoint = 999;
    u32 m_uCurrentGuardPoint = 999;
    // The get-to child, by its unique id (0 none).
    u32 m_uGetToChild = 0;
    u32 m_uCurrentAnim = 0;
};
