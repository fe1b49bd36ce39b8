#pragma once
// The server half of a playable character's player entity. Only what the
// entity hooks use exists so far: the list of live players, the look-ups by
// class and by controlling local player; its factory records the call and
// skips the entity's part of the level data.
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"

class Orvan_RecordCodec;
class Dosk_ServerEntity_StartPoint;

class Dosk_ServerEntity_Player : public Dosk_ServerEntity_Actor
{
public:
    // The per-level console commands; none yet.
    static void AddConsoleCommands() {}
    // The class of the characters, as their entity chunks name them.
    static constexpr u16 CLASS_PIMM = 0x8009;
    static constexpr u16 CLASS_DORB = 0x800A;
    static constexpr u16 CLASS_YELA = 0x800B;
    static constexpr u16 CLASS_TRUNE = 0x800D;

    Dosk_ServerEntity_Player(unsigned int uGUID, unsigned short uClassId);
    ~Dosk_ServerEntity_Player() override;

    static Dosk_ServerEntity_Player* CreateFromChunkBuffer(unsigned int uGUID, unsigned short uClassId,
                                                           Orvan_RecordCodec& rxRecord);
    // The character of a start point, GUID 2000 + its index; none until
    // the characters are built.
    static Dosk_ServerEntity_Player* CreateAtStartPoint(const Dosk_ServerEntity_StartPoint&) { return nullptr; }

    // 2010/2020 Dorb, 2011/2021 Pimm, 2012/2022 Yela, 2013/2023 Trune: the
    // first live player of that class; null for other values.
    static Dosk_ServerEntity_Player* FindPlayerForMetaGUID(unsigned int uMetaGUID);
    // The live player controlled by the local player 1000 or 1001, or null.
    static Dosk_ServerEntity_Player* FindPlayerControlledBy(unsigned int uLocalPlayerGUID);

    void SetControllingPlayer(unsigned int uLocalPlayerGUID) { m_uControllingPlayer = uLocalPlayerGUID; }
    unsigned int GetControllingPlayer() const { return m_uControllingPlayer; }

    // The character a newly connected local player takes: until player
    // switching exists, the first live player left to the AI.
    static Dosk_ServerEntity_Player* FindPlayerForNewNetworkPlayerGUID(unsigned int uPlayerGUID, bool bQuiet);
    // 999 hands the character back to the AI. The switch is not shown yet.
    void SetUnderHumanControl(unsigned int uPlayerGUID, const void* pxUnused, bool bShowSwitch);
    // A player switch under way; none until switching exists.
    static void UpdatePlayerSwitch() {}
    void SetRespawnGuid(unsigned int uGUID) { m_uRespawnGuid = uGUID; }
    unsigned int GetRespawnGuid() const { return m_uRespawnGuid; }
    // Re-reads what the bought upgrades change; the characters supply it.
    virtual void RefreshFromUpgrades() {}

    // 0 while no player switch is under way.
    static u32 s_ePlayerSwitchState;
    // Character types the two local players last had; 0 for none.
    static u32 s_uPlayer0LastCharacterType;
    static u32 s_uPlayer1LastCharacterType;

    static Orvan_Hashed_List<Dosk_ServerEntity_Player> s_xList;

private:
    u32 m_uControllingPlayer = 999;
    u32 m_uRespawnGuid = 0;
};
