/*
 * Loads texture animations from chunks and checks the state that a controller's sequence and time
 * select. GetAnimationState brings the time into the cycle, finds the frame there and fills in the
 * texture offset and the material flag masks. Without a controller the animation's default one is
 * used, which Update moves on and state messages change. The handler finds animations by hash and
 * keeps results for the current frame, so a test that needs a new result has to advance the frame
 * number first.
 */
#include "engine/render/Orvan_TextureAnimation_System.h"

#include <gtest/gtest.h>

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/render/Orvan_Material_System.h"
#include "tests/support/TestDisc.h"
#include "tools/ChunkFileWriter.h"
#include "tools/TextureAnimationWriter.h"

using TAW = TextureAnimationWriter::Sequence;
using Seq = Orvan_TextureAnimationSequence;

namespace
{
class TextureAnimation : public testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_FileAccess::Initialise();
        // The frame number is static, so each test sets it to the same start.
        Orvan_Timers::s_uFrameNumber = 1;
    }
    void TearDown() override
    {
        Orvan_TextureAnimation_System::Shutdown();
        Orvan_FileAccess::Shutdown();
    }

    // Loads the chunks written by the function; true when the file loaded.
    template <typename Write> bool Load(Write xWrite)
    {
        ChunkFileWriter xFile;
        xWrite(xFile);
        m_xDisc.Write("anim.orvBE", xFile.FinishPlainFile());
        return Orvan_ChunkLoading_System::LoadOrvanFile("anim.orvBE");
    }
    static Orvan_TextureAnimation* Find(const char* szName)
    {
        return Orvan_TextureAnimation_System::s_xHandler.GetDataByHash(Orvan_GetHashID(szName), true);
    }
    // A fresh frame, so that the cache holds nothing.
    static void NextFrame() { ++Orvan_Timers::s_uFrameNumber; }

    TestDisc m_xDisc;
};

// Two frames: (0, 0) from 0 and (1, 2) from 0.5.
TAW TwoFrames(u32 uFlags, f32 fDuration = 1.0f)
{
    // A frame is u, v, its start, the flags to set and the flags to clear. The start is a part of
    // the cycle and not a time: with a duration of 2, the second frame begins at time 1.
    return TAW{fDuration, uFlags, {{0, 0, 0.0f, 0, 0}, {1, 2, 0.5f, 0x2, 0x1}}};
}
} // namespace

TEST_F(TextureAnimation, TimeWrapsLoopsPingPongsOrHolds)
{
    ASSERT_TRUE(Load([](ChunkFileWriter& f) {
        TextureAnimationWriter::Write(f, "anim",
                                      {TwoFrames(Seq::FLAG_LOOP), TwoFrames(Seq::FLAG_PING_PONG), TwoFrames(0)});
    }));
    Orvan_TextureAnimation* pxAnimation = Find("anim");
    ASSERT_NE(pxAnimation, nullptr);
    ASSERT_EQ(pxAnimation->m_axSequences.Size(), 3u);
    struct Case
    {
        u32 uSequence;
        f32 fTime;
        f32 fU; // 0: frame 0, 1: frame 1
    };
    // Loop 2.5 -> 0.5 (frame 1); an exact cycle is not wrapped (t = 1);
    // ping-pong 1.25 -> 0.75, 2.0 -> 0; held 3 -> 1, -1 -> 0; 0.49 is frame 0.
    for (const Case& c : {Case{0, 2.5f, 1}, Case{0, 1.0f, 1}, Case{0, -0.75f, 0}, Case{0, 0.49f, 0},
                          Case{1, 1.25f, 1}, Case{1, 2.0f, 0}, Case{1, 1.6f, 0}, Case{2, 3.0f, 1}, Case{2, -1.0f, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.uSequence << " at " << c.fTime);
        // Ping-pong runs backwards in its second half, so 1.6 becomes 2 - 1.6 = 0.4, which is
        // before 0.5 and so frame 0.
        Orvan_TextureAnimationController xController;
        xController.m_uSequence = c.uSequence;
        xController.m_fTime = c.fTime;
        Orvan_TextureAnimationOutputComplete xOut;
        ASSERT_TRUE(pxAnimation->GetAnimationState(&xController, &xOut));
        // Without interpolation u is the frame's own value, and TwoFrames gives frame 0 a u of 0
        // and frame 1 a u of 1.
        EXPECT_EQ(xOut.m_fU, c.fU);
        EXPECT_EQ(xController.m_fTime, c.fTime) << "a controller of its own keeps its time";
    }
    // The default controller's time is folded back.
    pxAnimation->m_xDefaultController.m_fTime = 2.5f;
    // A null controller means the default one. Its time is written back as 0.5, which is exactly
    // where frame 1 starts, so the mask is that frame's 0x2.
    Orvan_TextureAnimationOutputComplete xOut;
    ASSERT_TRUE(pxAnimation->GetAnimationState(nullptr, &xOut));
    EXPECT_FLOAT_EQ(pxAnimation->m_xDefaultController.m_fTime, 0.5f);
    EXPECT_EQ(xOut.m_uSetMask, 0x2u);

    Orvan_TextureAnimationController xOut3;
    // The sequences are 0 to 2, so 3 is the first index past the end.
    xOut3.m_uSequence = 3;
    EXPECT_FALSE(pxAnimation->GetAnimationState(&xOut3, &xOut)) << "no such sequence";
}

TEST_F(TextureAnimation, InterpolationRandomOffsetsAndTheFrameCache)
{
    ASSERT_TRUE(Load([](ChunkFileWriter& f) {
        TextureAnimationWriter::Write(f, "lerp", {TwoFrames(Seq::FLAG_LOOP | Seq::FLAG_INTERPOLATE, 2.0f)});
        TextureAnimationWriter::Write(f, "noise", {TAW{1.0f, Seq::FLAG_RANDOM | Seq::FLAG_INTERPOLATE,
                                                       {{4, 8, 0.0f, 0, 0}, {0, 0, 0.5f, 0, 0}}}});
    }));
    Orvan_TextureAnimation_Handler& rxHandler = Orvan_TextureAnimation_System::s_xHandler;
    Orvan_TextureAnimationController xController;
    xController.m_fTime = 0.5f; // t = 0.25: halfway through frame 0
    Orvan_TextureAnimationOutput xOut;
    ASSERT_TRUE(rxHandler.GetAnimationState(Orvan_GetHashID("lerp"), &xController, &xOut));
    // Halfway from (0, 0) to (1, 2) is (0.5, 1).
    EXPECT_FLOAT_EQ(xOut.m_fU, 0.5f);
    EXPECT_FLOAT_EQ(xOut.m_fV, 1.0f);

    // Random wins over interpolation; the same frame and controller give
    // the same offset, a new frame draws again.
    const u32 uNoise = Orvan_GetHashID("noise");
    Orvan_TextureAnimationOutput xFirst, xAgain, xNext;
    // For a random sequence the frame's 4 and 8 are the limits of the draw, not the offset itself:
    // u lies from 0 up to but not including 4, and v stays below 8.
    ASSERT_TRUE(rxHandler.GetAnimationState(uNoise, nullptr, &xFirst));
    EXPECT_GE(xFirst.m_fU, 0.0f);
    EXPECT_LT(xFirst.m_fU, 4.0f);
    EXPECT_LT(xFirst.m_fV, 8.0f);
    // Equal values here come from the kept result, as a second draw would hardly give the same
    // number.
    ASSERT_TRUE(rxHandler.GetAnimationState(uNoise, nullptr, &xAgain));
    EXPECT_EQ(xAgain.m_fU, xFirst.m_fU);
    NextFrame();
    ASSERT_TRUE(rxHandler.GetAnimationState(uNoise, nullptr, &xNext));
    EXPECT_NE(xNext.m_fU, xFirst.m_fU);

    // Hash 0 and a hash that no animation has both give false.
    EXPECT_FALSE(rxHandler.GetAnimationState(0, nullptr, &xOut));
    EXPECT_FALSE(rxHandler.GetAnimationState(Orvan_GetHashID("absent"), nullptr, &xOut));
}

TEST_F(TextureAnimation, FrameMasksSwitchMaterialFlagsFromVersionTwo)
{
    // The last argument is the chunk version; the three animations are otherwise the same, so any
    // difference comes from the version.
    ASSERT_TRUE(Load([](ChunkFileWriter& f) {
        TextureAnimationWriter::Write(f, "v2", {TwoFrames(Seq::FLAG_LOOP)}, 2);
        TextureAnimationWriter::Write(f, "v1", {TwoFrames(Seq::FLAG_LOOP)}, 1);
        TextureAnimationWriter::Write(f, "v0", {TwoFrames(Seq::FLAG_LOOP)}, 0);
    }));
    Orvan_TextureAnimation_Handler& rxHandler = Orvan_TextureAnimation_System::s_xHandler;
    for (const char* szName : {"v2", "v1", "v0"})
        Find(szName)->m_xDefaultController.m_fTime = 0.75f; // frame 1: set 0x2, clear 0x1
    // The plain flags 0x1 gain 0x2 and lose 0x1, which leaves 0x2. Without masks, or without an
    // animation, the flags come back as they went in.
    EXPECT_EQ(rxHandler.GetMaterialFlags(Orvan_GetHashID("v2"), nullptr, 0x1), 0x2u);
    EXPECT_EQ(rxHandler.GetMaterialFlags(Orvan_GetHashID("v1"), nullptr, 0x1), 0x1u) << "read, then taken as 0";
    EXPECT_EQ(rxHandler.GetMaterialFlags(Orvan_GetHashID("v0"), nullptr, 0x1), 0x1u);
    EXPECT_EQ(rxHandler.GetMaterialFlags(0, nullptr, 0x5), 0x5u);

    // A material with the animation: animated flags, but transparency from the plain ones.
    Orvan_Material_System::Initialise();
    // The material is created for file index 0, so a conversion list with one entry is made before
    // it.
    Orvan_Material_System::NewConversionList(1);
    const int iMaterial = Orvan_Material_System::CreateMaterial(0);
    Orvan_Material* pxMaterial = Orvan_Material_System::GetMaterial(iMaterial);
    ASSERT_NE(pxMaterial, nullptr);
    pxMaterial->m_uFlags = 0x1;
    pxMaterial->m_uTextureAnimationHash = Orvan_GetHashID("v2");
    // The state of "v2" was already asked for in this frame. A new frame makes the material's
    // request work it out again.
    NextFrame();
    EXPECT_EQ(Orvan_Material_System::GetMaterialFlags(iMaterial), 0x2u);
    // The plain flags are still 0x1, and these decide here although the animated ones are 0x2.
    EXPECT_FALSE(Orvan_Material_System::IsMaterialTransparent(iMaterial));
    Orvan_TextureAnimationOutput xOut;
    EXPECT_TRUE(Orvan_Material_System::GetTextureAnimationState(iMaterial, nullptr, &xOut));
    EXPECT_EQ(xOut.m_fU, 1.0f);
    // The fixture knows nothing of the material system, so the test that started it also ends it.
    Orvan_Material_System::Shutdown();
}

TEST_F(TextureAnimation, ChunksAreBoundedAndASecondNameIsIgnored)
{
    ASSERT_TRUE(Load([](ChunkFileWriter& f) {
        TextureAnimationWriter::Write(f, "once", {TwoFrames(Seq::FLAG_LOOP)});
        TextureAnimationWriter::Write(f, "once", {TwoFrames(0), TwoFrames(0)});
        TextureAnimationWriter::Write(f, "empty", {TAW{0.0f, Seq::FLAG_LOOP, {}}});
        // Claims a million sequences in a few bytes.
        f.BeginChunk(Orvan_ChunkID("TXAN"), 2) << Orvan_String("huge") << 1000000u << 1.0f;
        f.EndChunk();
    }));
    ASSERT_NE(Find("once"), nullptr);
    // The second "once" has two sequences, so a size of 1 shows which definition was kept.
    EXPECT_EQ(Find("once")->m_axSequences.Size(), 1u) << "the first definition stays";
    // A refused chunk does not fail the file: Load returned true, and the chunks before this one
    // are in place.
    EXPECT_EQ(Find("huge"), nullptr) << "refused whole";
    Orvan_TextureAnimationOutputComplete xOut;
    // This sequence also has a duration of 0, so the answer has to come before the time is divided
    // by it or a frame is read.
    EXPECT_FALSE(Find("empty")->GetAnimationState(nullptr, &xOut)) << "no frames, no state";

    // Update adds the game time multiplied by the speed, here 0.25 * 2 = 0.5.
    Orvan_Timers::s_fGameTime = 0.25f;
    Find("once")->m_xDefaultController.m_fSpeed = 2.0f;
    Orvan_TextureAnimation_System::s_xHandler.Update();
    EXPECT_FLOAT_EQ(Find("once")->m_xDefaultController.m_fTime, 0.5f);

    Orvan_TextureAnimation_System::Reset();
    EXPECT_EQ(Find("once"), nullptr);
}

TEST_F(TextureAnimation, StateMessagesSetSequenceAndSpeedInHundredths)
{
    ASSERT_TRUE(Load([](ChunkFileWriter& f) {
        TextureAnimationWriter::Write(f, "water", {TwoFrames(Seq::FLAG_LOOP), TwoFrames(Seq::FLAG_LOOP)});
    }));
    // The speed is multiplied by 100 and rounded, with halves going away from zero: -0.005 gives
    // -0.5 and so -1, while 0.004 gives 0.4 and so 0. Speeds too large for 16 bits stop at the
    // limits of i16 and do not wrap round.
    for (const auto& c : {std::pair<f32, i16>{1.25f, 125}, {-0.005f, -1}, {0.004f, 0}, {1e6f, 32767}, {-1e6f, -32768}})
        EXPECT_EQ(Orvan_TextureAnimation_System::SpeedToHundredths(c.first), c.second) << c.first;

    Orvan_TextureAnimationController& c = Find("water")->m_xDefaultController;
    // A time other than 0 shows whether a message lets the sequence go on or starts it again.
    c.m_fTime = 0.3f;
    u8 aucPayload[8] = {};
    // The payload is the animation's hash in four bytes, the speed in hundredths in two and the
    // sequence in one.
    Orvan_BE_WriteU32(aucPayload, Orvan_GetHashID("water"));
    Orvan_BE_WriteU16(aucPayload + 4, static_cast<u16>(Orvan_TextureAnimation_System::SpeedToHundredths(1.25f)));
    aucPayload[6] = 0;
    Orvan_Message xMessage{};
    xMessage.uType = Orvan_TextureAnimation_System::MESSAGE_STATE;
    xMessage.pData = aucPayload;
    xMessage.uDataSize = sizeof aucPayload;
    Orvan_TextureAnimation_System::HandleMessage(&xMessage);
    EXPECT_FLOAT_EQ(c.m_fSpeed, 1.25f);
    EXPECT_FLOAT_EQ(c.m_fTime, 0.3f) << "the same sequence goes on";
    // A change of sequence starts it from time 0, unlike the message before, which named the
    // current one.
    aucPayload[6] = 1;
    // The -1 travels as 0xFFFF and must be read as signed again to give -0.01.
    Orvan_BE_WriteU16(aucPayload + 4, static_cast<u16>(-1));
    Orvan_TextureAnimation_System::HandleMessage(&xMessage);
    EXPECT_EQ(c.m_uSequence, 1u);
    EXPECT_EQ(c.m_fTime, 0.0f);
    EXPECT_FLOAT_EQ(c.m_fSpeed, -0.01f);

    // Four bytes cover only the hash. Were the message taken all the same, the 0 below would
    // switch the sequence back from 1.
    xMessage.uDataSize = 4; // short: ignored
    aucPayload[6] = 0;
    Orvan_TextureAnimation_System::HandleMessage(&xMessage);
    EXPECT_EQ(c.m_uSequence, 1u);
}
