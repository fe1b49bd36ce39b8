#pragma once
// The client halves of the playable characters while the AI runs them as
// buddies. Each is a client actor (not a client NPC) with the buddy move
// graph and its character's flinch and jump sounds; each adds its
// character's look: the slingshot buddy draws, fires and puts away its
// slingshot, the saxophone buddy wears a glowing necklace, the mob buddy its
// hair and necklace sparkles.
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/particles/Orvan_PFX_ID.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"

class Orvan_Animation;

// The four share the class id of every client NPC.
constexpr u16 DOSK_BUDDY_CLASSIFICATION = 0x8003;

class Dosk_ClientActor_BuddyDorb : public Dosk_ClientEntity_Actor
{
public:
    static constexpr u32 SOUND_FLINCH = 0x8D56C5B4;
    static constexpr u32 SOUND_JUMP = 0x8D54570C;
    Dosk_ClientActor_BuddyDorb();
    ~Dosk_ClientActor_BuddyDorb() override;
    bool IsBuddy(bool bOnlyBuddyClass) const override { return bOnlyBuddyClass || Dosk_ClientEntity_Actor::IsBuddy(false); }
    static Orvan_Hashed_List<Dosk_ClientActor_BuddyDorb> s_xList;
};

class Dosk_ClientActor_BuddyPimm : public Dosk_ClientEntity_Actor
{
public:
    static constexpr u32 SOUND_FLINCH = 0xA2E109C2;
    static constexpr u32 SOUND_JUMP = 0xA2DE9B1A;
    enum SlingshotState : u32
    {
        SLINGSHOT_NONE,
        SLINGSHOT_DRAWING,
        SLINGSHOT_HOLDING,
        SLINGSHOT_FIRING_AGAIN,
        SLINGSHOT_PUTTING_AWAY,
        SLINGSHOT_FIRED,
    };
    static constexpr u32 SKIN_SLINGSHOT = 0xE1C17D63;
    static constexpr u32 SKIN_SLINGSHOT_UPGRADED = 0x7757BC56;
    static constexpr u32 MARKER_HAND = 0xD0CDC21C;
    static constexpr u32 MARKER_SHOT = 0x1A7D2;
    static constexpr int ATTACH_SLINGSHOT = 50011;
    static constexpr u32 ANIM_SLINGSHOT_DRAW = 0x0AFE4EA0;
    static constexpr u32 ANIM_SLINGSHOT_FIRE = 0x0AFF1792;
    static constexpr u32 ANIM_SLINGSHOT_HOLD = 0x005ABC69;
    static constexpr u32 ANIM_SLINGSHOT_PUT_AWAY = 0x16AA89B3;
    static constexpr u32 EFFECT_SHOT = 0xACBB0FA6;
    static constexpr float MAX_HOLD_TIME = 5.0f;
    // The animation-flag message's fire flag: the server half shoots.
    static constexpr u16 MSG_ANIM_FLAGS = 0x804C;
    static constexpr u32 ANIM_FLAG_FIRE = 0x20;
    // Actor flag: another shot is wanted.
    static constexpr u32 FLAG_SHOOT_AGAIN = 0x200000;
    // Code animation flags.
    static constexpr u32 CODE_STOP = 0x1;
    static constexpr u32 CODE_SLINGSHOT = 0x2000;

    Dosk_ClientActor_BuddyPimm();
    ~Dosk_ClientActor_BuddyPimm() override;
    bool IsBuddy(bool bOnlyBuddyClass) const override { return bOnlyBuddyClass || Dosk_ClientEntity_Actor::IsBuddy(false); }
    void Update() override;
    void OnVisibilityChanged() override;
    void UpdateCodeAnimFlagEvents() override;

    void AttachSlingshot();
    void DetachSlingshot(bool bImmediately);
    // Runs only while no move runs.
    void UpdateSlingshotState();

    u32 GetSlingshotState() const { return m_uSlingshotState; }
    float GetHoldingTime() const { return m_fHoldingTime; }
    const Orvan_Animation* GetSlingshotModel() const { return m_pxSlingshotModel; }
    u32 GetSlingshotAnim() const { return m_uSlingshotAnim; }

    static Orvan_Hashed_List<Dosk_ClientActor_BuddyPimm> s_xList;

private:
    void PlayStandard(u32 uAnim, u32 uFlags);
    void StartSlingshotAnim(u32 uHash);
    void SendFireMessage() const;

protected:

    u32 m_uSlingshotState = SLINGSHOT_NONE;
    f32 m_fHoldingTime = 0.0f;
    Orvan_Animation* m_pxSlingshotModel = nullptr;
    u32 m_uSlingshotAnim = 0;
};

class Dosk_ClientActor_BuddyYela : public Dosk_ClientEntity_Actor
{
public:
    static constexpr u32 SOUND_FLINCH = 0xC110EE38;
    static constexpr u32 SOUND_JUMP = 0xC10E7F90;
    static constexpr u32 FLAG_ON_MODEL_FACE = 0x80;
    static constexpr u32 EFFECT_NECKLACE = 0xE766E360;
    static constexpr u32 MARKER_NECKLACE = 0x6FB5BEAA;
    static constexpr int ATTACH_NECKLACE = 50017;
    static constexpr u32 NECKLACE_BEADS = 13;
    static const Orvan_Vector_3 axYELA_NECKLACE_PFX_POSITIONS[NECKLACE_BEADS];

    Dosk_ClientActor_BuddyYela();
    ~Dosk_ClientActor_BuddyYela() override;
    bool IsBuddy(bool bOnlyBuddyClass) const override { return bOnlyBuddyClass || Dosk_ClientEntity_Actor::IsBuddy(false); }
    void Update() override;
    // Hiding the character hides its necklace.
    void OnVisibilityChanged() override;
    // Her head, hair and eyelashes, as the playable Yela's.
    void InitOnModelAnim() override { InitYelaOnModelAnim(); }
    void UpdateOnModelAnim() override { UpdateYelaOnModelAnim(); }

    // ORVAN_PFX_ID_NONE not made yet, ORVAN_PFX_ID_FAILED when it could not be
    // hung on the model.
    u32 GetNecklaceEffect() const { return m_uNecklaceEffect; }

    static Orvan_Hashed_List<Dosk_ClientActor_BuddyYela> s_xList;

private:
    u32 m_uNecklaceEffect = ORVAN_PFX_ID_NONE;
};

class Dosk_ClientActor_BuddyTrune : public Dosk_ClientEntity_Actor
{
public:
    static constexpr u32 SOUND_FLINCH = 0x920B400B;
    static constexpr u32 SOUND_JUMP = 0x9208D163;
    static constexpr u32 EFFECT_HAIR = 0x69F8CE38;
    static constexpr u32 EFFECT_NECKLACE = 0xEEE0A84F;
    static constexpr u32 MARKER_HAIR[3] = {0x05E73C8F, 0x05E73C90, 0x05E73C91};
    static constexpr u32 MARKER_NECKLACE = 0x309CD176;
    static constexpr u32 SKIN_WITH_HAIRBAND = 0x0E7FD626;
    static constexpr u32 SKIN_EYELASHES = 0xC0DF1866;
    static constexpr int ATTACH_HAIR = 50018;
    // The low byte of the hair sparkles' outline word, under the model's line id.
    static constexpr u32 LINE_WORD_LOW = 0x5D;
    static constexpr int ATTACH_NECKLACE = 50019;
    // The baby's loop on the buddy's arm.
    static constexpr u32 ANIM_BABY = 0x63AF3186;
    static const Orvan_Vector_3 axTRUNE_HAIR1_PFX_POSITIONS[2];
    static const Orvan_Vector_3 axTRUNE_HAIR2_PFX_POSITIONS[3];
    static const Orvan_Vector_3 axTRUNE_HAIR3_PFX_POSITIONS[1];
    static const Orvan_Vector_3 axTRUNE_NECKLACE_PFX_POSITIONS[12];
    static const Orvan_Vector_3 axTRUNE_HAIRBAND_PFX_POSITIONS[13];

    Dosk_ClientActor_BuddyTrune();
    ~Dosk_ClientActor_BuddyTrune() override;
    bool IsBuddy(bool bOnlyBuddyClass) const override { return bOnlyBuddyClass || Dosk_ClientEntity_Actor::IsBuddy(false); }
    // Also puts the baby on her arm whenever she has a model and no baby.
    void Update() override;
    // Hiding the character hides its sparkles.
    void OnVisibilityChanged() override;
    // The face animation, then her eyelashes.
    void InitOnModelAnim() override;
    // The face animation, then the baby's head and hair, whose view copy is
    // the one the face's view copy carries.
    void UpdateOnModelAnim() override;
    // The three hair sparkles, then the necklace or (with the hairband skin)
    // the hairband.
    void CreateHairAndNecklacePFX();

    u32 GetHairEffect(u32 i) const { return i < 3 ? m_auHairEffects[i] : ORVAN_PFX_ID_NONE; }
    u32 GetNecklaceEffect() const { return m_uNecklaceEffect; }
    const Orvan_Animation* GetBabyModel() const { return m_pxBabyModel; }

    static Orvan_Hashed_List<Dosk_ClientActor_BuddyTrune> s_xList;

private:
    // Linked to the model, which owns it.
    Orvan_Animation* m_pxBabyModel = nullptr;
    u32 m_auHairEffects[3] = {ORVAN_PFX_ID_NONE, ORVAN_PFX_ID_NONE, ORVAN_PFX_ID_NONE};
    u32 m_uNecklaceEffect = ORVAN_PFX_ID_NONE;
};

// The buddy class of a playable character type (1 to 4), made from its
// first update; null for any other type.
Dosk_ClientEntity_Actor* Dosk_CreateBuddyActor(u32 uCharacterType);
