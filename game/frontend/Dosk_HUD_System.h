#pragma once
// The per-player HUDs: four slots filled by the playable characters' client
// halves, the HUD's render pass (player HUDs, destructibles' health bars,
// fades, the global page, the interrupt pages) and the look-ups the rest of
// the game uses.
#include "engine/core/Orvan_Types.h"

class Dosk_ClientEntity_PhysicalObject;
class Dosk_Generic_HUD;

class Dosk_HUD_System
{
public:
    static constexpr u32 NUM_SLOTS = 4;
    // Client entity classes of the playable characters.
    enum : u16
    {
        CLASS_PIMM = 0x8009,
        CLASS_DORB = 0x800A,
        CLASS_YELA = 0x800B,
        CLASS_TRUNE = 0x800D,
    };
    static bool IsHUDClass(u32 uClassID)
    {
        return uClassID == CLASS_PIMM || uClassID == CLASS_DORB || uClassID == CLASS_YELA || uClassID == CLASS_TRUNE;
    }

    // On the loading thread: empty slots, the characters' pages and variables.
    static void Initialise();
    static void BeginLevel();
    static void Update();
    static void Render();
    static void Shutdown();

    // A HUD of the entity's character in the first free slot; null for any
    // other class, or when every slot is taken.
    static Dosk_Generic_HUD* RegisterHUD(Dosk_ClientEntity_PhysicalObject* pxEntity);
    // Destroys a registered HUD; others are ignored.
    static void UnregisterHUD(Dosk_Generic_HUD* pxHUD);
    static Dosk_Generic_HUD* GetCharacterHUD(unsigned short uClassID);
    static Dosk_Generic_HUD* GetHUDByIndex(unsigned int uSlot);
    static bool HasHUDForClass(unsigned int uClassID) { return GetCharacterHUD(static_cast<u16>(uClassID)) != nullptr; }
    // Whether a player's HUD shows the entity as its actor's locked target.
    static bool IsLockedTargetOfAnyHUD(unsigned int uGUID);
    // Every player HUD draws the object's bar for its own view.
    static void RenderHUDForDestructible(const Dosk_ClientEntity_PhysicalObject* pxObject, bool bInverted);

    // A progress bar's value: the fraction as a percentage, rounded, sent in
    // hundredths (the power and ball bars), or the rounded percentage itself
    // (the gas bars). A numeric widget's plain value.
    static void PostProgressValue(u32 uElement, f32 fFraction);
    static void PostProgressPercent(u32 uElement, f32 fFraction);
    static void PostNumericValue(u32 uElement, int iValue);
    // Whether the HUD draws this frame: not paused, not on the map screen,
    // no cutscene or chat camera holding the view.
    static bool IsHUDVisible();

    static Dosk_Generic_HUD* s_apxPlayerSlots[NUM_SLOTS];
    static u32 s_uNumActivePlayers;
};
