#pragma once
// The close attacks and the guard stance between them: the three-blow punch
// combo, the run-outs that leave a blow running, the power finisher, the
// area attack, the kick from the air and the guard pose. A move deals no
// damage: at its animation's strike marker it asks its own server half to
// (0x8060); a sweeping attack owes the end message (0x8061) when it ends.
#include "game/actors/Dosk_Moves.h"

// The 40-byte payload of the begin-melee-attack message.
struct Dosk_Message_Actor_BeginMeleeAttack
{
    static constexpr u16 TYPE_BEGIN = 0x8060;
    static constexpr u16 TYPE_END = 0x8061;
    static constexpr u32 SIZE = 40;
    // Asks the server half for the attacker's own melee damage.
    static constexpr f32 fMELEE_DAMAGE_USE_WEAPON_DATA = -1.0e30f;

    f32 fDamage = 0.0f;
    f32 fRange = 0.0f;
    f32 fBackOffset = 0.0f;
    f32 fHeight = 0.0f;
    f32 fHalfAngle = 0.0f;
    u32 uDamageFlags = 0;
    u32 uDamageType = 0;
    f32 fPowerCost = 0.0f;
    u8 ucInstant = 1;
    u32 uRumble = 0;

    void Write(u8* pucTo) const;
};

class Dosk_ClientEntity_Player;

class Dosk_Move_Melee : public Dosk_Move
{
public:
    // The strike marker: bit 8 of the flags the body's animations passed last frame.
    static constexpr u32 STRIKE_MARKER = 1u << 8;

    Dosk_Move_Melee(Dosk_Movement_System* pxSystem, unsigned int uHash) : Dosk_Move(pxSystem, uHash) {}
    Dosk_Move* Update() override;
    void Abort() override;
    void Finish() override;
    bool IsMeleeMove() const override { return true; }
    // The fixed numbers of every attacker that is not a player.
    virtual void FillInBeginMeleeMessageData(Dosk_Message_Actor_BeginMeleeAttack* pxData) const;

    bool IsMeleeAttackActive() const { return m_bMeleeAttackActive; }
    // The owner's body animation passed the strike marker last frame.
    static bool StrikeMarkerPassed(const Dosk_Move& rxMove);

protected:
    // The live client player with the owner's GUID, or null.
    Dosk_ClientEntity_Player* GetClientPlayer() const;
    void SendEndMessage();

    bool m_bMeleeAttackActive = false;
};

class Dosk_Player_Move_Melee : public Dosk_Move_Melee
{
public:
    using Dosk_Move_Melee::Dosk_Move_Melee;
    // The player's normal attack; a non-player's fixed numbers.
    void FillInBeginMeleeMessageData(Dosk_Message_Actor_BeginMeleeAttack* pxData) const override;
};

class Dosk_Move_Punch : public Dosk_Player_Move_Melee
{
public:
    static constexpr u32 HASH = 0xE3F7C0C6;
    explicit Dosk_Move_Punch(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    Dosk_Move* Update() override;
    // The buddies' punches start on the AI's requests.
    bool m_bAIControlled = false;
};

class Dosk_Move_Punch_Combo_2 : public Dosk_Player_Move_Melee
{
public:
    static constexpr u32 HASH = 0xC2565348;
    explicit Dosk_Move_Punch_Combo_2(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    Dosk_Move* Update() override;
    bool m_bAIControlled = false;
};

class Dosk_Move_Punch_Combo_3 : public Dosk_Player_Move_Melee
{
public:
    static constexpr u32 HASH = 0xC2565349;
    explicit Dosk_Move_Punch_Combo_3(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    void FillInBeginMeleeMessageData(Dosk_Message_Actor_BeginMeleeAttack* pxData) const override;
    bool m_bAIControlled = false;
};

class Dosk_Move_Punch_Combo_Jump : public Dosk_Player_Move_Melee
{
public:
    static constexpr u32 HASH = 0x3BE0C158;
    static constexpr float POWER_COST = 10.0f;
    explicit Dosk_Move_Punch_Combo_Jump(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    void FillInBeginMeleeMessageData(Dosk_Message_Actor_BeginMeleeAttack* pxData) const override;
};

class Dosk_Move_Radial_Attack : public Dosk_Player_Move_Melee
{
public:
    static constexpr u32 HASH = 0x3BC33800;
    static constexpr float LOOPED_TIME = 1.5f;
    explicit Dosk_Move_Radial_Attack(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    bool HasFinished() const override;
    void Abort() override;
    void Finish() override;
    void FillInBeginMeleeMessageData(Dosk_Message_Actor_BeginMeleeAttack* pxData) const override;
    i32 m_iSoundHandle = -1;

private:
    // Takes back what Start set up for the character.
    void UndoCharacterSetUp();
};

class Dosk_Move_JumpAttack : public Dosk_Player_Move_Melee
{
public:
    static constexpr u32 HASH = 0x7B7DE75E;
    static constexpr float KICK_SPEED = 4.0f;
    static constexpr float MAX_FALL_SPEED = 10.0f;
    explicit Dosk_Move_JumpAttack(Dosk_Movement_System* pxSystem);
    static u32 GetClassHash() { return HASH; }
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    Dosk_Move* Update() override;
    void GetVelocity(Orvan_Vector_3& rxOut) const override;
    void FillInBeginMeleeMessageData(Dosk_Message_Actor_BeginMeleeAttack* pxData) const override;
};

// The run-outs that leave the first or second blow running.
class Dosk_Move_Punch_RunOut : public Dosk_Move
{
public:
    static constexpr float COMBO_WINDOW = 0.5f;
    Dosk_Move_Punch_RunOut(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    Dosk_Move* Update() override;
    bool HasFinished() const override;
    f32 m_fComboTimer = 0.0f;
};

class Dosk_Move_Punch_RunExit : public Dosk_Move_Punch_RunOut
{
public:
    static constexpr u32 HASH = 0xE62077B0;
    explicit Dosk_Move_Punch_RunExit(Dosk_Movement_System* pxSystem) : Dosk_Move_Punch_RunOut(pxSystem, HASH, 31) {}
};

class Dosk_Move_Punch_Combo_2_RunExit : public Dosk_Move_Punch_RunOut
{
public:
    static constexpr u32 HASH = 0xD88D6832;
    explicit Dosk_Move_Punch_Combo_2_RunExit(Dosk_Movement_System* pxSystem) : Dosk_Move_Punch_RunOut(pxSystem, HASH, 33) {}
};

class Dosk_Move_Melee_Idle : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0x6BF41327;
    static constexpr float MAX_TIME = 5.0f;
    explicit Dosk_Move_Melee_Idle(Dosk_Movement_System* pxSystem);
    bool ShouldStart(const Dosk_Msg_Move_Start* pxMsg) override;
    bool HasFinished() const override;
    void GetVelocity(Orvan_Vector_3& rxOut) const override { rxOut = Orvan_Vector_3(0.0f, 0.0f, 0.0f); }
};
