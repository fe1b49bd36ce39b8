#pragma once
// A character's reactions to being hit: the light, medium and heavy flinch,
// which the server half forces by message, and the knockdown chain after a
// heavy one (land, dazed, get up). The dazed stage also carries what
// happens to a character that is down without health: a player hands over
// to another character, the level fails when everyone who could carry on is
// down too, and a dead NPC fades out and is switched off.
#include "game/actors/Dosk_Moves.h"

class Dosk_ClientEntity_Player;
class Orvan_Sound_Event;

// The owner's physics body: the client half's own, else its server half's.
Orvan_Physics_Object* Dosk_GetMoveOwnerBody(const Dosk_Move& rxMove);
// A player lies down without health: with two local players the level fails
// when the other player is down too; with one, when a buddy of another
// character is down.
void Dosk_TestDownedPlayerForDeathFail(const Dosk_ClientEntity_Player& rxPlayer);
// The three flinches, the knockdown landing, daze and get-up (a heavy
// flinch leads through them) and the death-volume move, on the system.
void Dosk_SetupFlinchAndKnockdownMoves(Dosk_Movement_System* S);

class Dosk_Move_LightFlinch : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xC6B8B83E;
    static constexpr float RESTART_TIME = 0.5f;
    explicit Dosk_Move_LightFlinch(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void Abort() override;
    void Finish() override;
    u32 GetAnim() const { return m_uAnim; }
    const Orvan_Sound_Event* m_pxFlinchSoundEvent = nullptr;
};

class Dosk_Move_MediumFlinch : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0x4BFD272D;
    explicit Dosk_Move_MediumFlinch(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void Abort() override;
    void Finish() override;
    u32 GetAnim() const { return m_uAnim; }
    const Orvan_Sound_Event* m_pxFlinchSoundEvent = nullptr;
};

class Dosk_Move_HeavyFlinch : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xDF352B2F;
    static constexpr u32 ANIM_THROWN = 41;
    static constexpr u32 ANIM_THROWN_OTHER = 42;
    static constexpr u32 ANIM_FALLING = 43;
    explicit Dosk_Move_HeavyFlinch(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    Dosk_Move* Update() override;
    void GetVelocity(Orvan_Vector_3& rxOut) const override;
    bool HasFinished() const override;
    void Abort() override;
    void Finish() override;
    u32 GetAnim() const { return m_uAnim; }
    const Orvan_Sound_Event* m_pxFlinchSoundEvent = nullptr;

private:
    Orvan_Vector_3 m_xSampledPosition{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xPreviousSampledPosition{0.0f, 0.0f, 0.0f};
};

class Dosk_Move_KnockdownLand : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xC58789F9;
    explicit Dosk_Move_KnockdownLand(Dosk_Movement_System* pxSystem);
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
};

class Dosk_Move_KnockdownDazed : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xEAF926AE;
    // A downed player hands over to another character after this long.
    static constexpr float SWITCH_TIME = 2.0f;
    // The dead character's fade ends at this share of the animation.
    static constexpr float FADE_SHARE = 0.7f;
    // A player revived above this share of its full health gets up.
    static constexpr float REVIVED_SHARE = 0.25f;
    static constexpr float NORMAL_LIMIT = 10.0f;
    // The collision group a body on the ground leaves.
    static constexpr u32 GROUND_GROUP = 4;
    explicit Dosk_Move_KnockdownDazed(Dosk_Movement_System* pxSystem);
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    Dosk_Move* Update() override;
    bool HasFinished() const override;
    void Abort() override;
    void Finish() override;
    bool IsDownWithoutHealth() const { return m_bDownWithoutHealth; }
    bool IsHeldAfterMessageStart() const { return m_bHeldAfterMessageStart; }

private:
    void SetGroundGroup(bool bCollide);
    bool m_bDownWithoutHealth = false;
    bool m_bHeldAfterMessageStart = false;
};

class Dosk_Move_KnockdownGetUp : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xEB252A23;
    static constexpr u16 MSG_HEALTH_RESET = 0x801E;
    explicit Dosk_Move_KnockdownGetUp(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void Finish() override;
};
