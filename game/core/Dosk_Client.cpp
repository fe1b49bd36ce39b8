/*
 * Turns client messages into calls on the dialogue, shake, rumble and HUD systems. MessageHandler
 * chooses by type and checks the payload's length before a field is read. Word and Float read
 * big-endian values at a byte offset and check nothing themselves, so a new case needs its own
 * HasData test that covers its highest offset plus 4.
 */
#include "game/core/Dosk_Client.h"

#include "ai/core/Rulk_Project_System.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Entity_Renderable.h"
#include "engine/entity/Orvan_Message.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/core/Dosk_Dialogue_Manager.h"
#include "game/core/Dosk_Rumble_System.h"
#include "game/frontend/Dosk_Player_HUD.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 DIALOGUE_ONLY_OUTSIDE_COMBAT = 1;
constexpr u32 RUMBLE_NONE = 14;
constexpr u32 SOURCE_NONE = 999;
constexpr u32 PLAYER_ENTITY = 2000;

u32 Word(const Orvan_Message* pxMessage, u32 uOffset) { return Orvan_BE_ReadU32(pxMessage->GetData() + uOffset); }
f32 Float(const Orvan_Message* pxMessage, u32 uOffset) { return Orvan_BE_ReadF32(pxMessage->GetData() + uOffset); }

// The payload is six words: floats at 0, 4, 8 and 12, the source GUID at 16 and the rumble effect
// at 20. The float at 12 goes last in the call, after the source.
void HandleShake(const Orvan_Message* pxMessage)
{
    const u32 uSource = Word(pxMessage, 16);
    const u32 uEffect = Word(pxMessage, 20);
    Dosk_ClientEntity_Player::StartShakeForAllPlayers(Float(pxMessage, 0), Float(pxMessage, 4), Float(pxMessage, 8),
                                                      uSource, Float(pxMessage, 12));
    if (uEffect == RUMBLE_NONE)
        return;
    // Without a live source there is no place to shake from: the player's
    // own controller rumbles.
    if (uSource == SOURCE_NONE)
    {
        Dosk_Rumble_System::PlayRumble(DoskRumbleEffect(uEffect), PLAYER_ENTITY);
        return;
    }
    // A named source that is no longer live gives no rumble, though the shake above has already
    // started.
    if (const Orvan_Entity_Renderable* pxSource = Orvan_Entity_Renderable::s_xList.FindLive(uSource))
        Dosk_Rumble_System::PlayRumble(DoskRumbleEffect(uEffect), pxSource->GetCurrentPosition());
}
} // namespace

void Dosk_Client::MessageHandler(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return;
    switch (pxMessage->uType)
    {
    case 0x8023:
        if (pxMessage->HasData(12))
        {
            // Only the lowest bit of the third word counts here; with it set, the event is dropped
            // during player combat.
            if ((Word(pxMessage, 8) & DIALOGUE_ONLY_OUTSIDE_COMBAT) && Rulk_Project_System::IsEngagedInPlayerCombat())
                break;
            Dosk_Dialogue_Manager::PlayDialogueEvent(Word(pxMessage, 0), pxMessage->uDestination, false, false);
        }
        break;
    case 0x8025:
        if (pxMessage->HasData(24))
            HandleShake(pxMessage);
        break;
    case 0x802B:
        if (pxMessage->HasData(8))
            Dosk_Player_HUD::SetupHUDTrigger(Word(pxMessage, 0), static_cast<int>(Word(pxMessage, 4)));
        break;
    case 0x802F:
        if (pxMessage->HasData(8))
            Dosk_Player_HUD::DisplayTutorialText(Word(pxMessage, 0), Word(pxMessage, 4));
        break;
    case 0x8031:
        // This payload has no fixed size, so one byte is the least accepted and the length goes
        // along with the data.
        if (pxMessage->HasData(1))
            Dosk_Player_HUD::RegisterHousesWithHUD(pxMessage->GetData(), pxMessage->uDataSize);
        break;
    default: break;
    }
}
