/*
 * Drives a cutscene's controller entity on the server, with a look at its client twin, against
 * cutscenes loaded from files written by the tests. A test loads a cutscene first, then feeds a
 * buffer to a new controller, posts messages to it and runs frames. It then compares the state of
 * the cutscene with that of the controller and reads the blocks sent from Fired(). Cutscenes, file
 * access and the frame time are static state shared by the tests, so the fixture sets them up and
 * resets them around each one.
 */
#include "engine/cutscene/Orvan_ClientEntity_CutsceneController.h"
#include "engine/cutscene/Orvan_ServerEntity_CutsceneController.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "tests/engine/entity/LevelLogicTestSupport.h"
#include "tests/support/TestDisc.h"
#include "tools/CutsceneWriter.h"

using namespace LevelLogicTest;
using namespace CutsceneWriter;

namespace
{
constexpr u32 CONTROLLER = 7100;
// Two different blocks, so that a test can tell the cutscene's end from the event it passes on the
// way.
constexpr u16 END_BLOCK = 4;
constexpr u16 EVENT_BLOCK = 6;

class CutsceneControllers : public LogicFixture
{
protected:
    void SetUp() override
    {
        LogicFixture::SetUp();
        Orvan_FileAccess::Initialise();
    }
    void TearDown() override
    {
        LogicFixture::TearDown();
        // The handler is static: a cutscene left in it would still be there for the next test.
        Orvan_Cutscene_System::Reset();
        Orvan_FileAccess::Shutdown();
    }
    // Writes the sample cutscene under the given name, adding uFlags to the flags it has, and
    // loads it. The result comes from a lookup by the hash of the name, so callers check it for
    // null before use.
    Orvan_Cutscene* LoadCutscene(const std::string& xName, u32 uFlags)
    {
        Cutscene c = SampleCutscene(xName);
        c.uFlags |= uFlags;
        c.uMessageBlock = END_BLOCK;
        Event xTrigger;
        xTrigger.uType = 4;
        // One second in: runs that stop before this must not see EVENT_BLOCK, and a jump to 1.5 s
        // passes it.
        xTrigger.fTime = 1.0f;
        xTrigger.u0 = EVENT_BLOCK;
        c.xEvents.push_back(xTrigger);
        ChunkFileWriter w;
        AddCutscene(w, c);
        m_xDisc.Write("cut.orvBE", w.FinishPlainFile());
        LoadOrvanFile("cut.orvBE");
        return Orvan_Cutscene_System::s_xHandler.GetCutsceneByHash(Orvan_GetHashID(xName.c_str()));
    }
    static Orvan_ServerEntity_CutsceneController* MakeController(const std::vector<u8>& xBuffer, u32 uGUID = CONTROLLER)
    {
        ProcessEntity(2, uGUID, Orvan_ServerEntity_CutsceneController::CLASS_ID, xBuffer);
        return Server<Orvan_ServerEntity_CutsceneController>(uGUID);
    }
    // Runs iCount frames of fStep seconds each. A step of 0 lets the entities update without
    // moving the cutscene's time, and the step stays set after the call.
    static void Frames(int iCount, f32 fStep)
    {
        Orvan_Timers::s_fGameTime = fStep;
        for (int i = 0; i < iCount; ++i)
            Frame();
    }

    TestDisc m_xDisc;
};
} // namespace

TEST_F(CutsceneControllers, AutomaticStartPlaysToTheEndAndSendsTheBlocks)
{
    Orvan_Cutscene* c = LoadCutscene("auto", Orvan_Cutscene::FLAG_AUTO_START);
    ASSERT_NE(c, nullptr);
    Orvan_ServerEntity_CutsceneController* s = MakeController(ControllerBuffer(0, "auto"));
    ASSERT_NE(s, nullptr);
    // The start happens in an update and not when the entity is made, so one frame of no length is
    // run first.
    Frames(1, 0.0f);
    EXPECT_TRUE(c->IsPlaying());
    EXPECT_TRUE(s->IsPlaying());
    auto* pxClient = Client<Orvan_ClientEntity_CutsceneController>(CONTROLLER);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(pxClient->GetCutscene(), c);
    // 15 frames of 0.1 s reach about 1.5 s, past the event at 1 s but short of the end. The 10
    // after them reach about 2.5 s, past the end.
    Frames(15, 0.1f);
    EXPECT_EQ(Fired(), std::vector<u16>{EVENT_BLOCK});
    Frames(10, 0.1f);
    EXPECT_FALSE(c->IsPlaying());
    // EVENT_BLOCK is not listed again, as the earlier Fired() call took it.
    EXPECT_EQ(Fired(), std::vector<u16>{END_BLOCK});
    EXPECT_FALSE(pxClient->IsRunning());
    // Activation after the end starts it again.
    Post(CONTROLLER, Orvan_ServerEntity_CutsceneController::MSG_ACTIVATE);
    EXPECT_TRUE(c->IsPlaying());
}

TEST_F(CutsceneControllers, ActivationAtATimeJumpsThere)
{
    Orvan_Cutscene* c = LoadCutscene("timed", 0);
    ASSERT_NE(c, nullptr);
    Orvan_ServerEntity_CutsceneController* s = MakeController(ControllerBuffer(7, "timed", 0));
    Frames(1, 0.0f);
    EXPECT_FALSE(c->IsPlaying());
    Post(CONTROLLER, Orvan_ServerEntity_CutsceneController::MSG_ACTIVATE_AT_TIME, Bytes().F32(1.5f));
    EXPECT_TRUE(c->IsPlaying());
    EXPECT_FLOAT_EQ(c->GetCurrentTime(), 1.5f);
    EXPECT_FLOAT_EQ(s->GetTime(), 1.5f);
    Frames(1, 0.0f);
    // The jump to 1.5 s passes the event at 1 s, which is still sent, by the next frame.
    EXPECT_EQ(Fired(), std::vector<u16>{EVENT_BLOCK});
    // A second activation while it plays changes nothing.
    Post(CONTROLLER, Orvan_ServerEntity_CutsceneController::MSG_ACTIVATE_AT_TIME, Bytes().F32(0.2f));
    EXPECT_FLOAT_EQ(c->GetCurrentTime(), 1.5f);
    // A stop finishes it.
    Post(CONTROLLER, Orvan_ServerEntity_CutsceneController::MSG_DEACTIVATE);
    EXPECT_FALSE(c->IsPlaying());
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(CutsceneControllers, MaskBitsReachTheCutscene)
{
    Orvan_Cutscene* c = LoadCutscene("mask", 0);
    ASSERT_NE(c, nullptr);
    Orvan_ServerEntity_CutsceneController* s = MakeController(ControllerBuffer(6, "mask", 0, 0.0f, 0xFFFF));
    // The mask in the buffer reaches the cutscene as the controller is made, before a frame or an
    // activation.
    EXPECT_EQ(c->GetEventConditionMask(), 0xFFFFu);
    Post(CONTROLLER, Orvan_ServerEntity_CutsceneController::MSG_ACTIVATE);
    Post(CONTROLLER, Orvan_ServerEntity_CutsceneController::MSG_CLEAR_MASK_BIT, Bytes().U32(3));
    Post(CONTROLLER, Orvan_ServerEntity_CutsceneController::MSG_SET_MASK_BIT, Bytes().U32(32));
    // Bits count from 1. Clearing bit 3 takes 1 << 2 = 4 from 0xFFFF and gives 0xFFFB; setting bit
    // 32 adds 1 << 31 = 0x80000000.
    EXPECT_EQ(s->GetMask(), 0x8000FFFBu);
    EXPECT_EQ(c->GetEventConditionMask(), 0x8000FFFBu);
    // Bit numbers outside 1 to 32 and short payloads change nothing.
    Post(CONTROLLER, Orvan_ServerEntity_CutsceneController::MSG_SET_MASK_BIT, Bytes().U32(0));
    Post(CONTROLLER, Orvan_ServerEntity_CutsceneController::MSG_SET_MASK_BIT, Bytes().U32(33));
    Post(CONTROLLER, Orvan_ServerEntity_CutsceneController::MSG_SET_MASK_BIT);
    Post(CONTROLLER, Orvan_ServerEntity_CutsceneController::MSG_ACTIVATE_AT_TIME);
    EXPECT_EQ(s->GetMask(), 0x8000FFFBu);
}

TEST_F(CutsceneControllers, MessagesOnlyAndDisabledControllers)
{
    Orvan_Cutscene* c = LoadCutscene("quiet", 0);
    ASSERT_NE(c, nullptr);
    Orvan_ServerEntity_CutsceneController* s =
        MakeController(ControllerBuffer(7, "quiet", Orvan_ServerEntity_CutsceneController::FLAG_MESSAGES_ONLY));
    Post(CONTROLLER, Orvan_ServerEntity_CutsceneController::MSG_ACTIVATE);
    Frames(1, 0.0f);
    // Both blocks arrive in one frame of no length, the event's before the end's, while the
    // cutscene itself never plays.
    EXPECT_EQ(Fired(), (std::vector<u16>{EVENT_BLOCK, END_BLOCK}));
    EXPECT_FALSE(c->IsPlaying());
    EXPECT_FALSE(s->IsPlaying());

    MakeController(ControllerBuffer(7, "quiet", Orvan_ServerEntity_CutsceneController::FLAG_DISABLED), CONTROLLER + 1);
    Post(CONTROLLER + 1, Orvan_ServerEntity_CutsceneController::MSG_ACTIVATE);
    Frames(1, 0.0f);
    EXPECT_FALSE(c->IsPlaying());
    EXPECT_TRUE(Fired().empty());
    // A controller of a cutscene that is not loaded does nothing.
    MakeController(ControllerBuffer(7, "missing", 0x80000000), CONTROLLER + 2);
    Frames(1, 0.1f);
    Post(CONTROLLER + 2, Orvan_ServerEntity_CutsceneController::MSG_ACTIVATE);
    Frames(1, 0.0f);
    EXPECT_TRUE(Fired().empty());
}

TEST_F(CutsceneControllers, SavedWhilePlayingResumesWhereItWas)
{
    Orvan_Cutscene* c = LoadCutscene("resume", 0);
    ASSERT_NE(c, nullptr);
    // Moves the end well past the 2.5 s played here and the resumed frames, so the end cannot stop
    // the cutscene or send its block.
    c->m_fEndTime = 10.0f;
    Orvan_ServerEntity_CutsceneController* s = MakeController(ControllerBuffer(7, "resume", 0));
    Post(CONTROLLER, Orvan_ServerEntity_CutsceneController::MSG_ACTIVATE);
    Frames(25, 0.1f);
    // The state has to be taken while the cutscene plays: 25 frames of 0.1 s, so 2.5 s in.
    const std::vector<u8> xSaved = Filled(s);
    Post(CONTROLLER, Orvan_ServerEntity_CutsceneController::MSG_DEACTIVATE);
    EXPECT_FALSE(c->IsPlaying());
    // Discards the blocks of the first run; otherwise its EVENT_BLOCK would be counted with the
    // one expected after resuming.
    Fired();

    Orvan_ServerEntity_CutsceneController* r = MakeController(xSaved, CONTROLLER + 1);
    ASSERT_NE(r, nullptr);
    Frames(1, 0.1f);
    EXPECT_TRUE(c->IsPlaying());
    // Saved at 2.5 s; the first update adds its frame before the start.
    EXPECT_GE(c->GetCurrentTime(), 2.6f - 1e-3f);
    EXPECT_LE(c->GetCurrentTime(), 2.7f + 1e-3f);
    // The jump fires the events it passes.
    Frames(1, 0.0f);
    EXPECT_EQ(Fired(), std::vector<u16>{EVENT_BLOCK});
}
