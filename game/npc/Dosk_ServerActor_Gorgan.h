#pragma once
// The giant statue boss, server half. Its body is the arena: three flaps
// on it are its only weak points (type-9 damage that a flap forwards opens
// it; a character using the switch placed at the open flap destroys it; an
// unused flap closes again after 20 s and pushes off whoever stands on
// it), head and body boxes follow its model, it shoves the actors it walks
// into and breaks the destructible objects it bumps, fires the eye laser
// its behaviour asks for, and fires the level events and announcer lines
// of the flap cycle.
#include "ai/game/Rulk_Project_Behaviour_Gorgan.h"
#include "game/npc/Dosk_ServerActor_NPC.h"

class Orvan_Collision_Box;
class Orvan_Physics_Object;
class Dosk_ServerEntity_Interactive;

class Dosk_ServerActor_Gorgan : public Dosk_ServerActor_NPC, public Rulk_Project_GorganActor
{
public:
    static constexpr u16 CLASSIFICATION = 0x8021;
    static constexpr u32 SHAPE = 0xFD1CA1C8;
    static constexpr i32 SAVE_VERSION = 1002;
    static constexpr u16 MSG_BILLBOARD = 0x801A;
    static constexpr u32 NUM_FLAPS = 3;
    static constexpr float FLAP_OPEN_TIME = 20.0f;
    static constexpr float FLAP_CLOSING_TIME = 2.0f;
    static constexpr float RETARGET_TIME = 15.0f;
    static constexpr float COLLISION_REPORT_PERIOD = 0.3f;
    static constexpr u32 LASER_KIND = 16;
    static constexpr float LASER_SPEED = 30.0f;
    static constexpr u32 LASER_SOUND = 0xE6B54022;
    static constexpr u32 FLAP_DESTROYED_EFFECT = 0x6EE64606;
    static constexpr u32 EYE_MARKERS[2] = {0x973BE72A, 0x149817B0};
    static constexpr u32 HEAD_MARKER = 0x65814963;
    static constexpr u32 BODY_MARKER = 0xBD838EA1;
    static constexpr u32 ATTACHED_MARKER = 0x453CAD4F;
    static constexpr u32 ATTACHED_SHAPE = 0x629AB099;
    static constexpr u32 SWITCH_SHAPE = 0x1C792822;
    static constexpr u32 COLLISION_GROUP = 16;
    // Flap states.
    enum : i32
    {
        FLAP_CLOSED = 0,
        FLAP_JUST_OPENED = 1,
        FLAP_OPEN = 2,
        FLAP_CLOSING = 3,
        FLAP_DESTROYED = 4,
    };
    // The switch's use.
    enum : i32
    {
        SWITCH_WAITING = 0,
        SWITCH_IN_USE = 1,
        SWITCH_RELEASED = 2,
    };

    struct FlapRow
    {
        u32 uShape;
        u32 uOpenAnim;
        u32 uMarker;
        Orvan_Vector_3 xUseOffset;
    };
    static const FlapRow s_xGorganFlapTable[NUM_FLAPS];
    // Where the switch and destroyed flaps are parked, far below the world.
    static const Orvan_Vector_3 xOutOfTheWay;
    // Laser shots since start-up: the eyes take turns.
    static u32 s_uEye;

    struct FlapRecord
    {
        u32 uGUID = 999;
        Orvan_Physics_Object* pxObject = nullptr;
        f32 fTilt = 0.0f;
        i32 iState = FLAP_CLOSED;
        f32 fTimer = 0.0f;
    };

    explicit Dosk_ServerActor_Gorgan(unsigned int uGUID);
    // Its own boxes and their physics objects go; the flaps, the switch and
    // the attached object stay.
    ~Dosk_ServerActor_Gorgan() override;

    static Dosk_ServerActor_Gorgan* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    // Level records from version 1000 carry the flaps, the switch and the
    // attached object after the NPC's record (and 8 unused bytes from
    // 1001); below 1000 the version word is the NPC record's own.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // Flap damage (type 9 from the first closed flap opens it), the ball
    // character's hint, the billboard request (0x801A).
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The physical object's death, then the orbs.
    void MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage) override { MakeDeadAsSpecialActor(pxDamage); }
    void Update() override;
    // The attached object, the head and body boxes, the flaps, the switch
    // and its own body's settings.
    void PostLoadInitialise() override;
    // The boss never flinches.
    u32 ChooseDamageFlinchMove(const Dosk_Msg_Damage*) override { return 0; }

    // The flaps in state 4 (destroyed).
    int GetKilledFlapCount() const;
    void FireLaser(const Orvan_Vector_3& xTarget) override;

    // Rulk_Project_GorganActor.
    int GetFlapOpenState() const override { return m_iFlapOpenState; }
    u32 GetBillboardGUID() const override { return m_uBillboardGuid; }
    void SetBillboardGUID(u32 uGUID) override { m_uBillboardGuid = uGUID; }
    void SwitchOnShovers() override { m_bShoversOn = true; }
    void SwitchOffShovers() override { m_bShoversOn = false; }
    void StartEyeGlow() override {}
    void StopEyeGlow() override {}
    void SetNextFlapAsTargetable() override;
    void Die() override { MakeDeadByMessage(nullptr); }
    void SetUseHeadAimEuler(bool bOn) override { SetNPCFlag(NPC_HEAD_AIM, bOn); }
    void PlayAnnouncedDialogueEvent(u32 uAction) const override
    {
        Dosk_ServerEntity_Actor::PlayAnnouncedDialogueEvent(static_cast<int>(uAction));
    }
    bool HasAnimationFinished(u32 uHash) const override;
    bool HasUseAnimMoveFinished() const override;

    const FlapRecord& GetFlap(u32 i) const { return m_axFlaps[i]; }
    u32 GetSwitchGUID() const { return m_uSwitchGuid; }
    u32 GetAttachedObjectGUID() const { return m_uAttachedGuid; }
    u32 GetLevelFlapGUID(u32 i) const { return m_auLevelFlaps[i]; }
    i32 GetSwitchUseState() const { return m_iSwitchUseState; }
    bool AreShoversOn() const { return m_bShoversOn; }
    f32 GetRetargetTimer() const { return m_fRetargetTimer; }
    bool WasHatchLinePlayed() const { return m_bHatchLinePlayed; }
    const Orvan_Physics_Object* GetHeadObject() const { return m_pxHeadObject; }
    const Orvan_Physics_Object* GetBodyObject() const { return m_pxBodyObject; }

private:
    // A kinematic box of the boss's collision group for the entity.
    Orvan_Physics_Object* MakeBoxObject(Orvan_Collision_Box* pxBox, u32 uEntity, u32 uProxy) const;
    void CreateHeadAndBodyCollisionObjects();
    bool CreateCollisionObjectForFlap(u32 uGUID, u32 i);
    void CreateFlapsAndCollisionObjects();
    // The flap records' objects and boxes go; the records are emptied.
    void ReleaseFlapRecords();
    void SetUpSwitch();
    void UpdateFlap(u32 i, float fDt);
    void CheckCollisiontReport() const;
    void ForcePlayerAwayFromFlap(u32 i) const;
    void MoveSwitchIntoPosition(Dosk_ServerEntity_Interactive* pxSwitch, u32 i) const;
    // The lines of a destroyed flap.
    void FlapDestroyed(u32 i);

    FlapRecord m_axFlaps[NUM_FLAPS];
    u32 m_uSwitchGuid = 999;
    i32 m_iFlapOpenState = 0;
    i32 m_iSwitchUseState = SWITCH_WAITING;
    Orvan_Physics_Object* m_pxHeadObject = nullptr;
    Orvan_Physics_Object* m_pxBodyObject = nullptr;
    u32 m_uBillboardGuid = 999;
    bool m_bHatchLinePlayed = false;
    Orvan_Collision_Box* m_apxFlapBoxes[NUM_FLAPS] = {nullptr, nullptr, nullptr};
    Orvan_Collision_Box* m_pxHeadBox = nullptr;
    Orvan_Collision_Box* m_pxBodyBox = nullptr;
    u32 m_uAttachedGuid = 999;
    u32 m_auLevelFlaps[NUM_FLAPS] = {999, 999, 999};
    f32 m_fCollisionReportCountdown = 0.0f;
    bool m_bShoversOn = false;
    f32 m_fRetargetTimer = -1.0f;
};
