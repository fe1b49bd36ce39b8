#pragma once
// The four characters' HUDs: each its page, its bars, its variables under
// "HUD.<character>.", its collectible table and count notice, and the
// upgrade checks that raise power-up screens. What a character shows of its
// own abilities (ammunition, meters, the mob) comes from its client half.
#include "game/frontend/Dosk_Player_HUD.h"

// What every character's HUD keeps in statics of its own class.
struct Dosk_Character_HUD_Statics
{
    bool bHUDVisible = false;
    bool bHealthActive = false;
    bool bCameraActive = false;
    bool bInvincible = false;
    bool bInvincibleFlash = false;
    bool bShowPlayerCollectible = false;
    bool bPowerBarVisible = false;
    u32 uNumCollectibles = 0;
    u32 uTotalCollectibles = 0;
    f32 fCollectibleTimeout = 0.0f;
};

// The part the four share; T names the character's constants and table.
template <class T> class Dosk_Character_HUD : public Dosk_Player_HUD
{
public:
    explicit Dosk_Character_HUD(Dosk_ClientEntity_PhysicalObject* pxActor);
    ~Dosk_Character_HUD() override;

    static void Initialise(bool bPresent);
    static void Shutdown();
    static void SetupStatics();
    // The count notice on the character's page: shown for 5 s with found not 0.
    static void ShowPlayerCollectible(unsigned int uFound, unsigned int uTotal);
    static void UpdatePlayerCollectible();
    // The table's entry; -1 for a row or column above 15.
    static int GetCollectibleBitIndex(int iRow, int iColumn);
    // The entry of the row the level name finds (row 0 when none); -1 for a
    // null name or a column of 16 or more.
    static int GetCollectibleBitIndex(const char* pszLevelName, int iColumn);
    static bool DoesCollectibleExistInGame(int iBit);
    static unsigned int GetNumberOfValidCollectiblesInGame();

    u32 GetPlayerHudMenuID() const override { return T::PAGE; }
    u32 GetPlayerHealthBarID() const override { return T::HEALTH_BAR; }
    u32 GetPlayerPowerBarID() const override { return T::POWER_BAR; }
    const HashPair* GetRepositionList() const override { return T::s_axReposition; }
    u32 GetRepositionListSize() const override { return sizeof(T::s_axReposition) / sizeof(T::s_axReposition[0]); }
    const CollectibleRow* GetCollectibleData() const override { return T::s_axCollectibles; }
    bool PlayerHasCollectible(unsigned int uBit) const override;
    void SetHealthActive(bool b) override { s_xStatics.bHealthActive = b; }
    void SetPlayerCameraVisible(bool b) override { s_xStatics.bCameraActive = b; }
    void SetPlayerIsInvincible(bool bOn, bool bBlink) override
    {
        s_xStatics.bInvincible = bOn;
        s_xStatics.bInvincibleFlash = bBlink;
    }
    void SetPowerBarVisible(bool b) override { s_xStatics.bPowerBarVisible = b; }

    static Dosk_Character_HUD_Statics s_xStatics;
};

class Dosk_Pimm_HUD : public Dosk_Character_HUD<Dosk_Pimm_HUD>
{
public:
    enum : u32
    {
        PAGE = 0xF2BF4AAE,
        HEALTH_BAR = 0xF28ABEE4,
        POWER_BAR = 0x9358A5A3,
        FOUND = 0x6B53FA20,
        TOTAL = 0x7894DC3D,
        COLLECTIBLE_BITS = 80,
        ELEMENT_AMMO = 0x8E63A2A8,
        // The heart and bars, and where they stand in a right-hand view.
        BARS = 0xA20A5D31,
        BARS_SPLIT = 0xC15D0D09,
    };
    static constexpr const char* PAGE_FILE = "GUIMenu\\PimmHUD.guiBE";
    static constexpr int INDEX = 0;
    static const Orvan_WChar* const s_apszVarNames[7];
    static const HashPair s_axReposition[2];
    static const CollectibleRow s_axCollectibles[CHARACTER_ROWS];
    static const u8* CollectedBits();

    explicit Dosk_Pimm_HUD(Dosk_ClientEntity_PhysicalObject* pxActor);
    void Update() override;
    void Render() override;
    void CheckForUpgrades() override;
    // While Pimm holds his slingshot out.
    bool ShouldShowSoftLock() const override;
    static void RegisterOwnVariables();
    // The winged-flight game's course column and the arrow to the next ring.
    void Render_PimmWings();
    // The next ring along the course (toward smaller x) once the stored one
    // is reached: the nearest active ring still ahead.
    static void UpdateNextRing(float fPlayerX);
    // The arrow's size swings between 96 and 128 pixels, 128 a second.
    static void UpdateArrowSize(float fTime);
    static constexpr u32 TEXTURE_PARACHUTE_MARKER = 0x5BD5C81Cu;
    static constexpr u32 TEXTURE_PLAYER_MARKER = 0x5BCF6AFDu;
    static constexpr u32 TEXTURE_RING_ARROW = 0x1E17974Du;
    static bool dbg_bRenderPimmWingsHUD;
    static f32 s_fNextRingX, s_fArrowSizeCounter;
    static bool s_bIsCountingUp;

    static constexpr u32 SOUND_NEAR_HOOK = 0x9A91BFC6u;
    static bool s_bNearHook, s_bCatapultVisible, s_bWasNearHook;
    // The ring the winged-flight game expects next; 999 for none.
    static u32 s_uNextRingGuid;
    static u32 s_uCatapultLevel, s_uGlideLevel;
    static bool s_abAmmoVisible[14];

private:
    bool m_bWasGlide2, m_bWasSlingshot2, m_bHadGrapple;
};

class Dosk_Dorb_HUD : public Dosk_Character_HUD<Dosk_Dorb_HUD>
{
public:
    enum : u32
    {
        PAGE = 0xBEBCDDBC,
        HEALTH_BAR = 0x1C6A627C,
        POWER_BAR = 0x1A46D885,
        FOUND = 0x86784BFE,
        TOTAL = 0x5BEC2E9B,
        COLLECTIBLE_BITS = 72,
        BAR_BALL = 0x26BD2052,
        BAR_HELIUM = 0xE26025C4,
        BAR_GUMMI = 0x3375064E,
        BARS = 0x29913DD3,
        BARS_SPLIT = 0x4F9341A7,
    };
    static constexpr const char* PAGE_FILE = "GUIMenu\\DorbHUD.guiBE";
    static constexpr int INDEX = 1;
    static const Orvan_WChar* const s_apszVarNames[7];
    static const HashPair s_axReposition[2];
    static const CollectibleRow s_axCollectibles[CHARACTER_ROWS];
    static const u8* CollectedBits();

    explicit Dosk_Dorb_HUD(Dosk_ClientEntity_PhysicalObject* pxActor);
    void Update() override;
    void CheckForUpgrades() override;
    static void RegisterOwnVariables();

    static bool s_bBallOn, s_bBoostOn, s_bSlamOn, s_bSlamInAir, s_bHeliumOn, s_bGummiOn;
    static bool s_bHasDorbBallCalories, s_bHasHeliumCalories, s_bHasGummiCalories;

private:
    bool m_bHadHelium, m_bHadGummi;
};

class Dosk_Yela_HUD : public Dosk_Character_HUD<Dosk_Yela_HUD>
{
public:
    enum : u32
    {
        PAGE = 0x4487E9A4,
        HEALTH_BAR = 0xB7F082C6,
        POWER_BAR = 0x2F92158F,
        FOUND = 0x703422B4,
        TOTAL = 0xC60D2FD1,
        COLLECTIBLE_BITS = 56,
        BAR_SAXOPHONE = 0x235A7A9F,
    };
    static constexpr const char* PAGE_FILE = "GUIMenu\\YelaHUD.guiBE";
    static constexpr int INDEX = 2;
    static const Orvan_WChar* const s_apszVarNames[7];
    static const HashPair s_axReposition[1];
    static const CollectibleRow s_axCollectibles[CHARACTER_ROWS];
    static const u8* CollectedBits();

    explicit Dosk_Yela_HUD(Dosk_ClientEntity_PhysicalObject* pxActor);
    void Update() override;
    // No fixed-camera icon while she steers the hand.
    bool ShouldHideCameraIcon() const override;
    void CheckForUpgrades() override;
    static void RegisterOwnVariables();

    static bool s_bSaxaphoneOn, s_bHOOIsActive, s_bHOOCanPickup, s_bHOOCanFlick, s_bHOOCanUseLightning;

private:
    bool m_bHadFlick, m_bHadLightning, m_bWasSax2;
};

class Dosk_Trune_HUD : public Dosk_Character_HUD<Dosk_Trune_HUD>
{
public:
    enum : u32
    {
        PAGE = 0x683C1E53,
        HEALTH_BAR = 0x9D7C21B3,
        POWER_BAR = 0x40C5DDE5,
        FOUND = 0x6B684A9E,
        TOTAL = 0xC4D7053B,
        COLLECTIBLE_BITS = 32,
        ELEMENT_ITEM_CURRENT = 0x7C6F0BFE,
        ELEMENT_ITEM_NEEDED = 0xAF32EE9B,
        ELEMENT_MOB_MEMBERS = 0xC527AD62,
        ELEMENT_FREE_MEMBERS = 0x3842D085,
        ICON_GROUP = 0x1B79C1C9,
        ICON_REFERENCE = 0x286C551B,
    };
    static constexpr const char* PAGE_FILE = "GUIMenu\\TruneHUD.guiBE";
    static constexpr int INDEX = 3;
    static const Orvan_WChar* const s_apszVarNames[7];
    static const HashPair s_axReposition[1];
    static const CollectibleRow s_axCollectibles[CHARACTER_ROWS];
    static const u8* CollectedBits();

    explicit Dosk_Trune_HUD(Dosk_ClientEntity_PhysicalObject* pxActor);
    void Update() override;
    void CheckForUpgrades() override;
    void RenderPlayerSpecificTarget(f32 fLeft, f32 fRight, f32 fTop, f32 fLower, bool bHide) override;
    // The soft lock shows while her horn is out.
    bool ShouldShowSoftLock() const override;
    static void RegisterOwnVariables();

    static bool s_bWibbActive, s_bBullhornOn, s_bOrdersOn, s_bTargetOn;
    static bool s_bShowBuildIcon, s_bShowDestroyIcon, s_bShowWaitIcon, s_bShowNPCIcon;
    static bool s_bShowItemCounter, s_bShowGlobalCounter;

private:
    bool m_bWasMob2;
};
