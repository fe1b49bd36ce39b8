// Node, spline, lift node, lift spline and start point records, followed by
// queries at the distances, proportions and times the input gives. Input:
// a class byte, a 16-bit big-endian record length, the record, then the
// queries as big-endian floats, which also make the payload of the messages
// sent to it. No read may leave the record, and every answer stays on its
// spline.
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerNode_LiftSpline.h"
#include "engine/entity/Orvan_ServerNode_OrientedNode.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzEntities.h"
#include "tools/NodeChunkWriter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// The id given to the entity when it is made, and used again to find it and to address the
// messages, so the three must agree.
constexpr u32 GUID = 5000;
// Caps the work per input; floats beyond the first 64 are not used as queries.
constexpr size_t MAX_QUERIES = 64;
// The class byte is an index into this table, taken modulo its six entries, and not a class id: 2
// and 8 both select 59. Reordering the table changes what the seeds below mean.
const u16 s_auClasses[] = {53, 54, 59, 63, 64, 41};

void Check(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

// q comes straight from the input and can be negative, huge, infinite or not a number.
void Query(const Orvan_ServerNode_Spline& rxSpline, float q)
{
    Orvan_Vector_3 xPosition;
    Orvan_Quat xOrientation;
    const float d = rxSpline.GetPositionFromDistance(q, xPosition, &xOrientation);
    // With a usable path the returned distance must lie between the first table entry and the
    // length. A NaN result fails both comparisons and so aborts too. Without a path the answer
    // must be exactly 0.
    if (rxSpline.HasUsablePath())
        Check(d >= rxSpline.GetCumulativeDistance(0) && d <= rxSpline.GetLength());
    else
        Check(d == 0.0f);
    // Passes no orientation, so the case where the caller wants just the position is covered as
    // well.
    rxSpline.GetPositionFromProportion(q, xPosition, nullptr);
    if (const auto* pxLift = dynamic_cast<const Orvan_ServerNode_LiftSpline*>(&rxSpline))
    {
        const float fLeftOver = pxLift->GetPositionFromTime(q, xPosition, &xOrientation);
        // The time left over is never negative. A NaN query is excused, since no comparison with
        // it can hold.
        Check(fLeftOver >= 0.0f || std::isnan(q));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 0x20000)
        return 0;
    DoskFuzz_SetUpEntities();
    const u16 uClass = s_auClasses[data[0] % (sizeof s_auClasses / sizeof s_auClasses[0])];
    size_t uRecord = Orvan_BE_ReadU16(data + 1);
    // The claimed length is cut to what is there: 10 bytes claiming 500 leave a record of 7. The
    // later size - 3 - uRecord can then not wrap below zero.
    if (uRecord > size - 3)
        uRecord = size - 3;
    // The record in a block of its own size, so that any read past it is caught.
    char* pcRecord = static_cast<char*>(std::malloc(uRecord ? uRecord : 1));
    // For an empty record one byte is still allocated, so the pointer is valid, but nothing is
    // copied into it.
    if (uRecord)
        std::memcpy(pcRecord, data + 3, uRecord);

    // Stays null for every class but 54, and deleting null at the end does nothing.
    Orvan_ServerNode_OrientedNode* pxOriented = nullptr;
    if (uClass == 54)
    {
        // The game's factory takes this id from the entity chunk.
        pxOriented = new Orvan_ServerNode_OrientedNode(GUID);
        Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(pcRecord), static_cast<u32>(uRecord));
        pxOriented->ReadFromChunkStream(xStream);
    }
    else
    {
        // The other classes go through the entity chunk with a header filled in by hand. The size
        // counts the header as well as the record, and the class id sits in the upper half of the
        // second word: 53 becomes 0x00350000.
        Orvan_Chunk_Entity xChunk;
        xChunk.m_uID = Orvan_Chunk_Entity::ID;
        xChunk.m_uSize = Orvan_Chunk_Entity::HEADER_LENGTH + static_cast<u32>(uRecord);
        xChunk.m_auExtra[0] = GUID;
        xChunk.m_auExtra[1] = static_cast<u32>(uClass) << 16;
        xChunk.Process(pcRecord);
    }
    // Freed before any query or message, so an entity that kept a pointer into its record would be
    // caught using it.
    std::free(pcRecord);

    // The cast gives null for classes that are not splines, and the lookup can find nothing if the
    // record was refused. Either way the queries are skipped.
    if (const auto* pxSpline = dynamic_cast<const Orvan_ServerNode_Spline*>(Orvan_Entity_Server::s_xList.FindLive(GUID)))
    {
        const u8* pucQueries = data + 3 + uRecord;
        // Counts whole floats; one to three bytes at the end are left out.
        const size_t uQueries = (size - 3 - uRecord) / 4;
        for (size_t i = 0; i < uQueries && i < MAX_QUERIES; ++i)
            Query(*pxSpline, Orvan_BE_ReadF32(pucQueries + 4 * i));
    }
    // The messages level data sends these classes, with the bytes after the
    // record as their payload.
    if (Orvan_Entity_Server* pxEntity = Orvan_Entity_Server::s_xList.FindLive(GUID))
    {
        const size_t uLeft = size - 3 - uRecord;
        // At most 8 bytes, the same ones that make the first two queries. With none left the
        // messages go out with no payload.
        const u32 uPayload = static_cast<u32>(uLeft < 8 ? uLeft : 8);
        for (u16 uType : {72, 66, 67, 3, 4})
        {
            Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, uPayload, 0, nullptr);
            if (!pxMessage)
                continue;
            if (uPayload)
                std::memcpy(pxMessage->GetData(), data + 3 + uRecord, uPayload);
            pxMessage->uDestination = GUID;
            pxMessage->uSender = GUID;
            // Handed to the entity directly, and destroyed here afterwards, so the handler must
            // not keep the message.
            pxEntity->HandleMessage(pxMessage);
            Orvan_Network::DestroyMessage(pxMessage);
        }
    }
    // The entity made with new above belongs to this function and has to go before the entity
    // system is reset for the next input.
    delete pxOriented;
    Orvan_Entity_System::Reset();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    // Writes the framing that LLVMFuzzerTestOneInput reads: the class index, then the record's
    // length with its high byte first, so 300 becomes 1, 44. The record must stay below 65,536
    // bytes for its length to fit.
    auto Add = [&seeds](u8 ucClass, const std::vector<u8>& xRecord, const std::vector<float>& xQueries) {
        std::vector<uint8_t> seed = {ucClass, static_cast<u8>(xRecord.size() >> 8), static_cast<u8>(xRecord.size())};
        seed.insert(seed.end(), xRecord.begin(), xRecord.end());
        for (float f : xQueries)
        {
            u8 a[4];
            Orvan_BE_WriteF32(a, f);
            seed.insert(seed.end(), a, a + 4);
        }
        seeds.push_back(seed);
    };
    // Values before the start, along the path and far beyond the end, plus NaN and minus infinity.
    const std::vector<float> xQueries = {-1.0f, 0.0f, 2.5f, 10.0f, 17.5f, 1e9f, std::nanf(""), -INFINITY, 0.5f};

    NodeChunkWriter::Node xNode;
    xNode.xEvents = {{11, 1}};
    xNode.xLinks = {1, 2, 3};
    Add(0, NodeChunkWriter::NodeBuffer(xNode), {});
    NodeChunkWriter::OrientedNode xOriented;
    xOriented.xNode = xNode;
    Add(1, NodeChunkWriter::OrientedNodeBuffer(xOriented), {});

    NodeChunkWriter::Spline xSpline = NodeChunkWriter::StraightSpline(6);
    // The negated identity quaternion stands for the same rotation as the identity but with the
    // opposite sign, which matters when blending with its neighbours.
    xSpline.xOrientations[1] = {0.0f, 0.0f, 0.0f, -1.0f};
    Add(2, NodeChunkWriter::SplineBuffer(xSpline), xQueries);
    NodeChunkWriter::Spline xShort = NodeChunkWriter::StraightSpline(3);
    Add(2, NodeChunkWriter::SplineBuffer(xShort), xQueries);
    NodeChunkWriter::Spline xBadTable = NodeChunkWriter::StraightSpline(6);
    // One distance that is not a number puts the table out of order; the checks in Query have to
    // hold for it all the same.
    xBadTable.xDistances[2] = std::nanf("");
    Add(2, NodeChunkWriter::SplineBuffer(xBadTable), xQueries);

    NodeChunkWriter::LiftNode xLiftNode;
    xLiftNode.xOrientedNode = xOriented;
    xLiftNode.uFlags = 0x80000000u;
    Add(3, NodeChunkWriter::LiftNodeBuffer(xLiftNode), {});

    u8 ucVersion = 0;
    for (u32 uGraph : {9999u, 10000u, 10001u, 10003u})
    {
        NodeChunkWriter::LiftSpline xLift;
        // Alternates 0, 1, 0, 1 over the four graph versions, so 9999 and 10001 go with version 0,
        // and 10000 and 10003 with version 1.
        xLift.iVersion = ucVersion++ % 2;
        xLift.xSpline = NodeChunkWriter::StraightSpline(6);
        xLift.uFlags = uGraph == 10000u ? 0x10000000u : 0;
        xLift.xGraph.uVersion = uGraph;
        xLift.xGraph.uLegacyPoints = 2;
        xLift.xGraph.xSamples = {0.0f, 4.0f, 8.0f};
        // The first of the four has no duration at all, the case in which a time cannot be divided
        // by it.
        xLift.fDuration = uGraph == 9999u ? 0.0f : 5.0f;
        xLift.uDroppedPairs = 2;
        Add(4, NodeChunkWriter::LiftSplineBuffer(xLift), xQueries);
    }

    NodeChunkWriter::StartPoint xStart;
    xStart.xEvents = {{1, 2}, {3, 4}};
    Add(5, NodeChunkWriter::StartPointBuffer(xStart), {});
    // The same events are written again as version 0, so both layouts of the record are read.
    xStart.iVersion = 0;
    Add(5, NodeChunkWriter::StartPointBuffer(xStart), {});
    return seeds;
}
