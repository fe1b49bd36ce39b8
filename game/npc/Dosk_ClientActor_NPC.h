#pragma once
// The client half of every non-playable character: it takes the NPC part of
// the server's update, knows the NPC's weapon skins and the animations that
// go with them, picks the strafe animations and tells its server half which
// weapon it holds (0x8062) and when to stand still (0x8063). Its Create is
// the client factory of the NPC class id.
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"

#include <new>

struct Orvan_Message;
struct Dosk_Message_NPC_ClientUpdate;

class Dosk_ClientActor_NPC : public Dosk_ClientEntity_Actor
{
public:
    static constexpr u16 CLASSIFICATION = 0x8003;
    static constexpr u16 MSG_WEAPON_TYPE = 0x8062;
    static constexpr u16 MSG_STAND_STILL = 0x8063;
    // The character type's word in the creation message.
    static constexpr u32 OFFSET_CHARACTER_TYPE = 124;
    static constexpr u32 WEAPON_NONE = 6;
    // A ranged skin that is held without a model.
    static constexpr u32 SKIN_RANGED_NO_MODEL = 0xA076BE63;

    // NPC flag word: bits 31 to 23 come with the server's update.
    static constexpr u32 NPC_THIRD_WEAPON = 0x40000000u;
    static constexpr u32 NPC_RANGED = 0x10000000u;
    static constexpr u32 NPC_AIM_VALID = 0x08000000u;
    static constexpr u32 NPC_RANGED_ONLY = 0x04000000u;
    static constexpr u32 NPC_STRAFE = 0x02000000u;
    static constexpr u32 NPC_HOLD_WEAPON = 0x01000000u;
    static constexpr u32 NPC_HEAD_AIM = 0x00800000u;
    static constexpr u32 NPC_DIZZY = 0x00400000u;
    static constexpr u32 NPC_ARMED_NO_MODEL = 0x00200000u;
    static constexpr u32 NPC_UPDATE_BITS = 0xFF800000u;
    // Over the head while its server half is stunned or hypnotised.
    static constexpr u32 EFFECT_DIZZY = 0x865CCC23;
    static constexpr int ATTACH_DIZZY = 50069;
    // The weapon model goes into the hand at this marker after a moment.
    static constexpr u32 MARKER_WEAPON_HAND = 0x48EA81D6;
    static constexpr int ATTACH_WEAPON = 50050;
    static constexpr float WEAPON_LINK_TIME = 0.2f;
    // Two weapons burn: an effect at a marker of their own model.
    static constexpr u32 SKIN_TORCH = 0x0696D3FC;
    static constexpr u32 EFFECT_TORCH = 0x019F0DC9;
    static constexpr u32 MARKER_TORCH = 0x05CFEF33;
    static constexpr u32 SKIN_SPARKLER = 0x6EBF492E;
    static constexpr u32 EFFECT_SPARKLER = 0x201C7EB6;
    static constexpr u32 MARKER_SPARKLER = 0x0001A7D2;
    static constexpr unsigned short WEAPON_EFFECT_FLAGS = 143;
    static constexpr int ATTACH_WEAPON_EFFECT = 50076;
    // Lowering a ranged weapon as it goes.
    static constexpr u32 ANIM_LOWER_WEAPON = 29;
    // A character type whose weapon is never put away.
    static constexpr u32 CHARACTER_KEEPS_WEAPON = 9;
    // A mob member attacks again after this long.
    static constexpr float ATTACK_INTERVAL = 3.0f;

    // The weapon-dependent animations.
    enum MobAnimType : u32
    {
        DRAW_MELEE,
        DRAW_RANGED,
        DRAW_THIRD,
        PUT_AWAY_MELEE,
        PUT_AWAY_RANGED,
        PUT_AWAY_THIRD,
        ATTACK_MELEE,
        ATTACK_RANGED,
        READY_MELEE,
        READY_RANGED,
        READY_SECOND_RANGED,
        MOB_ATTACK_MELEE,
        MOB_ATTACK_RANGED,
        MOB_BUILD,
    };

    static float s_fAlternateAnimChance;
    // One for all NPCs: a put-away animation may play once before a model goes.
    static bool bPlayConceal;

    Dosk_ClientActor_NPC();
    ~Dosk_ClientActor_NPC() override;

    // The client half of the creation message's character type: a buddy
    // class for the playable characters, the robot guest's, else an NPC.
    static Dosk_ClientEntity_Actor* Create(const Orvan_Message* pxMessage);
    // A client NPC of the class T made from its first update.
    template <class T> static T* CreateFromUpdate(const Orvan_Message* pxMessage)
    {
        T* pxNPC = new (std::nothrow) T();
        if (pxNPC != nullptr)
            pxNPC->InitialiseFromUpdateMsg(pxMessage);
        return pxNPC;
    }

    // The NPC part of an update before the actor's; 3 resets the animations.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool GetAimEuler(Orvan_Euler_3& rxAim) const override;

    // The fields the update carries, the flinch sound first.
    void ApplyNPCUpdate(const Dosk_Message_NPC_ClientUpdate& rxUpdate);
    // The sound event of the hash becomes the three flinch moves' sound.
    void SetFlinchSoundEventHashID(u32 uHash);
    // The dizzy effect, the weapon (a pending use animation first), its link
    // to the hand, then the actor's frame.
    void Update() override;
    // The weapon the flags and the mob ask for, with its draw animation; the
    // special ranged skin is held without a model.
    void AttachWeapon();
    // Away with the weapon, aborting the move if asked; with bPlayPutAway
    // the put-away animation plays first (once for all NPCs at a time) and
    // a later call takes the model.
    void DetachWeapon(bool bAbortMove, bool bPlayPutAway);
    // The brain's requests as animations of the weapon in hand; without a
    // weapon the actor's own.
    void UpdateCodeAnimFlagEvents() override;
    // The bone of the head by the model's skin.
    static u32 GetDizzyBone(u32 uSkinHash);

    // 0 to 5 by the skin's table; 6 for any other.
    static u32 GetWeaponType(u32 uSkinHash);
    // The skin of the slot the type uses; 0 when that slot's weapon does not fit.
    u32 GetSkinIDForWeapon(MobAnimType eType) const;
    // The animation id of the type; alternates draw from the shared generator.
    u32 GetAnimIDForWeapon(MobAnimType eType) const;
    // The strafe animation for the run (0x4) or walk (0x8) code flags.
    bool GetStrafeAnimID(u32& ruAnimID, u32 uCodeFlags) const;
    // The table has the animation (neither 0 nor the missing entry).
    bool HasAnim(u32 uAnimID) const;

    // 0x8063 to itself: the server's brain stands still.
    void SendStandStillMessage() const;
    // 0x8062 when the type differs from the last sent, which is kept even
    // when no message could be made.
    void ReportWeaponType(u32 uType);

    u32 GetNPCFlags() const { return m_uNPCFlags; }
    u32 GetPlayAnimHash() const { return m_uPlayAnimHash; }
    void ClearPlayAnimHash() { m_uPlayAnimHash = 0; }
    void AddCodeAnimFlags(u32 uFlags) { m_uCodeAnimFlags |= uFlags; }
    float GetKnockdownTime() const { return m_fKnockdownTime; }
    float GetStrafeHeading() const { return m_fStrafeHeading; }
    u32 GetHeldWeaponType() const;

    static Orvan_Hashed_List<Dosk_ClientActor_NPC> s_xList;

    Orvan_Animation* m_pxWeaponModel = nullptr;
    u32 m_uWeaponModelSkin = 0;
    u32 m_uWeaponAnimController = 0;
    u32 m_uLastAnimController = 0;
    u32 m_uAnim74Controller = 0;
    u32 m_uMeleeSkin = 0;
    u32 m_uRangedSkin = 0;
    u32 m_uThirdSkin = 0;
    f32 m_fKnockdownTime = 0.0f;
    f32 m_fLastAttackTime = 0.0f;
    f32 m_fWeaponLinkTimer = -1.0f;
    u32 m_uPlayAnimHash = 0;
    Orvan_Euler_3 m_xAimAngles{0.0f, 0.0f, 0.0f};
    u32 m_uLastWeaponTypeSent = WEAPON_NONE;
    f32 m_fStrafeHeading = 0.0f;
    u32 m_uNPCFlags = 0;
    u32 m_uFlinchSoundHash = 0;

private:
    void UpdateDizzyEffect();
    void UpdateWeapon();
    // The actor's animation with the NPC's usual play values.
    Orvan_AnimationController_Animation* PlayNPCAnim(u32 uAnim, u32 uFlags);
    // A controller animation of the model with that id is playing.
    bool IsControllerPlaying(u32 uID) const;
};
