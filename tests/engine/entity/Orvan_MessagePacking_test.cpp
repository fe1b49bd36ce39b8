/*
 * Checks that a network message survives being packed into a bit-tight header plus payload and
 * unpacked again, and that the message buffer collects packed messages until the next one does not
 * fit. The first two tests need no engine set-up, since packing works on the caller's byte area
 * alone. The batching test starts the platform and then the network, and takes them down in the
 * reverse order.
 */
#include "engine/core/Orvan_Core.h"
#include "engine/entity/Orvan_MessagePacking.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_Network_MessageBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
Orvan_Message Message(u16 uType, u32 uDestination, u32 uSender, f32 fTime, u16 uClassification, u32 uSize,
                      void* pData)
{
    // Value-initialised, so a field not set below is zero. pData is borrowed: the caller's array
    // must outlive the message, and uSize is not checked against it.
    Orvan_Message x{};
    x.uType = uType;
    x.uDestination = uDestination;
    x.uSender = uSender;
    x.fTime = fTime;
    x.uClassification = uClassification;
    x.uDataSize = uSize;
    x.pData = pData;
    return x;
}
} // namespace

TEST(MessagePacking, WorkedExamplePacksToFifteenBytes)
{
    u8 aucPayload[4] = {9, 8, 7, 6};
    const Orvan_Message x = Message(0x8001, 2, 200000, 1.5f, 20, 4, aucPayload);
    // 87 header bits round up to 11 bytes, so the payload starts at offset 11 and the total is 11
    // + 4 = 15.
    EXPECT_EQ(Orvan_MessagePacking::CountHeaderBits(x), 87u);
    u8 aucArea[32];
    ASSERT_EQ(Orvan_MessagePacking::PackMessageToBuffer(aucArea, sizeof(aucArea), x), 15u);
    // Type 145, then the classification bit and 20 in 7 bits.
    EXPECT_EQ(aucArea[0], 145);
    // 0x94 is 1001 0100: a leading 1, then 0010100, which is 20.
    EXPECT_EQ(aucArea[1], 0x94);
    EXPECT_EQ(0, std::memcmp(aucArea + 11, aucPayload, 4));

    Orvan_MessageHeader xHeader;
    const void* pPayload = Orvan_MessagePacking::UnpackBufferToMessageHeader(aucArea, 15, xHeader);
    EXPECT_EQ(pPayload, aucArea + 11);
    EXPECT_EQ(xHeader.uType, 0x8001u);
    EXPECT_EQ(xHeader.uClassification, 20u);
    EXPECT_EQ(xHeader.uDestination, 2u);
    EXPECT_EQ(xHeader.uSender, 200000u);
    EXPECT_EQ(xHeader.fTime, 1.5f);
    EXPECT_EQ(xHeader.uDataSize, 4u);

    // One byte short of room: nothing packed.
    EXPECT_EQ(Orvan_MessagePacking::PackMessageToBuffer(aucArea, 14, x), 0u);
    // A truncated buffer does not unpack.
    EXPECT_EQ(Orvan_MessagePacking::UnpackBufferToMessageHeader(aucArea, 14, xHeader), nullptr);
    // 14 bytes still hold the whole header but only three of the four payload bytes; 5 bytes cut
    // the header itself.
    EXPECT_EQ(Orvan_MessagePacking::UnpackBufferToMessageHeader(aucArea, 5, xHeader), nullptr);
}

TEST(MessagePacking, EmptyMessageAndGameRanges)
{
    u8 aucArea[16];
    const Orvan_Message xEmpty = Message(5, 999, 999, 0.0f, 0, 0, nullptr);
    // Two full 32-bit guids would take 8 bytes by themselves, so 999 has to pack shorter for the
    // total to be 6.
    ASSERT_EQ(Orvan_MessagePacking::PackMessageToBuffer(aucArea, sizeof(aucArea), xEmpty), 6u);
    Orvan_MessageHeader xHeader;
    // With no payload the result is still the address just past the header; null is kept for
    // failure.
    EXPECT_EQ(Orvan_MessagePacking::UnpackBufferToMessageHeader(aucArea, xHeader), aucArea + 6);
    EXPECT_EQ(xHeader.uDestination, 999u);
    EXPECT_EQ(xHeader.uSender, 999u);
    EXPECT_EQ(xHeader.uDataSize, 0u);

    struct Case
    {
        u16 uType, uClassification;
        u32 uGuid;
    };
    // The values sit at range edges. 0x8001 packs as 145, so by the same offset 0x806F lands on
    // 255, the last value of a byte.
    for (const Case& c : {Case{0x8000, 0x8000, 3}, Case{0x806F, 76, 2047}, Case{143, 0x8032, 16777215}})
    {
        const Orvan_Message x = Message(c.uType, c.uGuid, c.uGuid, -2.0f, c.uClassification, 0, nullptr);
        ASSERT_NE(Orvan_MessagePacking::PackMessageToBuffer(aucArea, sizeof(aucArea), x), 0u);
        Orvan_MessagePacking::UnpackBufferToMessageHeader(aucArea, sizeof(aucArea), xHeader);
        EXPECT_EQ(xHeader.uType, c.uType);
        EXPECT_EQ(xHeader.uClassification, c.uClassification);
        EXPECT_EQ(xHeader.uDestination, c.uGuid);
    }
}

TEST(MessagePacking, BufferBatchesUntilFull)
{
    // Batching happens on the main thread only.
    Orvan_Core::PlatformInitialise();
    Orvan_Network::Initialise(false, true, [](const Orvan_Message*) {}, nullptr, 1, 1, 1, nullptr);
    Orvan_Network_MessageBuffer xBuffer;
    xBuffer.Set(0, false);
    u8 aucPayload[600] = {};
    // Two payloads make 1200 bytes before headers; a third would make 1800.
    const Orvan_Message x = Message(0x8001, 5000, 200000, 1.0f, 20, sizeof(aucPayload), aucPayload);
    xBuffer.AddMessage(&x);
    xBuffer.AddMessage(&x);
    EXPECT_EQ(xBuffer.GetMessagesHeld(), 2u);
    // The third does not fit: the two go out and it starts a new batch.
    xBuffer.AddMessage(&x);
    EXPECT_EQ(xBuffer.GetMessagesHeld(), 1u);
    xBuffer.Flush();
    EXPECT_EQ(xBuffer.GetBytesUsed(), 0u);
    EXPECT_EQ(Orvan_Network::GetMessagesInUse(), 0u);
    // Too large for any buffer: sent at once, never held.
    u8 aucLarge[1250] = {};
    const Orvan_Message xLarge = Message(0x8001, 5000, 200000, 1.0f, 20, sizeof(aucLarge), aucLarge);
    xBuffer.AddMessage(&xLarge);
    EXPECT_EQ(xBuffer.GetMessagesHeld(), 0u);
    Orvan_Network::Shutdown();
    Orvan_Core::PlatformShutdown();
}
