/*
 * Builds trigger records in memory, makes server entities from them and checks what those read,
 * write back and do. Buffer lays out the bytes and Make turns them into an entity; Post queues a
 * message that takes effect in the next Frame, after which Fired or the dialogue system's state
 * shows the result. The dialogue system runs for the length of each test, inside the base
 * fixture's own set-up and tear-down.
 */
#include "engine/cutscene/Orvan_ServerEntity_DialogueTrigger.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "tests/engine/entity/LevelLogicTestSupport.h"

using namespace LevelLogicTest;

namespace
{
// Tests that make several triggers count up from this GUID, so that each lookup finds its own
// entity.
constexpr u32 TRIGGER = 7300;
constexpr u16 DONE_BLOCK = 3;

class DialogueTriggers : public LogicFixture
{
protected:
    void SetUp() override
    {
        LogicFixture::SetUp();
        Orvan_Dialogue_System::Initialise();
    }
    void TearDown() override
    {
        Orvan_Dialogue_System::Shutdown();
        LogicFixture::TearDown();
    }
    // The activatable part with event 12 sending the done block, then the
    // trigger's own part of the version given.
    static std::vector<u8> Buffer(u32 uVersion, u32 uHash, const std::vector<std::pair<u32, u32>>& xCast, u16 uBlock)
    {
        return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
            bool bActive = true;
            Orvan_RecordArray<Orvan_Entity_Server::Event> axEvents;
            axEvents.Allocate(1);
            axEvents[0] = {12, DONE_BLOCK};
            Orvan_ServerEntity_Activatable::DescribePart(c, bActive, &axEvents);
            u32 v = uVersion, h = uHash, n = static_cast<u32>(xCast.size());
            // Version, hash and count come first, then two words for each cast member; the count
            // has to match the pairs that follow.
            c.U32(v).U32(h).U32(n);
            for (auto [uCharacter, uGUID] : xCast)
                c.U32(uCharacter).U32(uGUID);
            // A version 0 record ends with the cast, so uBlock is ignored there.
            if (uVersion >= 1)
                c.U16(uBlock).Pad(2);
        });
    }
    static Orvan_ServerEntity_DialogueTrigger* Make(const std::vector<u8>& xBuffer, u32 uGUID = TRIGGER)
    {
        // Looking the entity up by GUID means a refused record shows up as a null return.
        ProcessEntity(2, uGUID, Orvan_ServerEntity_DialogueTrigger::CLASS_ID, xBuffer);
        return Server<Orvan_ServerEntity_DialogueTrigger>(uGUID);
    }
};
} // namespace

TEST_F(DialogueTriggers, RecordsByVersionAndWrittenBackAsTheNewest)
{
    const std::vector<std::pair<u32, u32>> xCast = {{7, 1234}, {8, 5678}};
    Orvan_ServerEntity_DialogueTrigger* t = Make(Buffer(1, 0xABCD, xCast, 9));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetEventHash(), 0xABCDu);
    ASSERT_EQ(t->GetCast().Size(), 2u);
    EXPECT_EQ(t->GetCast()[1].uGUID, 5678u);
    EXPECT_EQ(t->GetBlockIndex(), 9);
    EXPECT_EQ(Filled(t), Buffer(1, 0xABCD, xCast, 9));

    // The 9 is not written for version 0, so the entity must fall back to 0xFFFF, and that value
    // goes into the version 1 record it writes.
    Orvan_ServerEntity_DialogueTrigger* o = Make(Buffer(0, 0xABCD, {}, 9), TRIGGER + 1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetBlockIndex(), 0xFFFF);
    EXPECT_EQ(Filled(o), Buffer(1, 0xABCD, {}, 0xFFFF));

    // A cast longer than the record makes no entity.
    std::vector<u8> xCut = Buffer(1, 0xABCD, xCast, 9);
    // The last 4 bytes are the block and its padding, so cutting 8 also takes the GUID 5678 while
    // the count still says 2.
    xCut.resize(xCut.size() - 8);
    EXPECT_EQ(Make(xCut, TRIGGER + 2), nullptr);
}

TEST_F(DialogueTriggers, FinishedDialogueFiresEventTwelveUnlessDestroyed)
{
    Make(Buffer(1, 0xABCD, {}, 9));
    Post(TRIGGER, Orvan_ServerEntity_DialogueTrigger::MSG_DIALOGUE_FINISHED);
    Frame();
    EXPECT_EQ(Fired(), std::vector<u16>{DONE_BLOCK});
    Server<Orvan_ServerEntity_DialogueTrigger>(TRIGGER)->SetAsDestroyed();
    Post(TRIGGER, Orvan_ServerEntity_DialogueTrigger::MSG_DIALOGUE_FINISHED);
    Frame();
    EXPECT_TRUE(Fired().empty());
}

TEST_F(DialogueTriggers, TriggerPlaysTheEventOnTheClients)
{
    auto* pxLine = new Orvan_Dialogue_Line(Orvan_GetHashID("line"));
    pxLine->m_axSubtitle = {u'h', u'i', 0};
    ASSERT_TRUE(Orvan_Dialogue_System::s_xStorageHandler.Add(pxLine));
    auto* pxEvent = new Orvan_Dialogue_Event(Orvan_GetHashID("talk"));
    pxEvent->m_uMode = Orvan_Dialogue_Event::MODE_ALL_IN_ORDER;
    pxEvent->m_axEntries.push_back({pxLine, 0.0f, 1, 0, 0});
    ASSERT_TRUE(Orvan_Dialogue_System::s_xStorageHandler.Add(pxEvent));

    Make(Buffer(1, Orvan_GetHashID("talk"), {{0, 4242}}, 9));
    Frame();
    // A frame without a trigger message must start nothing; otherwise the count after the trigger
    // would prove little.
    EXPECT_EQ(Orvan_Dialogue_System::GetPlaybacksInUse(), 0u);
    Post(TRIGGER, Orvan_ServerEntity_Activatable::MSG_TRIGGER);
    Frame();
    EXPECT_EQ(Orvan_Dialogue_System::GetPlaybacksInUse(), 1u);
    EXPECT_EQ(Orvan_Dialogue_System::s_pxCurrentDialogueLine, pxLine);
}
