#pragma once
// The client half of Trune, who leads a mob of NPCs and carries the baby
// Wibb on her arm. On top of the common player: the two mob actions (recruit
// without a locked target, order with one), the bullhorn she raises and
// blows whenever her server half passes a recruit or an order back, Wibb's
// model on her arm with its own animations, Wibb's hand-over and take-back,
// her hair and necklace sparkles and her own sounds.
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/particles/Orvan_PFX_ID.h"
#include "game/actors/Dosk_ClientEntity_Player.h"

struct Orvan_Message;
class Orvan_Animation;

class Dosk_ClientEntity_Trune : public Dosk_ClientEntity_Player
{
public:
    static constexpr u16 CLASS_ID = 0x800D;
    // Horn states.
    enum : u32
    {
        HORN_NONE = 0,
        HORN_RAISING = 1,
        HORN_HELD = 2,
        HORN_BLOW_AGAIN = 3,
        HORN_PUTTING_AWAY = 4,
    };
    // Trune's animation table columns.
    enum : u32
    {
        ANIM_HAND_WIBB_OVER = 139,
        ANIM_TAKE_WIBB_BACK = 140,
        ANIM_HORN_HELD = 141,
        ANIM_HORN_AWAY = 142,
        ANIM_HORN_RAISE = 143,
        ANIM_HORN_BLOW = 144,
        ANIM_HORN_ARM = 145,
    };
    // The carried Wibb model's animations.
    enum : u32
    {
        WIBB_HAND_OVER = 0x2C30BE19,
        WIBB_TAKE_BACK = 0x44168A62,
        WIBB_CARRIED = 0x63AF3186,
        WIBB_WALK = 0x63B5837B,
        WIBB_AIR = 0xFF74B9C1,
        WIBB_FALL_START = 0x63AFE5E0,
        WIBB_LANDING = 0xDB2210EA,
        WIBB_FIDGET = 0x6075835B,
    };
    static constexpr u32 HORN_SKIN = 0xAFDA8516;
    static constexpr u32 HORN_MARKER = 0x48EA81D6;
    static constexpr int HORN_ATTACHMENT_ID = 50020;
    static constexpr u32 HORN_BLAST_PFX = 0xEF8EC332;
    static constexpr u32 HORN_BLAST_MARKER = 0x0001A7D2;
    static constexpr u32 RADIAL_PFX = 0x455C9274;
    static constexpr int RADIAL_ATTACHMENT_ID = 50061;
    static constexpr u32 IMMUNITY_PFX = 0x236F73FC;
    static constexpr float HORN_HOLD_TIME = 60.0f;
    static constexpr float HORN_BLAST_TIME = 2.0f;
    static constexpr float WIBB_FIDGET_TIME = 10.0f;
    // Above this speed factor the horn and the hand-over play no arm animation.
    static constexpr float WALK_SPEED_FACTOR = 0.9f;
    // Mob order sounds by the target object's task.
    static constexpr u32 SOUND_JUMP = 0x9208D163;
    static constexpr u32 SOUND_IN_AIR_JUMP = 0x9C3B5D08;
    static constexpr u32 SOUND_FLINCH = 0x920B400B;
    static constexpr u32 SOUND_ORDER_DESTROY = 0x83D9D9F5;
    static constexpr u32 SOUND_ORDER_BUILD = 0xCF4E4329;
    static constexpr u32 SOUND_ORDER_WAIT = 0xF62E0148;
    // The two mob actions of the control data.
    static constexpr u32 ACTION_MOB_RECRUIT = 0x4000;
    static constexpr u32 ACTION_MOB_ORDER = 0x2000;

    static void AddConsoleCommands();
    // Made from the server half's first update.
    static Dosk_ClientEntity_Trune* Create(const Orvan_Message* pxMessage);

    Dosk_ClientEntity_Trune();
    ~Dosk_ClientEntity_Trune() override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Render() override;
    float GetHeight() const override { return 1.5f; }
    bool CanCurrentlyUseMoves() const override
    {
        return m_uWibbState == 0 && Dosk_ClientEntity_Player::CanCurrentlyUseMoves();
    }
    void FireRadialPFX() override;
    void OnVisibilityChanged() override;
    void InitOnModelAnim() override;
    // Then the carried Wibb's hair, seen as her own view copy sees it.
    void UpdateOnModelAnim() override;
    // Her hands on a ledge, in her frame turned to the world's.
    bool GetLedgeHandOffset(Orvan_Vector_3& rxOffset, bool bFirst) const override;
    void UpdateMotionAnims() override;
    u32 GetTargettingDamageTypes() const override;
    void UpdateCamera() override;
    bool CanSwitch() const override { return m_uWibbState != 2 && Dosk_ClientEntity_Player::CanSwitch(); }
    void UpdateCommandData() override;
    void MakeCommandMessageForServer() override;
    unsigned int GetImmunityPFX() const override { return IMMUNITY_PFX; }
    void OnRadialAttackStart() override;
    void OnRadialAttackFinish() override { DetachHorn(true); }

    // Sends the mob order for the current target.
    void IssueMobOrder();
    // Wibb back onto the arm.
    void FetchWibb();
    void AttachHorn(bool bForAttack);
    void DetachHorn(bool bImmediately);

    u32 GetWibbState() const { return m_uWibbState; }
    u32 GetHornState() const { return m_uHornState; }
    bool HasHorn() const { return m_pxHornModel != nullptr; }
    float GetHornTimer() const { return m_fHornTimer; }
    u32 GetHornAnimHash() const { return m_uHornAnimHash; }
    float GetHornBlastTimer() const { return m_fHornBlastTimer; }
    const Orvan_Animation* GetWibbModel() const { return m_pxWibbModel; }
    u32 GetWibbAnimHash() const { return m_uWibbAnimHash; }
    float GetWibbIdleTimer() const { return m_fWibbIdleTimer; }
    u32 GetHairEffect(u32 i) const { return i < 3 ? m_auHairEffects[i] : ORVAN_PFX_ID_NONE; }
    u32 GetNecklaceEffect() const { return m_uNecklaceEffect; }

    // The carried Wibb's wanted animation for Trune's motion: the speed
    // factor, whether she is off the floor (an actor body feeling gravity),
    // whether her jump velocity points down (or is 0), whether Wibb was in
    // the air, and Wibb's current animation. rbLoop tells a loop.
    static u32 ChooseWibbAnimation(float fSpeedFactor, bool bInAir, bool bFalling, bool bWasAir, u32 uCurrent,
                                   bool& rbLoop);
    // The fidget that replaces the base loop after the idle time: the chance
    // per frame is 1 - time / timer; r and the bit are the random draws.
    static bool IsWibbFidgetDue(float fIdleTimer, float fRandom);

    static f32 s_fMobRecruitAngleInDegrees;
    static f32 s_fMobRecruitRadius;
    static u32 s_uMobRecruitNumberOfSegments;
    static f32 s_fMobRecruitRangeHeight;
    static bool s_bMobRecruitShowRange;
    static Orvan_Hashed_List<Dosk_ClientEntity_Trune> s_xList;

private:
    // Plays a column through the actor (columns 141 to 143 are resolved on
    // the current table page first and skipped without an animation); the
    // hash or controller id, 0 when nothing plays.
    u32 PlayTruneAnim(u32 uAnim);
    void StartWibbAnimation(u32 uHash, bool bLoop);
    void MakeWibbModel();
    void DeleteWibbModel();
    void UpdateCarriedWibb();
    void UpdateHorn();
    void BlowHorn();
    void MakeHairAndNecklacePFX();
    void HornPassedBack();
    void HandOverWibb();
    void SetThoughtBubbleAllowed(bool bAllowed);

    u32 m_uWibbState = 0;
    u32 m_uHornState = HORN_NONE;
    Orvan_Animation* m_pxHornModel = nullptr;
    u32 m_uHornAnimHash = 0;
    f32 m_fHornTimer = 0.0f;
    u32 m_uHornBlastEffect = 0;
    f32 m_fHornBlastTimer = 0.0f;
    Orvan_Animation* m_pxWibbModel = nullptr;
    u32 m_uWibbAnimHash = 0;
    f32 m_fWibbIdleTimer = 0.0f;
    u32 m_auHairEffects[3] = {ORVAN_PFX_ID_NONE, ORVAN_PFX_ID_NONE, ORVAN_PFX_ID_NONE};
    u32 m_uNecklaceEffect = ORVAN_PFX_ID_NONE;
};
