// How a level begins and where it leads: start points and the buddies woken
// at level start, state triggers that test the profile once, transition
// triggers, and the oriented nodes' link lists.
#include "engine/files/Orvan_Chunk_Stream.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/objects/Dosk_ServerEntity_StartPoint.h"
#include "game/objects/Dosk_ServerEntity_StateTrigger.h"
#include "game/objects/Dosk_ServerEntity_TransitionTrigger.h"
#include "game/objects/Dosk_ServerNode_OrientedNode.h"
#include "tests/game/objects/GameObjectTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tools/GamesceneChunkWriter.h"
#include "tools/ObjectChunkWriter.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace GameObjectTest;

// The settings, profile and pending game state are static and would carry over from one test to
// the next, so they are put into a known state before each test.
class LevelFlow : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        SetUpState();
    }
    // Kept apart from SetUp so that a test with several cases can reset the game state between
    // them without setting up the fixture again.
    static void SetUpState()
    {
        Dosk_Settings::s_axPlayerProfile[0] = Dosk_PlayerProfile();
        // The part before the underscore sets the episode: from here a target of 03_Docks stays in
        // the same one and 04_Hills leaves it.
        Dosk_Settings::SetLevelName("envs\\03_Harbour");
        Dosk_Settings::SetPendingLevelName("");
        Dosk_Settings::s_uNumberOfLocalPlayers = 1;
        Dosk_Settings::s_xTransitionData.Clear();
        Dosk_Core::s_ePendingGameState = DOSK_GAMESTATE_INGAME;
    }
    // Loads through the level's own entity path and finds the result by GUID. A refused record
    // leaves no live entity, so null is how the tests see a refusal.
    template <class T> static T* Load(u32 uGUID, u16 uClass, const std::vector<u8>& xRecord)
    {
        LevelTest::ProcessEntity(0, uGUID, uClass, xRecord);
        return dynamic_cast<T*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
    }
};

// A buddy that notes the activations sent to it.
class Buddy : public PlainNPC
{
public:
    // As the most derived class, this one constructs the virtual bases itself.
    Buddy(u32 uGUID, bool bActive)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), PlainNPC(uGUID)
    {
        m_uStateFlags = bActive ? STATE_ACTIVE : 0;
        // The buddy moves from one static list to the other, so that it is on the buddies' list
        // alone when the level start looks for buddies to wake.
        s_xNotBuddies.Remove(this);
        s_xBuddies.Insert(this);
    }
    // The activation is recorded but not passed to the base class, so it does not change the
    // buddy's own state flags.
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        if (pxMessage && pxMessage->uType == Orvan_ServerEntity_Activatable::MSG_ACTIVATE)
            m_axActivations.push_back(*pxMessage);
        return true;
    }
    // Held by value, so the header fields can still be read after the message itself has been
    // destroyed.
    std::vector<Orvan_Message> m_axActivations;
};
} // namespace

TEST_F(LevelFlow, StartPointRecordsOfEveryVersion)
{
    struct Case
    {
        const char* pszName;
        ObjectChunkWriter::StartPoint x;
        u16 uIndex;
        u16 uClass;
        u32 uBlueprint;
    };
    ObjectChunkWriter::StartPoint x7;
    x7.uCharacterIndex = 3;
    x7.uCharacterClass = 0x800A;
    x7.uBlueprint = 0xB1;
    ObjectChunkWriter::StartPoint x6First = x7;
    x6First.uGameVersion = 6;
    x6First.uCharacterIndex = 0;
    ObjectChunkWriter::StartPoint x6Second = x6First;
    x6Second.uCharacterIndex = 1;
    // The index, class and blueprint set for version 7 are still in this struct, yet the loaded
    // object must show its defaults, because a version 5 record does not supply them.
    ObjectChunkWriter::StartPoint x5 = x7;
    x5.uGameVersion = 5;
    ObjectChunkWriter::StartPoint xNoPose = x7;
    xNoPose.iEngineVersion = 2;
    const std::vector<Case> axCases = {
        {"version 7", x7, 3, 0x800A, 0xB1},
        {"version 6, first character", x6First, 0, 0x800A, 0xB1},
        {"version 6, second character", x6Second, 1, 0x800A, 0xB1},
        {"version 5 keeps the defaults", x5, 0, 0x8009, 0x1DB4F7A0u},
        {"engine version 2: no pose", xNoPose, 3, 0x800A, 0xB1},
    };
    u32 uGUID = 7000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        ObjectChunkWriter::StartPoint x = c.x;
        // A position other than the origin, so that a pose that was not read shows up as (0, 0,
        // 0).
        x.xPosition = {1, 2, 3};
        auto* pxStart = Load<Dosk_ServerEntity_StartPoint>(uGUID++, 0x8007, ObjectChunkWriter::StartPointBuffer(x));
        ASSERT_NE(pxStart, nullptr);
        EXPECT_EQ(pxStart->GetCharacterIndex(), c.uIndex);
        EXPECT_EQ(pxStart->GetCharacterClass(), c.uClass);
        EXPECT_EQ(pxStart->GetBlueprint(), c.uBlueprint);
        EXPECT_EQ(pxStart->GetClassification(), 0x8007);
        // Only engine versions up to 1 carry the pose. The version 2 case was given (1, 2, 3) as
        // well, but its object stays at the origin.
        EXPECT_EQ(pxStart->GetPosition(), x.iEngineVersion <= 1 ? Orvan_Vector_3(1, 2, 3) : Orvan_Vector_3(0, 0, 0));
    }
    // Saved and restored through the stream.
    auto* pxStart = Dosk_ServerEntity_StartPoint::s_xList.FindLive(7000);
    Orvan_Chunk_Memory_Stream xStream;
    pxStart->WriteToChunkStream(xStream);
    auto* pxCopy = new Dosk_ServerEntity_StartPoint(7100);
    // The reader is limited to the bytes actually written, because the writer's position is the
    // length of the data and not the size of its buffer.
    Orvan_Chunk_Memory_Stream xReader(static_cast<const void*>(xStream.GetBuffer()), xStream.GetPosition());
    pxCopy->ReadFromChunkStream(xReader);
    EXPECT_EQ(pxCopy->GetCharacterIndex(), 3);
    EXPECT_EQ(pxCopy->GetBlueprint(), 0xB1u);
    // Cut short: nothing is made.
    std::vector<u8> xShort = ObjectChunkWriter::StartPointBuffer(x7);
    // Two bytes short, the record ends inside its last data. The whole entity is refused and not
    // kept half filled.
    xShort.resize(xShort.size() - 2);
    EXPECT_EQ(Load<Dosk_ServerEntity_StartPoint>(7200, 0x8007, xShort), nullptr);
}

TEST_F(LevelFlow, LevelStartWakesTheActiveBuddiesFromThemselves)
{
    Load<Dosk_ServerEntity_StartPoint>(7000, 0x8007, ObjectChunkWriter::StartPointBuffer({}));
    Buddy* pxActive = new Buddy(2010, true);
    Buddy* pxIdle = new Buddy(2011, false);
    Dosk_ServerEntity_StartPoint::CreatePlayers();
    ASSERT_EQ(pxActive->m_axActivations.size(), 1u);
    const Orvan_Message& x = pxActive->m_axActivations[0];
    EXPECT_EQ(x.uDestination, 2010u);
    // The buddy is both sender and destination of its own activation, and the message is
    // guaranteed and carries no data.
    EXPECT_EQ(x.uSender, 2010u);
    EXPECT_TRUE(x.IsGuaranteed());
    EXPECT_EQ(x.uDataSize, 0u);
    // A buddy whose state flags lack STATE_ACTIVE is left asleep.
    EXPECT_TRUE(pxIdle->m_axActivations.empty());
}

TEST_F(LevelFlow, StateTriggersTestTheProfileOnce)
{
    LoadBlocks(1);
    Dosk_PlayerProfile& rxProfile = Dosk_Settings::s_axPlayerProfile[0];
    // Levels map to bits, so levels 1 and 2 give 0x2 | 0x4 = 0x6. The order matters too: level 2
    // is completed last and so becomes the last level that the cases below ask for.
    rxProfile.CompleteLevel(1);
    rxProfile.CompleteLevel(2);
    rxProfile.CompleteTutorial(0);
    // Cliché 39 lies in byte 39 / 8 = 4 at bit 39 % 8 = 7, which is the 0x80 in
    // aucRequiredCliches[4] below.
    rxProfile.SetClicheCollected(39, false);
    typedef Dosk_ServerEntity_StateTrigger::State State;
    // Starts from a State that asks for nothing and lets the function change it, so each case
    // tests a single condition.
    const auto With = [](auto fn) {
        State x;
        fn(x);
        return x;
    };
    struct Case
    {
        const char* pszName;
        State xState;
        bool bFires;
    };
    // Required bits must all be set in the profile and excluded ones must all be clear. 0x8 asks
    // for level 3, which was not completed, and excluding 0x2 fails because level 1 was. A trigger
    // already marked as evaluated does not fire, even with nothing asked.
    const std::vector<Case> axCases = {
        {"nothing asked", State(), true},
        {"levels done", With([](State& x) { x.uRequiredLevels = 0x6; }), true},
        {"a level not done", With([](State& x) { x.uRequiredLevels = 0x8; }), false},
        {"an excluded level done", With([](State& x) { x.uExcludedLevels = 0x2; }), false},
        {"the last level", With([](State& x) { x.uRequiredLastLevel = 2; }), true},
        {"another last level", With([](State& x) { x.uRequiredLastLevel = 1; }), false},
        {"an excluded tutorial", With([](State& x) { x.uExcludedTutorials = 0x1; }), false},
        {"a cliché in byte 4", With([](State& x) { x.aucRequiredCliches[4] = 0x80; }), true},
        {"a missing cliché", With([](State& x) { x.aucRequiredCliches[0] = 0x01; }), false},
        {"an excluded cliché", With([](State& x) { x.aucExcludedCliches[4] = 0x80; }), false},
        {"already evaluated", With([](State& x) { x.bEvaluated = true; }), false},
    };
    u32 uGUID = 7000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        ObjectChunkWriter::StateTrigger x;
        x.uTriggerBlock = 0;
        x.xState = c.xState;
        auto* pxTrigger =
            Load<Dosk_ServerEntity_StateTrigger>(uGUID++, 0x8029, ObjectChunkWriter::StateTriggerBuffer(x));
        ASSERT_NE(pxTrigger, nullptr);
        g_asLog.clear();
        pxTrigger->Update();
        // The second update must change nothing: a trigger that fires logs its block once, not
        // twice.
        pxTrigger->Update();
        EXPECT_EQ(g_asLog, c.bFires ? std::vector<std::string>{"block 0"} : std::vector<std::string>{});
        // Holds for the cases that did not fire as well, since a failed test uses up the trigger
        // just as a successful one does.
        EXPECT_TRUE(pxTrigger->IsEvaluated());
        pxTrigger->SetAsDestroyed();
    }
}

TEST_F(LevelFlow, AStateTriggerWaitsForActivationAndNeverTriesAgain)
{
    LoadBlocks(1);
    ObjectChunkWriter::StateTrigger x;
    x.uTriggerBlock = 0;
    x.bActive = false;
    auto* pxLate = Load<Dosk_ServerEntity_StateTrigger>(7000, 0x8029, ObjectChunkWriter::StateTriggerBuffer(x));
    ASSERT_NE(pxLate, nullptr);
    // While inactive the trigger does not test the profile at all, so it keeps its one chance for
    // later.
    pxLate->Update();
    EXPECT_FALSE(pxLate->IsEvaluated());
    Orvan_Message* pxActivate = Make(Orvan_ServerEntity_Activatable::MSG_ACTIVATE, 7000, 7000);
    pxLate->HandleMessage(pxActivate);
    // HandleMessage does not take the message over; whoever made it has to destroy it.
    Orvan_Network::DestroyMessage(pxActivate);
    pxLate->Update();
    EXPECT_EQ(g_asLog, std::vector<std::string>{"block 0"});

    // Failing at first, it stays silent after the profile changes.
    x.bActive = true;
    // Bit 0 asks for level 0, which the fresh profile lacks. It is completed between the two
    // updates, so a trigger that tried again would fire on the second.
    x.xState.uRequiredLevels = 0x1;
    auto* pxFailed = Load<Dosk_ServerEntity_StateTrigger>(7001, 0x8029, ObjectChunkWriter::StateTriggerBuffer(x));
    g_asLog.clear();
    pxFailed->Update();
    Dosk_Settings::s_axPlayerProfile[0].CompleteLevel(0);
    pxFailed->Update();
    EXPECT_TRUE(g_asLog.empty());

    // The evaluated word counts only as 1; older versions lack the clichés and padding.
    for (const u32 uWord : {1u, 2u})
    {
        ObjectChunkWriter::StateTrigger y;
        y.iVersion = 1; // no padding: the words and cliché bytes end the record
        std::vector<u8> xRecord = ObjectChunkWriter::StateTriggerBuffer(y);
        // Counted back from the end: 10 cliché bytes, preceded by 6 words of 4 bytes, of which the
        // evaluated word is the first. That puts it 34 bytes before the end.
        const size_t uEvaluatedAt = xRecord.size() - 6 * 4 - 10;
        // Guards the offset: the default state is not evaluated, so the word must read 0 before it
        // is overwritten. A change of layout would most likely show here first.
        ASSERT_EQ(Orvan_BE_ReadU32(xRecord.data() + uEvaluatedAt), 0u);
        Orvan_BE_WriteU32(xRecord.data() + uEvaluatedAt, uWord);
        auto* pxTrigger = Load<Dosk_ServerEntity_StateTrigger>(7010 + uWord, 0x8029, xRecord);
        ASSERT_NE(pxTrigger, nullptr);
        // 1 marks the trigger as evaluated, while 2 does not, even though it is not zero.
        EXPECT_EQ(pxTrigger->IsEvaluated(), uWord == 1);
    }
    ObjectChunkWriter::StateTrigger xOld;
    // The writer is given a required cliché, but a version 0 record has no room for it, so the
    // loaded state must keep 0 in that byte.
    xOld.iVersion = 0;
    xOld.xState.aucRequiredCliches[0] = 1;
    auto* pxOld = Load<Dosk_ServerEntity_StateTrigger>(7020, 0x8029, ObjectChunkWriter::StateTriggerBuffer(xOld));
    ASSERT_NE(pxOld, nullptr);
    EXPECT_EQ(pxOld->m_xState.aucRequiredCliches[0], 0) << "not in a version-0 record";
}

TEST_F(LevelFlow, TransitionTriggersChangeTheLevel)
{
    struct Case
    {
        const char* pszName;
        const char* pszTarget;
        u32 uLocalPlayers;
        bool bSaved;
        bool bTypesCleared;
        DOSK_GAMESTATE_ID eState;
        std::vector<std::string> axLines = {};
    };
    // A level's name fits whole where the game keeps its file name (53
    // characters), or the exit is not taken, in a line: cut short, it would
    // be another level's.
    const std::string sFits = "03_" + std::string(50, 'f'), sLong = "03_" + std::string(51, 'o');
    // sFits has 3 + 50 = 53 characters and sLong 54, one too many. The cases keep only pointers
    // into these strings, so both must outlive the table. The game data is saved only within the
    // same episode, and the character types are cleared only when a single player leaves for
    // another one.
    const std::vector<Case> axCases = {
        {"a Vela moment", "WMbowling", 1, false, false, DOSK_GAMESTATE_INGAME},
        {"the same episode", "03_Docks", 1, true, false, DOSK_GAMESTATE_TRANSITION},
        {"another episode, one player", "04_Hills", 1, false, true, DOSK_GAMESTATE_TRANSITION},
        {"another episode, two players", "04_Hills", 2, false, false, DOSK_GAMESTATE_TRANSITION},
        {"a name that fits", sFits.c_str(), 1, true, false, DOSK_GAMESTATE_TRANSITION},
        {"a name too long", sLong.c_str(), 1, false, false, DOSK_GAMESTATE_INGAME,
         {"Level: the exit to " + sLong + " is not taken: its name is too long (at most 53 characters)"}},
    };
    u32 uGUID = 7000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        // The previous case may have left a pending level, a changed game state and saved data, so
        // everything is reset before this case sets its own values.
        SetUpState();
        Dosk_Settings::s_uNumberOfLocalPlayers = c.uLocalPlayers;
        // 5 is neither the cleared nor the newly saved count, so finding it afterwards shows that
        // the transition data was not touched.
        Dosk_Settings::s_xTransitionData.m_uDeaths = 5;
        Dosk_ServerEntity_Player::s_uPlayer0LastCharacterType = 2;
        Dosk_ServerEntity_Player::s_uPlayer1LastCharacterType = 3;
        auto* pxTrigger = Load<Dosk_ServerEntity_TransitionTrigger>(
            uGUID, 0x8024, ObjectChunkWriter::TransitionTriggerBuffer(true, c.pszTarget));
        ASSERT_NE(pxTrigger, nullptr);
        EXPECT_STREQ(pxTrigger->GetTargetLevelName(), c.pszTarget);
        Orvan_Message* pxTrigger5 = Make(Orvan_ServerEntity_Activatable::MSG_TRIGGER, uGUID, 1);
        // Takes the lines written so far, so that the check below sees only what handling the
        // message prints.
        NewConsoleLines();
        // The trigger reports the message as handled even when the name is too long and the exit
        // is not taken.
        EXPECT_TRUE(pxTrigger->HandleMessage(pxTrigger5));
        Orvan_Network::DestroyMessage(pxTrigger5);
        ++uGUID;
        EXPECT_EQ(NewConsoleLines(), c.axLines);
        // An exit that is not taken leaves the pending name empty, as it was reset. The Vela
        // moment does set the name, although the game state stays in game.
        EXPECT_STREQ(Dosk_Settings::s_szPendingLevelName, c.axLines.empty() ? c.pszTarget : "");
        EXPECT_EQ(Dosk_Core::s_ePendingGameState, c.eState);
        EXPECT_EQ(Dosk_Settings::s_xTransitionData.HoldsData(), c.bSaved);
        EXPECT_EQ(Dosk_Settings::s_xTransitionData.m_uDeaths,
                  c.eState == DOSK_GAMESTATE_INGAME ? 5u : 0u) << "saved afresh or cleared";
        EXPECT_EQ(Dosk_ServerEntity_Player::s_uPlayer0LastCharacterType, c.bTypesCleared ? 0u : 2u);
        EXPECT_EQ(Dosk_ServerEntity_Player::s_uPlayer1LastCharacterType, c.bTypesCleared ? 0u : 3u);
    }
    // SetUpState does not reset these two statics, so they are put back here for the tests that
    // follow.
    Dosk_ServerEntity_Player::s_uPlayer0LastCharacterType = 0;
    Dosk_ServerEntity_Player::s_uPlayer1LastCharacterType = 0;
}

TEST_F(LevelFlow, ATransitionTriggerTakesOnlyTriggerMessagesActiveOrNot)
{
    auto* pxTrigger =
        Load<Dosk_ServerEntity_TransitionTrigger>(7000, 0x8024, ObjectChunkWriter::TransitionTriggerBuffer(true, "04_Hills"));
    ASSERT_NE(pxTrigger, nullptr);
    // The three other messages are refused and have no effect: after them the trigger is neither
    // destroyed nor deactivated, and the trigger message below still changes the level.
    for (u16 uType : {Orvan_ServerEntity_Activatable::MSG_DEACTIVATE, Orvan_ServerEntity_Activatable::MSG_DESTROY,
                      Orvan_ServerEntity_Activatable::MSG_ACTIVATE})
    {
        Orvan_Message* pxMessage = Make(uType, 7000, 1);
        EXPECT_FALSE(pxTrigger->HandleMessage(pxMessage));
        Orvan_Network::DestroyMessage(pxMessage);
    }
    EXPECT_FALSE(pxTrigger->IsDestroyed());
    EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_INGAME);
    Orvan_Message* pxMessage = Make(Orvan_ServerEntity_Activatable::MSG_TRIGGER, 7000, 1);
    EXPECT_TRUE(pxTrigger->HandleMessage(pxMessage));
    Orvan_Network::DestroyMessage(pxMessage);
    EXPECT_EQ(Dosk_Core::s_ePendingGameState, DOSK_GAMESTATE_TRANSITION);

    // A name longer than the buffer is cut and the record still read to its end.
    const std::string sLong(600, 'a');
    auto* pxLong =
        Load<Dosk_ServerEntity_TransitionTrigger>(7001, 0x8024, ObjectChunkWriter::TransitionTriggerBuffer(true, sLong.c_str()));
    ASSERT_NE(pxLong, nullptr);
    // One byte of the buffer is kept for the terminator, so of the 600 characters MAX_NAME_BYTES -
    // 1 remain.
    EXPECT_EQ(std::strlen(pxLong->GetTargetLevelName()), Dosk_ServerEntity_TransitionTrigger::MAX_NAME_BYTES - 1);
    // A name that never ends refuses the record.
    std::vector<u8> xOpen = ObjectChunkWriter::TransitionTriggerBuffer(true, "abc");
    // The last byte of the record is the terminator of the name. Overwritten, the name reads
    // "abcd" and runs on past the end of the data.
    xOpen.back() = 'd';
    EXPECT_EQ(Load<Dosk_ServerEntity_TransitionTrigger>(7002, 0x8024, xOpen), nullptr);
}

TEST_F(LevelFlow, OrientedNodeLinkLayoutsByTheirFirstWord)
{
    struct Case
    {
        i32 iMarker;
        std::vector<u32> auLinks;
        u32 uLinksRead;
    };
    // Links are read only behind the marker 1000, and there the count may be zero. The markers 0
    // and 1001 give a node without links, which still loads.
    const std::vector<Case> axCases = {{0, {}, 0}, {1000, {}, 0}, {1000, {7, 8}, 2}, {1001, {}, 0}};
    u32 uGUID = 7000;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iMarker);
        Dosk_ServerNode_OrientedNode::Record x;
        x.iMarker = c.iMarker;
        // The array has to be given its size before the links are assigned by index.
        x.auFollowOn.Allocate(static_cast<u32>(c.auLinks.size()));
        for (u32 i = 0; i < c.auLinks.size(); ++i)
            x.auFollowOn[i] = c.auLinks[i];
        auto* pxNode = Load<Dosk_ServerNode_OrientedNode>(uGUID++, 0x801D, GamesceneChunkWriter::GameOrientedNodeBuffer(x));
        ASSERT_NE(pxNode, nullptr);
        EXPECT_EQ(pxNode->GetFollowOnCount(), c.uLinksRead);
        if (c.uLinksRead == 2)
        {
            // The second of the links {7, 8}, which shows that they keep their order.
            EXPECT_EQ(pxNode->GetFollowOn(1), 8u);
        }
    }
}
