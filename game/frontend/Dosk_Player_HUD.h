#pragma once
// The HUD of one playable character and, in its statics, the shared in-game
// HUD state the GUI pages read through the "HUD.*" console variables and
// the values posted to their elements: health and power bars, the buddy,
// the level counters, boss bars, houses, notices, subtitles, the target
// reticle and health bars, the interrupt screens and the collectible
// tables.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Dosk_ClientEntity_PhysicalObject;
class Dosk_ClientActor_NPC;
class Dosk_ClientEntity_Actor;
class Dosk_ClientEntity_Player;

// The base of every HUD object: the client entity it belongs to.
class Dosk_Generic_HUD
{
public:
    explicit Dosk_Generic_HUD(Dosk_ClientEntity_PhysicalObject* pxActor) : m_pxActor(pxActor) {}
    virtual ~Dosk_Generic_HUD() { m_pxActor = nullptr; }
    virtual void Update() {}
    virtual void Render() {}
    virtual Dosk_ClientEntity_PhysicalObject* GetActor() const { return m_pxActor; }

    Dosk_Generic_HUD(const Dosk_Generic_HUD&) = delete;
    Dosk_Generic_HUD& operator=(const Dosk_Generic_HUD&) = delete;

protected:
    Dosk_ClientEntity_PhysicalObject* m_pxActor;
};

class Dosk_Player_HUD : public Dosk_Generic_HUD
{
public:
    // Pages and elements by the name hash of their names in the HUD files.
    enum : u32
    {
        PAGE_GLOBAL = 0x8816A3BD,
        PAGE_INTERRUPT_CLICHE = 0x9B7C047B,
        PAGE_INTERRUPT_COLLECTIBLE = 0x59CE74FF,
        PAGE_INTERRUPT_POWERUP = 0x421BB19B,
        ELEMENT_FLAG_COUNT = 0x179E8DC0,
        ELEMENT_COUNTDOWN = 0x62F7F933,
        ELEMENT_HOUSE_COUNT = 0xAD17F5A2,
        ELEMENT_BUDDY_HEALTH = 0x55DC0B07,
        ELEMENT_BOSS_HEALTH = 0x8D81CC1C,
        ELEMENT_SUBTITLE = 0x0BA8EE2A,
        ELEMENT_TUTORIAL_TEXT = 0x317F653C,
        ELEMENT_CLICHES_COLLECTED = 0x931AB25E,
        ELEMENT_CLICHE_NUMBER = 0xE23D328C,
        ELEMENT_COLLECTIBLES_FOUND = 0x4D8B09F6,
        ELEMENT_COLLECTIBLES_IN_LEVEL = 0xDE7DDD78,
        ELEMENT_GLOBAL_FOUND = 0xE11168C8,
        ELEMENT_GLOBAL_TOTAL = 0x74B140E5,
        TEXT_PAGE_OBJECTIVES = 0x05DF63C0,
        SOUND_HEALTH_UPGRADE = 0x80485C07,
    };
    static constexpr u32 NO_GUID = 999;
    static constexpr int COUNTER_TYPES = 5;
    static constexpr f32 TICK_TIME = 0.2f;
    static constexpr f32 NOTICE_TIME = 3.0f;
    static constexpr f32 COLLECTIBLE_TIME = 5.0f;
    static constexpr f32 INTERRUPT_PROMPT_TIME = 0.5f;
    // The continue control of an interrupt screen.
    static constexpr int CONTROL_CONTINUE = 82;
    // The level of the first episode (its ball and drop-in rules, its first
    // power pick-up).
    static bool IsEpisode1Level();

    enum GESTURE_ICON : u32
    {
        GESTURE_NONE = 0,
    };
    // An element moved for split screen and the element whose place it takes.
    struct HashPair
    {
        u32 uElement;
        u32 uAnchor;
    };
    // A row of a collectible table: an episode (0 to 15, its level code the
    // menus' episode table) or a level code of its own, and sixteen bit
    // indices, -1 for none. A row with neither ends the table; a row whose
    // code is unknown matches no level.
    struct CollectibleRow
    {
        i8 iEpisode;
        const char* pszLevel;
        i8 aiBits[16];
    };
    static const char* RowCode(const CollectibleRow& rxRow);
    static bool IsTableEnd(const CollectibleRow& rxRow) { return rxRow.iEpisode < 0 && !rxRow.pszLevel; }
    static constexpr u32 CLICHE_ROWS = 20;
    static constexpr u32 CHARACTER_ROWS = 16;

    explicit Dosk_Player_HUD(Dosk_ClientEntity_PhysicalObject* pxActor);
    ~Dosk_Player_HUD() override;

    void Update() override;
    void Render() override;

    virtual void RepositionPlayerHUDForSplitscreen();
    virtual void UnrepositionPlayerHUDForSplitscreen();
    virtual int GetNumberOfCollectiblesFoundInLevel(int iLevel);
    virtual int GetNumberOfCollectiblesInLevel(int iLevel);
    virtual void RenderLockedHUD(const Dosk_ClientEntity_PhysicalObject* pxObject, bool bLocked, bool bHard,
                                 bool bBarOnly, bool bInverted, bool bFromDestructible);
    virtual u32 GetPlayerHudMenuID() const { return 0; }
    virtual u32 GetPlayerHealthBarID() const { return 0; }
    virtual u32 GetPlayerPowerBarID() const { return 0; }
    virtual const HashPair* GetRepositionList() const { return nullptr; }
    virtual u32 GetRepositionListSize() const { return 0; }
    virtual void RenderTarget();
    virtual void RenderPlayerSpecificTarget(f32, f32, f32, f32, bool) {}
    virtual bool PlayerHasCollectible(unsigned int) const { return false; }
    // Upgrade checks that raise power-up screens; the characters check theirs
    // first and end with this one.
    virtual void CheckForUpgrades();
    virtual const CollectibleRow* GetCollectibleData() const { return nullptr; }
    virtual void SetHealthActive(bool) {}
    virtual bool ShouldShowSoftLock() const { return false; }
    virtual void SetPlayerCameraVisible(bool) {}
    virtual void SetPlayerIsInvincible(bool, bool) {}
    virtual bool ShouldHideCameraIcon() const { return false; }
    virtual void SetPowerBarVisible(bool) {}

    // The actor as a client player; null otherwise.
    const Dosk_ClientEntity_Player* GetPlayer() const;
    // After a collectible interrupt: the count notice of this character.
    void RecalculateCollectibleCounts();

    // On the loading thread: the variables, then the three page files.
    static void Initialise();
    static void Shutdown();
    static void SetupStatics();
    static void ResetForNewLevel();
    // Type 1 to 4 with a GUID switches on that counter; anything else none.
    static void SetupHUDTrigger(unsigned int uGUID, int iType);
    // Message 0x8031: three house GUIDs and a flag word (big-endian).
    static void RegisterHousesWithHUD(const u8* pucData, u32 uSize);
    static void UpdateHouseStatusHUD();
    // Posts the count or writes the time of the counter's entity.
    static void UpdateCounter();
    static void NotifyOfNewObjective();
    static void NotifyOfObjectiveComplete();
    static void ObjectiveScreenOpened();
    static void NotifyHUDOfCheckpoint();
    static void NotifyHUDOfCheckpointLoaded(bool bLoaded);
    static void ShowGestureIcon(GESTURE_ICON eIcon);
    static void SetCanDropin(bool bCan);
    // The dialogue's subtitle hook: runs every frame while a line stands.
    static void RenderSubtitles(const Orvan_WChar* pszText);
    // Moves the pairs' elements to their anchors, keeping their places in a
    // new array; puts them back and frees it.
    static void RepositionHUDForSplitscreen(u32 uPageID, const HashPair* pxPairs, u32 uCount, Orvan_Vector_3** ppxSaved);
    static void UnrepositionHUDForSplitscreen(u32 uPageID, const HashPair* pxPairs, u32 uCount,
                                              Orvan_Vector_3** ppxSaved);
    static void RepositionGlobalHUDForSplitscreen();
    static void UnrepositionGlobalHUDForSplitscreen();
    static bool CommandConsoleMenuInitHook(bool bHelp);
    static bool CommandConsoleMenuShutdownHook(bool bHelp);

    // Interrupt screens, the tutorial text and the collectible tables.
    static void DisplayTutorialText(unsigned int uTextID, unsigned int uUnused);
    static void DisplayClicheInterrupt(unsigned int uCliche);
    static void DisplayPowerupInterrupt(unsigned int uPowerup);
    // Each character's collectible; the bit is not needed.
    static void DisplayPimmCollectibleInterrupt(unsigned int uUnused = 0);
    static void DisplayDorbCollectibleInterrupt(unsigned int uUnused = 0);
    static void DisplayYelaCollectibleInterrupt(unsigned int uUnused = 0);
    static void DisplayTruneCollectibleInterrupt(unsigned int uUnused = 0);
    static void DisplayPowerCollectionInterrupt();
    static void DisplayInvincibilityInterrupt() {}
    static void CloseInterrupts();
    static bool AreInterruptsAllowed();
    static f32 GetCollectibleTimeout() { return COLLECTIBLE_TIME; }
    static int GetNumberOfClichesFound(int iLevel);
    static int GetNumberOfCliches(int iLevel);
    static bool IsClicheValid(int iCliche);
    // The row of a table for a level: -1 the current level (first row whose
    // code the upper-cased level name contains), else the row itself; null
    // when the level is in no row.
    static const CollectibleRow* FindRow(const CollectibleRow* pxTable, u32 uRows, int iLevel);
    static int FindRowByName(const CollectibleRow* pxTable, u32 uRows, const char* pszLevelName);
    static bool LevelNameContains(const char* pszCode);

    static const CollectibleRow s_axCliches[CLICHE_ROWS];

    // Shared state, bound to the console variables of the same meaning.
    static bool s_bCameraIconActive;
    static bool s_bPlayerHealthBarActive;
    static bool s_bBuddyHealthBarActive;
    static u32 s_uBuddyFrame;
    static u32 s_uBuddyHealth;
    static bool s_bBuddyIsIdle;
    static bool s_bBuddyIsRunning;
    static bool s_bBuddyIsFighting;
    static bool s_bCollectibleHUDActive;
    static u32 s_uCollectibleToShow;
    static u32 s_uClicheToShow;
    static u32 s_uPowerupToShow;
    static bool s_bPowerBarVisible;
    static bool s_bDisplayTutorialText;
    static bool s_bPimmIsBuddy, s_bDorbIsBuddy, s_bYelaIsBuddy, s_bTruneIsBuddy;
    static bool s_abCounterEnabled[COUNTER_TYPES];
    static bool s_bBossHealthEnabled;
    static u32 s_uCurrentBoss;
    // A refused character switch shows the no-switch icon until the next tick.
    static bool s_bShowNoSwitchIcon;
    static bool s_bInvincible;
    static bool s_bObjectiveNotificationVisible;
    static bool s_bObjectiveCompleteVisible;
    static bool s_bCheckpointVisible;
    static u32 s_eGestureToShow;
    static u32 s_uMaxHealthLevel;
    static bool s_bInterruptContinueButtonActive;
    static bool s_bForceDorbBallOn;
    static bool s_bDisableInterruptScreens;
    static bool s_bHouseHUDEnabled;
    static u32 s_auHouseStatus[3];
    static bool s_bSubtitleVisible;
    static f32 s_fLeftScreenXOffset;
    static f32 s_fRightScreenXOffset;
    static bool s_bCanDropin;

    static u32 s_uReferences;
    // The entity that drives the counter (0 or 999 for none) and its type.
    static u32 s_uTriggerGUID;
    static i32 s_eCounterType;
    static u32 s_auHouseGuids[3];
    static bool s_abHouseDestroyed[3];
    static u32 s_uLastHealthLevel;
    static f32 s_fTutorialTextTimeoutStart;
    static f32 s_fCollectibleTimeoutStart;
    static f32 s_fCheckpointTimeout;
    static f32 s_fGestureTimeout;
    static f32 s_fObjectiveTimeout;
    static f32 s_fBuddyStatusTimeoutStart;
    static f32 s_fInterruptScreenTimeout;
    static bool s_bCheckpointLoaded;
    static bool s_bSinglePlayerLevel;
    static u32 s_uNumActiveClicheInterrupts;
    static u32 s_uNumActiveCollectibleInterrupts;
    static u32 s_uNumActivePowerupInterrupts;
    static u32 s_uLastSubtitleHash;
    static Orvan_Vector_3* s_pxOriginalElementPositions;
    static const HashPair s_axGlobalRepositionList[3];

    // The boss a client NPC is and its bar in percent: 1 the statue boss (a
    // third for each flap left), 2 the flying boss, 3 the ape; false for
    // others.
    static bool GetBossBar(const Dosk_ClientActor_NPC& rxNPC, u32& ruBoss, f32& rfPercent);
    // With one local player and no cutscene: the client half of the last
    // active buddy of another character than the player's; its is-buddy
    // flag is set, the others cleared.
    static const Dosk_ClientEntity_Actor* FindShownBuddy(u32 uOwnCharacterType);

protected:
    // The health upgrade level, 0 to 3.
    static u32 GetHealthUpgradeLevel();
    void SlowUpdate(const Dosk_ClientEntity_Player* pxPlayer, f32 fMaxHealth);
    void UpdateBossBar();
    // The buddy's bar, its health and what it is doing.
    static void UpdateBuddyBar(const Dosk_ClientEntity_Player* pxPlayer, f32 fMaxHealth);
    void UpdateTimeouts();
    void UpdateInterruptContinue();

    f32 m_fNextTickTime = 0.0f;
    Orvan_Vector_3 m_xLastPagePosition{-1.0f, -1.0f, -1.0f};
    Orvan_Vector_3* m_pxSavedElementPositions = nullptr;
    u32 m_uBlinkCounter = 0;
};
