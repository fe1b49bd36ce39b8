/*
 * Builds sound events and samples from level chunks and works out the values of a play. The chunk
 * readers lay a bounded stream over the body, read the fields in file order and file the result in
 * the shared storage by name hash. Children are looked up there while an event is read, so they
 * have to be loaded before it. At play time an event picks a child and multiplies its drawn volume
 * and pitch into the parameters handed to it; a sample then multiplies in its fixed factors.
 */
#include "engine/sound/Orvan_Sound_Event.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrimeSearch.h"
#include "engine/core/Orvan_Random.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/sound/Orvan_Sound_Event_Storage.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "engine/sound/Orvan_Sound_Mixer_System.h"

#include <new>
#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 NAME_SIZE = 128;
// A child record: name hash and kind.
constexpr u32 CHILD_BYTES = 8;
constexpr u32 EXTRA_BYTES = 8;

float Fraction() { return Orvan_Random::s_xSharedGenerator.GetFloat01(); }

// Reads a string only to bring the stream to the field behind it; without such a call the later
// reads would be shifted.
void SkipString(Orvan_Chunk_Stream& rxStream)
{
    char acScratch[NAME_SIZE];
    rxStream.ReadString(acScratch, NAME_SIZE);
}
} // namespace

// ---- events ----------------------------------------------------------------------

Orvan_Sound_Event::Orvan_Sound_Event(const char* pszName) : m_uNameHash(Orvan_GetHashID(pszName ? pszName : ""))
{
    Orvan_Sound_Event_Storage::s_xHandler.AddEventToTree(*this);
}

Orvan_Sound_Event::~Orvan_Sound_Event()
{
    // The storage tree is not told here, in contrast to a sample's destructor, so whoever deletes
    // a stored event has to deal with its entry.
    delete m_pxShuffleSearch;
    delete[] m_pfVariableParams;
    delete[] m_ppxChildren;
}

// Volume and pitch are multiplied and the delay is added, so nested events build on each other.
// With 0.5 handed in, a range from 0.8 to 1.0 and a draw of 0.5, the volume becomes 0.5 * 0.9 =
// 0.45.
void Orvan_Sound_Event::FillInPlayParams(Orvan_Sound_PlayParams& rxParams) const
{
    float r = Fraction();
    rxParams.m_fVolume *= m_fVolumeMin + (m_fVolumeMax - m_fVolumeMin) * r;
    r = Fraction();
    rxParams.m_fPitch *= m_fPitchMin + (m_fPitchMax - m_fPitchMin) * r;
    r = Fraction();
    rxParams.m_fDelay += m_fDelayMin + (m_fDelayMax - m_fDelayMin) * r;
    if (m_bUsePanAndFade)
    {
        // The deepest event weighs half and outer ones less: 0.2 from outside and 0.6 here give
        // 0.4.
        if (rxParams.m_bHasPanAndFade)
        {
            rxParams.m_fPan = 0.5f * (rxParams.m_fPan + m_fPan);
            rxParams.m_fFade = 0.5f * (rxParams.m_fFade + m_fFade);
        }
        else
        {
            rxParams.m_bHasPanAndFade = true;
            rxParams.m_fPan = m_fPan;
            rxParams.m_fFade = m_fFade;
        }
    }
    // The outer event fills in first, so a nested event's channel counts only where none was set
    // yet.
    if (!rxParams.m_pxMixerChannel)
        rxParams.m_pxMixerChannel = m_pxMixerChannel;
}

// Const for the caller, yet it moves m_uCurrentIndex and the shuffle order. Both belong to the
// event, so separate plays of it advance the same position.
Orvan_Sound_Playable* Orvan_Sound_Event::GetPlayableSound() const
{
    if (m_uChildCount == 0 || !m_ppxChildren)
        return nullptr;
    switch (m_ePlaybackType)
    {
    case ORVAN_SOUND_PLAYBACK_SEQUENCE:
        // The controller that plays a sequence counts on from here with its own index.
        m_uCurrentIndex = 0;
        break;
    case ORVAN_SOUND_PLAYBACK_CYCLE:
        // The step comes before the pick: a new event with three children plays 1, 2, 0.
        m_uCurrentIndex = (m_uCurrentIndex + 1) % m_uChildCount;
        break;
    case ORVAN_SOUND_PLAYBACK_RANDOM:
        m_uCurrentIndex = Orvan_Random::s_xSharedGenerator.GetRandom31() % m_uChildCount;
        break;
    case ORVAN_SOUND_PLAYBACK_SHUFFLE:
    {
        // An event whose type was never set also ends here, since the type starts as shuffle
        // without a search.
        if (m_uChildCount < 2 || !m_pxShuffleSearch)
        {
            m_uCurrentIndex = 0;
            break;
        }
        // A used-up order is renewed; a fresh one holds every child, so two
        // draws always give one that differs from the last.
        int iNext = -1;
        // A negative draw means the order is used up. If child 2 played last and is the only one
        // left, the first draw gives 2, the second is negative, the order is renewed and the next
        // round draws from it. The limit of 4 keeps the loop finite.
        for (int iRound = 0; iRound < 4 && iNext < 0; ++iRound)
        {
            iNext = m_pxShuffleSearch->GetNext();
            if (iNext >= 0 && static_cast<u32>(iNext) == m_uCurrentIndex)
                iNext = m_pxShuffleSearch->GetNext();
            if (iNext < 0)
                m_pxShuffleSearch->Regenerate();
        }
        // The range check covers a search made for a larger child count, as after a later
        // SetChildren.
        m_uCurrentIndex = iNext >= 0 && static_cast<u32>(iNext) < m_uChildCount ? static_cast<u32>(iNext) : 0;
        break;
    }
    default:
        // A type number outside the enum, which a chunk may carry, also lands here and plays child
        // 0.
        m_uCurrentIndex = 0;
        break;
    }
    return m_ppxChildren[m_uCurrentIndex];
}

Orvan_Sound_Playable* Orvan_Sound_Event::GetPlayableSound(unsigned int uIndex) const
{
    return uIndex < m_uChildCount && m_ppxChildren ? m_ppxChildren[uIndex] : nullptr;
}

// The old type's helper data is freed before the new type's is made. A shuffle search takes its
// size from the child count of this moment, so the children have to be set first. Setting the same
// type again rebuilds nothing.
void Orvan_Sound_Event::SetPlaybackType(ORVAN_SOUND_PLAYBACK_TYPE eType)
{
    if (eType == m_ePlaybackType)
        return;
    if (m_ePlaybackType == ORVAN_SOUND_PLAYBACK_SHUFFLE)
    {
        delete m_pxShuffleSearch;
        m_pxShuffleSearch = nullptr;
    }
    else if (m_ePlaybackType == ORVAN_SOUND_PLAYBACK_VARIABLE)
    {
        delete[] m_pfVariableParams;
        m_pfVariableParams = nullptr;
    }
    if (eType == ORVAN_SOUND_PLAYBACK_SHUFFLE && m_uChildCount != 0)
        m_pxShuffleSearch = new Orvan_PrimeSearch(static_cast<int>(m_uChildCount));
    else if (eType == ORVAN_SOUND_PLAYBACK_VARIABLE)
    {
        m_pfVariableParams = new f32[VARIABLE_PARAMETER_COUNT];
        for (u32 i = 0; i < VARIABLE_PARAMETER_COUNT; ++i)
            m_pfVariableParams[i] = 1.0f;
    }
    m_ePlaybackType = eType;
}

// Copies the pointers, not the playables. The array passed in must not be the event's own, which
// is freed before the copy; with a count of zero it is not read.
void Orvan_Sound_Event::SetChildren(Orvan_Sound_Playable* const* ppxChildren, u32 uCount)
{
    delete[] m_ppxChildren;
    m_ppxChildren = nullptr;
    m_uChildCount = 0;
    if (uCount == 0)
        return;
    m_ppxChildren = new Orvan_Sound_Playable*[uCount];
    for (u32 i = 0; i < uCount; ++i)
        m_ppxChildren[i] = ppxChildren[i];
    m_uChildCount = uCount;
}

// ---- samples -----------------------------------------------------------------------

Orvan_Sound_Sample::Orvan_Sound_Sample(const char* pszName) : m_uNameHash(Orvan_GetHashID(pszName ? pszName : ""))
{
    Orvan_Sound_Event_Storage::s_xHandler.AddSampleToTree(*this);
}

Orvan_Sound_Sample::~Orvan_Sound_Sample() { Orvan_Sound_Event_Storage::s_xHandler.RemoveSampleFromTree(*this); }

void Orvan_Sound_Sample::FillInPlayParams(Orvan_Sound_PlayParams& rxParams) const
{
    rxParams.m_fVolume *= m_fVolume;
    rxParams.m_fPitch *= m_fPitch;
}

// ---- SDSM ------------------------------------------------------------------------------

int Orvan_Chunk_SoundEvent_Sample::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile, iFile);
}

int Orvan_Chunk_SoundEvent_Sample::Process(Orvan_Chunk_Stream& rxStream, int iFile) const
{
    if (m_uVersion > 3)
    {
        Orvan_ChunkLoading_System::RefuseVersion(iFile, *this);
        return 0;
    }
    // Held until return, so the duplicate check and the entry into the storage happen under one
    // lock.
    Orvan_SoundDataLock xLock;
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    Orvan_Sound_Event_Handler& rxStorage = Orvan_Sound_Event_Storage::s_xHandler;
    char acName[NAME_SIZE];
    xBody.ReadString(acName, NAME_SIZE);
    // The first sample of a name stays; a later chunk of that name is passed over without a
    // message.
    if (xBody.HasFailed() || rxStorage.FindSample(Orvan_GetHashID(acName)))
        return 0;
    u32 uSoundHash = 0;
    f32 fFirstVolume = 1.0f;
    f32 fPitch = 1.0f;
    f32 fVolume = 1.0f;
    bool bLoop = false;
    xBody >> uSoundHash;
    SkipString(xBody);
    xBody >> fFirstVolume >> fPitch >> fVolume >> bLoop;
    SkipString(xBody);
    SkipString(xBody);
    if (m_uVersion >= 1)
    {
        i32 iExtra = 0;
        xBody >> iExtra;
        // A count of 3 skips 24 bytes; a negative count is taken as an empty list.
        if (iExtra > 0 && xBody.Fits(static_cast<u32>(iExtra), EXTRA_BYTES))
            xBody.Skip(static_cast<u32>(iExtra) * EXTRA_BYTES);
        else if (iExtra > 0)
            xBody.Skip(xBody.Left() + 1);
    }
    if (m_uVersion >= 2)
        SkipString(xBody);
    if (m_uVersion >= 3)
    {
        bool bIgnored = false;
        xBody >> bIgnored;
    }
    // One check stands for the reads above. It comes before the sample is made, so a broken chunk
    // leaves the storage unchanged.
    if (xBody.HasFailed())
    {
        Orvan_ChunkLoading_System::Refuse(iFile, "SDSM", "sound sample '%s': the chunk breaks off", acName);
        return 0;
    }
    Orvan_Sound_Sample* pxSample = new Orvan_Sound_Sample(acName);
    // The constructor filed the sample itself. If the lookup gives anything else, the tree did not
    // take this one and it has to be freed here.
    if (rxStorage.FindSample(pxSample->m_uNameHash) != pxSample)
    {
        delete pxSample;
        return 0;
    }
    if (uSoundHash != 0)
        pxSample->m_uSoundID = Orvan_Sound_System::GetSoundIDFromHash(uSoundHash);
    pxSample->m_fVolume = fFirstVolume;
    pxSample->m_fPitch = fPitch;
    pxSample->m_fVolume = fVolume;
    pxSample->m_bLoop = bLoop;
    return 1;
}

// ---- SDEV ------------------------------------------------------------------------------

int Orvan_Chunk_SoundEvent_Event::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile, iFile);
}

int Orvan_Chunk_SoundEvent_Event::Process(Orvan_Chunk_Stream& rxStream, int iFile) const
{
    if (m_uVersion > 5)
    {
        Orvan_ChunkLoading_System::RefuseVersion(iFile, *this);
        return 0;
    }
    Orvan_SoundDataLock xLock;
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    Orvan_Sound_Event_Handler& rxStorage = Orvan_Sound_Event_Storage::s_xHandler;
    char acName[NAME_SIZE];
    xBody.ReadString(acName, NAME_SIZE);
    if (xBody.HasFailed() || rxStorage.FindEvent(Orvan_GetHashID(acName)))
        return 0;

    // The record is read whole before anything is made, so a chunk that
    // breaks off leaves nothing behind.
    struct
    {
        // The defaults matter for older chunks, which have no looping flag before version 1 and no
        // audible range or instance limits before version 5.
        f32 m_fVolumeMin = 1.0f, m_fVolumeMax = 1.0f, m_fPitchMin = 1.0f, m_fPitchMax = 1.0f;
        f32 m_fDelayMin = 0.0f, m_fDelayMax = 0.0f, m_fPan = 0.5f, m_fFade = 1.0f, m_fUnused = 0.0f;
        bool m_bRepeat = false, m_bPrefersEQ = true, m_bUsePanAndFade = false, m_bLooping = false;
        i32 m_iSpatialMode = 0;
        f32 m_fInnerRadius = 5.0f, m_fFarRadius = 30.0f;
        f32 m_fAudibleRange = Orvan_Sound_Event::NO_AUDIBLE_RANGE;
        u32 m_uMaxInstances = 0, m_uFreeSlotReserve = 0, m_uInstanceGroup = 0;
    } xRead;
    i32 iType = 0;
    xBody >> xRead.m_fVolumeMin >> xRead.m_fVolumeMax >> xRead.m_fPitchMin >> xRead.m_fPitchMax >>
        xRead.m_fDelayMin >> xRead.m_fDelayMax >> xRead.m_fPan >> xRead.m_fFade >> xRead.m_fUnused >> iType >>
        xRead.m_bRepeat >> xRead.m_bPrefersEQ >> xRead.m_bUsePanAndFade;
    if (m_uVersion >= 1)
        xBody >> xRead.m_bLooping;
    xBody >> xRead.m_iSpatialMode >> xRead.m_fInnerRadius >> xRead.m_fFarRadius;
    u32 uChildCount = 0;
    xBody >> uChildCount;
    // The count is checked against the bytes left before memory is reserved for it: 100 children
    // need 800 bytes, and a damaged count in the billions stops here.
    if (xBody.HasFailed() || !xBody.Fits(uChildCount, CHILD_BYTES))
    {
        Orvan_ChunkLoading_System::Refuse(iFile, "SDEV", "sound event '%s': %u children do not fit the chunk", acName,
                                          uChildCount);
        return 0;
    }
    std::vector<Orvan_Sound_Playable*> axChildren;
    axChildren.reserve(uChildCount);
    for (u32 i = 0; i < uChildCount; ++i)
    {
        u32 uHash = 0;
        i32 iKind = 0;
        xBody >> uHash >> iKind;
        // The event being read is not filed yet, so it cannot find itself as a child.
        Orvan_Sound_Playable* pxChild = iKind == 0 ? static_cast<Orvan_Sound_Playable*>(rxStorage.FindSample(uHash))
                                                   : static_cast<Orvan_Sound_Playable*>(rxStorage.FindEvent(uHash));
        // An unknown child is left out and the rest close up: of five listed with one missing,
        // four remain with indices 0 to 3.
        if (pxChild)
            axChildren.push_back(pxChild);
    }
    f32 afVariable[Orvan_Sound_Event::VARIABLE_PARAMETER_COUNT] = {1, 1, 1, 1, 1, 1};
    // The record holds these six values only for type 5; reading them for another type would eat
    // into the channel name.
    if (iType == ORVAN_SOUND_PLAYBACK_VARIABLE)
    {
        for (f32& rf : afVariable)
            xBody >> rf;
    }
    char acChannel[NAME_SIZE];
    xBody.ReadString(acChannel, NAME_SIZE);
    SkipString(xBody);
    SkipString(xBody);
    bool bIgnored = false;
    xBody >> bIgnored;
    if (m_uVersion >= 2)
        xBody >> bIgnored;
    if (m_uVersion >= 3)
        SkipString(xBody);
    if (m_uVersion >= 5)
    {
        xBody >> xRead.m_fAudibleRange >> xRead.m_uMaxInstances >> xRead.m_uFreeSlotReserve >> xRead.m_uInstanceGroup;
        SkipString(xBody);
    }
    if (xBody.HasFailed())
    {
        Orvan_ChunkLoading_System::Refuse(iFile, "SDEV", "sound event '%s': the chunk breaks off", acName);
        return 0;
    }

    Orvan_Sound_Event* pxEvent = new Orvan_Sound_Event(acName);
    if (rxStorage.FindEvent(pxEvent->m_uNameHash) != pxEvent)
    {
        delete pxEvent;
        return 0;
    }
    pxEvent->m_fVolumeMin = xRead.m_fVolumeMin;
    pxEvent->m_fVolumeMax = xRead.m_fVolumeMax;
    pxEvent->m_fPitchMin = xRead.m_fPitchMin;
    pxEvent->m_fPitchMax = xRead.m_fPitchMax;
    pxEvent->m_fDelayMin = xRead.m_fDelayMin;
    pxEvent->m_fDelayMax = xRead.m_fDelayMax;
    pxEvent->m_fPan = xRead.m_fPan;
    pxEvent->m_fFade = xRead.m_fFade;
    pxEvent->m_fUnused = xRead.m_fUnused;
    pxEvent->m_bRepeat = xRead.m_bRepeat;
    pxEvent->m_bPrefersEQ = xRead.m_bPrefersEQ;
    pxEvent->m_bUsePanAndFade = xRead.m_bUsePanAndFade;
    pxEvent->m_bLooping = xRead.m_bLooping;
    pxEvent->m_iSpatialMode = xRead.m_iSpatialMode;
    pxEvent->m_fInnerRadius = xRead.m_fInnerRadius;
    pxEvent->m_fFarRadius = xRead.m_fFarRadius;
    pxEvent->m_fAudibleRange = xRead.m_fAudibleRange;
    pxEvent->m_uMaxInstances = xRead.m_uMaxInstances;
    pxEvent->m_uFreeSlotReserve = xRead.m_uFreeSlotReserve;
    pxEvent->m_uInstanceGroup = xRead.m_uInstanceGroup;
    // The children come before the type, because a shuffle search is sized by their count.
    pxEvent->SetChildren(axChildren.data(), static_cast<u32>(axChildren.size()));
    // Type 2 first releases a shuffle search made for the old child count.
    pxEvent->SetPlaybackType(ORVAN_SOUND_PLAYBACK_CYCLE);
    // A new event already says shuffle but has no search, and setting shuffle on it directly would
    // return at once. Coming from type 2, the search gets made.
    pxEvent->SetPlaybackType(static_cast<ORVAN_SOUND_PLAYBACK_TYPE>(iType));
    if (pxEvent->m_pfVariableParams)
    {
        for (u32 i = 0; i < Orvan_Sound_Event::VARIABLE_PARAMETER_COUNT; ++i)
            pxEvent->m_pfVariableParams[i] = afVariable[i];
    }
    // The master channel is kept as null, which FillInPlayParams treats as unset, so a nested
    // event may still name its own channel.
    const u32 uChannelHash = Orvan_GetHashID(acChannel);
    pxEvent->m_pxMixerChannel = uChannelHash == Orvan_Sound_Mixer_System::MASTER_CHANNEL_HASH
                                    ? nullptr
                                    : Orvan_Sound_Mixer_System::FindChannelInternal(uChannelHash);
    return 1;
}

// ---- SDMA and SDGS -----------------------------------------------------------------

int Orvan_Chunk_SoundEvent_Mapping::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile, iFile);
}

int Orvan_Chunk_SoundEvent_Mapping::Process(Orvan_Chunk_Stream& rxStream, int iFile) const
{
    if (m_uVersion > 0)
    {
        Orvan_ChunkLoading_System::RefuseVersion(iFile, *this);
        return 0;
    }
    Orvan_SoundDataLock xLock;
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    SkipString(xBody);
    u32 uNewHash = 0;
    u32 uExistingHash = 0;
    xBody >> uNewHash >> uExistingHash;
    if (xBody.HasFailed())
        return 0;
    // The new hash goes first and the existing event's second, in the order the record holds them.
    Orvan_Sound_Event_Storage::s_xHandler.AddEventMappingToTree(uNewHash, uExistingHash);
    return 1;
}

int Orvan_Chunk_SoundEvent_GlobalSettings::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile, iFile);
}

int Orvan_Chunk_SoundEvent_GlobalSettings::Process(Orvan_Chunk_Stream& rxStream, int iFile) const
{
    if (m_uVersion > 0)
    {
        Orvan_ChunkLoading_System::RefuseVersion(iFile, *this);
        return 0;
    }
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    u32 uDefault = 0;
    xBody >> uDefault;
    if (xBody.HasFailed())
        return 0;
    // Set after the check, so a chunk that breaks off keeps the previous limit; a later chunk
    // replaces an earlier value.
    Orvan_Sound_Event_System::s_uDefaultMaxInstances = uDefault;
    return 1;
}
