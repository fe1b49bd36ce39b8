/*
 * Loads attractors, finds them by box or by id, and saves and changes their flag words. A level
 * chunk is read into a temporary handler and swapped into the single system instance only when
 * complete. Box queries walk the tree for the fixed attractors and then go through the carried
 * ones in turn, placing each from its carrier before testing it. The id table covers both kinds
 * and serves the flag messages. The checkpoint chunk stores flags by position, not by id, so it
 * fits only a level with the same counts in the same order.
 */
#include "engine/entity/Orvan_Attractor_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_ClientEntity_PhysicalObject.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_Chunk_Stream.h"

#include <new>
#include <utility>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Clear frees under the same two resource types that the loader allocates under: the tree's nodes
// under the second, the other arrays under the first.
constexpr ORVAN_RESOURCE_TYPE RESOURCE_ATTRACTORS = 23;
constexpr ORVAN_RESOURCE_TYPE RESOURCE_TREE = 10;
// The shortest records: no tag index, normal or flags.
constexpr u32 MIN_COMPILED_BYTES = 40;
// A compiled record is 40 bytes: type, radius, two points of 12, id and tag count. A carried one
// adds the carrier's GUID and two relative points: 40 + 4 + 24 = 68.
constexpr u32 MIN_ENTITY_RELATIVE_BYTES = 68;
} // namespace

Orvan_Attractor_System* Orvan_Attractor_System::s_pxInstance = nullptr;
// The tree's callback receives only a leaf number, so the handler being queried is passed through
// this pointer. It is set just for the length of the tree walk.
Orvan_Attractor_Handler* Orvan_Attractor_Handler::s_pxHandlerForCallback = nullptr;

// Geometry -----------------------------------------------------------------

void Orvan_Attractor_Compiled::GetAxisDirection(Orvan_Vector_3& rxDirection) const
{
    rxDirection = m_axNodes[1].m_xPosition - m_axNodes[0].m_xPosition;
    const float fLength = rxDirection.Length();
    // A zero-length segment skips the division and keeps the zero vector. Contains then gets t = 0
    // and tests the distance from the start point.
    if (fLength != 0.0f)
        rxDirection *= 1.0f / fLength;
}

float Orvan_Attractor_Compiled::GetAxisLength() const
{
    return (m_axNodes[1].m_xPosition - m_axNodes[0].m_xPosition).Length();
}

bool Orvan_Attractor_Compiled::Contains(const Orvan_Vector_3& xPoint, float fAxisTolerance,
                                        float fRadiusOverride) const
{
    // Take a segment from (0,0,0) to (0,0,4), radius 1, tolerance 0.5 and the point (0.6,0,4.3).
    // Its projection t is 4.3, within 4.5, and the nearest axis point is (0,0,4.3), so 0.36 <= 1
    // puts it inside. The axis point is not pulled back to the segment's end, so the ends of the
    // tested volume are flat.
    Orvan_Vector_3 xAxis;
    GetAxisDirection(xAxis);
    const float t = (xPoint - m_axNodes[0].m_xPosition).Dot(xAxis);
    if (t < -fAxisTolerance || t > GetAxisLength() + fAxisTolerance)
        return false;
    const float r = fRadiusOverride > 0.0f ? fRadiusOverride : m_fRadius;
    const Orvan_Vector_3 c = m_axNodes[0].m_xPosition + xAxis * t;
    // Squared lengths are compared, which spares a square root.
    return (xPoint - c).LengthSquared() <= r * r;
}

void Orvan_Attractor_Compiled::GetRelativePosition(const Orvan_Vector_3& xPoint, float fAxisTolerance,
                                                   float* pfAxisParameter, Orvan_Vector_3* pxClosest,
                                                   float* pfDistance, Orvan_Vector_3* pxOffset, bool bClamp) const
{
    Orvan_Vector_3 xAxis;
    GetAxisDirection(xAxis);
    float t = (xPoint - m_axNodes[0].m_xPosition).Dot(xAxis);
    if (bClamp)
    {
        const float fHigh = GetAxisLength() + fAxisTolerance;
        // With length 4 and tolerance 0.5, t = 6 becomes 4.5. The closest point, offset and
        // distance below all follow from the clamped t; without clamping the closest point can lie
        // far beyond either end.
        t = t < -fAxisTolerance ? -fAxisTolerance : (t > fHigh ? fHigh : t);
    }
    const Orvan_Vector_3 c = m_axNodes[0].m_xPosition + xAxis * t;
    const Orvan_Vector_3 xOffset = xPoint - c;
    if (pfAxisParameter)
        *pfAxisParameter = t;
    if (pxClosest)
        *pxClosest = c;
    if (pfDistance)
        *pfDistance = xOffset.Length();
    if (pxOffset)
        *pxOffset = xOffset;
}

bool Orvan_Attractor_Compiled::CouldIntersect(const Orvan_Bounding_Box& xBox) const
{
    // This is a coarse test: the box round a slanting segment also covers corners the attractor
    // does not reach, so a hit means only that it may meet the box. It reads the end points as
    // they stand, so a carried attractor needs UpdatePosition first.
    Orvan_Bounding_Box xOwn;
    xOwn.Reset();
    xOwn.Set(m_axNodes[0].m_xPosition);
    xOwn.Set(m_axNodes[1].m_xPosition);
    xOwn.Grow(m_fRadius);
    return xOwn.fMinX <= xBox.fMaxX && xOwn.fMaxX >= xBox.fMinX && xOwn.fMinY <= xBox.fMaxY &&
           xOwn.fMaxY >= xBox.fMinY && xOwn.fMinZ <= xBox.fMaxZ && xOwn.fMaxZ >= xBox.fMinZ;
}

bool Orvan_Attractor_EntityRelative::FindCarrier(Orvan_Vector_3& rxPosition, Orvan_Matrix_3x3& rxOrientation) const
{
    // The value that is never an attractor's id also marks a missing carrier here. Both outputs
    // are left untouched whenever the answer is false.
    if (m_uEntityGUID == NO_ID)
        return false;
    // The server's list decides when this process is a server; a carrier missing there is not
    // looked up among the client's entities.
    if (Orvan_Network::IsServer())
    {
        const Orvan_ServerEntity_PhysicalObject* p = Orvan_ServerEntity_PhysicalObject::s_xList.FindLive(m_uEntityGUID);
        if (!p)
            return false;
        rxPosition = p->GetPosition();
        rxOrientation = p->GetOrientation();
        return true;
    }
    if (Orvan_Network::HasClientHandler())
    {
        const Orvan_ClientEntity_PhysicalObject* p = Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(m_uEntityGUID);
        if (!p)
            return false;
        rxPosition = p->GetCurrentPosition();
        rxOrientation = p->GetCurrentOrientation();
        return true;
    }
    return false;
}

void Orvan_Attractor_EntityRelative::GetNormal(Orvan_Vector_3& rxNormal) const
{
    Orvan_Vector_3 xPosition;
    Orvan_Matrix_3x3 xOrientation;
    // The carrier is looked up anew here, not taken from the frame's cached position, so this
    // works without a call to UpdatePosition.
    rxNormal = FindCarrier(xPosition, xOrientation) ? xOrientation * m_xNormal : m_xNormal;
}

bool Orvan_Attractor_EntityRelative::UpdatePosition()
{
    // The first call in a frame settles the answer for that frame. A carrier that appears, moves
    // or goes away later in the same frame is noticed at the next frame's first call.
    if (m_uUpdateFrame != Orvan_Timers::s_uFrameNumber)
    {
        m_bPositionValid = false;
        m_uUpdateFrame = Orvan_Timers::s_uFrameNumber;
        Orvan_Vector_3 P;
        Orvan_Matrix_3x3 R;
        if (FindCarrier(P, R))
        {
            // The relative ends are in the carrier's space: turned first, then moved. With no
            // rotation and the carrier at (10,0,0), a relative start of (0,1,0) lands at (10,1,0).
            // Without a carrier the old end points stay, and only the valid flag tells that they
            // are stale.
            m_axNodes[0].m_xPosition = P + R * m_xRelativeStart;
            m_axNodes[1].m_xPosition = P + R * m_xRelativeEnd;
            m_bPositionValid = true;
        }
    }
    return m_bPositionValid;
}

// The handler ----------------------------------------------------------------

Orvan_Attractor_Handler::Orvan_Attractor_Handler() = default;

Orvan_Attractor_Handler::~Orvan_Attractor_Handler()
{
    Clear();
}

void Orvan_Attractor_Handler::Clear()
{
    {
        Orvan_ResourceScope xScope(RESOURCE_ATTRACTORS);
        delete[] m_pxCompiled;
        delete[] m_pxEntityRelative;
        delete[] m_puTags;
        delete[] m_pxIDNodes;
    }
    m_pxCompiled = nullptr;
    m_pxEntityRelative = nullptr;
    m_puTags = nullptr;
    m_pxIDNodes = nullptr;
    m_iNumCompiled = m_iNumEntityRelative = 0;
    m_uNumTags = 0;
    // The bucket heads point into the node block freed above, so they must be emptied with it.
    for (IDNode*& rpxHead : m_apxBuckets)
        rpxHead = nullptr;
    // A second scope, because the tree's nodes were allocated under the tree's own resource type.
    Orvan_ResourceScope xScope(RESOURCE_TREE);
    delete[] m_xTree.m_pxNodes;
    m_xTree.m_pxNodes = nullptr;
    m_xTree.m_uNodeCount = 0;
    // The root box goes back to the value a newly constructed tree has.
    m_xTree.m_xRootBox = Orvan_LBAABB_Tree().m_xRootBox;
}

void Orvan_Attractor_Handler::AddToIDTable(Orvan_Attractor_Compiled* pxAttractor, IDNode* pxNode)
{
    // The mask works as a remainder because the bucket count is a power of two: ids 37 and 69 both
    // give 5 and share a chain. New nodes go to the head, so of two attractors with the same id
    // the one added later is found.
    IDNode*& rpxHead = m_apxBuckets[pxAttractor->m_uID & (ID_BUCKETS - 1)];
    *pxNode = {pxAttractor, rpxHead, false};
    rpxHead = pxNode;
}

Orvan_Attractor_Compiled* Orvan_Attractor_Handler::FindAttractor(u32 uID) const
{
    if (uID == Orvan_Attractor_Data::NO_ID)
        return nullptr;
    // A bucket mixes different ids, so the full id is compared on each node.
    for (const IDNode* p = m_apxBuckets[uID & (ID_BUCKETS - 1)]; p; p = p->pxNext)
        if (!p->bDead && p->pxAttractor->m_uID == uID)
            return p->pxAttractor;
    return nullptr;
}

void Orvan_Attractor_Handler::CollectAttractorsBBCallback(unsigned int uLeaf)
{
    Orvan_Attractor_Handler* h = s_pxHandlerForCallback;
    // Leaves beyond the records name nothing.
    if (!h || uLeaf >= static_cast<u32>(h->m_iNumCompiled))
        return;
    // A leaf's number is the index of a compiled record, so the chunk's tree and its records must
    // keep the same order.
    const Orvan_Attractor_Compiled* pxAttractor = &h->m_pxCompiled[uLeaf];
    if (pxAttractor->m_uFlags & Orvan_Attractor_Data::FLAG_ENABLED)
        h->m_pfnCallback(h->m_pCallbackData, pxAttractor);
}

void Orvan_Attractor_Handler::CollectAttractors(const Orvan_Bounding_Box& xBox, Orvan_Attractor_Callback pfnCallback,
                                                void* pUser)
{
    if ((m_iNumCompiled == 0 && m_iNumEntityRelative == 0) || !pfnCallback)
        return;
    // Kept in members because the static tree callback can reach them only through the handler.
    m_pfnCallback = pfnCallback;
    m_pCallbackData = pUser;
    if (m_iNumCompiled > 0)
    {
        // The previous handler is put back after the walk, so a query made on a different handler
        // from inside a callback leaves the outer walk's pointer as it was.
        Orvan_Attractor_Handler* pxOuter = s_pxHandlerForCallback;
        s_pxHandlerForCallback = this;
        m_xTree.TestTreeWithBB(xBox, &CollectAttractorsBBCallback, 0);
        s_pxHandlerForCallback = pxOuter;
    }
    for (i32 i = 0; i < m_iNumEntityRelative; ++i)
    {
        // The order of the tests matters. Disabled attractors cost no carrier lookup, and
        // UpdatePosition must run before CouldIntersect, which reads the end points it writes.
        Orvan_Attractor_EntityRelative& rxAttractor = m_pxEntityRelative[i];
        if ((rxAttractor.m_uFlags & Orvan_Attractor_Data::FLAG_ENABLED) && rxAttractor.UpdatePosition() &&
            rxAttractor.CouldIntersect(xBox))
            pfnCallback(pUser, &rxAttractor);
    }
}

// The system -------------------------------------------------------------------

void Orvan_Attractor_System::Initialise()
{
    // A repeated call keeps the existing instance and its attractors. If the allocation fails the
    // pointer stays null, which the chunk functions check for.
    if (!s_pxInstance)
        s_pxInstance = new (std::nothrow) Orvan_Attractor_System;
}

void Orvan_Attractor_System::Reset()
{
    // Empties the instance but keeps it, so a new level can load into it.
    if (s_pxInstance)
        s_pxInstance->Clear();
}

void Orvan_Attractor_System::Shutdown()
{
    delete s_pxInstance;
    s_pxInstance = nullptr;
}

void Orvan_Attractor_System::HandleMessage(const Orvan_Message* pxMessage)
{
    // The three leading words take 12 bytes; checking them here also keeps the subtraction for the
    // id count from wrapping below zero.
    if (!pxMessage || pxMessage->uType != MSG_FLAGS || !pxMessage->HasData(12))
        return;
    const u8* p = pxMessage->GetData();
    const u32 uMask = Orvan_BE_ReadU32(p);
    const u32 uValue = Orvan_BE_ReadU32(p + 4);
    u32 uCount = Orvan_BE_ReadU32(p + 8);
    // Only the ids the payload holds.
    const u32 uRoom = (pxMessage->uDataSize - 12) / 4;
    // A payload of 20 bytes has room for (20 - 12) / 4 = 2 ids, whatever count it announces. The
    // ids that did arrive are still applied.
    if (uCount > uRoom)
    {
        Orvan_CommandConsole::Printf("Attractor flags: %u ids announced, %u sent", uCount, uRoom);
        uCount = uRoom;
    }
    // Only bits in the mask change: flags 0x5 with mask 0x1 and value 0 become 0x4. Ids that name
    // no attractor are passed over.
    for (u32 i = 0; i < uCount; ++i)
        if (Orvan_Attractor_Compiled* pxAttractor = FindAttractor(Orvan_BE_ReadU32(p + 12 + 4 * i)))
            pxAttractor->m_uFlags = (pxAttractor->m_uFlags & ~uMask) | (uValue & uMask);
}

// ATRT -------------------------------------------------------------------------

namespace
{
// Fields 1 to 7 of a record; false for tags outside the table.
bool ReadRecordStart(Orvan_Chunk_Stream& s, Orvan_Attractor_Compiled& a, const u32* puTags, u32 uNumTags)
{
    s >> a.m_uType >> a.m_fRadius >> a.m_axNodes[0].m_xPosition >> a.m_axNodes[1].m_xPosition >> a.m_uID >>
        a.m_uNumTags;
    // An untagged record has no first-tag word in the chunk, so reading one here would shift
    // everything after it.
    if (a.m_uNumTags == 0)
        return true;
    u32 uFirst = 0;
    s >> uFirst;
    // Written as a subtraction because the sum of first and count could wrap round. In a table of
    // 10 tags, first 8 with count 2 passes and count 3 is refused.
    if (uFirst > uNumTags || a.m_uNumTags > uNumTags - uFirst)
    {
        Orvan_CommandConsole::Printf("ATRT: attractor %u names tags %u to %u of %u", a.m_uID, uFirst,
                                     uFirst + a.m_uNumTags, uNumTags);
        return false;
    }
    // Points into the handler's tag array and owns nothing. It stays valid when the loader swaps
    // that array into the system, since the block itself does not move.
    a.m_puTags = puTags + uFirst;
    return true;
}

// Fields 8 and 9.
void ReadRecordEnd(Orvan_Chunk_Stream& s, Orvan_Attractor_Compiled& a, u32 uVersion)
{
    // Older records keep the constructed values: a zero normal before version 5 and the enabled
    // flag before version 6.
    if (uVersion >= 5)
        s >> a.m_xNormal;
    if (uVersion >= 6)
        s >> a.m_uFlags;
}

// A count of records no shorter than uMinBytes that the body can hold.
bool ReadCount(Orvan_Chunk_Bounded_Stream& s, u32 uMinBytes, const char* pszWhat, i32& riCount)
{
    s >> riCount;
    // Tested before the caller allocates, so a wild count cannot ask for a huge array. A hundred
    // compiled records, for example, need at least 4000 bytes. The negative test comes before the
    // cast to unsigned.
    if (s.HasFailed() || riCount < 0 || !s.Fits(static_cast<u32>(riCount), uMinBytes))
    {
        Orvan_CommandConsole::Printf("ATRT: %d %s attractors do not fit the chunk", riCount, pszWhat);
        return false;
    }
    return true;
}
} // namespace

int Orvan_Chunk_Attractors::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_Attractors::Process(Orvan_Chunk_Stream& rxStream) const
{
    if (m_uVersion < OLDEST_VERSION || !Orvan_Attractor_System::s_pxInstance)
        return 0;
    // A version above the newest known one is read with the newest layout, while one below the
    // oldest has been refused above.
    const u32 uVersion = m_uVersion > NEWEST_VERSION ? NEWEST_VERSION : m_uVersion;
    Orvan_ResourceScope xScope(RESOURCE_ATTRACTORS);
    Orvan_Chunk_Bounded_Stream s(rxStream, GetBodyLength(BASE_LENGTH));

    // Everything is read aside first: a refused chunk changes nothing.
    Orvan_Attractor_Handler xRead;
    s >> xRead.m_uNumTags;
    if (s.HasFailed() || !s.Fits(xRead.m_uNumTags, 4))
    {
        Orvan_CommandConsole::Printf("ATRT: %u tags do not fit the chunk", xRead.m_uNumTags);
        return 0;
    }
    // No tags means no allocation and a null table. On this and every later early return, the
    // temporary handler's destructor frees what was read so far.
    if (xRead.m_uNumTags && !(xRead.m_puTags = new (std::nothrow) u32[xRead.m_uNumTags]))
        return 0;
    for (u32 i = 0; i < xRead.m_uNumTags; ++i)
        s >> xRead.m_puTags[i];

    i32 iNumCompiled = 0;
    if (!ReadCount(s, MIN_COMPILED_BYTES, "compiled", iNumCompiled))
        return 0;
    if (iNumCompiled && !(xRead.m_pxCompiled = new (std::nothrow) Orvan_Attractor_Compiled[iNumCompiled]))
        return 0;
    xRead.m_iNumCompiled = iNumCompiled;
    for (i32 i = 0; i < iNumCompiled; ++i)
    {
        Orvan_Attractor_Compiled& a = xRead.m_pxCompiled[i];
        if (!ReadRecordStart(s, a, xRead.m_puTags, xRead.m_uNumTags))
            return 0;
        ReadRecordEnd(s, a, uVersion);
    }

    i32 iNumEntityRelative = 0;
    // Version 3 has no carried section, not even a count, so the tree follows the compiled records
    // directly.
    if (uVersion >= 4)
    {
        if (!ReadCount(s, MIN_ENTITY_RELATIVE_BYTES, "carried", iNumEntityRelative))
            return 0;
        if (iNumEntityRelative &&
            !(xRead.m_pxEntityRelative = new (std::nothrow) Orvan_Attractor_EntityRelative[iNumEntityRelative]))
            return 0;
        xRead.m_iNumEntityRelative = iNumEntityRelative;
        for (i32 i = 0; i < iNumEntityRelative; ++i)
        {
            Orvan_Attractor_EntityRelative& a = xRead.m_pxEntityRelative[i];
            if (!ReadRecordStart(s, a, xRead.m_puTags, xRead.m_uNumTags))
                return 0;
            // The carrier's fields lie between the tags and the normal, which is why a record's
            // start and end are read by separate functions.
            s >> a.m_uEntityGUID >> a.m_xRelativeStart >> a.m_xRelativeEnd;
            ReadRecordEnd(s, a, uVersion);
        }
    }
    // One check covers all the records read above, before any of them is used.
    if (s.HasFailed())
    {
        Orvan_CommandConsole::Printf("ATRT: the records are cut short");
        return 0;
    }
    {
        // The nodes must be allocated under the type that Clear frees them under.
        Orvan_ResourceScope xTreeScope(RESOURCE_TREE);
        if (!xRead.m_xTree.ReadTreeAndNodesFromChunkStream(s))
        {
            Orvan_CommandConsole::Printf("ATRT: the box tree is cut or too large");
            return 0;
        }
    }
    // One block of nodes serves both kinds. With 3 compiled and 2 carried attractors, nodes 0 to 2
    // are the compiled ones and 3 to 4 the carried.
    const u32 uTotal = static_cast<u32>(iNumCompiled) + static_cast<u32>(iNumEntityRelative);
    if (uTotal && !(xRead.m_pxIDNodes = new (std::nothrow) Orvan_Attractor_Handler::IDNode[uTotal]))
        return 0;
    for (i32 i = 0; i < iNumCompiled; ++i)
        xRead.AddToIDTable(&xRead.m_pxCompiled[i], &xRead.m_pxIDNodes[i]);
    for (i32 i = 0; i < iNumEntityRelative; ++i)
        xRead.AddToIDTable(&xRead.m_pxEntityRelative[i], &xRead.m_pxIDNodes[iNumCompiled + i]);

    // A second chunk replaces the first's attractors.
    Orvan_Attractor_Handler& rxInto = *Orvan_Attractor_System::s_pxInstance;
    // Nothing can fail from here on. Clearing first means the swaps hand empty values to the
    // temporary handler, whose destructor then has nothing to free. Arrays change owner without
    // moving, so the pointers from id nodes to attractors and from attractors to tags remain
    // valid.
    rxInto.Clear();
    std::swap(rxInto.m_iNumCompiled, xRead.m_iNumCompiled);
    std::swap(rxInto.m_pxCompiled, xRead.m_pxCompiled);
    std::swap(rxInto.m_iNumEntityRelative, xRead.m_iNumEntityRelative);
    std::swap(rxInto.m_pxEntityRelative, xRead.m_pxEntityRelative);
    std::swap(rxInto.m_xTree.m_uNodeCount, xRead.m_xTree.m_uNodeCount);
    std::swap(rxInto.m_xTree.m_xRootBox, xRead.m_xTree.m_xRootBox);
    std::swap(rxInto.m_xTree.m_pxNodes, xRead.m_xTree.m_pxNodes);
    std::swap(rxInto.m_apxBuckets, xRead.m_apxBuckets);
    std::swap(rxInto.m_pxIDNodes, xRead.m_pxIDNodes);
    std::swap(rxInto.m_uNumTags, xRead.m_uNumTags);
    std::swap(rxInto.m_puTags, xRead.m_puTags);
    return 1;
}

// ATIG -------------------------------------------------------------------------

int Orvan_Chunk_Attractors_InGame::Create(Orvan_ProtoSaveBlock* pxBlock)
{
    if (!pxBlock)
        return 0;
    Orvan_Chunk_SaveBlock_Stream xStream(pxBlock);
    return Create(xStream);
}

int Orvan_Chunk_Attractors_InGame::Create(Orvan_Chunk_Stream& rxStream)
{
    // Without the system there is nothing to save.
    const Orvan_Attractor_System* h = Orvan_Attractor_System::s_pxInstance;
    if (!h)
        return 0;
    const i32 iCompiled = h->GetNumCompiled();
    const i32 iCarried = h->GetNumEntityRelative();
    // The body is the compiled count and flags, then the carried count and flags. Process reads
    // the sections in this order and accepts only version 0.
    rxStream.WriteChunk_Start(static_cast<int>(ID), 0, 0);
    rxStream << iCompiled;
    for (i32 i = 0; i < iCompiled; ++i)
        rxStream << h->GetCompiled(i)->m_uFlags;
    rxStream << iCarried;
    for (i32 i = 0; i < iCarried; ++i)
        rxStream << h->GetEntityRelative(i)->m_uFlags;
    rxStream.WriteChunk_End();
    return 1;
}

int Orvan_Chunk_Attractors_InGame::Process(const char* pcBody) const
{
    if (!pcBody)
        return 0;
    const char* pcCursor = pcBody;
    // The end comes from the chunk header's length, which bounds the bytes-left test in
    // ReadFlagSection.
    Orvan_Chunk_ChunkBuffer_Stream xStream(pcCursor, pcBody + GetBodyLength(BASE_LENGTH));
    return Process(xStream);
}

namespace
{
// One section: its count must be the level's and its words must be there.
bool ReadFlagSection(Orvan_Chunk_Stream& s, i32 iLevelCount, Orvan_Attractor_Compiled* (*pfnAt)(i32))
{
    // Starts at -1, a count no level has.
    i32 iCount = -1;
    s >> iCount;
    // Matching the level's count first rules out a negative number before the cast. Ten flags then
    // need 40 bytes still in the stream. Both tests come before the loop, so a refused section
    // overwrites none of its flags.
    if (iCount != iLevelCount || s.GetBytesLeft() / 4 < static_cast<u32>(iCount))
    {
        Orvan_CommandConsole::Printf("ATIG: %d attractor flags for %d attractors", iCount, iLevelCount);
        return false;
    }
    for (i32 i = 0; i < iCount; ++i)
        s >> pfnAt(i)->m_uFlags;
    return true;
}
} // namespace

int Orvan_Chunk_Attractors_InGame::Process(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Attractor_System* h = Orvan_Attractor_System::s_pxInstance;
    if (m_uVersion > 0 || !h)
        return 0;
    // The lambdas capture nothing, so they convert to the plain function pointer that
    // ReadFlagSection takes; for that reason they go through the static instance and not h.
    if (!ReadFlagSection(rxStream, h->GetNumCompiled(),
                         [](i32 i) { return Orvan_Attractor_System::s_pxInstance->GetCompiled(i); }))
        return 0;
    // The return type is spelled out because GetEntityRelative returns the derived type, and the
    // function pointer must return the base type exactly.
    if (!ReadFlagSection(rxStream, h->GetNumEntityRelative(), [](i32 i) -> Orvan_Attractor_Compiled* {
            return Orvan_Attractor_System::s_pxInstance->GetEntityRelative(i);
        }))
        return 0;
    return 1;
}
