#pragma once
// The ball character's server half: the authority over his shape (normal,
// ball, gummi, helium, invulnerable ball), his three meters (calories,
// helium, gummi calories) and the three ball rules levels set. It decides
// every change of shape from the requests in the client half's command, the
// meters and the rules, checks that the new shape has room, takes damage by
// shape and sends the shape, meters and rules in its 172-byte update.
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ServerEntity_Player.h"

enum DOSK_DORB_STATE : u32
{
    DOSK_DORB_NORMAL = 0,
    DOSK_DORB_BALL = 1,
    DOSK_DORB_GUMMI = 2,
    DOSK_DORB_HELIUM = 3,
    DOSK_DORB_BALL_INVULNERABLE = 4,
};

// Shape facts both halves share.
struct Dosk_Dorb_Shape
{
    static constexpr u32 COUNT = 5;
    // The bounding-box type of a shape; the normal type for a value outside 0 to 4.
    static int BBType(u32 eState);
    static bool IsBall(u32 eState) { return eState == DOSK_DORB_BALL || eState == DOSK_DORB_BALL_INVULNERABLE; }
    // The gummi fit test's offsets (x, z) around the place.
    static const float s_afGummiTestOffsets[9][2];
    // The fit test shared by the halves: the position is moved to keep the
    // lowest points level; with bTest the new box must have room there (the
    // gummi tries the nine offsets, the others keep the highest points level
    // instead). Without a collision object it passes.
    static bool TestBBChange(int eFrom, int eTo, Orvan_Vector_3& rxPosition, bool bTest, unsigned int uGUID,
                             int iHandleToIgnore, const Orvan_Matrix_3x3& xOrientation);
};

class Dosk_ServerEntity_Dorb : public Dosk_ServerEntity_Player
{
public:
    static constexpr u16 MSG_METER_SPEND = 0x8032;
    static constexpr u16 MSG_GUMMI_HIT = 0x8055;
    static constexpr u32 MOVE_DEATH_VOLUME = 0x540F6026;
    static constexpr u32 UPDATE_SIZE = 172;
    // m_uServerDorbFlags.
    static constexpr u32 REQUEST_BALL = 0x80000000u;
    static constexpr u32 REQUEST_HELIUM_RELEASE = 0x40000000u;
    static constexpr u32 REQUEST_GUMMI = 0x20000000u;
    static constexpr u32 REQUEST_GUMMI_BLAST = 0x10000000u;
    static constexpr u32 FIRST_BALL_SPOKEN = 0x10000000u;
    static constexpr u32 FIRST_HELIUM_SPOKEN = 0x08000000u;
    static constexpr u32 LOW_CALORIES_SPOKEN = 0x04000000u;
    static constexpr float MAX_CALORIES = 1000.0f;
    // Dialogue actions.
    static constexpr int LINE_LOW_HEALTH = 30;
    static constexpr int LINE_LOW_CALORIES = 28;
    static constexpr int LINE_FIRST_BALL = 75;
    static constexpr int LINE_FIRST_HELIUM = 76;
    // A damage message's forced bit: taken whatever the immunity.
    static constexpr u32 DAMAGE_FORCED = 0x8u;

    static void AddConsoleCommands();
    explicit Dosk_ServerEntity_Dorb(unsigned int uGUID);
    ~Dosk_ServerEntity_Dorb() override;

    // Record: its own version word (1), the player's record, then the flag
    // word, calories, helium and shape; from version 1 the gummi meter and
    // the three rules. Read back, the request bits are cleared, the shape is
    // asked for as any change is, and a shape or speed rule outside its
    // table keeps the current one.
    static constexpr i32 RECORD_VERSION = 1;
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    void TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage) override;
    void MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage) override;
    void MakeClientUpdateMessage() override;
    Orvan_Vector_3 GetVTPosition() const override;
    bool CanStoreRespawnLocation(bool bTest) override;
    u32 ChooseDamageFlinchMove(const Dosk_Msg_Damage* pxDamage) override;
    bool CanRevive() const override { return m_eBallState == DOSK_DORB_NORMAL; }
    bool ShouldDisplayImmunityPFX() const override
    {
        return m_eBallState == DOSK_DORB_NORMAL && Dosk_ServerEntity_Player::ShouldDisplayImmunityPFX();
    }
    unsigned int GetPowerPickupPFX() const override { return 0xAD263250u; }
    void HandleHideForCutscene(bool bHide) override;

    // With bForce the meters are asked and the rules below are not; a
    // change that finds no room, no meter or the client half out of step is
    // dropped.
    void ChangeBallState(DOSK_DORB_STATE eState, bool bForce);
    DOSK_DORB_STATE GetBallState() const { return m_eBallState; }
    void SetHelium(f32 fHelium) { m_fHelium = fHelium; }
    f32 GetHelium() const { return m_fHelium; }
    f32 GetCalories() const { return m_fCalories; }
    f32 GetGummiCalories() const { return m_fGummiCalories; }
    void SetCalories(f32 fCalories) { m_fCalories = fCalories; }
    void SetGummiCalories(f32 fCalories) { m_fGummiCalories = fCalories; }
    u32 GetServerDorbFlags() const { return m_uServerDorbFlags; }
    const Orvan_Vector_3& GetUnballPosition() const { return m_xUnballPosition; }
    // What he eats: kind 0 calories, 1 gummi calories, each up to 1000.
    void AddCalories(f32 fAmount, int iKind);

    // Each control value 0 leaves the control as it is.
    static void SetDorbballToggleControlForAllDorbs(int iValue);
    static void SetDorbballSpeedControlForAllDorbs(int iValue);
    static void SetDorbballCalorieControlForAllDorbs(int iValue);

    // 1 toggled by the ball input, 2 always a ball, 3 no ball.
    int m_iToggleControl = 1;
    // Row of the ball speed table (0 to 3).
    int m_iSpeedControl = 2;
    // 2: calories never run out.
    int m_iCalorieControl = 1;

    static bool s_bUnlimitedCalories;
    static bool s_bUnlimitedGummiCalories;
    static bool s_bUnlimitedHelium;
    static float s_fCaloriesLostPerHPDamageTaken;
    static float s_fHeliumLostPerHPDamageTaken;
    static float s_fGummiCaloriesLostPerHPDamageTaken;
    static float s_fGummiBlastRadius;
    static float s_fGummiBlastDamage;

    static Orvan_Hashed_List<Dosk_ServerEntity_Dorb> s_xList;

private:
    void HandleCommand(const Orvan_Message* pxMessage);
    void HandleMeterSpend(const u8* p);
    // An impulse to the own client halves through the player's handler.
    void SendKnockBack(const Orvan_Vector_3& xImpulse) const;
    bool FitsNormalShape();

    u32 m_uServerDorbFlags = LOW_CALORIES_SPOKEN;
    DOSK_DORB_STATE m_eBallState = DOSK_DORB_NORMAL;
    f32 m_fCalories = 0.0f;
    f32 m_fHelium = 0.0f;
    f32 m_fGummiCalories = 0.0f;
    Orvan_Vector_3 m_xUnballPosition{0.0f, 0.0f, 0.0f};
};
