/*
 * Tracks what each loaded sound index holds and sends every voice call to one of two players:
 * Orvan_AX for sounds in memory, or the voice's own reel for sounds streamed from disc. Loading
 * sets an index's state, CreateSound turns that state into the voice's kind, and the later calls
 * on the voice look just at the kind. Streamed sounds arrive as a table in a resource: Process
 * takes a filename entry, then registers each record against it. Initialise must come first,
 * because the reels exist only between it and Shutdown.
 */
#include "engine/platform/Orvan_Vela_Sound.h"

#include "console/dvd/Console_DVD.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/platform/Orvan_AX.h"
#include "engine/platform/Orvan_Vela_Reel.h"
#include "engine/platform/Orvan_Vela_HomeButtonMenu.h"
#include "engine/platform/Orvan_Vela_StreamSound.h"
#include "engine/sound/Orvan_Sound_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Orvan_Vela_Sound::s_axSoundLoadStatus[MAX_LOADED_SOUNDS];
// An entry has meaning only while the load state of the same index is LOAD_STATE_STREAMED;
// iFilename points into s_axSoundFilenames.
Orvan_Vela_Sound::FileData Orvan_Vela_Sound::s_axSoundFileData[MAX_LOADED_SOUNDS];
Orvan_Vela_Sound::Filename_Entry Orvan_Vela_Sound::s_axSoundFilenames[MAX_FILENAMES];
u32 Orvan_Vela_Sound::s_uNumFilenames = 0;
// The number of filename entries that survive Reset, as fixed by the last SetResetPoint.
u32 Orvan_Vela_Sound::s_uPermanentFilenames = 0;
// True sends the voice to Orvan_AX, false to its reel. False is also the value after Initialise,
// so a voice not yet created counts as streamed.
bool Orvan_Vela_Sound::s_abActiveSoundTypes[MAX_VOICES];
Orvan_Vela_Reel* Orvan_Vela_Sound::s_axActiveReels = nullptr;

namespace
{
constexpr u32 SOUND_ALIGNMENT = 32;

bool ValidIndex(int iIndex) { return iIndex >= 0 && iIndex < Orvan_Vela_Sound::MAX_LOADED_SOUNDS; }
bool ValidVoice(int iVoice) { return iVoice >= 0 && iVoice < Orvan_Vela_Sound::MAX_VOICES; }

// Null for a voice out of range and while there is no reel array.
Orvan_Vela_Reel* ReelOf(int iVoice)
{
    return ValidVoice(iVoice) && Orvan_Vela_Sound::s_axActiveReels ? &Orvan_Vela_Sound::s_axActiveReels[iVoice]
                                                                   : nullptr;
}

// A voice out of range is not a stream voice, so calls with one go on to Orvan_AX and return its
// answer.
bool IsStreamVoice(int iVoice) { return ValidVoice(iVoice) && !Orvan_Vela_Sound::s_abActiveSoundTypes[iVoice]; }
} // namespace

int Orvan_Vela_Sound::Initialise()
{
    Orvan_AX::Initialise();
    Orvan_Vela_HomeButtonMenu::InitialiseSound();
    Orvan_Vela_Reel::Initialise();
    Orvan_Vela_StreamSound::Initialise();
    // A repeated call keeps the reels it has, while the tables below are cleared again.
    if (!s_axActiveReels)
        s_axActiveReels = new Orvan_Vela_Reel[MAX_VOICES];
    for (int i = 0; i < MAX_LOADED_SOUNDS; ++i)
    {
        s_axSoundLoadStatus[i] = LOAD_STATE_NONE;
        s_axSoundFileData[i] = FileData();
    }
    for (bool& rbAX : s_abActiveSoundTypes)
        rbAX = false;
    s_uNumFilenames = 0;
    s_uPermanentFilenames = 0;
    return MAX_VOICES;
}

// Clearing the pointer after the delete makes ReelOf return null, so a later Update passes over
// the reels and a later Initialise makes new ones.
void Orvan_Vela_Sound::Shutdown()
{
    Orvan_Vela_StreamSound::Shutdown();
    delete[] s_axActiveReels;
    s_axActiveReels = nullptr;
    Orvan_AX::Shutdown();
    for (u32& ruState : s_axSoundLoadStatus)
        ruState = LOAD_STATE_NONE;
}

void Orvan_Vela_Sound::Update()
{
    Orvan_AX::Update();
    Orvan_Vela_StreamSound::Update();
    for (int i = 0; i < MAX_VOICES; ++i)
    {
        if (Orvan_Vela_Reel* pxReel = ReelOf(i))
            pxReel->Update();
    }
}

// Entries above the permanent count are given up for reuse. With 1 permanent entry and 3 in use,
// the count returns to 1 and the next file overwrites entry 1.
void Orvan_Vela_Sound::Reset()
{
    Orvan_AX::Reset();
    s_uNumFilenames = s_uPermanentFilenames;
}

// Sounds loaded so far become permanent, after which UnloadSound refuses them. Streamed sounds
// keep their state and can still be unloaded, but their filename entries now outlast Reset.
void Orvan_Vela_Sound::SetResetPoint()
{
    for (u32& ruState : s_axSoundLoadStatus)
    {
        if (ruState == LOAD_STATE_LEVEL)
            ruState = LOAD_STATE_PERMANENT;
    }
    s_uPermanentFilenames = s_uNumFilenames;
}

// Fills a free index from a DSP resource at the file's present position. An index already in use
// is refused, so it must be unloaded first.
bool Orvan_Vela_Sound::LoadSoundFromResource(int iFile, int iBytes, int iLoadedIndex)
{
    if (!ValidIndex(iLoadedIndex) || s_axSoundLoadStatus[iLoadedIndex] != LOAD_STATE_NONE || iBytes < 4)
        return false;
    // Taken before the tag is read, because the length of the zero run follows from where the
    // resource starts.
    const u32 uPosition = Orvan_FileAccess::GetFilePosition(iFile);
    u8 aucTag[4];
    if (!Orvan_FileAccess::ReadData(iFile, aucTag, 4))
        return false;
    u32 uConsumed = 4;
    if (aucTag[0] == 0 && aucTag[1] == 0 && aucTag[2] == 0 && aucTag[3] == 0)
    {
        // Zeros fill up to the 32-byte boundary at which the tag starts. Fewer
        // than four bytes before a boundary cannot hold the run.
        const u32 uMisalignment = uPosition % SOUND_ALIGNMENT;
        if (uMisalignment > SOUND_ALIGNMENT - 4)
            return false;
        if (uMisalignment >= 1 && uMisalignment <= SOUND_ALIGNMENT - 5)
        {
            // Skips the rest of the run after the four zeros already read. From position 52 the
            // misalignment is 20, so 32 - 4 - 20 = 8 bytes are dropped and the tag is read at 64;
            // uConsumed then ends at 16.
            const u32 uDrop = SOUND_ALIGNMENT - 4 - uMisalignment;
            // The extra 4 leaves room for the tag, so neither the skip nor the next read can leave
            // the resource.
            if (uConsumed + uDrop + 4 > static_cast<u32>(iBytes) ||
                !Orvan_FileAccess::SkipData(iFile, static_cast<int>(uDrop)))
                return false;
            uConsumed += uDrop;
        }
        if (uConsumed + 4 > static_cast<u32>(iBytes) || !Orvan_FileAccess::ReadData(iFile, aucTag, 4))
            return false;
        uConsumed += 4;
    }
    // Just the first three bytes are compared; the fourth may hold anything.
    if (aucTag[0] != 'D' || aucTag[1] != 'S' || aucTag[2] != 'P')
    {
        Orvan_CommandConsole::Printf("Sound: a resource is not DSP ADPCM");
        return false;
    }
    // The resource's size counts the zero run too: what follows the tag is
    // the rest of it.
    if (!Orvan_AX::LoadSoundFromResource(iFile, iBytes - static_cast<int>(uConsumed), iLoadedIndex))
        return false;
    // Set after the load has worked, so a failed load leaves the index free.
    s_axSoundLoadStatus[iLoadedIndex] = LOAD_STATE_LEVEL;
    return true;
}

// A sound in memory gives up its index only once Orvan_AX has released it. A streamed one has just
// its table record to clear. Permanent and empty indices return false.
bool Orvan_Vela_Sound::UnloadSound(int iLoadedIndex)
{
    if (!ValidIndex(iLoadedIndex))
        return false;
    switch (s_axSoundLoadStatus[iLoadedIndex])
    {
    case LOAD_STATE_LEVEL:
        if (!Orvan_AX::UnloadSound(iLoadedIndex))
            return false;
        s_axSoundLoadStatus[iLoadedIndex] = LOAD_STATE_NONE;
        return true;
    case LOAD_STATE_STREAMED:
        s_axSoundLoadStatus[iLoadedIndex] = LOAD_STATE_NONE;
        s_axSoundFileData[iLoadedIndex] = FileData();
        return true;
    default:
        return false;
    }
}

// Binds a loaded sound to a voice. The voice's kind is set before the player is tried, so it
// changes even when creation fails.
bool Orvan_Vela_Sound::CreateSound(int iLoadedIndex, int iVoice)
{
    if (!ValidVoice(iVoice) || !ValidIndex(iLoadedIndex))
        return false;
    switch (s_axSoundLoadStatus[iLoadedIndex])
    {
    case LOAD_STATE_PERMANENT:
    case LOAD_STATE_LEVEL:
        s_abActiveSoundTypes[iVoice] = true;
        return Orvan_AX::CreateSound(iVoice, iLoadedIndex);
    case LOAD_STATE_STREAMED:
    {
        s_abActiveSoundTypes[iVoice] = false;
        const FileData& rxData = s_axSoundFileData[iLoadedIndex];
        if (rxData.iFilename < 0 || rxData.iFilename >= static_cast<i32>(MAX_FILENAMES))
            return false;
        Orvan_Vela_Reel* pxReel = ReelOf(iVoice);
        // The offset is passed on as a signed int, so one above 0x7FFFFFFF is refused rather than
        // turned negative.
        if (!pxReel || rxData.uOffset > 0x7FFFFFFFu)
            return false;
        const bool bCreated =
            pxReel->CreateFromResource(s_axSoundFilenames[rxData.iFilename].iEntry, static_cast<int>(rxData.uOffset));
        pxReel->m_iSoundGroup = Orvan_Sound_System::SOUND_GROUP_EFFECTS;
        return bCreated;
    }
    default:
        return false;
    }
}

// The voice's kind comes from its last CreateSound; a streamed voice reports true whatever its
// reel does.
bool Orvan_Vela_Sound::PlaySound(int iVoice, bool bLooping)
{
    if (!IsStreamVoice(iVoice))
        return Orvan_AX::PlaySound(iVoice, bLooping);
    ReelOf(iVoice)->Play(bLooping);
    return true;
}

bool Orvan_Vela_Sound::DestroySound(int iVoice)
{
    if (!IsStreamVoice(iVoice))
        return Orvan_AX::DestroySound(iVoice);
    ReelOf(iVoice)->Release();
    return true;
}

bool Orvan_Vela_Sound::IsSoundPlaying(int iVoice)
{
    if (!IsStreamVoice(iVoice))
        return Orvan_AX::IsSoundPlaying(iVoice);
    return !ReelOf(iVoice)->IsFinished();
}

// A streamed voice takes the volume alone; pan and fade are ignored. For a sound in memory the
// first setting that fails stops the ones after it.
bool Orvan_Vela_Sound::SetSoundVolumePanAndFade(int iVoice, float fVolume, float fPan, float fFade)
{
    if (!IsStreamVoice(iVoice))
        return Orvan_AX::SetVolume(iVoice, fVolume) && Orvan_AX::SetPan(iVoice, fPan) && Orvan_AX::SetFade(iVoice, fFade);
    ReelOf(iVoice)->SetVolume(fVolume);
    return true;
}

// Streamed voices keep their pitch, yet the call reports true for them.
bool Orvan_Vela_Sound::SetSoundPitch(int iVoice, float fPitch)
{
    return IsStreamVoice(iVoice) || Orvan_AX::SetPitch(iVoice, fPitch);
}

bool Orvan_Vela_Sound::PauseSound(int iVoice)
{
    if (!IsStreamVoice(iVoice))
        return Orvan_AX::PauseSound(iVoice);
    ReelOf(iVoice)->Pause();
    return true;
}

bool Orvan_Vela_Sound::UnpauseSound(int iVoice)
{
    if (!IsStreamVoice(iVoice))
        return Orvan_AX::UnpauseSound(iVoice);
    ReelOf(iVoice)->Resume();
    return true;
}

bool Orvan_Vela_Sound::InitStreamedSounds(const char* pszFilename)
{
    // A fifth file of streamed sounds between two resets is refused.
    if (s_uNumFilenames >= MAX_FILENAMES || !pszFilename)
    {
        Orvan_CommandConsole::Printf("Sound: no room for the streamed sounds of a further file");
        return false;
    }
    Filename_Entry& rxEntry = s_axSoundFilenames[s_uNumFilenames++];
    Orvan_PrintfToBfr(rxEntry.acPath, "%s", PATH_SIZE, true, pszFilename);
    for (char* pc = rxEntry.acPath; *pc; ++pc)
    {
        if (*pc == '\\')
            *pc = '/';
    }
    // CreateSound later opens the file by this entry number. Returning true means that a table
    // entry was taken, not that the file was found.
    rxEntry.iEntry = Console::DVD::ConvertPathToEntrynum(rxEntry.acPath);
    return true;
}

// Ties the sound to the filename entry taken last, so InitStreamedSounds must have run for the
// same file just before. With two entries in use, iFilename becomes 1.
int Orvan_Vela_Sound::AddStreamingSoundData(unsigned int uID, int iOffset, int iSize, unsigned int uNameHash)
{
    const int iIndex = Orvan_Sound_System::SoundLoadedByPlatformCode(uID, uNameHash);
    if (iIndex < 0)
        return iIndex;
    s_axSoundFileData[iIndex] = {static_cast<u32>(iOffset), static_cast<u32>(iSize),
                                 static_cast<i32>(s_uNumFilenames) - 1};
    s_axSoundLoadStatus[iIndex] = LOAD_STATE_STREAMED;
    return iIndex;
}

int Orvan_Chunk_ResourceFile_Vela_StreamedSounds::Process(const Orvan_Chunk_Header& rxHeader, int iFile)
{
    // Held until the method returns, so it covers the whole table read and every registration.
    Orvan_SoundDataLock xLock;
    Orvan_Chunk_File_Stream xFile(iFile);
    // The resource's data size (the third further header word) bounds it.
    Orvan_Chunk_Bounded_Stream xData(xFile, rxHeader.m_auExtra[2]);
    u32 uReserved = 0;
    i32 iCount = 0;
    xData >> uReserved >> iCount;
    if (xData.HasFailed() || iCount < 1)
        return 0;
    // Checked before the loop, so a count too large for the data registers nothing: 10 sounds need
    // 120 bytes after the two leading words.
    if (!xData.Fits(static_cast<u32>(iCount), RECORD_BYTES))
    {
        Orvan_CommandConsole::Printf("Sound: %d streamed sounds do not fit their resource", iCount);
        return 0;
    }
    // Comes after the checks so that an empty or broken table does not use up one of the few
    // filename entries.
    if (!Orvan_Vela_Sound::InitStreamedSounds(Orvan_FileAccess::GetFilename(iFile)))
        return 0;
    for (i32 i = 0; i < iCount; ++i)
    {
        u32 uHash = 0;
        i32 iOffset = 0;
        i32 iSize = 0;
        xData >> uHash >> iOffset >> iSize;
        // Negative places in the file name nothing to stream.
        if (iOffset < 0 || iSize < 0)
            continue;
        // The result is dropped: a sound that cannot be registered does not stop those after it.
        Orvan_Vela_Sound::AddStreamingSoundData(Orvan_Sound_System::MAKE_DYNAMIC_ID, iOffset, iSize, uHash);
    }
    return 0;
}
