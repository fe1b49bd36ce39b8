#pragma once
// The client half of Yela: the common playable character with her
// saxophone (raised into her hands on a button, blown to stun everything
// around her, put away after 20 seconds without a blow), the poses she holds
// while she channels the hand power (her controller then steers the hand,
// not her), the necklace on her chest, her voice and her own answers to a
// few of the player's questions.
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/particles/Orvan_PFX_ID.h"
#include "game/actors/Dosk_ClientEntity_Player.h"

struct Orvan_Message;
class Orvan_Animation;
class Dosk_Generic_HUD;

class Dosk_ClientEntity_Yela : public Dosk_ClientEntity_Player
{
public:
    static constexpr u16 CLASS_ID = 0x800B;
    // m_uYelaFlags.
    static constexpr u32 FLAG_USING_HAND = 0x40000000u;
    enum SaxState : u32
    {
        SAX_NONE = 0,
        SAX_RAISING = 1,
        SAX_READY = 2,
        SAX_BLOWING = 3,
        SAX_PUTTING_AWAY = 4,
    };
    // Animation table columns.
    static constexpr u32 ANIM_HAND_POSE_1 = 139;
    static constexpr u32 ANIM_HAND_POSE_2 = 141;
    static constexpr u32 ANIM_HAND_POSE_3 = 143;
    static constexpr u32 ANIM_SAX_IDLE = 145;
    static constexpr u32 ANIM_SAX_RAISE = 146;
    static constexpr u32 ANIM_SAX_BLOW = 147;
    static constexpr u32 ANIM_SAX_PUT_AWAY = 148;
    static constexpr u32 ANIM_SAX_CARRY = 151;
    static constexpr u32 SAX_SKIN = 0x86C0CEC9u;
    static constexpr u32 SAX_MARKER = 0x48EA81D6u;
    static constexpr int SAX_ATTACHMENT = 50016;
    static constexpr u32 SAX_EFFECT_MARKER = 0x0001A7D2u;
    static constexpr u32 SAX_BLOW_EFFECT = 0x891AF817u;
    static constexpr int SAX_EFFECT_ATTACHMENT = 50074;
    static constexpr u32 NECKLACE_EFFECT = 0xE766E360u;
    static constexpr u32 NECKLACE_MARKER = 0x6FB5BEAAu;
    static constexpr int NECKLACE_ATTACHMENT = 50017;
    static constexpr u32 SOUND_BLOW_1 = 0x306E9B08u;
    static constexpr u32 SOUND_BLOW_2 = 0xC7C18041u;
    static constexpr u32 BUTTON_SAX = 0x10u;
    static constexpr float SAX_READY_SECONDS = 20.0f;
    static constexpr u32 MSG_DIALOGUE_REQUEST = 0x8023;

    // Made from the server half's first update.
    static Dosk_ClientEntity_Yela* Create(const Orvan_Message* pxMessage);
    Dosk_ClientEntity_Yela();
    ~Dosk_ClientEntity_Yela() override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    float GetHeight() const override { return 0.8f; }
    void FireRadialPFX() override;
    void OnVisibilityChanged() override;
    // Her head and hair driven by the cameras, her eyelashes hidden from behind.
    void InitOnModelAnim() override { InitYelaOnModelAnim(); }
    void UpdateOnModelAnim() override { UpdateYelaOnModelAnim(); }
    void UpdateMotionAnims() override;
    u32 GetTargettingDamageTypes() const override { return 9; }
    // Refused while any hand power runs.
    bool CanSwitch() const override;
    void UpdateCommandData() override;
    unsigned int GetImmunityPFX() const override { return 0x4A7F5643u; }

    // The sax button for this frame.
    void HandleSax(bool bPressed);
    // Take out and put away the sax; immediate without animation.
    void AttachSax(bool bImmediate);
    void DetachSax(bool bImmediate);
    // The radial attack is played on the saxophone, taken out at once.
    void OnRadialAttackStart() override { AttachSax(true); }
    void OnRadialAttackFinish() override { DetachSax(true); }

    // From the server's update.
    void SetHandOfOshanLevel(i16 iLevel) { m_iHandLevel = iLevel; }
    void SetUsingHandOfOshan(bool bUsing)
    {
        m_uYelaFlags = bUsing ? (m_uYelaFlags | FLAG_USING_HAND) : (m_uYelaFlags & ~FLAG_USING_HAND);
    }
    bool IsUsingHOO() const { return (m_uYelaFlags & FLAG_USING_HAND) != 0; }
    i16 GetHandOfOshanLevel() const { return m_iHandLevel; }
    i16 GetShownHandOfOshanLevel() const { return m_iShownHandLevel; }
    u32 GetSaxState() const { return m_eSaxState; }
    float GetSaxReadyTime() const { return m_fSaxReadyTime; }
    const Orvan_Animation* GetSaxModel() const { return m_pxSaxModel; }
    u32 GetNecklaceEffect() const { return m_uNecklaceEffect; }

    static Orvan_Hashed_List<Dosk_ClientEntity_Yela> s_xList;

private:
    void Blow();
    // Plays a column with the Part's options; null when nothing started.
    Orvan_AnimationController_Animation* Play(u32 uColumn, u32 uFlags, float fBlend, u32 uPriority, bool bRestart,
                                              bool bMain);
    bool HasController(u32 uId) const;
    void MakeNecklace();

    u32 m_uYelaFlags = 0;
    u32 m_eSaxState = SAX_NONE;
    f32 m_fSaxReadyTime = 0.0f;
    int m_iSaxSound = -1;
    int m_iSaxRumble = -1;
    i16 m_iShownHandLevel = 0;
    i16 m_iHandLevel = 0;
    u32 m_uNecklaceEffect = ORVAN_PFX_ID_NONE;
    Orvan_Animation* m_pxSaxModel = nullptr;
    u32 m_uSaxControllerId = 0;
};
