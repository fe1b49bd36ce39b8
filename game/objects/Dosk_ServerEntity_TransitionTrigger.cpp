/*
 * Takes the game to another level when a trigger message arrives, and reads and writes the level
 * name that says which. HandleMessage first checks that the full file name fits, then stores the
 * pending name, and then either opens a dialog or settles the carried-over character data and
 * requests the transition state. Whether that data is saved or cleared depends on the first two
 * characters of the target and current level names.
 */
#include "game/objects/Dosk_ServerEntity_TransitionTrigger.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_StringUtil.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Menus.h"

#include <cstdio>
#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// The episode of a level name: its first two characters after "envs\".
const char* EpisodeOf(const char* pszLevelName)
{
    return Orvan_StringUtil::StartsWith(pszLevelName, "envs\\", true) ? pszLevelName + 5 : pszLevelName;
}

// Compares at most two characters and stops at a shared end, so it does not read past a short
// name: "a1x" and "a1y" match, "a" and "a1" do not.
bool SameEpisode(const char* pszA, const char* pszB)
{
    for (int i = 0; i < 2; ++i)
    {
        if (pszA[i] != pszB[i])
            return false;
        if (!pszA[i])
            return true;
    }
    return true;
}

} // namespace

void Dosk_ServerEntity_TransitionTrigger::DescribeLevelName(Orvan_RecordCodec& c, Orvan_String& rxString)
{
    const u32 uMax = MAX_NAME_BYTES;
    if (!c.IsReading())
    {
        const char* psz = rxString.GetText();
        if (!psz)
        {
            u32 uNull = Orvan_Chunk_Stream::NULL_STRING_WORD;
            c.U32(uNull);
            return;
        }
        const u32 uSize = static_cast<u32>(std::strlen(psz)) + 1;
        c.Bytes(const_cast<char*>(psz), uSize);
        // The NUL counts towards the size: 5 characters make 6 bytes and 2 of padding. The outer
        // mask turns a padding of 4 into 0 when the size is already whole words.
        c.Pad((4 - (uSize & 3)) & 3);
        return;
    }
    char acText[Dosk_ServerEntity_TransitionTrigger::MAX_NAME_BYTES] = {};
    u32 uKept = 0;
    bool bFirst = true;
    bool bNull = false;
    while (c.Ok())
    {
        u8 aWord[4];
        c.Bytes(aWord, 4);
        if (!c.Ok())
            break;
        if (bFirst && Orvan_BE_ReadU32(aWord) == Orvan_Chunk_Stream::NULL_STRING_WORD)
            bNull = true;
        bFirst = false;
        bool bEnd = false;
        for (u32 i = 0; i < 4 && !bEnd; ++i)
        {
            // Characters that no longer fit are dropped, but reading goes on to the NUL so the
            // codec ends up at the next field. The last byte of acText is never written and stays
            // 0, which terminates the text.
            if (aWord[i] == 0)
                bEnd = true;
            else if (uKept + 1 < uMax && uKept + 1 < sizeof acText)
                acText[uKept++] = static_cast<char>(aWord[i]);
        }
        if (bEnd)
            break;
    }
    // A failed read leaves the caller's string as it was.
    if (!c.Ok())
        return;
    if (bNull)
        rxString.Clear();
    else
        rxString.Set(acText);
}

Dosk_ServerEntity_TransitionTrigger::Dosk_ServerEntity_TransitionTrigger(unsigned int uGUID)
    : Orvan_ServerEntity_Trigger(uGUID)
{
    SetClassification(CLASS_ID);
}

Dosk_ServerEntity_TransitionTrigger* Dosk_ServerEntity_TransitionTrigger::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                                Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerEntity_TransitionTrigger>(uGUID, rxRecord);
}

void Dosk_ServerEntity_TransitionTrigger::DescribeRecord(Orvan_RecordCodec& c)
{
    c.Version(CHUNK_VERSION);
    Orvan_ServerEntity_Trigger::DescribeRecord(c);
    DescribeLevelName(c, m_xName);
    if (c.IsReading() && c.Ok())
    {
        // The trigger acts only from HandleMessage and IsTriggered is constantly false, so updates
        // would do nothing for it.
        SetNeverUpdates(true);
        SetNeverUpdateClient();
    }
}

bool Dosk_ServerEntity_TransitionTrigger::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage || pxMessage->uType != MSG_TRIGGER)
        return false;
    const char* pszName = GetTargetLevelName();
    // The level's file name must fit whole where the game keeps it: one cut
    // short would be another level's. Said, and the exit not taken.
    char acLevel[Dosk_Settings::LEVEL_NAME_SIZE];
    const int iLevel =
        std::snprintf(acLevel, sizeof(acLevel), "envs\\%s%s", pszName, Dosk_Core::Platform_GetLevelExtension());
    // snprintf returns the length the whole text needs without its NUL, so a result equal to the
    // buffer size has already lost a character.
    if (iLevel < 0 || iLevel >= static_cast<int>(sizeof(acLevel)))
    {
        // The limit is what prefix and extension leave over: a 64-byte buffer with 5 and 4
        // characters of those allows 64 - 1 - 9 = 54.
        Orvan_CommandConsole::Printf("Level: the exit to %s is not taken: its name is too long (at most %d characters)",
                                     pszName,
                                     static_cast<int>(sizeof(acLevel)) - 1 - (iLevel - static_cast<int>(std::strlen(pszName))));
        return true;
    }
    // Set before the branches, so the name is in place both when the dialog opens and when the
    // transition is requested.
    Dosk_Settings::SetPendingLevelName(pszName);
    if (Orvan_StringUtil::StartsWith(pszName, "wm", true))
    {
        Dosk_Menus::StartVelaMomentDialog();
        return true;
    }
    // The target name carries no "envs\" prefix, as it was added above, while the current level's
    // name may, so only that one is stripped.
    if (!SameEpisode(pszName, EpisodeOf(Dosk_Settings::s_acLevelName)))
    {
        if (Dosk_Settings::s_uNumberOfLocalPlayers == 1)
        {
            Dosk_ServerEntity_Player::s_uPlayer0LastCharacterType = 0;
            Dosk_ServerEntity_Player::s_uPlayer1LastCharacterType = 0;
        }
        Dosk_Settings::s_xTransitionData.Clear();
    }
    else
        Dosk_Settings::s_xTransitionData.SaveData();
    Dosk_Core::RequestState(DOSK_GAMESTATE_TRANSITION);
    return true;
}
