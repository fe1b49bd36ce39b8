/*
 * Decides from a message's flags and the local player count whether it passes.
 */
#include "game/frontend/Dosk_StaticMessage_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "game/core/Dosk_Settings.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_StaticMessage_System::MessageFilterCallback(const Orvan_StaticMessage* pxMessage)
{
    if (!pxMessage)
        return false;
    const unsigned int uPlayers = Dosk_Settings::s_uNumberOfLocalPlayers;
    // Tested first, so it wins when both flags are set: such a message passes with two players,
    // though the second flag alone would stop it.
    if (pxMessage->m_uFlags & FLAG_NOT_ONE_PLAYER)
        return uPlayers != 1;
    if (pxMessage->m_uFlags & FLAG_FEWER_THAN_TWO_PLAYERS)
        return uPlayers < 2;
    return true;
}
