/*
 * Adds the game's cutscene mode to the engine's cutscenes. Initialise and Finish run the engine's
 * step first and then message the actors that have a brain, with a value that ModeValue makes from
 * the cutscene's flags. InstallHooks points the engine at the game's allocators, so it must run
 * before any cutscene that needs them is allocated.
 */
#include "game/cutscene/Dosk_Cutscene.h"

#include "ai/core/Rulk_Project_Brain.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/core/Dosk_Settings.h"
#include "game/cutscene/Dosk_Cutscene_Actor_Hierarchy.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_Cutscene::~Dosk_Cutscene()
{
    // The engine's destructor finishes a playing cutscene without the game's
    // half; the actors must leave cutscene mode all the same.
    if (IsPlaying())
        Finish();
}

Orvan_Cutscene* Dosk_Cutscene::Project_AllocateCutscene(int, const Orvan_String& xName)
{
    // A failed allocation gives null here instead of an exception.
    return new (std::nothrow) Dosk_Cutscene(xName);
}

void Dosk_Cutscene::InstallHooks()
{
    Orvan_Cutscene::Project_AllocateCutscene = &Dosk_Cutscene::Project_AllocateCutscene;
    Orvan_Cutscene_Actor::Project_AllocateActor = &Dosk_ClientCutscene_Actor_Hierarchy::Project_AllocateActor;
    // Game type 5 frames its cutscenes for 4:3.
    Orvan_ClientCutscene_Actor_Camera::Project_WidensFieldOfView = [] { return Dosk_Settings::s_eGameType == 5; };
}

u32 Dosk_Cutscene::ModeValue(u32 uFlags, bool bStart)
{
    const u32 uEnter = bStart ? MODE_ENTER : 0;
    // Tested first, so hiding wins when both flags are set; it halts as well. The end of a
    // cutscene sends the same bits without MODE_ENTER, and 0 means that no message is sent.
    if (uFlags & FLAG_GAME_HALT_AND_HIDE_AI)
        return uEnter | MODE_HIDE | MODE_HALT;
    if (uFlags & FLAG_GAME_HALT_AI)
        return uEnter | MODE_HALT;
    return 0;
}

void Dosk_Cutscene::Initialise()
{
    Orvan_Cutscene::Initialise();
    if (const u32 uValue = ModeValue(m_uFlags, true))
        SendCutsceneMode(uValue);
}

void Dosk_Cutscene::Finish()
{
    Orvan_Cutscene::Finish();
    if (const u32 uValue = ModeValue(m_uFlags, false))
        SendCutsceneMode(uValue);
}

void Dosk_Cutscene::SendCutsceneMode(u32 uValue)
{
    u8 aucValue[4];
    Orvan_BE_WriteU32(aucValue, uValue);
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_CUTSCENE_MODE, 4, 0, aucValue);
    if (!pxMessage)
        return;
    Dosk_ServerEntity_Actor::s_xList.ForEach([&](Dosk_ServerEntity_Actor* pxActor) {
        if (!pxActor->GetBrain())
            return;
        // One message serves all the actors, readdressed before each send, so it is destroyed only
        // after the loop.
        pxMessage->uDestination = pxActor->GetGUID();
        pxMessage->uSender = pxActor->GetGUID();
        Orvan_Network::Send(pxMessage, false, true);
    });
    Orvan_Network::DestroyMessage(pxMessage);
}
