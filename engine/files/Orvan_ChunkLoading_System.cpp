/*
 * Loads files made of chunks by walking through them and handing each chunk to the reader for its
 * id. LoadChunkFile opens the file, counts the nesting and closes it again; LoadOrvanFileMain
 * checks the file header and calls ProcessChunk until the stream ends, breaks or a give-up
 * callback stops it. ProcessChunk asks FindReader, which tries the sorted built-in table and then
 * the rows registered at run time, and offers an unknown id to the project's parser. While a
 * reader or that parser runs, ReaderLines remembers the file on this thread, so that printed lines
 * can be reported against it.
 */
#include "engine/files/Orvan_ChunkLoading_System.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Mutex.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_StringUtil.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_FileProblem.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/cutscene/Orvan_Dialogue.h"
#include "engine/cutscene/Orvan_FMVSubtitles.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/effects/Orvan_Fog.h"
#include "engine/effects/Orvan_Fragment_System.h"
#include "engine/effects/Orvan_GI_Solution.h"
#include "engine/effects/Orvan_Lighting_System.h"
#include "engine/effects/Orvan_Skybox.h"
#include "engine/effects/Orvan_SpecialFX_System.h"
#include "engine/effects/Orvan_StaticCorona_System.h"
#include "engine/effects/Orvan_Weather_System.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/files/Orvan_LevelChunks.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/particles/Orvan_Chunk_PFX.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "engine/render/Orvan_Font_System.h"
#include "engine/render/Orvan_Material_System.h"
#include "engine/render/Orvan_Shape_System.h"
#include "engine/render/Orvan_TextureAnimation_System.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "engine/render/Orvan_TiledTextureManagement.h"
#include "engine/sound/Orvan_MetaMusic_System.h"
#include "engine/sound/Orvan_ModuleReverb_System.h"
#include "engine/sound/Orvan_Phonon_System.h"
#include "engine/sound/Orvan_ShapeSound_System.h"
#include "engine/sound/Orvan_Sound_Event.h"
#include "engine/sound/Orvan_Sound_Mixer_System.h"
#include "engine/sound/Orvan_StreamingBackgroundSound_System.h"

#include <cstdarg>
#include <cstdio>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Starts at -1 because LoadChunkFile raises it before loading: the outermost file runs at 0 and a
// file loaded from within it at 1. A direct call of LoadOrvanFileMain sees -1, which is why that
// function tests for 0 or less.
i32 Orvan_ChunkLoading_System::s_iRecursionLevel = -1;
u32 Orvan_ChunkLoading_System::s_eCurrentChunkID = 0;
f32 Orvan_ChunkLoading_System::s_fUncompressedFileSize = 0.0f;
// Polled between chunks by LoadOrvanFileMain; null means that a load runs to its end. Being
// atomic, it can be set from another thread while a load is running.
std::atomic<bool (*)()> Orvan_ChunkLoading_System::s_pfnGiveUp{nullptr};

static Orvan_ProjectChunkParser ProjectSpecificChunkParser = nullptr;

// Padding: the body is skipped.
static int SkipPaddingChunk(const Orvan_Chunk_Header& xHeader, int iFile)
{
    // The size in the header counts the header too, so the body is what remains after it. SkipData
    // takes an int, and the cap keeps a huge body from turning into a negative count.
    const u32 uBody = xHeader.m_uSize - Orvan_Chunk_Header::BASE_LENGTH;
    return uBody == 0 || Orvan_FileAccess::SkipData(iFile, static_cast<int>(uBody > 0x7FFFFFFFu ? 0x7FFFFFFFu : uBody));
}

typedef Orvan_ChunkLoading_System OCLS;

// Every id the engine reads, by ascending value, with its header length.
// The AI library registers its own: the navigation graph and the gamescene
// animation templates.
static const Orvan_ChunkLoading_System::ChunkReader s_axReaders[] = {
    {Orvan_ChunkID("FOG "), 16, &OCLS::CallReader<Orvan_Chunk_Fog>},
    {Orvan_ChunkID("SDMA"), 16, &OCLS::CallReader<Orvan_Chunk_SoundEvent_Mapping>},
    {Orvan_ChunkID("CRNA"), 20, &OCLS::CallReader<Orvan_Chunk_Corona>},
    {Orvan_ChunkID("LBAB"), 16, &OCLS::CallReader<Orvan_Chunk_EnvironmentLBAABBTrees>},
    {Orvan_ChunkID("HSBB"), 16, &OCLS::CallReader<Orvan_Chunk_Hierarchy_SectionBBs>},
    {Orvan_ChunkID("MRVB"), 24, &OCLS::CallReader<Orvan_Chunk_ModuleReverb>},
    {Orvan_ChunkID("SKYB"), 28, &OCLS::CallReader<Orvan_Chunk_SkyBox>},
    {Orvan_ChunkID("CTAC"), 24, &OCLS::CallReader<Orvan_Chunk_Actor>},
    {Orvan_ChunkID("PADD"), 16, &SkipPaddingChunk},
    {Orvan_ChunkID("RAGD"), 16, &OCLS::CallReader<Orvan_Chunk_RagdollDescription>},
    {Orvan_ChunkID("REND"), 16, &OCLS::CallReader<Orvan_Chunk_RenderSettings>},
    {Orvan_ChunkID("HSND"), 20, &OCLS::CallReader<Orvan_Chunk_Hierarchy_Sounds>},
    {Orvan_ChunkID("EMOD"), 20, &OCLS::CallReader<Orvan_Chunk_Environment_ModuleList>},
    {Orvan_ChunkID("SHPD"), 16, &OCLS::CallReader<Orvan_Chunk_ShapeData>},
    {Orvan_ChunkID("LITE"), 32, &OCLS::CallReader<Orvan_Chunk_Lights>},
    {Orvan_ChunkID("BLUE"), 16, &OCLS::CallReader<Orvan_Chunk_Blueprints>},
    {Orvan_ChunkID("RSCF"), 28, &OCLS::CallReader<Orvan_Chunk_ResourceFile>},
    {Orvan_ChunkID("FRAG"), 16, &OCLS::CallReader<Orvan_Chunk_Fragment>},
    {Orvan_ChunkID("SMSG"), 20, &OCLS::CallReader<Orvan_Chunk_StaticMessages>},
    {Orvan_ChunkID("SDPH"), 16, &OCLS::CallReader<Orvan_Chunk_SoundEvent_Phonon>},
    {Orvan_ChunkID("ENTI"), 24, &OCLS::CallReader<Orvan_Chunk_Entity>},
    {Orvan_ChunkID("FNTK"), 16, &OCLS::CallReader<Orvan_Chunk_Font_Kerning>},
    {Orvan_ChunkID("ATBL"), 24, &OCLS::CallReader<Orvan_Chunk_AnimationTable>},
    {Orvan_ChunkID("RSFL"), 20, &OCLS::CallReader<Orvan_Chunk_ResourceFileList>},
    {Orvan_ChunkID("TXFL"), 20, &OCLS::CallReader<Orvan_Chunk_TextureFlags>},
    {Orvan_ChunkID("HSKL"), 16, &OCLS::CallReader<Orvan_Chunk_Hierarchy_SkinLOD>},
    {Orvan_ChunkID("MTRL"), 20, &OCLS::CallReader<Orvan_Chunk_Material>},
    {Orvan_ChunkID("HANM"), 16, &OCLS::CallReader<Orvan_Chunk_Hierarchy_Anim>},
    {Orvan_ChunkID("MTNM"), 20, &OCLS::CallReader<Orvan_Chunk_MaterialNames>},
    {Orvan_ChunkID("SDSM"), 16, &OCLS::CallReader<Orvan_Chunk_SoundEvent_Sample>},
    {Orvan_ChunkID("HCAN"), 44, &OCLS::CallReader<Orvan_Chunk_Hierarchy_CompressedAnim>},
    {Orvan_ChunkID("UIAN"), 16, &OCLS::CallReader<Orvan_Chunk_GUIMenu_AnimatorSequences>},
    {Orvan_ChunkID("TXAN"), 16, &OCLS::CallReader<Orvan_Chunk_TextureAnimation>},
    {Orvan_ChunkID("PHEN"), 40, &OCLS::CallReader<Orvan_Chunk_PhysicsEnvironment>},
    {Orvan_ChunkID("MLIN"), 20, &OCLS::CallReader<Orvan_Chunk_ModuleLinking>},
    {Orvan_ChunkID("HSKN"), 24, &OCLS::CallReader<Orvan_Chunk_Hierarchy_Skin>},
    {Orvan_ChunkID("DLLN"), 16, &OCLS::CallReader<Orvan_Chunk_Dialogue_Line>},
    {Orvan_ChunkID("PHON"), 20, &OCLS::CallReader<Orvan_Chunk_Phonons>},
    {Orvan_ChunkID("SBSN"), 24, &OCLS::CallReader<Orvan_Chunk_StreamingBackgroundSound>},
    {Orvan_ChunkID("SHSN"), 20, &OCLS::CallReader<Orvan_Chunk_ShapeSound>},
    {Orvan_ChunkID("GISN"), 116, &OCLS::CallReader<Orvan_Chunk_GI_Solution>},
    {Orvan_ChunkID("FNFO"), 16, &OCLS::CallReader<Orvan_Chunk_FileInfo>},
    {Orvan_ChunkID("SHAP"), 16, &OCLS::CallReader<Orvan_Chunk_Shape>},
    {Orvan_ChunkID("UIMP"), 16, &OCLS::CallReader<Orvan_Chunk_GUIMenu>},
    {Orvan_ChunkID("WTHR"), 16, &OCLS::CallReader<Orvan_Chunk_WeatherSystem>},
    {Orvan_ChunkID("CTTR"), 20, &OCLS::CallReader<Orvan_Chunk_CutsceneTrack>},
    {Orvan_ChunkID("SDGS"), 16, &OCLS::CallReader<Orvan_Chunk_SoundEvent_GlobalSettings>},
    {Orvan_ChunkID("LVIS"), 20, &OCLS::CallReader<Orvan_Chunk_LightVisibilities>},
    {Orvan_ChunkID("STPS"), 64, &OCLS::CallReader<Orvan_Chunk_StartPosition>},
    {Orvan_ChunkID("CUTS"), 36, &OCLS::CallReader<Orvan_Chunk_Cutscene>},
    {Orvan_ChunkID("MMUS"), 20, &OCLS::CallReader<Orvan_Chunk_MetaMusic>},
    {Orvan_ChunkID("CTAT"), 20, &OCLS::CallReader<Orvan_Chunk_CutsceneAttachment>},
    {Orvan_ChunkID("SUBT"), 16, &OCLS::CallReader<Orvan_Chunk_FMVSubtitles>},
    {Orvan_ChunkID("FXET"), 20, &OCLS::CallReader<Orvan_Chunk_PFX_EffectTemp>},
    {Orvan_ChunkID("DLLT"), 16, &OCLS::CallReader<Orvan_Chunk_Dialogue_Line_Template>},
    {Orvan_ChunkID("FONT"), 16, &OCLS::CallReader<Orvan_Chunk_Font>},
    {Orvan_ChunkID("HMPT"), 20, &OCLS::CallReader<Orvan_Chunk_Hierarchy_MarkerPoints>},
    {Orvan_ChunkID("FXPT"), 20, &OCLS::CallReader<Orvan_Chunk_PFX_ParticleTemp>},
    {Orvan_ChunkID("ATRT"), 16, &OCLS::CallReader<Orvan_Chunk_Attractors>},
    {Orvan_ChunkID("FXST"), 20, &OCLS::CallReader<Orvan_Chunk_PFX_SourceTemp>},
    {Orvan_ChunkID("ENTT"), 32, &OCLS::CallReader<Orvan_Chunk_Entity_ToolsData>},
    {Orvan_ChunkID("TEXT"), 20, &OCLS::CallReader<Orvan_Chunk_TextureNames>},
    {Orvan_ChunkID("HTXT"), 20, &OCLS::CallReader<Orvan_Chunk_HashedLocalisedText>},
    {Orvan_ChunkID("LTXT"), 20, &OCLS::CallReader<Orvan_Chunk_LocalText>},
    {Orvan_ChunkID("PTXT"), 24, &OCLS::CallReader<Orvan_Chunk_LocalText_Page>},
    {Orvan_ChunkID("TTXT"), 20, &OCLS::CallReader<Orvan_Chunk_TiledTexture>},
    {Orvan_ChunkID("UIAU"), 16, &OCLS::CallReader<Orvan_Chunk_GUIMenu_Audio>},
    {Orvan_ChunkID("ENGU"), 16, nullptr},
    {Orvan_ChunkID("SDEV"), 16, &OCLS::CallReader<Orvan_Chunk_SoundEvent_Event>},
    {Orvan_ChunkID("DLEV"), 16, &OCLS::CallReader<Orvan_Chunk_Dialogue_Event>},
    {Orvan_ChunkID("CTEV"), 24, &OCLS::CallReader<Orvan_Chunk_CutsceneEvent>},
    {Orvan_ChunkID("ATEX"), 16, &OCLS::CallReader<Orvan_Chunk_ExportedAnimationTable>},
    {Orvan_ChunkID("SDMX"), 16, &OCLS::CallReader<Orvan_Chunk_SoundEvent_Mixer>},
};

// The count follows the table by itself, but a new row must go in at its place by value, or the
// search in FindReader can miss it. The first character sits in the lowest byte, so rows sort by
// their last character first: "SDMA" stands before "CRNA" because both end in A and M is below N.
static constexpr u32 READER_COUNT = sizeof(s_axReaders) / sizeof(s_axReaders[0]);

const Orvan_ChunkLoading_System::ChunkReader* Orvan_ChunkLoading_System::GetReaderTable(u32& uCount)
{
    // The table has no end marker, so the caller needs the count. Registered rows are not part of
    // it.
    uCount = READER_COUNT;
    return s_axReaders;
}

// Registered rows; the loading thread reads them.
static Orvan_Mutex s_xRegisteredLock;
// Holds pointers to the callers' rows, not copies, so those rows must stay in place until they are
// unregistered.
static std::vector<const Orvan_ChunkLoading_System::ChunkReader*> s_apxRegistered;

const Orvan_ChunkLoading_System::ChunkReader* Orvan_ChunkLoading_System::FindReader(u32 uID)
{
    // Binary search for the first row whose id is not below uID: rows before uLow are smaller,
    // rows from uHigh on are equal or greater, and the loop ends when the two meet.
    u32 uLow = 0;
    u32 uHigh = READER_COUNT;
    while (uLow < uHigh)
    {
        const u32 uMid = (uLow + uHigh) / 2;
        if (s_axReaders[uMid].uID < uID)
            uLow = uMid + 1;
        else
            uHigh = uMid;
    }
    // For an id above the whole table uLow ends at READER_COUNT, so the bound must be tested
    // before the row is read.
    if (uLow < READER_COUNT && s_axReaders[uLow].uID == uID)
        return &s_axReaders[uLow];
    // Reached when the built-in table has no match, so a registered row cannot replace a built-in
    // one. The returned pointer is used after the lock is released, so a row must also outlast any
    // load still using it.
    Orvan_MutexLock xLock(s_xRegisteredLock);
    for (const ChunkReader* pxRow : s_apxRegistered)
        if (pxRow->uID == uID)
            return pxRow;
    return nullptr;
}

void Orvan_ChunkLoading_System::RegisterReaders(const ChunkReader* pxRows, u32 uCount)
{
    Orvan_MutexLock xLock(s_xRegisteredLock);
    for (u32 i = 0; i < uCount; ++i)
    {
        // An id holds at most one registered row: registering it again puts the new row in the old
        // one's place.
        auto it = std::find_if(s_apxRegistered.begin(), s_apxRegistered.end(),
                               [&](const ChunkReader* pxRow) { return pxRow->uID == pxRows[i].uID; });
        if (it != s_apxRegistered.end())
            *it = &pxRows[i];
        else
            s_apxRegistered.push_back(&pxRows[i]);
    }
}

void Orvan_ChunkLoading_System::UnregisterReaders(const ChunkReader* pxRows, u32 uCount)
{
    Orvan_MutexLock xLock(s_xRegisteredLock);
    // Rows are matched by address, not by id, so the caller must pass the same array it
    // registered. A row that was replaced in the meantime is no longer found; its replacement
    // stays, and the earlier row does not come back.
    for (u32 i = 0; i < uCount; ++i)
        s_apxRegistered.erase(std::remove(s_apxRegistered.begin(), s_apxRegistered.end(), &pxRows[i]),
                              s_apxRegistered.end());
}

namespace
{
// The file whose chunk a reader reads on this thread.
thread_local int t_iReaderFile = -1;

// What a reader prints is said of its file, in the one line a file's
// problems get a run; once that line is out it shows with --verbose alone.
// A line with no file to name (a stream in memory) is printed as it is.
void SayOfReadersFile(const Orvan_WChar* pwszLine)
{
    const char* pszFile = Orvan_ChunkLoading_System::FileBeingRead();
    const std::string szLine = Orvan_Narrowed(pwszLine);
    if (!pszFile || (!Orvan_FileProblem::ReportBad(pszFile, szLine.c_str()) && Orvan_CommandConsole::IsVerbose()))
        Orvan_CommandConsole::Printf("%s", szLine.c_str());
}

// While a reader reads a chunk of the file.
class ReaderLines
{
public:
    // The previous handle is saved before the new one is set. A reader may load another file,
    // which creates a second object of this class further down the stack; its destructor then
    // gives the outer file its place back.
    explicit ReaderLines(int iFile) : m_iBefore(t_iReaderFile), m_xCatch(&SayOfReadersFile) { t_iReaderFile = iFile; }
    ~ReaderLines() { t_iReaderFile = m_iBefore; }
    // A copy would restore the handle a second time, at the wrong moment.
    ReaderLines(const ReaderLines&) = delete;
    ReaderLines& operator=(const ReaderLines&) = delete;

private:
    int m_iBefore;
    Orvan_CommandConsole::CatchLines m_xCatch;
};

} // namespace

const char* Orvan_ChunkLoading_System::FileBeingRead()
{
    // Outside a reader the handle is -1 and no name is asked for. An empty name is turned into
    // nullptr as well, so callers have one case to test.
    const char* pszFile =
        Orvan_FileAccess::IsValidHandle(t_iReaderFile) ? Orvan_FileAccess::GetFilename(t_iReaderFile) : nullptr;
    return pszFile && *pszFile ? pszFile : nullptr;
}

namespace
{
bool LoadChunkFile(const char* pszName, bool bMayBeMissing)
{
    // Raised even when the name is null or the file does not open. There is no early return below,
    // so the matching decrement is reached on each of these paths.
    ++Orvan_ChunkLoading_System::s_iRecursionLevel;
    bool bResult = false;
    const int iFile = pszName ? Orvan_FileAccess::Open(pszName, bMayBeMissing) : -1;
    if (iFile >= 0)
    {
        // The handle is closed whether or not the load succeeded.
        bResult = Orvan_ChunkLoading_System::LoadOrvanFileMain(iFile);
        Orvan_FileAccess::Close(iFile);
    }
    --Orvan_ChunkLoading_System::s_iRecursionLevel;
    return bResult;
}
} // namespace

// The second parameter is ignored.
bool Orvan_ChunkLoading_System::LoadOrvanFile(const char* pszName, unsigned char*) { return LoadChunkFile(pszName, false); }

bool Orvan_ChunkLoading_System::LoadOrvanFileIfPresent(const char* pszName) { return LoadChunkFile(pszName, true); }

// The id as its four characters, for messages.
static void ChunkTag(u32 uID, char (&acTag)[5])
{
    for (int i = 0; i < 4; ++i)
    {
        // The lowest byte is the first character: 0x20474F46 gives 46, 4F, 47, 20, which is "FOG
        // ". Bytes outside printable ASCII become '?', so a damaged id cannot put control
        // characters into a message.
        const char c = static_cast<char>(uID >> (8 * i));
        acTag[i] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    acTag[4] = 0;
}

void Orvan_ChunkLoading_System::Refuse(int iFile, const char* pszTag, const char* pszFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, pszFormat);
    const std::string szLine = Orvan_FormatWhole(pszFormat, xArgs);
    va_end(xArgs);
    // With a valid handle the line is reported against the file and pszTag goes unused; without
    // one the tag is the only thing that says where the line comes from.
    if (Orvan_FileAccess::IsValidHandle(iFile))
        Orvan_FileAccess::ReportBadFile(iFile, szLine.c_str());
    else
        Orvan_CommandConsole::Printf("%s: %s", pszTag, szLine.c_str());
}

void Orvan_ChunkLoading_System::RefuseVersion(int iFile, const Orvan_Chunk_Header& xHeader)
{
    // Only reports; the file position is left to the caller.
    char acTag[5];
    ChunkTag(xHeader.m_uID, acTag);
    Refuse(iFile, acTag, "chunk '%s' (0x%08X) is of version %u, which is not read; it is skipped", acTag,
           static_cast<unsigned int>(xHeader.m_uID), static_cast<unsigned int>(xHeader.m_uVersion));
}

// After the closing id, the rest of its header: a file cut inside it is
// named (the read says so exactly, for a decoded file too). A plain file
// that holds more than that header and the disc's padding after it (a file
// padded out, or joined to another) is named too; the bytes past its end are
// never read.
static void CheckClosingHeader(int iFile)
{
    // A byte at a time: a decoder names no fault for a read that finds
    // nothing left, only for one cut short, so the line here says what it is.
    for (u32 i = 4; i < Orvan_Chunk_Header::BASE_LENGTH; ++i)
    {
        // The count starts at 4 because the stream has already taken the four bytes of the id.
        u8 ucByte = 0;
        if (!Orvan_FileAccess::ReadData(iFile, &ucByte, 1))
        {
            Orvan_FileAccess::ReportBadFile(iFile, "the closing chunk header is cut short");
            return;
        }
    }
    if (Orvan_FileAccess::IsDecoded(iFile))
        return;
    const u64 uEnd = Orvan_FileAccess::GetFilePosition(iFile);
    // Rounds the end up to a multiple of 32. With an end at 100, (100 + 31) & ~31 gives 128: a
    // file of 128 bytes passes in silence, while one of 129 is reported with 29 bytes, since the
    // count starts at the end of the header and includes the padding.
    const u64 uPadded = (uEnd + 31) & ~u64(31);
    const u64 uSize = Orvan_FileAccess::Platform_GetFileSize(iFile);
    if (uSize <= uPadded)
        return;
    char acProblem[120];
    std::snprintf(acProblem, sizeof acProblem, "%llu bytes follow its closing chunk header; they are not read",
                  static_cast<unsigned long long>(uSize - uEnd));
    Orvan_FileAccess::ReportBadFile(iFile, acProblem);
}

bool Orvan_ChunkLoading_System::LoadOrvanFileMain(int iFile)
{
    Orvan_Chunk_File_Stream xStream(iFile);
    // A cutscene's chunks never run on into another file.
    if (s_iRecursionLevel <= 0)
        Orvan_Chunk_Cutscene::ClearReadingState();
    // A refused file header ends the load before any chunk is read.
    if (!Orvan_FileAccess::ProcessOrvanFileHeader(iFile))
        return false;
    u32 uLastIDAt = 0;
    for (;;)
    {
        // The pointer is loaded once into a local, so clearing it between the test and the call
        // does no harm. Giving up returns true: it is not a fault of the file, and the chunks read
        // so far stay loaded.
        if (bool (*pfnGiveUp)() = s_pfnGiveUp.load(); pfnGiveUp && pfnGiveUp())
            return true;
        // Kept to tell two endings apart. A closing id of 0 moves the position on by exactly 4,
        // from 512 to 516 for example, and the rest of its header is then checked; if the file
        // simply stops here, no id was taken and there is nothing to check.
        uLastIDAt = Orvan_FileAccess::GetFilePosition(iFile);
        if (!ProcessChunk(xStream))
            break;
    }
    // ProcessChunk returns false both at a regular end and at a break; the stream tells which it
    // was.
    if (!xStream.IsBroken())
    {
        // Chunks may also end where the next id would be, without the
        // closing header.
        if (xStream.GetCurrentChunkID() == 0 && Orvan_FileAccess::GetFilePosition(iFile) == uLastIDAt + 4)
            CheckClosingHeader(iFile);
        return true;
    }
    // What loaded before the break stays loaded; the rest of the file is lost.
    if (xStream.GetCurrentChunkID() == 0)
    {
        Orvan_FileAccess::ReportBadFile(iFile, "the last chunk id is cut short");
    }
    else
    {
        char acTag[5];
        ChunkTag(xStream.GetCurrentChunkID(), acTag);
        char acProblem[160];
        // A nonzero overlong size means that the chunk declares more than the file can hold, so
        // both numbers are given. Otherwise only the place of the break is known.
        if (xStream.GetOverlongChunkSize() != 0)
            std::snprintf(acProblem, sizeof acProblem,
                          "chunk '%s' (0x%08X) cannot be read whole: it declares %u bytes and at most %u follow its "
                          "header; the rest is not loaded",
                          acTag, static_cast<unsigned int>(xStream.GetCurrentChunkID()),
                          static_cast<unsigned int>(xStream.GetOverlongChunkSize()),
                          static_cast<unsigned int>(xStream.GetBytesLeft()));
        else
            std::snprintf(acProblem, sizeof acProblem, "chunks break off at '%s' (0x%08X); the rest is not loaded",
                          acTag, static_cast<unsigned int>(xStream.GetCurrentChunkID()));
        Orvan_FileAccess::ReportBadFile(iFile, acProblem);
    }
    return false;
}

bool Orvan_ChunkLoading_System::ProcessChunk(Orvan_Chunk_File_Stream& xStream)
{
    Orvan_Chunk_Header xHeader;
    // False here covers the regular end as well as a break, and no reader has been called for it.
    if (!xStream.ReadChunk_GetNextID(&xHeader))
        return false;
    // Set before the reader runs, so it can be asked for during the call. A file loaded from
    // within a reader overwrites it with its own ids.
    s_eCurrentChunkID = xHeader.m_uID;

    const ChunkReader* pReader = FindReader(xHeader.m_uID);
    if (pReader)
    {
        // The row's length makes the stream read the reader's whole header, including fields
        // beyond the common part. A row without a function, such as "ENGU", has its header read
        // and no reader called.
        if (xStream.ReadChunk_GetNextHeader(&xHeader, static_cast<int>(pReader->uHeaderLength)) &&
            pReader->pfnReader)
        {
            const ReaderLines xLines(xStream.GetHandle());
            // The reader's result is not used: whether the file goes on is decided by
            // ReadChunk_End alone.
            pReader->pfnReader(xHeader, xStream.GetHandle());
        }
    }
    else
    {
        bool bParsed = false;
        if (ProjectSpecificChunkParser)
        {
            const ReaderLines xLines(xStream.GetHandle());
            ProjectSpecificChunkParser(&xHeader, xStream);
            // The parser gets the stream with just the id read and must read the header itself.
            // The stream being in this state afterwards is the sign that it took the chunk.
            bParsed = xStream.GetState() == Orvan_Chunk_Stream::STATE_HEADER_READ;
        }
        const int iFile = xStream.GetHandle();
        // If the parser has not read the header, it is read here; testing bParsed first keeps it
        // from being read twice. Only .guiBE files get a message about an unknown chunk, in others
        // it passes in silence.
        if (!bParsed && xStream.ReadChunk_GetNextHeader(&xHeader, Orvan_Chunk_Header::BASE_LENGTH) &&
            Orvan_StringUtil::EndsWith(Orvan_FileAccess::GetFilename(iFile), ".guiBE", true))
        {
            char acTag[5];
            ChunkTag(xHeader.m_uID, acTag);
            Refuse(iFile, acTag, "chunk '%s' (0x%08X) is of no kind a reader takes; it is skipped", acTag,
                   static_cast<unsigned int>(xHeader.m_uID));
        }
    }
    // Reached for known and unknown chunks alike; its result tells LoadOrvanFileMain whether to
    // ask for another.
    return xStream.ReadChunk_End(true);
}

void Orvan_ChunkLoading_System::SetFileSize(unsigned int uSize)
{
    // An f32 holds whole numbers exactly up to 16777216; larger sizes may be rounded.
    s_fUncompressedFileSize = static_cast<f32>(uSize);
}

char* Orvan_ChunkLoading_System::Platform_GetTempChunkMemory(unsigned int uSize)
{
    // The block must go back through Platform_ReturnTempChunkMemory, which frees it with the
    // matching Orvan_Free.
    return static_cast<char*>(Orvan_Malloc(uSize));
}

void Orvan_ChunkLoading_System::Platform_ReturnTempChunkMemory(char* pMemory)
{
    Orvan_Free(pMemory);
}

char* Orvan_ChunkLoading_System::ReadChunkBody(int iFile, u32 uSize)
{
    // The body is read in growing pieces, so a false size in a damaged file does not cause one
    // huge allocation before the bytes have proved to be there. For 200000 bytes the buffer grows
    // from 65536 to 131072 and then to 200000, and the reads are 65536, 65536 and 68928 bytes.
    const u32 FIRST_PIECE = 64 * 1024;
    // ReadData takes an int, which sets the upper limit. An empty body also gives nullptr, so a
    // caller that must tell it from a failure has to look at the size itself.
    if (uSize == 0 || uSize > 0x7FFFFFFFu)
        return nullptr;
    u32 uCapacity = uSize < FIRST_PIECE ? uSize : FIRST_PIECE;
    char* pcBody = Platform_GetTempChunkMemory(uCapacity);
    u32 uRead = 0;
    while (pcBody)
    {
        if (!Orvan_FileAccess::ReadData(iFile, pcBody + uRead, static_cast<int>(uCapacity - uRead)))
            break;
        uRead = uCapacity;
        // The caller now owns the buffer and must give it back through
        // Platform_ReturnTempChunkMemory.
        if (uRead == uSize)
            return pcBody;
        // Compares with what is still missing rather than doubling first, so the new capacity
        // neither overflows nor goes past uSize.
        const u32 uGrown = uCapacity > uSize - uCapacity ? uSize : uCapacity * 2;
        char* pcGrown = Platform_GetTempChunkMemory(uGrown);
        if (pcGrown)
            std::memcpy(pcGrown, pcBody, uRead);
        // The old piece is returned even when the larger one could not be had. pcBody is then
        // null, which ends the loop and keeps the cleanup below from freeing anything twice.
        Platform_ReturnTempChunkMemory(pcBody);
        pcBody = pcGrown;
        uCapacity = uGrown;
    }
    // Still set here after a failed read; the part read so far is given up.
    if (pcBody)
        Platform_ReturnTempChunkMemory(pcBody);
    return nullptr;
}

bool LoadOrvanFile(const char* pszName)
{
    return Orvan_ChunkLoading_System::LoadOrvanFile(pszName, nullptr);
}

void SetProjectSpecificChunkParser(Orvan_ProjectChunkParser pfnParser)
{
    // There is one slot: a later call replaces the parser, and nullptr removes it, leaving unknown
    // ids to ProcessChunk.
    ProjectSpecificChunkParser = pfnParser;
}
