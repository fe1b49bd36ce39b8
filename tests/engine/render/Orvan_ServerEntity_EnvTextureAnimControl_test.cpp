/*
 * Checks the entity that steers a texture animation by its hash. One DescribeRecord serves
 * writing, sizing and reading, depending on the kind of codec it is given. A set message changes
 * the entity's own fields first; the client update message and the frames after it bring them to
 * the animation's default controller.
 */
#include "engine/render/Orvan_ServerEntity_EnvTextureAnimControl.h"

#include <gtest/gtest.h>

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/render/Orvan_TextureAnimation_System.h"
#include "tests/engine/entity/EntityTestSupport.h"

using Control = Orvan_ServerEntity_EnvTextureAnimControl;

namespace
{
class TextureAnimControl : public EntityTest::Fixture
{
protected:
    void TearDown() override
    {
        Orvan_TextureAnimation_System::Shutdown();
        EntityTest::Fixture::TearDown();
    }
};
} // namespace

TEST_F(TextureAnimControl, RecordsRoundTripInTheirVersions)
{
    Control xControl(5000);
    xControl.m_uAnimationHash = 77;
    xControl.m_uSequence = 2;
    xControl.m_fSpeed = -0.5f;
    // The buffer is larger than the record and is cut to the written length afterwards, so the
    // reader gets exactly the bytes that were written.
    std::vector<u8> xBytes(64);
    Orvan_RecordCodec xWriter = Orvan_RecordCodec::Writer(xBytes.data(), xBytes.data() + xBytes.size());
    xControl.DescribeRecord(xWriter);
    ASSERT_TRUE(xWriter.Ok());
    xBytes.resize(xWriter.GetPosition());
    // A sizer has no buffer and only counts. Its position matches the writer's only while
    // DescribeRecord visits the same fields in both modes.
    Orvan_RecordCodec xSizer = Orvan_RecordCodec::Sizer();
    xControl.DescribeRecord(xSizer);
    EXPECT_EQ(xSizer.GetPosition(), xBytes.size());

    Control xCopy(5001);
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xBytes.data(), xBytes.data() + xBytes.size());
    xCopy.DescribeRecord(xReader);
    ASSERT_TRUE(xReader.Ok());
    EXPECT_EQ(xCopy.m_uAnimationHash, 77u);
    EXPECT_EQ(xCopy.m_uSequence, 2u);
    EXPECT_EQ(xCopy.m_fSpeed, -0.5f);

    // Version 0 has no server part: version, hash, sequence, speed.
    u8 aucOld[16] = {};
    // The first word stays zero and is the version. The reader works on xCopy, which still holds
    // 77, so a 9 shows that the field was replaced.
    Orvan_BE_WriteU32(aucOld + 4, 9);
    Orvan_BE_WriteU32(aucOld + 8, 1);
    Orvan_BE_WriteF32(aucOld + 12, 2.0f);
    Orvan_RecordCodec xOld = Orvan_RecordCodec::Reader(aucOld, aucOld + sizeof aucOld);
    xCopy.DescribeRecord(xOld);
    ASSERT_TRUE(xOld.Ok());
    EXPECT_EQ(xCopy.m_uAnimationHash, 9u);
    EXPECT_EQ(xCopy.m_fSpeed, 2.0f);
    // Eight bytes hold the version and the hash but end before the sequence, so the reader has to
    // report failure.
    u8 aucShort[8] = {};
    Orvan_RecordCodec xShort = Orvan_RecordCodec::Reader(aucShort, aucShort + sizeof aucShort);
    xCopy.DescribeRecord(xShort);
    EXPECT_FALSE(xShort.Ok());
}

TEST_F(TextureAnimControl, SetMessagesReachEveryClientsAnimation)
{
    Orvan_TextureAnimation* pxAnimation = nullptr;
    ASSERT_TRUE(Orvan_TextureAnimation_System::s_xHandler.NewAnimation("water", pxAnimation));
    // A time other than 0 lets the last checks tell a restarted animation from one that ran on.
    pxAnimation->m_xDefaultController.m_fTime = 0.5f;
    Control xControl(5000);
    xControl.m_uAnimationHash = Orvan_GetHashID("water");

    u8 aucPayload[12] = {};
    // The payload is a mask, the sequence and the speed, four bytes each and big-endian.
    Orvan_BE_WriteU32(aucPayload, Control::SET_SEQUENCE | Control::SET_SPEED);
    Orvan_BE_WriteU32(aucPayload + 4, 3);
    Orvan_BE_WriteF32(aucPayload + 8, 1.25f);
    Orvan_Message xMessage{};
    xMessage.uType = Control::MESSAGE_SET;
    xMessage.pData = aucPayload;
    xMessage.uDataSize = sizeof aucPayload;
    EXPECT_TRUE(xControl.HandleMessage(&xMessage));
    EXPECT_EQ(xControl.m_uSequence, 3u);
    EXPECT_EQ(xControl.m_fSpeed, 1.25f);
    Orvan_BE_WriteU32(aucPayload, Control::SET_SPEED);
    // The payload now offers sequence 8, but its mask bit is not set, so the 3 must stay.
    Orvan_BE_WriteU32(aucPayload + 4, 8);
    xControl.HandleMessage(&xMessage);
    EXPECT_EQ(xControl.m_uSequence, 3u) << "only the speed was selected";
    EXPECT_FALSE(xControl.HandleMessage(nullptr));

    xControl.MakeClientUpdateMessage();
    // The controller is looked at only after frames have run, as the change travels in a message.
    Frame();
    Frame();
    EXPECT_EQ(pxAnimation->m_xDefaultController.m_uSequence, 3u);
    EXPECT_EQ(pxAnimation->m_xDefaultController.m_fTime, 0.0f);
    EXPECT_FLOAT_EQ(pxAnimation->m_xDefaultController.m_fSpeed, 1.25f);
}
