// The registry of loaded sounds: IDs, name hashes, loaded indices and
// properties, in a permanent handler (the core sounds) and a resettable one
// (the level's), searched in that chain.
#include "engine/sound/Orvan_Sound_System.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Tracking_Handle_List.h"
#include "engine/files/Orvan_ChunkLoading_System.h"

// Both handlers pair an ID tree (ID to loaded index) with a name tree (name hash to ID). New
// entries go into whichever one s_pxCurrentHandler points at.
Orvan_Sound_Handler Orvan_Sound_System::s_xPermanentHandler;
Orvan_Sound_Handler Orvan_Sound_System::s_xResettableHandler;
// While this is null, lookups report nothing found (-1, 0 or null) and RegisterID refuses new
// sounds.
Orvan_Sound_Handler* Orvan_Sound_System::s_pxCurrentHandler = nullptr;
u32 Orvan_Sound_System::s_uNextDynamicSIDIndex = 1;
Orvan_Handle_List* Orvan_Sound_System::s_pxLoadedIndexList = nullptr;
Orvan_Sound_Properties* Orvan_Sound_System::s_pxSoundProperties = nullptr;

namespace
{
using OSS = Orvan_Sound_System;

const char* const CORE_SOUND_FILE = "Sounds\\GmSnd.orvBE";

// Mirrors the low 16 bits, so bit 0 becomes bit 15, and drops the rest: 1 gives 0x8000, 2 gives
// 0x4000, 3 gives 0xC000.
u32 ReverseLow16(u32 u)
{
    u32 uResult = 0;
    for (int i = 0; i < 16; ++i)
    {
        if (u & (1u << i))
            uResult |= 1u << (15 - i);
    }
    return uResult;
}

// The name hash a name registers: leading slashes and backslashes aside.
u32 NameHash(const char* pszName)
{
    if (!pszName)
        return 0;
    // A name with a leading slash and the same name without one must give the same hash. Slashes
    // further in are left as they are.
    while (*pszName == '\\' || *pszName == '/')
        ++pszName;
    return Orvan_GetHashID(pszName);
}

void ResetProperties(int iLoadedIndex) { OSS::s_pxSoundProperties[iLoadedIndex] = Orvan_Sound_Properties(); }

// Inserts a name unless it is there already; the record takes it only then.
void RegisterName(u32 uNameHash, Orvan_Sound_ID uID, int iLoadedIndex)
{
    // NameHash gives 0 for a null name, so 0 means there is no name to register.
    if (uNameHash == 0)
        return;
    if (Orvan_Sound_ID* puSlot = OSS::s_pxCurrentHandler->m_xNameTree.Insert(uNameHash))
    {
        *puSlot = uID;
        // A second sound with the same name keeps hash 0 in its record. TraverseUnloadSound
        // removes the name its record holds, so writing the hash for a duplicate would let its
        // unloading delete the first sound's name.
        OSS::s_pxSoundProperties[iLoadedIndex].m_uNameHash = uNameHash;
    }
}
} // namespace

Orvan_Sound_Handler::~Orvan_Sound_Handler() = default;

void Orvan_Sound_Handler::Reset()
{
    // The traversal needs the IDs and indices still in the tree, so the sounds are unloaded before
    // either tree is cleared.
    m_xIDTree.Traverse(&Orvan_Sound_System::TraverseUnloadSound);
    m_xIDTree.Reset();
    m_xNameTree.Reset();
}

int Orvan_Sound_System::GetLoadedIndex(Orvan_Sound_ID uID)
{
    Orvan_SoundDataLock xLock;
    if (!s_pxCurrentHandler)
        return -1;
    const int* piIndex = s_pxCurrentHandler->m_xIDTree.GetDataByHash(uID, true);
    return piIndex ? *piIndex : -1;
}

Orvan_Sound_ID Orvan_Sound_System::GetSoundIDFromHash(unsigned int uHash)
{
    Orvan_SoundDataLock xLock;
    if (!s_pxCurrentHandler)
        return 0;
    const Orvan_Sound_ID* puID = s_pxCurrentHandler->m_xNameTree.GetDataByHash(uHash, true);
    return puID ? *puID : 0;
}

// The result points into s_pxSoundProperties itself, so it describes a different sound once the
// index has been released and taken again. GetLoadedIndex takes the lock a second time inside this
// one, so the lock has to nest.
Orvan_Sound_Properties* Orvan_Sound_System::GetSoundPropertiesByID(Orvan_Sound_ID uID)
{
    Orvan_SoundDataLock xLock;
    const int iIndex = GetLoadedIndex(uID);
    return iIndex >= 0 && s_pxSoundProperties ? &s_pxSoundProperties[iIndex] : nullptr;
}

// Gives IDs from 0x10000000 to 0x1000FFFF. The counter's bits are mirrored, so neighbouring counts
// land far apart: 1 gives 0x10008000 and 2 gives 0x10004000.
Orvan_Sound_ID Orvan_Sound_System::MakeDynamicID()
{
    // Fewer IDs than the counter's range can be registered, so a free one is
    // always found within one round.
    for (u32 uTries = 0; uTries <= 0x10000u; ++uTries)
    {
        u32 i = s_uNextDynamicSIDIndex;
        // The counter wraps to 0 after 0xFFFF. IDs still registered from an earlier round are
        // passed over by the lookup below.
        if (i >= 0x10000u)
            i = 0;
        s_uNextDynamicSIDIndex = i + 1;
        const Orvan_Sound_ID uID = 0x10000000u + ReverseLow16(i);
        if (!s_pxCurrentHandler || !s_pxCurrentHandler->m_xIDTree.GetDataByHash(uID, true))
            return uID;
    }
    return 0;
}

// Pairs an ID with a free loaded index. On failure riLoadedIndex keeps its old value and no index
// stays taken.
bool Orvan_Sound_System::RegisterID(Orvan_Sound_ID uID, int& riLoadedIndex)
{
    if (!s_pxCurrentHandler || !s_pxLoadedIndexList || s_pxCurrentHandler->m_xIDTree.IsLocked())
        return false;
    int* piSlot = s_pxCurrentHandler->m_xIDTree.Insert(uID);
    if (!piSlot)
        return false;
    const int iIndex = s_pxLoadedIndexList->TakeHandle();
    if (iIndex < 0)
    {
        // With no index left, the ID just inserted has to come out again, or it would be found
        // with no loaded sound behind it.
        s_pxCurrentHandler->m_xIDTree.Remove(uID);
        return false;
    }
    *piSlot = iIndex;
    riLoadedIndex = iIndex;
    return true;
}

// Returns 1 for a loaded sound, and 0 both for one the project skips and for one that fails. The
// project is asked about uID as passed in, before MAKE_DYNAMIC_ID is replaced by a real ID.
int Orvan_Sound_System::LoadSoundFromResourceFile(int iFile, int iBytes, unsigned int uID, const char* pszName)
{
    Orvan_SoundDataLock xLock;
    if (!Project_ShouldLoadSound(uID))
        return 0;
    const u32 uNameHash = NameHash(pszName);
    if (uID == MAKE_DYNAMIC_ID)
        uID = MakeDynamicID();
    int iIndex = -1;
    if (!RegisterID(uID, iIndex))
        return 0;
    ResetProperties(iIndex);
    if (!PlatformLoadSoundFromResource(iFile, iBytes, iIndex))
    {
        // Undoes RegisterID. The name is registered after the platform load has succeeded, so
        // there is no name to take back here.
        s_pxLoadedIndexList->ReleaseHandle(iIndex);
        s_pxCurrentHandler->m_xIDTree.Remove(uID);
        return 0;
    }
    // With the name tree locked the sound still counts as loaded, but its name is not entered.
    if (!s_pxCurrentHandler->m_xNameTree.IsLocked())
        RegisterName(uNameHash, uID, iIndex);
    return 1;
}

// Registers a sound without loading any data: the caller brings a finished name hash and gets the
// loaded index back, or -1.
int Orvan_Sound_System::SoundLoadedByPlatformCode(unsigned int uID, unsigned int uNameHash)
{
    Orvan_SoundDataLock xLock;
    if (uID == MAKE_DYNAMIC_ID)
        uID = MakeDynamicID();
    int iIndex = -1;
    if (!RegisterID(uID, iIndex))
        return -1;
    ResetProperties(iIndex);
    if (!s_pxCurrentHandler->m_xNameTree.IsLocked())
        RegisterName(uNameHash, uID, iIndex);
    return iIndex;
}

// Makes uNewID a further ID for a sound already registered. It takes a loaded index of its own,
// whose record holds the target's index in m_iPlatformIndex; -1 there marks a real sound. A
// nonzero name hash replaces uTargetID.
void Orvan_Sound_System::LoadSoundIDMapping(Orvan_Sound_ID uNewID, Orvan_Sound_ID uTargetID,
                                            unsigned int uTargetNameHash)
{
    Orvan_SoundDataLock xLock;
    if (!s_pxCurrentHandler || !s_pxSoundProperties)
        return;
    if (uTargetNameHash != 0)
    {
        const Orvan_Sound_ID* puID = s_pxCurrentHandler->m_xNameTree.GetDataByHash(uTargetNameHash, true);
        if (!puID)
            return;
        uTargetID = *puID;
    }
    int iTarget = GetLoadedIndex(uTargetID);
    if (iTarget < 0)
        return;
    // A chain of mappings ends at the first real sound; a chain that never
    // ends (only broken data makes one) maps nothing.
    for (int i = 0; s_pxSoundProperties[iTarget].m_iPlatformIndex != -1; ++i)
    {
        if (i >= MAX_LOADED_SOUNDS)
            return;
        iTarget = s_pxSoundProperties[iTarget].m_iPlatformIndex;
        if (iTarget < 0 || iTarget >= MAX_LOADED_SOUNDS)
            return;
    }
    // The end of the chain is what gets stored: mapping to an ID at index 8 that itself maps to
    // index 5 stores 5. Registering waits until the target is settled, so a failed lookup leaves
    // no new ID behind.
    int iIndex = -1;
    if (!RegisterID(uNewID, iIndex))
        return;
    ResetProperties(iIndex);
    s_pxSoundProperties[iIndex].m_iPlatformIndex = iTarget;
}

void Orvan_Sound_System::LoadCoreProjectSounds() { Orvan_ChunkLoading_System::LoadOrvanFile(CORE_SOUND_FILE); }

void Orvan_Sound_System::TraverseUnloadSound(unsigned int uID, int* piLoadedIndex)
{
    const int iIndex = *piLoadedIndex;
    if (s_pxActiveSounds)
    {
        Orvan_Tracking_Handle_List& rxList = *s_pxActiveSoundHandleList;
        // DestroyStep can shorten the list during the loop, so the walk runs from the end and
        // checks i against the count again.
        for (u32 i = rxList.GetCount(); i-- > 0;)
        {
            if (i >= rxList.GetCount())
                continue;
            const int iHandle = rxList.GetHandle(i);
            if (s_pxActiveSounds[iHandle].m_iLoadedIndex == iIndex)
                DestroyStep(iHandle);
        }
    }
    if (iIndex < 0 || iIndex >= MAX_LOADED_SOUNDS || !s_pxSoundProperties)
        return;
    Orvan_Sound_Properties& rxProperties = s_pxSoundProperties[iIndex];
    // A mapping has no platform data of its own, so the platform is asked to unload real sounds
    // alone. If it declines, the entry and its record stay as they are.
    if (rxProperties.m_iPlatformIndex == -1 && !PlatformUnloadSound(iIndex))
        return;
    if (s_pxCurrentHandler && s_pxCurrentHandler->m_xIDTree.GetDataByHash(uID, true))
    {
        s_pxLoadedIndexList->ReleaseHandle(iIndex);
        s_pxCurrentHandler->m_xIDTree.Remove(uID);
    }
    if (rxProperties.m_uNameHash != 0 && s_pxCurrentHandler)
        s_pxCurrentHandler->m_xNameTree.Remove(rxProperties.m_uNameHash);
    // Cleared last, because the name hash was still needed to find the name's entry.
    rxProperties = Orvan_Sound_Properties();
}
