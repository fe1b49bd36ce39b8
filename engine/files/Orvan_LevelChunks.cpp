/*
 * Reads the chunks of a level file that carry file information, resource lists, start positions
 * and embedded resources, and passes their contents to the texture, sound, environment and loading
 * systems. Each Process reads its fields through a stream bounded by the chunk's body, or skips
 * the body whole, and reports 1 or 0. File information and resource chunks can start another file
 * load from inside the current one, so these readers may run nested. The stream position matters
 * throughout: a resource's data is read directly after its name.
 */
#include "engine/files/Orvan_LevelChunks.h"

#include "engine/platform/Orvan_GX_HierarchyRenderer.h"
#include "engine/platform/Orvan_GX_SmoothSkinRenderer.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/effects/Orvan_GX_Environment.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_FileProblem.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/physics/Orvan_AABB_Tree.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "engine/sound/Orvan_Sound_System.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 PATH_SIZE = 256;
constexpr u32 NAME_SIZE = Orvan_FileAccess::kMaxStringLength;

// Loads the language file of the named file at once, nested in the current
// load, unless the name has no '.' or already is that file.
void LoadLanguageCompanion(const char* pszName)
{
    char acName[PATH_SIZE];
    char acCompanion[PATH_SIZE];
    // A name of 256 characters or more is dropped here, because the copy below needs room for the
    // terminator too.
    if (!pszName || std::strlen(pszName) >= PATH_SIZE)
        return;
    std::strcpy(acName, pszName);
    if (!std::strchr(acName, '.'))
        return;
    if (!Orvan_LocalisedText::MakeLanguageFilename(acName, acCompanion, PATH_SIZE, false) ||
        std::strcmp(acCompanion, acName) == 0)
        return;
    const char* pszWhyNot = Orvan_FileProblem::WhyNotThere(acCompanion);
    // An empty reason means the companion file is there, and the search for another language is
    // passed over.
    if (*pszWhyNot)
    {
        // One language file missing (or something else in its place)
        // changes no language: the file's texts come from the first language
        // the disc has them in, said in the one line that names the file.
        // Without any, the load below names it.
        const size_t uStem = static_cast<size_t>(std::strrchr(acName, '.') - acName);
        // Languages are tried in enumeration order and the first existing file wins. The companion
        // already found missing is left out.
        for (int i = 0; i < ORVAN_LANGUAGE_COUNT; ++i)
        {
            const char* pszCode = Orvan_LocalisedText::GetTwoCharCodeForLang(static_cast<Orvan_LocalisedText_Language>(i));
            char acOther[PATH_SIZE];
            // The 6 covers the dot, two code letters, "BE" and the terminator; a stem of 250
            // characters just fits the 256 bytes.
            if (!pszCode || uStem + 6 > PATH_SIZE)
                continue;
            std::snprintf(acOther, sizeof(acOther), "%.*s.%sBE", static_cast<int>(uStem), acName, pszCode);
            if (std::strcmp(acOther, acCompanion) == 0 || !Orvan_FileAccess::Platform_FileExists(acOther))
                continue;
            Orvan_FileProblem::Report(acCompanion, "Language: %s %s; the texts of %s are in \"%s\" instead", acCompanion,
                                      pszWhyNot, acName, pszCode);
            Orvan_ChunkLoading_System::LoadOrvanFile(acOther);
            return;
        }
    }
    Orvan_ChunkLoading_System::LoadOrvanFile(acCompanion);
}

using ResourceScope = Orvan_ResourceScope;
} // namespace

// ---------------------------------------------------------------------------
// FNFO

int Orvan_Chunk_FileInfo::Process(int iFile) const
{
    // The companion is loaded before this chunk's own fields are read.
    if (m_uFlags & FLAG_HAS_LANGUAGE_FILE)
        LoadLanguageCompanion(Orvan_FileAccess::GetFilename(iFile));

    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xBody(xFile, GetBodyLength(HEADER_LENGTH));
    u32 uFileSize = 0;
    xBody >> uFileSize;
    // Version 1 has one more word after the file size. It is not used, but it must be present for
    // the chunk to be accepted.
    if (m_uVersion == 1)
        xBody.Skip(4);
    if (xBody.HasFailed())
        return 0;
    // Only the file at recursion level 0 sets the size, so a file loaded from within another does
    // not replace the outer one's. A size of 0 leaves the earlier value alone.
    if (uFileSize != 0 && Orvan_ChunkLoading_System::s_iRecursionLevel == 0)
        Orvan_ChunkLoading_System::SetFileSize(uFileSize);
    return 1;
}

// ---------------------------------------------------------------------------
// RSFL

int Orvan_Chunk_ResourceFileList::Process(int iFile) const
{
    const u32 uBody = GetBodyLength(HEADER_LENGTH);
    if (uBody == 0)
        return 1;
    // The limit is tested before the cast, as a larger length would not fit the int that SkipData
    // is given.
    return uBody <= 0x7FFFFFFFu && Orvan_FileAccess::SkipData(iFile, static_cast<int>(uBody)) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// STPS

int Orvan_Chunk_StartPosition::Process(int iFile) const
{
    Orvan_Environment* pxEnvironment = Orvan_Environment_System::s_pxCurrentEnvironment;
    // Without an environment (no module list loaded) there is nothing to place.
    if (!pxEnvironment)
        return 0;
    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xBody(xFile, GetBodyLength(HEADER_LENGTH));
    // Chunks before version 2 carry no index and so fill position 0; version 3 adds one more word.
    u32 uIndex = 0;
    u32 uWord = 0;
    if (m_uVersion >= 2)
        xBody >> uIndex;
    if (m_uVersion >= 3)
        xBody >> uWord;
    if (xBody.HasFailed())
        return 0;
    // Checked before the table grows, so a bad index cannot ask for a huge allocation.
    if (uIndex >= MAX_START_POSITIONS)
    {
        Orvan_CommandConsole::Printf("STPS: start position %u is beyond the %u a level may have", uIndex,
                                     MAX_START_POSITIONS);
        return 0;
    }
    // A negative count is treated as an empty table.
    const u32 uCount = pxEnvironment->m_iStartPositionCount > 0 ? static_cast<u32>(pxEnvironment->m_iStartPositionCount)
                                                                : 0;
    // The table grows to exactly the index asked for: with 2 positions present, index 5 makes a
    // table of 6 and copies the first 2.
    if (uIndex >= uCount)
    {
        // The table grows; the positions already given are kept.
        Orvan_Environment_StartPosition* pxGrown = new (std::nothrow) Orvan_Environment_StartPosition[uIndex + 1];
        // The old table is still in place at this point, so running out of memory loses no
        // positions.
        if (!pxGrown)
            return 0;
        for (u32 i = 0; i < uCount; ++i)
            pxGrown[i] = pxEnvironment->m_pxStartPositions[i];
        delete[] pxEnvironment->m_pxStartPositions;
        pxEnvironment->m_pxStartPositions = pxGrown;
        pxEnvironment->m_iStartPositionCount = static_cast<i32>(uIndex + 1);
    }
    Orvan_Environment_StartPosition& rxEntry = pxEnvironment->m_pxStartPositions[uIndex];
    // The placement sits in the header, not the body: words 4 to 12 are the orientation and 13 to
    // 15 the position, which ends the 64-byte header. An index named twice keeps the later
    // placement.
    for (int i = 0; i < 9; ++i)
        rxEntry.m_xOrientation[i] = GetWordAsFloat(4 + static_cast<u32>(i));
    rxEntry.m_xPosition = {GetWordAsFloat(13), GetWordAsFloat(14), GetWordAsFloat(15)};
    // Older versions have no such word, so the entry's present value is left as it is.
    if (m_uVersion >= 3)
        rxEntry.m_uWord = uWord;
    return 1;
}

// ---------------------------------------------------------------------------
// RSCF

int Orvan_Chunk_ResourceFile::Process(int iFile)
{
    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xBody(xFile, GetBodyLength(HEADER_LENGTH));
    char acName[NAME_SIZE];
    // Reading the name also moves the file to the first byte of the resource data, where the
    // readers below expect it.
    xBody.ReadString(acName, NAME_SIZE);
    if (xBody.HasFailed())
        return 0;
    const u32 uDataSize = GetDataSize();
    // Compared with what is left after the name, so the name's own bytes are not counted as room
    // for data.
    if (uDataSize > xBody.Left())
    {
        Orvan_ChunkLoading_System::Refuse(iFile, "RSCF", "resource '%s': %u bytes of data do not fit the chunk", acName,
                                          uDataSize);
        return 0;
    }

    switch (GetResourceType())
    {
    case TYPE_PLATFORM: return Platform_Process(iFile, acName);
    case TYPE_TEXTURE:
    {
        // A texture without data counts as handled and takes no slot.
        if (uDataSize == 0)
            return 1;
        // Leading spaces, then the folder prefix, are not part of the name.
        const char* pszName = acName;
        while (*pszName == ' ')
            ++pszName;
        // The prefix is 9 characters. The skip is cut to the name's length, so a 12-character name
        // leaves 3 and a 4-character one leaves an empty name rather than running past the
        // terminator.
        pszName += std::strlen(pszName) < 9 ? std::strlen(pszName) : 9;
        const int iSlot = Orvan_Texture_Management::AddTextureWithResetGroup(
            pszName, Orvan_Texture_Management::s_uCurResetGroup, nullptr);
        // No slot was given. The chunk still counts as taken, and the loader skips its data.
        if (iSlot < 0)
            return 1;
        // Flags are added to those already set, and this happens before the loaded test, so a
        // repeated texture can still contribute its own.
        if (GetParameter() != 0 && iSlot < Orvan_Texture_Management::MAX_TEXTURES)
            Orvan_Texture_Management::TextureFlags[iSlot] |= GetParameter();
        if (iSlot < Orvan_Texture_Management::MAX_TEXTURES && Orvan_Texture_Management::Loaded[iSlot] > 0)
        {
            // The texture is loaded already, so this copy of its data is passed over.
            xBody.Skip(uDataSize);
            return 1;
        }
        if (iSlot < Orvan_Texture_Management::MAX_TEXTURES)
            Orvan_Texture_Management::Loaded[iSlot] = Orvan_Texture_Management::s_uCurResetGroup;
        Orvan_Texture_Management::Platform_LoadTextureFromResource(iFile, uDataSize, iSlot, m_uFlags);
        return 1;
    }
    case TYPE_SOUND:
        return Orvan_Sound_System::LoadSoundFromResourceFile(iFile, static_cast<int>(uDataSize), GetParameter(),
                                                             acName);
    case TYPE_SOUND_PROPERTIES: return LoadSoundPropertiesFromResource(iFile);
    case TYPE_SOUND_ID_MAPPING:
    {
        // A second bound, tighter than the chunk's: the mappings must fit the declared data size,
        // not just the body.
        Orvan_Chunk_Bounded_Stream xData(xFile, uDataSize);
        u32 uVersion = 0;
        u32 uCount = 0;
        xData >> uVersion >> uCount;
        // Version 1 and later store three words for a mapping, version 0 two. Three mappings
        // therefore need 36 or 24 bytes after the two leading words.
        const u32 uEntryBytes = uVersion >= 1 ? 12 : 8;
        if (xData.HasFailed() || !xData.Fits(uCount, uEntryBytes))
        {
            Orvan_ChunkLoading_System::Refuse(iFile, "RSCF", "resource '%s': %u sound id mappings do not fit", acName,
                                              uCount);
            return 0;
        }
        for (u32 i = 0; i < uCount; ++i)
        {
            u32 uFrom = 0;
            u32 uTo = 0;
            // Stays 0 for version 0 data, which has no parameter.
            u32 uParameter = 0;
            xData >> uFrom >> uTo;
            if (uVersion >= 1)
                xData >> uParameter;
            Orvan_Sound_System::LoadSoundIDMapping(uFrom, uTo, uParameter);
        }
        return 1;
    }
    case TYPE_CHUNK_FILE:
    {
        // The named file, or its language file; loaded even when the name
        // already is that language file.
        char acLanguage[PATH_SIZE];
        if (!(m_uFlags & 1))
            Orvan_ChunkLoading_System::LoadOrvanFile(acName);
        else if (Orvan_LocalisedText::MakeLanguageFilename(acName, acLanguage, PATH_SIZE, true))
            Orvan_ChunkLoading_System::LoadOrvanFile(acLanguage);
        // The chunk counts as taken whether or not the nested file could be loaded.
        return 1;
    }
    default: return 0;
    }
}

int Orvan_Chunk_ResourceFile::LoadSoundPropertiesFromResource(int iFile)
{
    // Starts at the file's current position, so Process must have read the resource name first.
    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xData(xFile, GetDataSize());
    u32 uUnused = 0;
    u32 uCount = 0;
    xData >> uUnused >> uCount;
    // An entry is 20 bytes: the id and four floats. The count is proved to fit before the lock is
    // taken and the loop runs.
    if (xData.HasFailed() || !xData.Fits(uCount, 20))
    {
        Orvan_ChunkLoading_System::Refuse(iFile, "RSCF", "%u sound properties do not fit", uCount);
        return 0;
    }
    // Sounds playing meanwhile (the menus') read their properties under the
    // sound data lock.
    Orvan_SoundDataLock xLock;
    for (u32 i = 0; i < uCount; ++i)
    {
        u32 uID = 0;
        f32 afValues[4] = {};
        xData >> uID >> afValues[0] >> afValues[1] >> afValues[2] >> afValues[3];
        // The whole entry has been read by now, so skipping an unknown id leaves the stream at the
        // start of the next entry.
        Orvan_Sound_Properties* pxProperties = Orvan_Sound_System::GetSoundPropertiesByID(uID);
        if (!pxProperties)
            continue;
        // A negative value keeps the sound's own.
        for (int j = 0; j < 4; ++j)
        {
            if (afValues[j] >= 0.0f)
                pxProperties->m_afProperties[j] = afValues[j];
        }
    }
    return 1;
}

