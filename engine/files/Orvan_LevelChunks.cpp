#include "engine/files/Orvan_LevelChunks.h"

#include "ai/core/Orvan_AI_Navigation_System.h"
#include "engine/animation/Orvan_GX_HierarchyRenderer.h"
#include "engine/animation/Orvan_GX_SmoothSkinRenderer.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/effects/Orvan_GX_Environment.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/physics/Orvan_AABB_Tree.h"
#include "engine/render/Orvan_GX_Texture_Management.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "engine/sound/Orvan_Sound_System.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 PATH_SIZE = 256;
constexpr u32 NAME_SIZE = Orvan_FileAccess::kMaxStringLength;
constexpr ORVAN_RESOURCE_TYPE RESOURCE_NAVIGATION = 22;
constexpr ORVAN_RESOURCE_TYPE RESOURCE_TREE = 1;

// The body's length behind a header of the given length.
u32 BodyLength(const Orvan_Chunk_Header& rxHeader, u32 uHeaderLength)
{
    return rxHeader.m_uSize > uHeaderLength ? rxHeader.m_uSize - uHeaderLength : 0;
}

// Loads the language file of the named file at once, nested in the current
// load, unless the name has no '.' or already is that file.
void LoadLanguageCompanion(const char* pszName)
{
    char acName[PATH_SIZE];
    char acCompanion[PATH_SIZE];
    if (!pszName || std::strlen(pszName) >= PATH_SIZE)
        return;
    std::strcpy(acName, pszName);
    if (!std::strchr(acName, '.'))
        return;
    if (!Orvan_LocalisedText::MakeLanguageFilename(acName, acCompanion, PATH_SIZE, false) ||
        std::strcmp(acCompanion, acName) == 0)
        return;
    Orvan_ChunkLoading_System::LoadOrvanFile(acCompanion);
}

using ResourceScope = Orvan_ResourceScope;
} // namespace

// ---------------------------------------------------------------------------
// FNFO

int Orvan_Chunk_FileInfo::Process(int iFile) const
{
    if (m_uFlags & FLAG_HAS_LANGUAGE_FILE)
        LoadLanguageCompanion(Orvan_FileAccess::GetFilename(iFile));

    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xBody(xFile, BodyLength(*this, HEADER_LENGTH));
    u32 uFileSize = 0;
    xBody >> uFileSize;
    if (m_uVersion == 1)
        xBody.Skip(4);
    if (xBody.HasFailed())
        return 0;
    if (uFileSize != 0 && Orvan_ChunkLoading_System::s_iRecursionLevel == 0)
        Orvan_ChunkLoading_System::SetFileSize(uFileSize);
    return 1;
}

// ---------------------------------------------------------------------------
// RSFL

int Orvan_Chunk_ResourceFileList::Process(int iFile) const
{
    const u32 uBody = BodyLength(*this, HEADER_LENGTH);
    if (uBody == 0)
        return 1;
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
    Orvan_Chunk_Bounded_Stream xBody(xFile, BodyLength(*this, HEADER_LENGTH));
    u32 uIndex = 0;
    u32 uWord = 0;
    if (m_uVersion >= 2)
        xBody >> uIndex;
    if (m_uVersion >= 3)
        xBody >> uWord;
    if (xBody.HasFailed())
        return 0;
    if (uIndex >= MAX_START_POSITIONS)
    {
        Orvan_CommandConsole::Printf("STPS: start position %u is beyond the %u a level may have", uIndex,
                                     MAX_START_POSITIONS);
        return 0;
    }
    const u32 uCount = pxEnvironment->m_iStartPositionCount > 0 ? static_cast<u32>(pxEnvironment->m_iStartPositionCount)
                                                                : 0;
    if (uIndex >= uCount)
    {
        // The table grows; the positions already given are kept.
        Orvan_Environment_StartPosition* pxGrown = new (std::nothrow) Orvan_Environment_StartPosition[uIndex + 1];
        if (!pxGrown)
            return 0;
        for (u32 i = 0; i < uCount; ++i)
            pxGrown[i] = pxEnvironment->m_pxStartPositions[i];
        delete[] pxEnvironment->m_pxStartPositions;
        pxEnvironment->m_pxStartPositions = pxGrown;
        pxEnvironment->m_iStartPositionCount = static_cast<i32>(uIndex + 1);
    }
    Orvan_Environment_StartPosition& rxEntry = pxEnvironment->m_pxStartPositions[uIndex];
    for (int i = 0; i < 9; ++i)
        rxEntry.m_xOrientation[i] = GetWordAsFloat(4 + static_cast<u32>(i));
    rxEntry.m_xPosition = {GetWordAsFloat(13), GetWordAsFloat(14), GetWordAsFloat(15)};
    if (m_uVersion >= 3)
        rxEntry.m_uWord = uWord;
    return 1;
}

// ---------------------------------------------------------------------------
// RSCF

int Orvan_Chunk_ResourceFile::Process(int iFile)
{
    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xBody(xFile, BodyLength(*this, HEADER_LENGTH));
    char acName[NAME_SIZE];
    xBody.ReadString(acName, NAME_SIZE);
    if (xBody.HasFailed())
        return 0;
    const u32 uDataSize = GetDataSize();
    if (uDataSize > xBody.Left())
    {
        Orvan_CommandConsole::Printf("RSCF '%s': %u bytes of data do not fit the chunk", acName, uDataSize);
        return 0;
    }

    switch (GetResourceType())
    {
    case TYPE_PLATFORM: return Platform_Process(iFile, acName);
    case TYPE_TEXTURE:
    {
        if (uDataSize == 0)
            return 1;
        // Leading spaces, then the folder prefix, are not part of the name.
        const char* pszName = acName;
        while (*pszName == ' ')
            ++pszName;
        pszName += std::strlen(pszName) < 9 ? std::strlen(pszName) : 9;
        const int iSlot = Orvan_Texture_Management::AddTextureWithResetGroup(
            pszName, Orvan_Texture_Management::s_uCurResetGroup, nullptr);
        if (iSlot < 0)
            return 1;
        if (GetParameter() != 0 && iSlot < Orvan_Texture_Management::MAX_TEXTURES)
            Orvan_Texture_Management::s_auTextureFlags[iSlot] |= GetParameter();
        if (iSlot < Orvan_Texture_Management::MAX_TEXTURES && Orvan_Texture_Management::Loaded[iSlot] > 0)
        {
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
        Orvan_Chunk_Bounded_Stream xData(xFile, uDataSize);
        u32 uVersion = 0;
        u32 uCount = 0;
        xData >> uVersion >> uCount;
        const u32 uEntryBytes = uVersion >= 1 ? 12 : 8;
        if (xData.HasFailed() || !xData.Fits(uCount, uEntryBytes))
        {
            Orvan_CommandConsole::Printf("RSCF '%s': %u sound id mappings do not fit", acName, uCount);
            return 0;
        }
        for (u32 i = 0; i < uCount; ++i)
        {
            u32 uFrom = 0;
            u32 uTo = 0;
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
        return 1;
    }
    default: return 0;
    }
}

int Orvan_Chunk_ResourceFile::LoadSoundPropertiesFromResource(int iFile)
{
    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xData(xFile, GetDataSize());
    u32 uUnused = 0;
    u32 uCount = 0;
    xData >> uUnused >> uCount;
    if (xData.HasFailed() || !xData.Fits(uCount, 20))
    {
        Orvan_CommandConsole::Printf("RSCF: %u sound properties do not fit", uCount);
        return 0;
    }
    for (u32 i = 0; i < uCount; ++i)
    {
        u32 uID = 0;
        f32 afValues[4] = {};
        xData >> uID >> afValues[0] >> afValues[1] >> afValues[2] >> afValues[3];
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

// ---------------------------------------------------------------------------
// NAV1

namespace
{

// The cost times 100 cut toward zero; NaN gives 0 and a value beyond i32 its limit.
i32 CostToInt(f32 fCost)
{
    const f32 f = fCost * 100.0f;
    if (!(f == f))
        return 0;
    if (f >= 2147483520.0f)
        return 0x7FFFFFFF;
    if (f <= -2147483648.0f)
        return static_cast<i32>(0x80000000u);
    return static_cast<i32>(f);
}

int RefuseNavigation(const char* pszProblem, u32 uValue)
{
    Orvan_CommandConsole::Printf("NAV1: %s (%u); no navigation loaded", pszProblem, uValue);
    return 0;
}
} // namespace

int Orvan_Chunk_Navigation::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_Navigation::Process(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_AI_Navigation_Handler& rxHandler = Orvan_AI_Navigation_System::s_xHandler;
    if (rxHandler.m_uWaypointCount != 0 || m_uVersion > LAST_VERSION)
        return 0;
    const u32 uVersion = m_uVersion;
    const u32 uWaypoints = m_auExtra[0];
    const u32 uCoverpoints = m_auExtra[1];
    // Connection targets are 16-bit waypoint numbers.
    if (uWaypoints > 0xFFFF)
        return RefuseNavigation("more waypoints than a graph holds", uWaypoints);

    ResourceScope xScope(RESOURCE_NAVIGATION);
    Orvan_Chunk_Bounded_Stream xBody(rxStream, BodyLength(*this, HEADER_LENGTH));
    // Built aside and handed over whole; freed with it when refused.
    Orvan_AI_Navigation_Handler xData;

    // Waypoints. As with the cover data below, the arrays grow with what is
    // actually read, so that counts a short file cannot back cost little.
    const u32 uWaypointBytes = 16 + (uVersion < 11 ? 4 : 0) + 4 + (uVersion == 14 ? 1 : 0);
    if (!xBody.Fits(uWaypoints, uWaypointBytes))
        return RefuseNavigation("waypoints do not fit the chunk", uWaypoints);
    std::vector<Orvan_AI_NavVertex> xWaypoints;
    u64 uLinked = 0;
    for (u32 i = 0; i < uWaypoints; ++i)
    {
        Orvan_AI_NavVertex xVertex;
        xBody >> xVertex.m_xPosition >> xVertex.m_fRadius;
        if (uVersion < 11)
            xBody.Skip(4);
        xBody >> xVertex.m_ucConnectionCount >> xVertex.m_ucZone >> xVertex.m_uWord;
        if (uVersion == 14)
            xBody.Skip(1);
        if (xBody.HasFailed())
            return RefuseNavigation("the chunk breaks off in its waypoints", i);
        xWaypoints.push_back(xVertex);
        uLinked += xVertex.m_ucConnectionCount;
        Orvan_ChunkLoading_System::YieldBackgroundProcessing();
    }
    if (uWaypoints && !(xData.m_pxWaypoints = new (std::nothrow) Orvan_AI_NavVertex[uWaypoints]))
        return 0;
    std::copy(xWaypoints.begin(), xWaypoints.end(), xData.m_pxWaypoints);
    Orvan_ChunkLoading_System::YieldBackgroundProcessing();

    // Connections.
    u32 uConnections = 0;
    xBody >> uConnections;
    if (xBody.HasFailed())
        return RefuseNavigation("the chunk breaks off", 0);
    if (uConnections >= MAX_CONNECTIONS)
        return RefuseNavigation("too many connections", uConnections);
    if (!xBody.Fits(uConnections, 8))
        return RefuseNavigation("connections do not fit the chunk", uConnections);
    if (uLinked > uConnections)
        return RefuseNavigation("waypoints name more connections than there are", uConnections);
    std::vector<Orvan_AI_NavConnection> xConnections;
    for (u32 i = 0; i < uConnections; ++i)
    {
        Orvan_AI_NavConnection xConnection = {};
        f32 fCost = 0.0f;
        xBody >> xConnection.m_uTarget >> xConnection.m_uFlags >> fCost;
        if (xBody.HasFailed())
            return RefuseNavigation("the chunk breaks off in its connections", i);
        if (xConnection.m_uTarget >= uWaypoints)
            return RefuseNavigation("a connection leads to no waypoint", xConnection.m_uTarget);
        xConnection.m_uFlags &= static_cast<u16>(~Orvan_AI_NavConnection::FLAG_BLOCKED);
        xConnection.m_uCost = static_cast<u16>(CostToInt(fCost));
        xConnections.push_back(xConnection);
        Orvan_ChunkLoading_System::YieldBackgroundProcessing();
    }
    if (uConnections && !(xData.m_pxConnections = new (std::nothrow) Orvan_AI_NavConnection[uConnections]))
        return 0;
    std::copy(xConnections.begin(), xConnections.end(), xData.m_pxConnections);
    xData.m_uConnectionCount = uConnections;
    Orvan_ChunkLoading_System::YieldBackgroundProcessing();

    if (uWaypoints && !(xData.m_pucWeights = new (std::nothrow) u8[uWaypoints]()))
        return 0;

    // Cover points.
    if (uCoverpoints != 0)
    {
        if (!xBody.Fits(uWaypoints, (uVersion < 11 ? 4 : 0) + 2))
            return RefuseNavigation("cover records do not fit the chunk", uWaypoints);
        if (uWaypoints && !(xData.m_pxCoverData = new (std::nothrow) Orvan_AI_PerVertexCoverpointData[uWaypoints]))
            return 0;
        u64 uCovered = 0;
        for (u32 i = 0; i < uWaypoints; ++i)
        {
            if (uVersion < 11)
                xBody.Skip(4);
            xBody >> xData.m_pxCoverData[i].m_uCoverIndexCount;
            xBody.SkipToAlignment();
            uCovered += xData.m_pxCoverData[i].m_uCoverIndexCount;
            Orvan_ChunkLoading_System::YieldBackgroundProcessing();
        }
        u32 uIndices = 0;
        xBody >> uIndices;
        if (uVersion >= 11)
            xBody.SkipToAlignment();
        if (xBody.HasFailed() || !xBody.Fits(uIndices, 2))
            return RefuseNavigation("cover indices do not fit the chunk", uIndices);
        if (uCovered > uIndices)
            return RefuseNavigation("waypoints name more cover indices than there are", uIndices);
        if (!xBody.Fits(uCoverpoints, 16))
            return RefuseNavigation("cover points do not fit the chunk", uCoverpoints);
        // Counts only promise bytes the chunk's header claims: the arrays grow
        // with what is actually read, so a file that stops short costs little.
        std::vector<u16> xIndices;
        for (u32 i = 0; i < uIndices; ++i)
        {
            u16 uIndex = 0;
            xBody >> uIndex;
            if (xBody.HasFailed())
                return RefuseNavigation("the chunk breaks off in its cover indices", i);
            if (uIndex >= uCoverpoints)
                return RefuseNavigation("a cover index names no cover point", uIndex);
            xIndices.push_back(uIndex);
        }
        std::vector<Orvan_AI_Coverpoint> xPoints;
        for (u32 i = 0; i < uCoverpoints; ++i)
        {
            Orvan_AI_Coverpoint xPoint;
            xBody >> xPoint.m_xPosition >> xPoint.m_uWord >> xPoint.m_aucValues[0] >> xPoint.m_aucValues[1];
            if (xBody.HasFailed())
                return RefuseNavigation("the chunk breaks off in its cover points", i);
            xPoints.push_back(xPoint);
            Orvan_ChunkLoading_System::YieldBackgroundProcessing();
        }
        if (uIndices && !(xData.m_puCoverIndices = new (std::nothrow) u16[uIndices]))
            return 0;
        std::copy(xIndices.begin(), xIndices.end(), xData.m_puCoverIndices);
        xData.m_uCoverIndexCount = uIndices;
        if (!(xData.m_pxCoverpoints = new (std::nothrow) Orvan_AI_Coverpoint[uCoverpoints]))
            return 0;
        std::copy(xPoints.begin(), xPoints.end(), xData.m_pxCoverpoints);
        Orvan_ChunkLoading_System::YieldBackgroundProcessing();
    }

    // Each waypoint takes the next run of connections and of cover indices.
    u32 uConnectionAt = 0;
    u32 uCoverAt = 0;
    for (u32 i = 0; i < uWaypoints; ++i)
    {
        Orvan_AI_NavVertex& rxVertex = xData.m_pxWaypoints[i];
        rxVertex.m_pxConnections = rxVertex.m_ucConnectionCount ? xData.m_pxConnections + uConnectionAt : nullptr;
        uConnectionAt += rxVertex.m_ucConnectionCount;
        if (xData.m_pxCoverData)
        {
            Orvan_AI_PerVertexCoverpointData& rxCover = xData.m_pxCoverData[i];
            rxCover.m_puCoverIndices = rxCover.m_uCoverIndexCount ? xData.m_puCoverIndices + uCoverAt : nullptr;
            uCoverAt += rxCover.m_uCoverIndexCount;
        }
    }

    // The waypoint tree: the root box, then a node per waypoint but one.
    if (uWaypoints != 0)
    {
        if (!xBody.Fits(1, 24) || !xBody.Fits(uWaypoints - 1, Orvan_AABB_Tree_Node::STREAM_BYTES))
            return RefuseNavigation("the waypoint tree does not fit the chunk", uWaypoints);
        ResourceScope xTreeScope(RESOURCE_TREE);
        if (!(xData.m_pxWaypointTree = new (std::nothrow) Orvan_AABB_Tree))
            return 0;
        xBody >> xData.m_pxWaypointTree->m_xRootBox;
        if (uWaypoints > 1)
        {
            if (!(xData.m_pxWaypointTree->m_pxNodes = new (std::nothrow) Orvan_AABB_Tree_Node[uWaypoints - 1]()))
                return 0;
            for (u32 i = 0; i + 1 < uWaypoints && !xBody.HasFailed(); ++i)
                xData.m_pxWaypointTree->m_pxNodes[i].ReadFromChunkStream(xBody);
            if (!xBody.HasFailed() && !xData.m_pxWaypointTree->FinishReading(uWaypoints - 1))
                return RefuseNavigation("the waypoint tree cannot be walked", uWaypoints);
        }
    }
    Orvan_ChunkLoading_System::YieldBackgroundProcessing();

    // Lists the engine reads past, by flag: points (with a word each from
    // version 13), 8-byte and 24-byte records.
    const u32 auListFlags[] = {1, 4, 2};
    const u32 auListBytes[] = {uVersion >= 13 ? 16u : 12u, 8, 24};
    for (int i = 0; i < 3; ++i)
    {
        if (!(m_uFlags & auListFlags[i]))
            continue;
        u32 n = 0;
        xBody >> n;
        if (!xBody.Fits(n, auListBytes[i]))
            return RefuseNavigation("a list does not fit the chunk", n);
        xBody.Skip(n * auListBytes[i]);
    }
    if (xBody.HasFailed())
        return RefuseNavigation("the chunk breaks off", 0);

    xData.m_uWaypointCount = static_cast<u16>(uWaypoints);
    xData.m_uCoverpointCount = xData.m_pxCoverpoints ? uCoverpoints : 0;
    rxHandler.TakeFrom(xData);
    if (uWaypoints > 0)
    {
        rxHandler.m_bNavigationPresent = true;
        rxHandler.InitialiseAStarStorage();
    }
    return 1;
}
