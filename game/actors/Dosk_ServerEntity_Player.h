#pragma once
// The server half of a playable character's player entity: who controls it
// (a local player or the AI, handed over between the character and its
// buddy, and the player switch behind a fade), power, berserk, immunity,
// the use and revive choice and the client half's command. Its factory of
// level records records the call and skips the entity's part of the data.
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"

class Orvan_RecordCodec;
class Dosk_ServerActor_NPC;
class Dosk_ServerEntity_StartPoint;

class Dosk_ServerEntity_Player : public Dosk_ServerEntity_Actor
{
public:
    static constexpr u16 CLASS_PLAYER = 0x8002;
    static constexpr u16 MSG_COMMAND = 0x8051;
    static constexpr u16 MSG_CAMERA_DETACH = 0x805B;
    static constexpr u16 MSG_PFX_ATTACH = 0x8064;
    static constexpr u16 MSG_CONTROL_CHANGE = 0x8042;
    static constexpr u16 MSG_THOUGHT_BUBBLE = 0x8005;
    static constexpr u16 MSG_MOB_FOLLOW = 0x8047;
    static constexpr u16 MSG_AI_PAUSE = 42;
    static constexpr u32 CONTROL_CHANGE_BYTES = 8;
    static constexpr u32 AI_CONTROL = 999;
    static constexpr u32 FIRST_CHARACTER_GUID = 2000;
    static constexpr float FADE_OUT_TIME = 0.05f;
    static constexpr float FADE_IN_TIME = 0.3f;
    enum : u32
    {
        SWITCH_IDLE = 0,
        SWITCH_FADING_OUT = 1,
        SWITCH_HANDED_OVER = 2,
        SWITCH_FADING_IN = 3,
    };
    static constexpr u32 MOVE_USE = 0x916B6B1F;
    static constexpr u32 MOVE_MELEE_IDLE = 0x6BF41327;
    // A hash no move carries: its forced start only aborts the running move.
    static constexpr u32 MOVE_BERSERK_START = 0x90B09ECA;
    // m_xPlayerFlags.
    static constexpr u32 PLAYER_LOW_HEALTH_ARMED = 0x80000000u;
    static constexpr u32 PLAYER_LOW_HEALTH_ENABLED = 0x40000000u;
    static constexpr u32 PLAYER_BERSERK = 0x20000000u;
    static constexpr u32 POWER_PICKUP_ID = 0xC392;
    static constexpr u32 POWER_UP_ID = 0xC393;
    static constexpr u32 POWER_UP_EFFECT = 0xC385661F;

    static float s_fImmuneDuration;
    static bool s_bImmuneToDamage;
    static float s_fDialogueLowHealthWarning;
    static bool s_bFullPower;
    static float s_fBerserkMinPowerPercentage;
    static float s_fBerserkPowerCountdownRate;
    static float s_fImmunityEffectDisplayThreshold;
    static float s_fImmunityRunningOutThreshold;
    static void AddConsoleCommands();
    // The class of the characters, as their entity chunks name them.
    static constexpr u16 CLASS_PIMM = 0x8009;
    static constexpr u16 CLASS_DORB = 0x800A;
    static constexpr u16 CLASS_YELA = 0x800B;
    static constexpr u16 CLASS_TRUNE = 0x800D;

    Dosk_ServerEntity_Player(unsigned int uGUID, unsigned short uClassId);
    ~Dosk_ServerEntity_Player() override;

    // Record: its own version word, the actor's record, then the controlling
    // player, the respawn GUID and the power.
    static constexpr i32 PLAYER_CHUNK_VERSION = 2;
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsChunkBufferServerOnly() const override { return true; }
    static Dosk_ServerEntity_Player* CreateFromChunkBuffer(unsigned int uGUID, unsigned short uClassId,
                                                           Orvan_RecordCodec& rxRecord);
    // The character of a start point, GUID 2000 + its index, deactivated;
    // null for a class whose server half is not built.
    static Dosk_ServerEntity_Player* CreateAtStartPoint(const Dosk_ServerEntity_StartPoint& rxStart);
    // Makes the server half of a character class under a GUID, or null;
    // installed by the game's entity factories.
    typedef Dosk_ServerEntity_Player* (*CharacterMaker)(unsigned int uGUID, unsigned short uClassId);
    static CharacterMaker s_pfnMakeCharacter;

    // 2010/2020 Dorb, 2011/2021 Pimm, 2012/2022 Yela, 2013/2023 Trune: the
    // first live player of that class; null for other values.
    static Dosk_ServerEntity_Player* FindPlayerForMetaGUID(unsigned int uMetaGUID);
    // The live player controlled by the local player 1000 or 1001, or null.
    static Dosk_ServerEntity_Player* FindPlayerControlledBy(unsigned int uLocalPlayerGUID);

    void SetControllingPlayer(unsigned int uLocalPlayerGUID) { m_uControllingPlayer = uLocalPlayerGUID; }
    unsigned int GetControllingPlayer() const { return m_uControllingPlayer; }

    // The character a newly connected local player takes.
    static Dosk_ServerEntity_Player* FindPlayerForNewNetworkPlayerGUID(unsigned int uPlayerGUID, bool bTakeAny);
    // The last buddies met of the player's character type and of another.
    static void FindBuddyPointers(const Dosk_ServerEntity_Player* pxPlayer, Dosk_ServerActor_NPC*& rpxSameType,
                                  Dosk_ServerActor_NPC*& rpxOtherType);
    // Hands the character to a controller (999: the AI); other is the
    // player that had control until now. The other player is handed to the
    // AI before this one takes control.
    bool SetUnderHumanControl(unsigned int uController, const Dosk_ServerEntity_Player* pxOther, bool bTakeOver);
    void SetMobToFollowActor(unsigned int uGUID) const;
    // A loaded mob member takes its place at the end of the player's list
    // of its mob; a player without a mob keeps none.
    virtual void AppendMobMember(unsigned int uNpcGUID) {}
    static void BeginPlayerSwitch(const Dosk_ServerEntity_Player* pxFrom, const Dosk_ServerEntity_Player* pxTo);
    // One step of the player switch a frame.
    static void UpdatePlayerSwitch();
    static float GetFadeOutTime() { return FADE_OUT_TIME; }
    static float GetFadeInTime() { return FADE_IN_TIME; }
    void TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, bool bTellClients) override;
    void SetRespawnGuid(unsigned int uGUID) { m_uRespawnGuid = uGUID; }
    unsigned int GetRespawnGuid() const { return m_uRespawnGuid; }
    // After an upgrade is bought: the new maximum health, the health scaled
    // with it (on the last same-type buddy met while this one is inactive).
    virtual void RefreshFromUpgrades();
    // The 144-byte update: the actor's with the power behind it.
    void MakeClientUpdateMessage() override;
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    void TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage) override;
    void MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage) override;
    void SetActive(bool bActive, bool bSendUpdate) override;
    // The client half's command: its place, heading, use target and requests.
    void HandlePlayerCommandMessage(const u8* pucPayload, u32 uSize);
    void UsePower(float fAmount) override { m_fPower = m_fPower - fAmount > 0.0f ? m_fPower - fAmount : 0.0f; }
    virtual void AddPower(float fAmount);
    bool IsBerserk() const override { return (m_xPlayerFlags & PLAYER_BERSERK) != 0; }
    void RequestBerserk();
    virtual void TriggerPowerUp();
    virtual bool IsImmune() const { return s_bImmuneToDamage || m_fImmunityTime > 0.0f; }
    virtual bool ShouldDisplayImmunityPFX() const
    {
        return IsImmune() && m_fImmunityTime < s_fImmuneDuration - s_fImmunityEffectDisplayThreshold;
    }
    virtual bool IsImmunityRunningOut() const
    {
        return m_fImmunityTime > 0.0f && m_fImmunityTime < s_fImmunityRunningOutThreshold;
    }
    virtual void PlayPowerPickupPFX();
    virtual unsigned int GetPowerPickupPFX() const { return 0; }
    // The low-health warning is off in episode 11's levels but its part "c".
    static constexpr const char* EPISODE_11_PREFIX = "11_";
    static bool IsLowHealthWarningLevel(const char* pszLevelFile);
    // Metric 18 plus the health-upgrade level.
    float GetMaxHealthPoints() const;
    float GetImmunityTime() const { return m_fImmunityTime; }
    void EndImmunity() { m_fImmunityTime = 0.0f; }
    u32 GetPlayerFlags() const { return m_xPlayerFlags; }
    // 0 while no player switch is under way.
    static u32 s_ePlayerSwitchState;
    static u32 s_uSwitchFromGuid;
    static u32 s_uSwitchToGuid;
    // Class ids of the characters the two local players last took over; 0 for none.
    static u32 s_uPlayer0LastCharacterType;
    static u32 s_uPlayer1LastCharacterType;

    static Orvan_Hashed_List<Dosk_ServerEntity_Player> s_xList;

protected:
    // The character's low-health line, while the line is enabled: armed
    // above the warning health, spoken once at or below it.
    void UpdateLowHealthLine(int iAction);

private:
    void HandleControlChange(const Orvan_Message* pxMessage);
    // The AI's characters in play feel a blow or shot on this character as
    // one on themselves (a touch of the one who struck), and go for it.
    void TellBuddiesOfTheBlow(const Dosk_Msg_Damage& rxDamage) const;
    // The switch may hand the player the character: the AI's half of it
    // (the last met) has been met and is free to be taken over; with none,
    // it may.
    static bool MayTakeOver(const Dosk_ServerEntity_Player& rxCharacter);
    // Cameras 0 and 1 faded in at once; the switch back to idle.
    static void CancelSwitch();

    u32 m_uControllingPlayer = 999;
    u32 m_uRespawnGuid = 999;
    f32 m_fImmunityTime = 0.0f;
    u32 m_uThoughtBubbleReason = 0;
    u32 m_xPlayerFlags = PLAYER_LOW_HEALTH_ENABLED;

    // An effect on the own client half through the physical object (0x8064).
    void SendEffectAttachment(unsigned int uEffect, u32 uID) const;
};
