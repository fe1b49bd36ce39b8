/*
 * Turns a character's name and an action into the hash of a stored dialogue event, and plays such
 * events through one shared slot. The hash comes from FindDialogueEventHashForCharacterAction or
 * its announcer variant, and PlayDialogueEvent takes it, checking the slot first and the distance
 * second. The slot is the handle, owner and priority in the class's statics, with the level's code
 * cached beside them. ResetForNewLevel has to run when the level changes, or names go on being
 * built with the previous level's code.
 */
#include "game/core/Dosk_Dialogue_Manager.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_StringUtil.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/core/Dosk_Episodes.h"
#include "game/core/Dosk_Settings.h"
#include "game/objects/Dosk_ClientEntity_PhysicalObject.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// The level's dialogue code, cached on first use in a level.
const char* g_szCurQVLevelName = nullptr;
// The square of 30 units, compared with a squared length so that no square root is needed; a
// player at exactly 30 units is too far.
constexpr float IN_RANGE_SQUARED = 900.0f;
constexpr float UNINTERRUPTIBLE_PRIORITY = 100.0f;
constexpr u32 EVENT_NAME_ROOM = 64;

bool IsStored(unsigned int uHash) { return Orvan_Dialogue_System::FindEvent(uHash) != nullptr; }
} // namespace

void Dosk_Dialogue_Manager::FreeSlot()
{
    // The priority is left as it was, since it is read only while the handle is not -1.
    s_iEventHandle = -1;
    s_uEventGuid = NO_GUID;
}

void Dosk_Dialogue_Manager::ResetForNewLevel()
{
    g_szCurQVLevelName = nullptr;
    FreeSlot();
}

void Dosk_Dialogue_Manager::Shutdown()
{
    if (s_iEventHandle != -1)
        Orvan_Dialogue_System::Stop(s_iEventHandle);
    s_iEventHandle = -1;
}

const char* Dosk_Dialogue_Manager::GetCurrentLevelFilename()
{
    const char* pszName = Dosk_Settings::s_acLevelName;
    if (const char* p = std::strrchr(pszName, '\\'))
        pszName = p + 1;
    if (const char* p = std::strrchr(pszName, '/'))
        pszName = p + 1;
    return pszName;
}

const char* Dosk_Dialogue_Manager::GetActionString(int eAction)
{
    return eAction >= 0 && eAction < DOSK_DIALOGUE_ACTION_COUNT ? g_Dosk_Dialogue_ActionNames[eAction] : "";
}

int Dosk_Dialogue_Manager::GetMappingIndexForChar(unsigned int uKey)
{
    // Keys are the hashes of the internal names, made once.
    static const auto s_auKeys = [] {
        std::array<u32, CHARACTER_ROWS> a{};
        for (u32 i = 0; i < CHARACTER_ROWS; ++i)
        {
            const char* pszName = g_axDOSK_DIALOGUE_CHARACTERNAMEMAPPINGS[i].pszInternalName;
            // A row without a name gets key 0, so a search for 0 can return such a row rather than
            // -1.
            a[i] = pszName ? Orvan_GetHashID(pszName) : 0;
        }
        return a;
    }();
    for (u32 i = 0; i < CHARACTER_ROWS; ++i)
        if (s_auKeys[i] == uKey)
            return static_cast<int>(i);
    return -1;
}

const char* Dosk_Dialogue_Manager::GetDialogueQVCharacterName(int iIndex)
{
    if (iIndex < 0 || iIndex >= static_cast<int>(CHARACTER_ROWS))
        return nullptr;
    return g_axDOSK_DIALOGUE_CHARACTERNAMEMAPPINGS[iIndex].pszDialogueName;
}

const Dosk_Dialogue_Manager::LevelNameMapping* Dosk_Dialogue_Manager::GetLevelRow()
{
    const char* pszFile = GetCurrentLevelFilename();
    if (*pszFile == '\0')
        return nullptr;
    for (u32 i = 0; i < LEVEL_ROWS; ++i)
    {
        const LevelNameMapping& rxRow = g_axDOSK_DIALOGUE_LEVELNAMEMAPPINGS[i];
        // An episode row takes its prefix from the episode with the same index, so moving the row
        // within the table changes which code it matches.
        const char* pszPrefix = rxRow.pszPrefix ? rxRow.pszPrefix : Dosk_Episodes::GetCode(i);
        // An empty prefix is skipped because every file name starts with it. The first match wins,
        // so a longer prefix has to stand before a shorter one that begins it.
        if (pszPrefix[0] && Orvan_StringUtil::StartsWith(pszFile, pszPrefix, true))
            return &rxRow;
    }
    return nullptr;
}

bool Dosk_Dialogue_Manager::IsAnnouncer(const char* pszName)
{
    const LevelNameMapping* pxRow = GetLevelRow();
    if (!pszName || !pxRow)
        return false;
    for (u32 i = 0; i < pxRow->uAnnouncerCount; ++i)
        if (std::strcmp(pszName, pxRow->ppszAnnouncers[i]) == 0)
            return true;
    return false;
}

unsigned int Dosk_Dialogue_Manager::FindDialogueEventHashForCharacterAction(const char* pszCharacter,
                                                                           const char* pszAction)
{
    if (!pszCharacter || !pszAction)
        return 0;
    if (!g_szCurQVLevelName)
        if (const LevelNameMapping* pxRow = GetLevelRow())
            g_szCurQVLevelName = pxRow->pszCode;
    char acName[EVENT_NAME_ROOM];
    if (g_szCurQVLevelName)
    {
        // For example, character "Pimm", code "L1" and action "Taunt" give Pimm_L1_Taunt, and the
        // fallback below gives Pimm_global_Taunt.
        Orvan_PrintfToBfr(acName, "%s_%s_%s", EVENT_NAME_ROOM, true, pszCharacter, g_szCurQVLevelName, pszAction);
        const unsigned int uHash = Orvan_GetHashID(acName);
        if (IsStored(uHash))
            return uHash;
    }
    Orvan_PrintfToBfr(acName, "%s_global_%s", EVENT_NAME_ROOM, true, pszCharacter, pszAction);
    const unsigned int uHash = Orvan_GetHashID(acName);
    return IsStored(uHash) ? uHash : 0;
}

unsigned int Dosk_Dialogue_Manager::FindDialogueEventHashForAnnouncerAction(const char* pszAction)
{
    const LevelNameMapping* pxRow = GetLevelRow();
    if (!pxRow)
        return 0;
    // Each announcer's level and global events are both tried before the next announcer, so an
    // earlier one's global line wins over a later one's level line.
    for (u32 i = 0; i < pxRow->uAnnouncerCount; ++i)
        if (const unsigned int uHash = FindDialogueEventHashForCharacterAction(pxRow->ppszAnnouncers[i], pszAction))
            return uHash;
    return 0;
}

bool Dosk_Dialogue_Manager::IsDialogueEventStillPlaying(unsigned int uGUID)
{
    return s_uEventGuid == uGUID && s_iEventHandle != -1 && Orvan_Dialogue_System::IsPlaying(s_iEventHandle);
}

bool Dosk_Dialogue_Manager::PlayDialogueEvent(unsigned int uEventHash, unsigned int uGUID, bool bInterruptOwn,
                                              bool bDetached)
{
    const Orvan_Dialogue_Event* pxEvent = Orvan_Dialogue_System::FindEvent(uEventHash);
    if (!pxEvent)
        return false;
    // A speaker may replace its own line whatever the priorities are. A detached line is stored
    // under DETACHED_GUID, so its speaker does not match here.
    if (bInterruptOwn && s_uEventGuid == uGUID && s_iEventHandle != -1 && Orvan_Dialogue_System::IsPlaying(s_iEventHandle))
    {
        Orvan_Dialogue_System::Stop(s_iEventHandle);
        FreeSlot();
    }
    // A finished line still holds the handle; unless it is released here, its old priority would
    // go on blocking new lines.
    if (s_iEventHandle != -1 && !Orvan_Dialogue_System::IsPlaying(s_iEventHandle))
    {
        Orvan_Dialogue_System::Stop(s_iEventHandle);
        FreeSlot();
    }
    const float fPriority = static_cast<float>(pxEvent->m_cPriority);
    if (s_iEventHandle != -1)
    {
        // The new priority must be strictly higher: against a playing 20, another 20 is refused
        // and 30 cuts in, while nothing gets past a playing 100 here.
        if (!(s_fEventPriority < UNINTERRUPTIBLE_PRIORITY && fPriority > s_fEventPriority))
            return false;
        Orvan_Dialogue_System::Stop(s_iEventHandle);
        FreeSlot();
    }
    if (!PlayDialogueEventIfInRange(pxEvent, uGUID, &s_iEventHandle))
        return false;
    // A refused playback leaves the handle at -1: the slot counts as free.
    s_fEventPriority = fPriority;
    s_uEventGuid = bDetached ? DETACHED_GUID : uGUID;
    return true;
}

bool Dosk_Dialogue_Manager::PlayDialogueEventIfInRange(const Orvan_Dialogue_Event* pxEvent, unsigned int uGUID,
                                                       int* piHandle)
{
    // With no GUID, or no live entity for it, there is no position to measure from and the event
    // plays without a distance test.
    if (uGUID != NO_GUID)
        if (const Dosk_ClientEntity_PhysicalObject* pxEntity = Dosk_ClientEntity_PhysicalObject::s_xList.FindLive(uGUID))
        {
            const Orvan_Vector_3 xAt = pxEntity->GetCurrentPosition();
            bool bNear = false;
            Dosk_ClientEntity_Player::s_xList.ForEach([&](const Dosk_ClientEntity_Player* pxPlayer) {
                if (!bNear && !pxPlayer->IsDestroyed())
                    bNear = (pxPlayer->GetCurrentPosition() - xAt).LengthSquared() < IN_RANGE_SQUARED;
            });
            if (!bNear)
                return false;
        }
    Orvan_Dialogue_System::PlayEvent(pxEvent, uGUID, piHandle);
    return true;
}
