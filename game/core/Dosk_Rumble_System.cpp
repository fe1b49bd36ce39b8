/*
 * Fills two template tables at start-up and then plays rumbles from them by effect number. Numbers
 * below DOSK_RUMBLE_FIRST_WORLD go to a controller, found by stepping from a character's GUID to
 * the player who owns it and on to that player's local index; the others go to a position. A play
 * call returns the engine's handle, or -1 when it refuses the effect or finds no player, and
 * StopRumble accepts either. Initialise must run before an effect is played, since until then the
 * tables hold only default-constructed templates.
 */
#include "game/core/Dosk_Rumble_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Entity_Renderable.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Player.h"
#include "game/characters/Dosk_ServerEntity_Yela.h"
#include "game/frontend/Dosk_Menus.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Both tables have all 14 slots so that an effect number indexes them directly. Set-up fills slots
// 0 to 6 here and slots 7 to 13 in the world table; the rest stay as constructed.
Orvan_HUDRumble_Template Dosk_Rumble_System::s_axHUDRumbleTemplates[DOSK_RUMBLE_COUNT];
Orvan_WorldRumble_Template Dosk_Rumble_System::s_axWorldRumbleTemplates[DOSK_RUMBLE_COUNT];
// GetRumblerPosition tries these characters in this order, and the first live one owned by the
// player wins.
const u32 Dosk_Rumble_System::s_auPlayerActorGuids[5] = {2004, 2000, 2001, 2002, 2003};

namespace
{
// Means no entity; both users of it refuse before any list is searched.
constexpr u32 NO_GUID = 999;
} // namespace

void Dosk_Rumble_System::Initialise() { PlatformCreateDoskRumbles(); }

void Dosk_Rumble_System::PlatformCreateDoskRumbles()
{
    Orvan_Platform_Rumble* pxHit = Orvan_Rumble_System::ORVAN_STANDARD_RUMBLE_HIT;
    const struct
    {
        f32 fMaximum;
        f32 fSpeed;
    } axHUD[DOSK_RUMBLE_FIRST_WORLD] = {{0.5f, 2.0f}, {0.5f, 2.0f}, {0.5f, 0.5f}, {0.8f, 2.0f},
                                        {0.8f, 0.5f}, {1.0f, 2.0f}, {1.0f, 2.0f}};
    for (u32 i = 0; i < DOSK_RUMBLE_FIRST_WORLD; ++i)
    {
        Orvan_HUDRumble_Template xTemplate;
        xTemplate.Create(pxHit, axHUD[i].fMaximum, 0.0f, axHUD[i].fSpeed, 1);
        CreateDoskRumble(DoskRumbleEffect(i), xTemplate);
    }
    const struct
    {
        f32 fMaximum;
        f32 fSpeed;
        f32 fFar;
        f32 fNear;
    } axWorld[DOSK_RUMBLE_COUNT - DOSK_RUMBLE_FIRST_WORLD] = {
        {0.5f, 1.0f, 2.5f, 1.0f}, {0.5f, 0.5f, 2.5f, 1.0f}, {0.8f, 2.0f, 5.0f, 1.0f},  {0.8f, 1.0f, 7.5f, 2.0f},
        {0.8f, 0.5f, 7.5f, 2.0f}, {1.0f, 2.0f, 15.0f, 2.5f}, {1.0f, 1.0f, 15.0f, 2.5f},
    };
    for (u32 i = DOSK_RUMBLE_FIRST_WORLD; i < DOSK_RUMBLE_COUNT; ++i)
    {
        // The rows count from 0, so effect 7 reads row 0 and effect 13 reads row 6.
        const auto& rxRow = axWorld[i - DOSK_RUMBLE_FIRST_WORLD];
        Orvan_WorldRumble_Template xTemplate;
        xTemplate.Create(pxHit, rxRow.fMaximum, 0.0f, rxRow.fSpeed, 1, rxRow.fFar, rxRow.fNear);
        CreateDoskRumble(DoskRumbleEffect(i), xTemplate);
    }
}

void Dosk_Rumble_System::CreateDoskRumble(DoskRumbleEffect eEffect, const Orvan_HUDRumble_Template& rxTemplate)
{
    // A number of 14 or more, DOSK_RUMBLE_NONE included, is dropped, as it would write past the
    // table.
    if (eEffect < DOSK_RUMBLE_COUNT)
        s_axHUDRumbleTemplates[eEffect] = rxTemplate;
}

void Dosk_Rumble_System::CreateDoskRumble(DoskRumbleEffect eEffect, const Orvan_WorldRumble_Template& rxTemplate)
{
    if (eEffect < DOSK_RUMBLE_COUNT)
        s_axWorldRumbleTemplates[eEffect] = rxTemplate;
}

int Dosk_Rumble_System::PlayRumble(DoskRumbleEffect eEffect, unsigned int uGUID)
{
    // Effects without a HUD template would hold a pool slot and never play.
    if (eEffect >= DOSK_RUMBLE_FIRST_WORLD || uGUID == NO_GUID)
        return -1;
    const Dosk_ClientEntity_Player* pxCharacter = Dosk_ClientEntity_Player::s_xList.FindLive(uGUID);
    if (pxCharacter == nullptr)
        return -1;
    const Dosk_Player* pxPlayer = Dosk_Player::s_xList.FindLive(pxCharacter->GetOwnerGuid());
    if (pxPlayer == nullptr)
        return -1;
    // The engine call takes the local index plus one, so local player 0 is passed as 1.
    return Orvan_Rumble_System::AddHUDRumble(int(pxPlayer->GetLocalPlayerIndex()) + 1, s_axHUDRumbleTemplates[eEffect],
                                             false);
}

int Dosk_Rumble_System::PlayRumble(DoskRumbleEffect eEffect, Orvan_Vector_3 xPosition)
{
    if (eEffect < DOSK_RUMBLE_FIRST_WORLD || eEffect >= DOSK_RUMBLE_COUNT)
        return -1;
    return Orvan_Rumble_System::AddWorldRumble(xPosition, s_axWorldRumbleTemplates[eEffect], false);
}

int Dosk_Rumble_System::PlayAnyRumble(DoskRumbleEffect eEffect, unsigned int uGUID, Orvan_Vector_3 xPosition)
{
    // DOSK_RUMBLE_NONE is 14, so it takes the world path and comes back as -1 from the range check
    // there.
    if (eEffect >= DOSK_RUMBLE_FIRST_WORLD)
        return PlayRumble(eEffect, xPosition);
    return PlayRumble(eEffect, uGUID);
}

void Dosk_Rumble_System::StopRumble(int iHandle)
{
    if (iHandle != -1)
        Orvan_Rumble_System::StopRumble(iHandle);
}

bool Dosk_Rumble_System::IsRumbleActive(unsigned int uUser)
{
    // Users 0 and 1 are the menu's players 1 and 2; a higher user never vibrates.
    return uUser < 2 && Dosk_Menus::IsVibrateOn(uUser + 1);
}

bool Dosk_Rumble_System::GetRumblerPosition(unsigned int uGUID, Orvan_Vector_3& rxPosition)
{
    if (uGUID == NO_GUID)
        return false;
    // The GUID may be a player's or an entity's own. When no listed character is owned by it, it
    // is looked up as the entity itself.
    u32 uTarget = uGUID;
    for (u32 uActor : s_auPlayerActorGuids)
    {
        const Dosk_ClientEntity_Player* pxCharacter = Dosk_ClientEntity_Player::s_xList.FindLive(uActor);
        if (pxCharacter != nullptr && pxCharacter->GetOwnerGuid() == uGUID)
        {
            uTarget = uActor;
            break;
        }
    }
    // Yela's rumbles come from the hand while she channels it.
    if (const Dosk_ServerEntity_Yela* pxYela = Dosk_ServerEntity_Yela::s_xList.FindLive(uTarget))
        if (pxYela->GetRumblerPosition(rxPosition))
            return true;
    // The server half's rumble position is its current position: the
    // renderable half shows the same.
    const Orvan_Entity_Renderable* pxEntity = Orvan_Entity_Renderable::s_xList.FindLive(uTarget);
    if (pxEntity == nullptr)
        return false;
    rxPosition = pxEntity->GetCurrentPosition();
    return true;
}
