/*
 * Checks that one start point record yields a server half and a client half, and what each keeps
 * of it. LoadBoth processes a record and looks both halves up by GUID in their lists; the tests
 * then compare pose, events, flags and the enabled state, deliver messages and write the server
 * half out again. The halves share the record but treat the flag word differently, the server
 * keeping just bit 31. The pointers belong to the entity system, so after a reset the entity has
 * to be looked up again.
 */
#include "engine/entity/Orvan_ClientEntity_StartPoint.h"
#include "engine/entity/Orvan_ServerEntity_StartPoint.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "tests/engine/entity/NodeTestSupport.h"

using namespace LevelTest;
using namespace NodeTest;

namespace
{
class StartPoints : public Fixture
{
protected:
    // Both halves from one record.
    void LoadBoth(u32 uGUID, const NodeChunkWriter::StartPoint& rxRecord)
    {
        ProcessEntity(0, uGUID, 41, NodeChunkWriter::StartPointBuffer(rxRecord));
        m_pxServer = Orvan_ServerEntity_StartPoint::s_xList.FindLive(uGUID);
        m_pxClient = Orvan_ClientEntity_StartPoint::s_xList.FindLive(uGUID);
    }

    // Null when the record was refused, so a test asserts the half it needs before using it.
    Orvan_ServerEntity_StartPoint* m_pxServer = nullptr;
    Orvan_ClientEntity_StartPoint* m_pxClient = nullptr;
};

const Orvan_Matrix_3x3 s_xIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// A quarter turn about the y axis. The matrix is not symmetric, so rows and columns read in the
// wrong order would not compare equal.
const Orvan_Matrix_3x3 s_xTurned = {0, 0, 1, 0, 1, 0, -1, 0, 0};
} // namespace

TEST_F(StartPoints, BothHalvesReadTheRecordOfEachVersion)
{
    struct Case
    {
        i32 iVersion;
        std::vector<NodeChunkWriter::Event> xEvents;
        // False for version 2: position, orientation and flags are not taken from such a record
        // and keep their defaults, while its events are still counted.
        bool bPoseRead;
    };
    // Version 1 with events: the client skips the server part by its count.
    const Case axCases[] = {{0, {}, true}, {1, {}, true}, {1, {{1, 2}, {3, 4}, {5, 6}}, true}, {2, {{1, 2}}, false}};
    // Each case gets a GUID of its own, so a lookup cannot find the object of an earlier case.
    u32 uGUID = 8000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(uGUID);
        NodeChunkWriter::StartPoint xRecord;
        xRecord.iVersion = c.iVersion;
        xRecord.xEvents = c.xEvents;
        xRecord.xPosition = {1.0f, -2.0f, 3.0f};
        xRecord.xOrientation = s_xTurned;
        // Bit 31 is the enabled bit; the low bits 0x123 are there to show which half keeps them.
        xRecord.uFlags = 0x80000123u;
        LoadBoth(uGUID++, xRecord);
        ASSERT_NE(m_pxServer, nullptr);
        ASSERT_NE(m_pxClient, nullptr);
        EXPECT_EQ(m_pxServer->GetClassification(), 41);
        EXPECT_EQ(m_pxClient->GetClassification(), 41);
        EXPECT_EQ(m_pxServer->GetEventCount(), static_cast<int>(c.iVersion >= 1 ? c.xEvents.size() : 0));
        const Orvan_Vector_3 xPosition = c.bPoseRead ? xRecord.xPosition : Orvan_Vector_3{0.0f, 0.0f, 0.0f};
        const Orvan_Matrix_3x3& xOrientation = c.bPoseRead ? s_xTurned : s_xIdentity;
        EXPECT_EQ(m_pxServer->GetPosition(), xPosition);
        EXPECT_EQ(m_pxClient->GetPosition(), xPosition);
        EXPECT_TRUE(m_pxServer->GetOrientation().ApproximatelyEquals(xOrientation, 1e-9f));
        EXPECT_TRUE(m_pxClient->GetOrientation().ApproximatelyEquals(xOrientation, 1e-9f));
        // The server takes only the enabled bit, the client the whole word.
        EXPECT_EQ(m_pxServer->GetStartFlags(), 0x80000000u);
        // With the pose unread the client falls back to 0x80000000, so such a start point is still
        // enabled.
        EXPECT_EQ(m_pxClient->GetStartFlags(), c.bPoseRead ? 0x80000123u : 0x80000000u);
    }

    // 0x7FFFFFFF disables the server half and sets none of its other bits.
    NodeChunkWriter::StartPoint xOff;
    xOff.uFlags = 0x7FFFFFFFu;
    LoadBoth(8100, xOff);
    ASSERT_NE(m_pxServer, nullptr);
    ASSERT_NE(m_pxClient, nullptr);
    EXPECT_EQ(m_pxServer->GetStartFlags(), 0u);
    EXPECT_FALSE(m_pxServer->IsEnabled());
    EXPECT_EQ(m_pxClient->GetStartFlags(), 0x7FFFFFFFu);
}

TEST_F(StartPoints, EnableAndDisableReachBothHalves)
{
    LoadBoth(8200, NodeChunkWriter::StartPoint{});
    ASSERT_NE(m_pxServer, nullptr);
    ASSERT_NE(m_pxClient, nullptr);
    // Message 4 disables and 3 enables. Both are delivered to the server half alone, and the
    // client half is expected to follow.
    EXPECT_TRUE(Deliver(*m_pxServer, 4));
    EXPECT_FALSE(m_pxServer->IsEnabled());
    EXPECT_FALSE(m_pxClient->IsEnabled());
    EXPECT_TRUE(Deliver(*m_pxServer, 3));
    EXPECT_TRUE(m_pxServer->IsEnabled());
    EXPECT_TRUE(m_pxClient->IsEnabled());
    // Other types, destroy included, are left alone by both halves.
    for (u16 uType : {2, 5, 10})
    {
        EXPECT_FALSE(Deliver(*m_pxServer, uType)) << uType;
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, 0, 0, nullptr);
        ASSERT_NE(pxMessage, nullptr);
        // The client half is handed the message directly, so the test creates it and has to
        // destroy it, whether it was taken or not.
        EXPECT_FALSE(m_pxClient->HandleMessage(pxMessage)) << uType;
        Orvan_Network::DestroyMessage(pxMessage);
    }
    EXPECT_FALSE(m_pxServer->IsDestroyed());
}

TEST_F(StartPoints, TheSavedFormsReadBack)
{
    NodeChunkWriter::StartPoint xRecord;
    xRecord.xEvents = {{7, 9}};
    xRecord.xPosition = {5.0f, 6.0f, 7.0f};
    xRecord.xOrientation = s_xTurned;
    xRecord.uFlags = 0x80000042u;
    LoadBoth(8300, xRecord);
    ASSERT_NE(m_pxServer, nullptr);

    // The buffer form: base part plus 56 bytes, the enabled bit alone.
    const u32 uSize = m_pxServer->GetChunkBufferSize();
    EXPECT_EQ(uSize, 8u + 4u + 56u);
    std::vector<char> xBuffer(uSize);
    char* pcWrite = xBuffer.data();
    m_pxServer->FillInChunkBuffer(pcWrite);
    // The pointer must end exactly at the announced size, 68 bytes, with no slack.
    EXPECT_EQ(pcWrite, xBuffer.data() + uSize);
    // The server dropped the 0x42 when it read the record, so the expected bytes carry bit 31
    // only.
    xRecord.uFlags = 0x80000000u;
    const std::vector<u8> xExpected = NodeChunkWriter::StartPointBuffer(xRecord);
    EXPECT_EQ(std::vector<u8>(xBuffer.begin(), xBuffer.end()), xExpected);

    // The stream form carries the whole word; a save block brings the
    // entity back after the level is gone.
    EXPECT_EQ(Written(*m_pxServer), xExpected);
    Orvan_StaticSaveBlock xSave(1024);
    // The save block may have bytes in use before the entity is written, so the chunk is cut out
    // from this offset.
    const u32 uStart = xSave.GetUsed();
    ASSERT_EQ(Orvan_Chunk_Entity::Create(m_pxServer, xSave), 1);
    const std::vector<u8> xChunk(xSave.GetStart() + uStart, xSave.GetStart() + xSave.GetUsed());
    // Takes the entity out of the level; m_pxServer must not be used from here on.
    Orvan_Entity_System::Reset();
    EXPECT_EQ(Orvan_ServerEntity_StartPoint::s_xList.FindLive(8300), nullptr);
    std::vector<char> xBody;
    // The first 24 bytes are the chunk header; the rest is the entity's record, which must equal
    // the stream form.
    const Orvan_Chunk_Entity xHeader = HeaderOf<Orvan_Chunk_Entity>(xChunk, 24, xBody);
    EXPECT_EQ(std::vector<u8>(xBody.begin(), xBody.end()), xExpected);
    ASSERT_EQ(xHeader.Process(xBody.data()), 1);
    auto* pxBack = Orvan_ServerEntity_StartPoint::s_xList.FindLive(8300);
    ASSERT_NE(pxBack, nullptr);
    EXPECT_EQ(pxBack->GetPosition(), (Orvan_Vector_3{5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(pxBack->GetEventCount(), 1);
}

TEST_F(StartPoints, ACutRecordMakesNeitherHalf)
{
    NodeChunkWriter::StartPoint xRecord;
    xRecord.xEvents = {{1, 1}, {2, 2}};
    const std::vector<u8> xFull = NodeChunkWriter::StartPointBuffer(xRecord);
    // Tries every length from nothing to one byte short. GUID 8400 can be used each time because
    // no attempt may leave an object behind.
    for (size_t n = 0; n < xFull.size(); ++n)
    {
        ProcessEntity(0, 8400, 41, std::vector<u8>(xFull.begin(), xFull.begin() + static_cast<long>(n)));
        EXPECT_EQ(Orvan_ServerEntity_StartPoint::s_xList.FindLive(8400), nullptr) << n;
        EXPECT_EQ(Orvan_ClientEntity_StartPoint::s_xList.FindLive(8400), nullptr) << n;
    }
    // An event count beyond the record.
    std::vector<u8> xBad = xFull;
    // The record holds two events, so a count with 40 in it runs past the end of the bytes.
    xBad[11] = 40;
    ProcessEntity(0, 8400, 41, xBad);
    EXPECT_EQ(Orvan_ServerEntity_StartPoint::s_xList.FindLive(8400), nullptr);
    EXPECT_EQ(Orvan_ClientEntity_StartPoint::s_xList.FindLive(8400), nullptr);
}
