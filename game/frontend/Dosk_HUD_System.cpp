/*
 * Keeps up to four character HUDs in s_apxPlayerSlots and draws them together with the shared
 * pages. RegisterHUD creates a HUD in the first empty slot and UnregisterHUD deletes it, so the
 * slots own their HUDs; the look-ups scan the same array and pass over empty slots. Render goes
 * from player HUDs to health bars, the global page and one interrupt page, and the number of
 * active players it counts on the way decides where the fade is drawn. Widget values leave as GUI
 * messages through the Post methods.
 */
#include "game/frontend/Dosk_HUD_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_MessagePump.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/input/Orvan_Input.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/frontend/Dosk_Character_HUD.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "game/objects/Dosk_ClientEntity_DestructibleObject.h"
#include "game/objects/Dosk_ServerEntity_StartPoint.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_Generic_HUD* Dosk_HUD_System::s_apxPlayerSlots[NUM_SLOTS] = {};
u32 Dosk_HUD_System::s_uNumActivePlayers = 0;

namespace
{
constexpr u32 GUI_SET_VALUE = 0x10001;
constexpr u32 GAME_SENDER = 0xFFFFFFFFu;
constexpr u32 SENDER_PROGRESS_BAR = 2008;
constexpr u32 SENDER_NUMERIC = 2009;

// The cast is unchecked and relies on the slots holding nothing but the character HUDs that
// RegisterHUD creates.
Dosk_Player_HUD* PlayerHUD(Dosk_Generic_HUD* pxHUD) { return static_cast<Dosk_Player_HUD*>(pxHUD); }
} // namespace

namespace
{
// The fraction as a percentage, rounded half away from zero.
int RoundedPercent(f32 fFraction)
{
    // A fraction that is not finite counts as 0, and the percentage is held to a million either
    // way so that the conversion to int stays defined. 0.125 becomes 12.5 and rounds to 13; -0.125
    // gives -13.
    const f32 fPercent = std::isfinite(fFraction) ? fFraction * 100.0f : 0.0f;
    return static_cast<int>(std::round(fPercent < -1e6f ? -1e6f : (fPercent > 1e6f ? 1e6f : fPercent)));
}

void PostProgressBar(u32 uElement, int iValue)
{
    Orvan_GUIMenu_MessagePump::PostMessage(uElement, GAME_SENDER, GUI_SET_VALUE, SENDER_PROGRESS_BAR,
                                           static_cast<u32>(iValue));
}
} // namespace

void Dosk_HUD_System::PostProgressValue(u32 uElement, f32 fFraction)
{
    // Rounding comes before the scaling, so the hundredths are whole percents: 0.456 rounds to 46
    // and posts 4600, not 4560.
    PostProgressBar(uElement, RoundedPercent(fFraction) * 100);
}

void Dosk_HUD_System::PostProgressPercent(u32 uElement, f32 fFraction)
{
    PostProgressBar(uElement, RoundedPercent(fFraction));
}

void Dosk_HUD_System::PostNumericValue(u32 uElement, int iValue)
{
    Orvan_GUIMenu_MessagePump::PostMessage(uElement, GAME_SENDER, GUI_SET_VALUE, SENDER_NUMERIC, static_cast<u32>(iValue));
}

void Dosk_HUD_System::Initialise()
{
    // The slots are emptied without a delete, so HUDs of an earlier level must have gone through
    // UnregisterHUD by now or they are lost.
    for (Dosk_Generic_HUD*& px : s_apxPlayerSlots)
        px = nullptr;
    s_uNumActivePlayers = 0;
    Orvan_CommandConsole::AddVar(u"HUD.Global.NumActivePlayers", &s_uNumActivePlayers, 0u, 2u,
                                 Orvan_CommandConsole::REMOVE_AT_RESET, 0);
    bool bPimm = false, bDorb = false, bYela = false, bTrune = false;
    // One pass over the level's start points finds which characters it offers, and each
    // character's HUD is then told whether its own was among them. Destroyed start points do not
    // count.
    Dosk_ServerEntity_StartPoint::s_xList.ForEach([&](const Dosk_ServerEntity_StartPoint* p) {
        if (p->IsDestroyed())
            return;
        switch (p->GetCharacterClass())
        {
        case CLASS_PIMM: bPimm = true; break;
        case CLASS_DORB: bDorb = true; break;
        case CLASS_YELA: bYela = true; break;
        case CLASS_TRUNE: bTrune = true; break;
        default: break;
        }
    });
    Dosk_Player_HUD::Initialise();
    Dosk_Pimm_HUD::Initialise(bPimm);
    Dosk_Dorb_HUD::Initialise(bDorb);
    Dosk_Yela_HUD::Initialise(bYela);
    Dosk_Trune_HUD::Initialise(bTrune);
}

void Dosk_HUD_System::BeginLevel() { Dosk_Player_HUD::ResetForNewLevel(); }

void Dosk_HUD_System::Shutdown()
{
    Dosk_Player_HUD::Shutdown();
    Dosk_Pimm_HUD::Shutdown();
    Dosk_Dorb_HUD::Shutdown();
    Dosk_Yela_HUD::Shutdown();
    Dosk_Trune_HUD::Shutdown();
}

Dosk_Generic_HUD* Dosk_HUD_System::RegisterHUD(Dosk_ClientEntity_PhysicalObject* pxEntity)
{
    if (!pxEntity)
        return nullptr;
    const u16 uClass = pxEntity->GetClassification();
    if (!IsHUDClass(uClass))
        return nullptr;
    for (Dosk_Generic_HUD*& rpxSlot : s_apxPlayerSlots)
    {
        if (rpxSlot)
            continue;
        Dosk_Generic_HUD* pxHUD = nullptr;
        switch (uClass)
        {
        case CLASS_PIMM: pxHUD = new (std::nothrow) Dosk_Pimm_HUD(pxEntity); break;
        case CLASS_DORB: pxHUD = new (std::nothrow) Dosk_Dorb_HUD(pxEntity); break;
        case CLASS_YELA: pxHUD = new (std::nothrow) Dosk_Yela_HUD(pxEntity); break;
        // IsHUDClass has let only four classes through, so this is CLASS_TRUNE. A class added to
        // IsHUDClass needs its own case here, or it would get this HUD.
        default: pxHUD = new (std::nothrow) Dosk_Trune_HUD(pxEntity); break;
        }
        // When the allocation fails the slot stays null, and therefore free, and the caller gets
        // null.
        rpxSlot = pxHUD;
        return pxHUD;
    }
    Orvan_CommandConsole::Printf("HUD: no free slot for the character of class 0x%X", uClass);
    return nullptr;
}

void Dosk_HUD_System::UnregisterHUD(Dosk_Generic_HUD* pxHUD)
{
    if (!pxHUD)
        return;
    for (Dosk_Generic_HUD*& rpxSlot : s_apxPlayerSlots)
    {
        if (rpxSlot == pxHUD)
        {
            // With the slot emptied first, a look-up made while the HUD is being destroyed no
            // longer finds it.
            rpxSlot = nullptr;
            delete pxHUD;
            return;
        }
    }
}

Dosk_Generic_HUD* Dosk_HUD_System::GetCharacterHUD(unsigned short uClassID)
{
    // When two actors share a class, the one in the lower slot is returned.
    for (Dosk_Generic_HUD* pxHUD : s_apxPlayerSlots)
        if (pxHUD && pxHUD->GetActor() && pxHUD->GetActor()->GetClassification() == uClassID)
            return pxHUD;
    return nullptr;
}

Dosk_Generic_HUD* Dosk_HUD_System::GetHUDByIndex(unsigned int uSlot)
{
    return uSlot < NUM_SLOTS ? s_apxPlayerSlots[uSlot] : nullptr;
}

bool Dosk_HUD_System::IsLockedTargetOfAnyHUD(unsigned int uGUID)
{
    for (Dosk_Generic_HUD* pxHUD : s_apxPlayerSlots)
    {
        if (!pxHUD)
            continue;
        const auto* pxPlayer = dynamic_cast<const Dosk_ClientEntity_Player*>(pxHUD->GetActor());
        // NO_GUID is ruled out separately; otherwise asking about NO_GUID would match a player who
        // has nothing locked.
        if (pxPlayer && pxPlayer->GetLockedGuid() != Orvan_Entity::NO_GUID && pxPlayer->GetLockedGuid() == uGUID)
            return true;
    }
    return false;
}

void Dosk_HUD_System::Update()
{
    Dosk_Player_HUD::SetCanDropin(Orvan_Input::GetNumConnectedControllers() > 1 && Dosk_Game_Core::CanPlayer2DropIn());
}

bool Dosk_HUD_System::IsHUDVisible()
{
    return !Dosk_Game_Core::IsPaused() && !Dosk_Menus::s_bVyrMapActive && !Orvan_Render::GetCutsceneHasCameraControl() &&
           !Dosk_ClientEntity_Player::GetChatCamHasCameraControl();
}

void Dosk_HUD_System::Render()
{
    // The count is published only after the loop, so while the player HUDs render,
    // s_uNumActivePlayers still holds the previous frame's number. A hidden HUD publishes 0.
    u32 uActive = 0;
    if (IsHUDVisible())
    {
        for (Dosk_Generic_HUD* pxHUD : s_apxPlayerSlots)
        {
            if (!pxHUD)
                continue;
            const auto* pxPlayer = dynamic_cast<const Dosk_ClientEntity_Player*>(pxHUD->GetActor());
            if (pxPlayer && pxPlayer->IsActive())
                ++uActive;
            pxHUD->Render();
        }
    }
    s_uNumActivePlayers = uActive;
    Dosk_ClientEntity_DestructibleObject::RenderHealthBars();
    // With two or more active players the fade lies beneath the global and interrupt pages; with
    // one or none it is drawn at the very end, over them. The two tests are opposites, so a count
    // that holds still gives one fade a frame.
    if (s_uNumActivePlayers > 1)
        Dosk_Game_Core::RenderFade();
    Orvan_Camera::SetToDefaults();
    Orvan_GUIMenu_Draw::AllowFullScreenRendering();

    // This asks for less than IsHUDVisible: the global page is still drawn while a cutscene or the
    // chat camera holds the view.
    if (!Dosk_Game_Core::IsPaused() && !Dosk_Menus::s_bVyrMapActive)
    {
        if (Orvan_GUIMenu_Menu_Page* pxGlobal = Orvan_GUIMenu_System::GetMenuPageByID(Dosk_Player_HUD::PAGE_GLOBAL))
        {
            if (s_uNumActivePlayers >= 2)
                Dosk_Player_HUD::RepositionGlobalHUDForSplitscreen();
            else
                Dosk_Player_HUD::UnrepositionGlobalHUDForSplitscreen();
            // The display is flushed before each switch of the offset flag, so that queued drawing
            // goes out under the setting it was queued with.
            if (!Orvan_GUIMenu_Draw::s_bOffsetForWidescreen)
            {
                Orvan_GUIMenu_Draw::FlushDisplay();
                Orvan_GUIMenu_Draw::s_bOffsetForWidescreen = true;
            }
            pxGlobal->Update(1.0f);
            pxGlobal->Render(0);
            if (Orvan_GUIMenu_Draw::s_bOffsetForWidescreen)
            {
                Orvan_GUIMenu_Draw::FlushDisplay();
                Orvan_GUIMenu_Draw::s_bOffsetForWidescreen = false;
            }
        }
    }

    if (!Orvan_Render::GetCutsceneHasCameraControl())
    {
        // One interrupt page is drawn at most. With no cliche, two collectible and one power-up
        // interrupt active, the collectible page wins and the power-up page waits.
        u32 uPage = 0;
        if (Dosk_Player_HUD::s_uNumActiveClicheInterrupts)
            uPage = Dosk_Player_HUD::PAGE_INTERRUPT_CLICHE;
        else if (Dosk_Player_HUD::s_uNumActiveCollectibleInterrupts)
            uPage = Dosk_Player_HUD::PAGE_INTERRUPT_COLLECTIBLE;
        else if (Dosk_Player_HUD::s_uNumActivePowerupInterrupts)
            uPage = Dosk_Player_HUD::PAGE_INTERRUPT_POWERUP;
        if (Orvan_GUIMenu_Menu_Page* pxPage = uPage ? Orvan_GUIMenu_System::GetMenuPageByID(uPage) : nullptr)
        {
            pxPage->Update(1.0f);
            pxPage->Render(0);
        }
    }
    Orvan_GUIMenu_Draw::FlushDisplay();
    // Cleared at the end of each frame, so whoever shows a subtitle has to set it again for the
    // next one.
    Dosk_Player_HUD::s_bSubtitleVisible = false;
    if (s_uNumActivePlayers <= 1)
        Dosk_Game_Core::RenderFade();
}

void Dosk_HUD_System::RenderHUDForDestructible(const Dosk_ClientEntity_PhysicalObject* pxObject, bool bInverted)
{
    if (!pxObject || !IsHUDVisible())
        return;
    for (Dosk_Generic_HUD* pxHUD : s_apxPlayerSlots)
        if (pxHUD)
            PlayerHUD(pxHUD)->RenderLockedHUD(pxObject, false, false, true, bInverted, true);
}
