/*
 * Checks what an NPC learns through sight, hearing and touch, and when it forgets it again.
 * Knowledge arrives in three ways: from Update, which looks at the actors and the registered
 * sounds, from messages handed straight to the knowledge system, and from touches reported through
 * the brain. The tests then count a sense's records or look one up by GUID. Records outlive a
 * single step, so tables of cases clear the knowledge or the sound registry before each row
 * wherever an older record could answer for a new one.
 */
#include "ai/core/Rulk_Knowledge.h"
#include "ai/core/Rulk_Knowledge_System.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Hearing.h"
#include "ai/core/Rulk_Project_Sense_Touch.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/Rulk_Sound_Registry.h"
#include "ai/core/gamescene/Orvan_ServerNode_GuardZone.h"
#include "engine/core/Orvan_ResizingMempool.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "tests/ai/core/AITestSupport.h"

#include <functional>
#include <string>

using AITest::Payload;

namespace
{
// Sent with an empty payload, whereas the message below carries a target GUID and a sense, as
// Inform builds them.
constexpr u16 MSG_SEE_PLAYERS = 0x8029;
constexpr u16 MSG_INFORM_ALLIES = 0x804B;

// An NPC at the origin facing +z, hostile to allegiance 2, and the actors
// it may sense.
class Senses : public AITest::Fixture
{
protected:
    // Sets all three pointers anew each time, because one test calls TearDown and SetUp in the
    // middle of its run. Pointers and references taken before that point must not be used after
    // it.
    void SetUp() override
    {
        AITest::Fixture::SetUp();
        m_pxNPC = &MakeActor(4000);
        m_pxNPC->SetHostileTo(2);
        m_pxBrain = &m_pxNPC->MakeBrain();
        m_pxKnowledge = m_pxBrain->GetKnowledgeSystem();
    }
    // Allegiance 2 is the one the NPC is hostile to. An actor from plain MakeActor keeps its
    // default allegiance and serves in these tests as a friend.
    AITest::Actor& Enemy(u32 uGUID, const Orvan_Vector_3& xPosition, u16 uClass = 0x8003)
    {
        AITest::Actor& rxEnemy = MakeActor(uGUID, xPosition, uClass);
        rxEnemy.m_uAllegiance = 2;
        return rxEnemy;
    }
    // Goes to the knowledge system directly and not through the brain, so the result is the
    // knowledge system's own answer.
    bool Send(u16 uType, const Payload& xPayload = {})
    {
        return AITest::Deliver(xPayload.Make(uType), [&](Orvan_Message* m) { return m_pxKnowledge->HandleMessage(m); });
    }
    static Payload Inform(u32 uTarget, i32 iSense) { return Payload().U32(uTarget).U32(static_cast<u32>(iSense)); }
    void Update(float fElapsed = 0.2f) { m_pxKnowledge->Update(fElapsed); }
    Rulk_Project_Sense_Vision& Vision() { return *m_pxKnowledge->GetGameVision(); }
    Rulk_Project_Sense_Hearing& Hearing() { return *m_pxKnowledge->GetGameHearing(); }
    Rulk_Project_Sense_Touch& Touch() { return *m_pxKnowledge->GetGameTouch(); }
    // Counts by walking the list from its head; an empty list has a null head and gives 0.
    static u32 HearingCount(const Rulk_Sense_Hearing& rxHearing)
    {
        u32 n = 0;
        for (auto* p = rxHearing.GetRecords().GetHead(); p; p = p->pxNext)
            ++n;
        return n;
    }
    static Rulk_Sound_Registry& Registry() { return *Rulk_System::s_pxSoundRegistry; }

    AITest::Actor* m_pxNPC = nullptr;
    Rulk_Project_Brain* m_pxBrain = nullptr;
    Rulk_Project_Knowledge_System* m_pxKnowledge = nullptr;
};
} // namespace

TEST_F(Senses, RecordIdsAreSharedAndNeverReused)
{
    Rulk_Knowledge* pxFirst = Rulk_Knowledge_System::NewRecord();
    ASSERT_NE(pxFirst, nullptr);
    // The id is copied before the release, since the record must not be read once it has been
    // given back.
    const u32 uFirst = pxFirst->uID;
    Rulk_Knowledge_System::ReleaseRecord(pxFirst);
    // Whoever makes the next record, its id follows.
    Enemy(5000, {0.0f, 0.0f, 5.0f});
    ASSERT_TRUE(Send(MSG_INFORM_ALLIES, Inform(5000, Rulk_Knowledge::SENSE_VISION)));
    EXPECT_EQ(Vision().GetThreatKnowledgeOnGuid(5000)->uID, uFirst + 1);
    // The last record of a page gives the page back.
    Vision().DestroyAllKnowledge();
    EXPECT_EQ(Rulk_Knowledge_System::s_pxKnowledgeMempool->GetNodeCount(), 0u);
    // Not even a new AI system starts the ids again.
    TearDown();
    SetUp();
    Rulk_Knowledge* pxLater = Rulk_Knowledge_System::NewRecord();
    // Two records have been made since the count was noted, this one included: the vision record
    // took uFirst + 1, so this one must get uFirst + 2. The check also relies on SetUp making no
    // record.
    EXPECT_EQ(pxLater->uID, uFirst + 2);
    Rulk_Knowledge_System::ReleaseRecord(pxLater);
}

TEST_F(Senses, InformingAlliesReachesTheNamedSenseOnly)
{
    // Stands behind the NPC, which faces +z, so a vision record here can only come from being told
    // and not from being seen.
    Enemy(5000, {0.0f, 0.0f, -3.0f});
    AITest::Actor& rxFriend = MakeActor(5001, {3.0f, 0.0f, 0.0f});
    (void)rxFriend;
    struct Case
    {
        u32 uTarget;
        i32 iSense;
        u32 uVision, uHearing, uTouch;
    };
    // The first three rows name each sense once for an enemy. The others must add nothing: 7 is no
    // sense, 5001 is not hostile, and 999 is no actor in this test.
    const Case axCases[] = {
        {5000, Rulk_Knowledge::SENSE_VISION, 1, 0, 0},
        {5000, Rulk_Knowledge::SENSE_HEARING, 0, 1, 0},
        {5000, Rulk_Knowledge::SENSE_TOUCH, 0, 0, 1},
        {5000, 7, 0, 0, 0},
        {5001, Rulk_Knowledge::SENSE_VISION, 0, 0, 0},
        {5001, Rulk_Knowledge::SENSE_TOUCH, 0, 0, 0},
        {999, Rulk_Knowledge::SENSE_HEARING, 0, 0, 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uTarget * 10 + c.iSense);
        m_pxKnowledge->DestroyAllKnowledge();
        // The message counts as taken even in the rows where no record is made.
        EXPECT_TRUE(Send(MSG_INFORM_ALLIES, Inform(c.uTarget, c.iSense)));
        EXPECT_EQ(Vision().GetRecords().GetCount(), c.uVision);
        EXPECT_EQ(HearingCount(Hearing()), c.uHearing);
        EXPECT_EQ(Touch().GetRecords().GetCount(), c.uTouch);
    }
    // The touch record points at the actor and has subtype 0.
    Send(MSG_INFORM_ALLIES, Inform(5000, Rulk_Knowledge::SENSE_TOUCH));
    const Rulk_Knowledge* pxTouch = Touch().GetThreatKnowledgeOnGuid(5000);
    ASSERT_NE(pxTouch, nullptr);
    EXPECT_EQ(pxTouch->uSubtype, 0u);
    // The actor is at (0, 0, -3) and the NPC at the origin, so the direction has length 1 and z is
    // -1.
    EXPECT_EQ(pxTouch->xDirection.z, -1.0f);
    // Message 0x8029 adds players and buddies to vision and hearing only.
    AITest::Actor& rxPlayer = Enemy(5002, {0.0f, 0.0f, 40.0f}, 0x8009);
    rxPlayer.m_uCharacterType = 1;
    m_xWorld.m_apxPlayers = {&rxPlayer};
    // The touch record made just above has to go first, or the final count of 0 touches could not
    // hold.
    m_pxKnowledge->DestroyAllKnowledge();
    EXPECT_TRUE(Send(MSG_SEE_PLAYERS));
    EXPECT_NE(Vision().GetThreatKnowledgeOnGuid(5002), nullptr);
    EXPECT_NE(Hearing().GetThreatKnowledgeOnGuid(5002), nullptr);
    EXPECT_EQ(Touch().GetRecords().GetCount(), 0u);
}

TEST_F(Senses, ForgettingAGuid)
{
    Enemy(5000, {0.0f, 0.0f, 3.0f});
    Enemy(5001, {0.0f, 0.0f, 4.0f});
    Registry().RegisterSound(5000, 0x8003, {0.0f, 0.0f, 3.0f}, 10.0f, Rulk_Sound_Registry::SOUND_FOOTSTEP);
    Registry().RegisterSound(5000, 0x8003, {0.0f, 0.0f, 3.0f}, 10.0f, Rulk_Sound_Registry::SOUND_IMPACT);
    Registry().RegisterSound(5001, 0x8003, {0.0f, 0.0f, 4.0f}, 10.0f, Rulk_Sound_Registry::SOUND_FOOTSTEP);
    // This one update fills two senses: three hearing records from the three sounds, and two
    // vision records because both enemies stand in view.
    Update();
    ASSERT_EQ(HearingCount(Hearing()), 3u);
    // Records are made from the newest sound on, each at the head: the
    // record found first for a GUID is the one of its older sound.
    EXPECT_EQ(Hearing().GetThreatKnowledgeOnGuid(5000)->uSubtype, Rulk_Sound_Registry::SOUND_FOOTSTEP);
    EXPECT_EQ(Hearing().GetRecords().GetHead()->pxData->uGUID, 5000u);
    for (u32 uGUID : {5000u, 5001u})
        m_pxBrain->CreateTouchKnowledge(uGUID, 0x8003, 1.0f, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, 0, true);
    ASSERT_EQ(Vision().GetRecords().GetCount(), 2u);
    // GUID 5000 has two hearing records, so removal may not stop at the first match: hearing falls
    // from 3 to 1, while vision and touch each fall from 2 to 1.
    m_pxKnowledge->DestroyKnowledgeByGuid(5000);
    EXPECT_EQ(HearingCount(Hearing()), 1u);
    EXPECT_EQ(Vision().GetRecords().GetCount(), 1u);
    EXPECT_EQ(Touch().GetRecords().GetCount(), 1u);
    EXPECT_EQ(Vision().GetThreatKnowledgeOnGuid(5000), nullptr);
    EXPECT_NE(Vision().GetThreatKnowledgeOnGuid(5001), nullptr);
}

TEST_F(Senses, RegisteredSoundsLiveTwoSecondsOfGameTime)
{
    Rulk_Sound_Registry& rxRegistry = Registry();
    rxRegistry.RegisterSound(5000, 0, {1.0f, 0.0f, 0.0f}, 5.0f, Rulk_Sound_Registry::SOUND_FOOTSTEP);
    // Leaves the first footstep 1.5 of its 2 seconds, so the 2.0 read further down shows that
    // registering it again restarted its time.
    Frame(0.5f);
    // The same source and kind refreshes its one entry; another kind adds one.
    rxRegistry.RegisterSound(5000, 0, {2.0f, 0.0f, 0.0f}, 6.0f, Rulk_Sound_Registry::SOUND_FOOTSTEP);
    rxRegistry.RegisterSound(5000, 0, {3.0f, 0.0f, 0.0f}, 6.0f, Rulk_Sound_Registry::SOUND_IMPACT);
    ASSERT_EQ(rxRegistry.GetEntries().GetCount(), 2u);
    // New entries go to the head. The impact was added last and is the head, so the footstep is
    // the one after it.
    const Rulk_Sound_Registry::SoundEntry* pxStep = rxRegistry.GetEntries().GetHead()->pxNext->pxData;
    EXPECT_EQ(pxStep->xPosition.x, 2.0f);
    EXPECT_EQ(pxStep->fTimeLeft, 2.0f);
    // Paused game time ages nothing.
    Frame(0.0f);
    EXPECT_EQ(pxStep->fTimeLeft, 2.0f);
    for (int i = 0; i < 4; ++i)
        Frame(0.5f);
    // Four steps of 0.5 bring the time left from 2.0 to exactly 0, and an entry at 0 is still
    // kept. The next step takes it below 0 and it is dropped.
    EXPECT_EQ(rxRegistry.GetEntries().GetCount(), 2u);
    Frame(0.5f);
    EXPECT_EQ(rxRegistry.GetEntries().GetCount(), 0u);
    // A level reset empties the registry.
    rxRegistry.RegisterSound(5000, 0, {1.0f, 0.0f, 0.0f}, 5.0f, Rulk_Sound_Registry::SOUND_FOOTSTEP);
    Rulk_System::Reset();
    EXPECT_EQ(rxRegistry.GetEntries().GetCount(), 0u);
}

TEST_F(Senses, HearingReachAndWhoIsHeard)
{
    // Both actors stand 30 away while their sounds are placed at 1 to 10.01, so the distance that
    // counts is the one to the sound, not to its source.
    Enemy(5000, {0.0f, 0.0f, 30.0f});
    AITest::Actor& rxFriend = MakeActor(5001, {0.0f, 0.0f, 30.0f});
    (void)rxFriend;
    struct Case
    {
        u32 uSource;
        Orvan_Vector_3 xAt;
        float fSensitivity;
        bool bHeard;
    };
    // The reach is the sound's range times the sensitivity, limit included: 10 * 1 hears a sound
    // at 10 but not at 10.01, 10 * 2 reaches 20 and does hear it, and 10 * 0 hears nothing even at
    // 1. The last three rows are well within reach but come from the NPC itself, from a friend,
    // and from a GUID with no actor.
    const Case axCases[] = {
        {5000, {0.0f, 0.0f, 10.0f}, 1.0f, true},
        {5000, {0.0f, 0.0f, 10.01f}, 1.0f, false},
        {5000, {0.0f, 0.0f, 10.01f}, 2.0f, true},
        {5000, {0.0f, 0.0f, 1.0f}, 0.0f, false},
        {4000, {0.0f, 0.0f, 1.0f}, 1.0f, false},
        {5001, {0.0f, 0.0f, 1.0f}, 1.0f, false},
        {6000, {0.0f, 0.0f, 1.0f}, 1.0f, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uSource * 100 + c.xAt.z);
        // Sounds of other sources stay registered across updates, so without this a row could hear
        // the sound of the row before.
        Registry().Clear();
        Registry().RegisterSound(c.uSource, 0x8003, c.xAt, 10.0f, Rulk_Sound_Registry::SOUND_FOOTSTEP);
        Hearing().SetSensitivity(c.fSensitivity);
        Update();
        EXPECT_EQ(HearingCount(Hearing()), c.bHeard ? 1u : 0u);
    }
    // Deaf, the NPC still learns of the players it is told to see.
    AITest::Actor& rxPlayer = Enemy(5002, {0.0f, 0.0f, 40.0f}, 0x8009);
    rxPlayer.m_uCharacterType = 2;
    m_xWorld.m_apxPlayers = {&rxPlayer};
    Send(MSG_SEE_PLAYERS);
    EXPECT_EQ(HearingCount(Hearing()), 1u);
    // Such records last only until the next hearing update.
    Update();
    EXPECT_EQ(HearingCount(Hearing()), 0u);
}

TEST_F(Senses, AGuardZoneLimitsHearingByTheSoundsPlace)
{
    // The zone is linked to the brain only by its GUID, 8000; the brain is never handed this
    // pointer.
    Orvan_ServerNode_GuardZone* pxZone = new Orvan_ServerNode_GuardZone(8000);
    pxZone->SetPosition({0.0f, 0.0f, 0.0f});
    pxZone->m_fRadius = 5.0f;
    m_pxBrain->SetGuardZoneGUID(8000);
    Enemy(5000, {0.0f, 0.0f, 3.0f});
    Enemy(5001, {0.0f, 0.0f, 20.0f});
    // Source and sound are placed on opposite sides of the radius of 5. Actor 5000 stands inside
    // at 3 but its sound is outside at 8; actor 5001 stands outside at 20 but its sound is inside
    // at 3. Both sounds carry 20, so range does not decide the outcome, and only the second is
    // heard.
    Registry().RegisterSound(5000, 0, {0.0f, 0.0f, 8.0f}, 20.0f, Rulk_Sound_Registry::SOUND_FOOTSTEP);
    Registry().RegisterSound(5001, 0, {0.0f, 0.0f, 3.0f}, 20.0f, Rulk_Sound_Registry::SOUND_FOOTSTEP);
    Update();
    EXPECT_EQ(HearingCount(Hearing()), 1u);
    EXPECT_NE(Hearing().GetThreatKnowledgeOnGuid(5001), nullptr);
}

TEST_F(Senses, TouchesMergeByAttackerAndLastFiveSeconds)
{
    Orvan_Blueprint xBlueprint;
    // An empty blueprint gives the default of 5 seconds. The duration is static and so shared by
    // all touch senses, which is why the end of the test sets it to another value for the tests
    // that follow.
    m_pxKnowledge->InitialiseFromBlueprint(xBlueprint);
    EXPECT_EQ(Rulk_Sense_Touch::s_fTouchDuration, 5.0f);
    m_pxBrain->CreateTouchKnowledge(5000, 0x8003, 10.0f, {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 1.0f}, 1, true);
    const u32 uID = Touch().GetThreatKnowledgeOnGuid(5000)->uID;
    EXPECT_EQ(Touch().GetThreatKnowledgeOnGuid(5000)->fDistance, 2.0f);
    Update(1.0f);
    // A second touch by the same attacker renews the existing record: the id stays, and the age of
    // 1 second goes back to 0.
    m_pxBrain->CreateTouchKnowledge(5000, 0x8003, 10.0f, {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, 1, true);
    ASSERT_EQ(Touch().GetRecords().GetCount(), 1u);
    const Rulk_Knowledge* pxRecord = Touch().GetThreatKnowledgeOnGuid(5000);
    EXPECT_EQ(pxRecord->uID, uID);
    EXPECT_EQ(pxRecord->fAge, 0.0f);
    // 49 steps of 0.1 make an age of 4.9, and the record stays. The step of 0.11 makes 5.01, which
    // is past 5 whatever rounding the sum has gathered.
    for (int i = 0; i < 49; ++i)
        Update(0.1f);
    EXPECT_EQ(Touch().GetRecords().GetCount(), 1u);
    Update(0.11f);
    EXPECT_EQ(Touch().GetRecords().GetCount(), 0u);
    Rulk_Sense_Touch::s_fTouchDuration = 2.0f;
}

// An actor the level holds out of play, hostile and in full view, is no
// one's threat whichever way it could become one; the same actor in play is.
TEST_F(Senses, AnActorOutOfPlayIsNoOnesThreat)
{
    AITest::Actor& rxHeld = Enemy(5000, {0.0f, 0.0f, 5.0f}, 0x8009);
    rxHeld.m_uCharacterType = 2;
    m_xWorld.m_apxPlayers = {&rxHeld};
    // One way for an actor to become known. Each way runs with the actor in play and out of play.
    struct Way
    {
        const char* pszName;
        std::function<void()> fnLearn;
    };
    const Way axWays[] = {
        {"seen", [&] { Update(); }},
        {"heard",
         [&] {
             Registry().RegisterSound(5000, 0x8009, {0.0f, 0.0f, 5.0f}, 10.0f, Rulk_Sound_Registry::SOUND_FOOTSTEP);
             Update();
         }},
        {"told to see the players", [&] { Send(MSG_SEE_PLAYERS); }},
        {"named by an ally",
         [&] {
             for (i32 iSense : {Rulk_Knowledge::SENSE_VISION, Rulk_Knowledge::SENSE_HEARING, Rulk_Knowledge::SENSE_TOUCH})
                 Send(MSG_INFORM_ALLIES, Inform(5000, iSense));
         }},
        // Seen and felt while it was in play.
        {"known from before",
         [&] {
             // Here the actor is put in play just long enough to be learned of, then set back. No
             // update follows, so the queries below must themselves leave out an actor that is no
             // longer in play.
             const bool bInPlay = rxHeld.m_bInPlay;
             rxHeld.m_bInPlay = true;
             Vision().AddKnowledge(&rxHeld);
             m_pxBrain->CreateTouchKnowledge(5000, 0x8009, 5.0f, {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f}, 0, true);
             rxHeld.m_bInPlay = bInPlay;
         }},
    };
    // The in-play run shows that a way really produces a threat; without it, the out-of-play run
    // could pass simply because nothing was learned.
    for (const Way& w : axWays)
        for (const bool bInPlay : {true, false})
        {
            SCOPED_TRACE(std::string(w.pszName) + (bInPlay ? ", in play" : ", out of play"));
            m_pxKnowledge->DestroyAllKnowledge();
            Registry().Clear();
            rxHeld.m_bInPlay = bInPlay;
            w.fnLearn();
            // One query that still returns the actor is enough to make this true, so out of play
            // all five have to come back empty.
            const bool bThreat = Vision().GetClosestThreatKnowledge(999) || Hearing().GetClosestThreatKnowledge(999) ||
                                 Touch().GetClosestThreatKnowledge() || m_pxKnowledge->GetClosestThreat(true) ||
                                 m_pxKnowledge->GetThreatToFight(5000, true);
            EXPECT_EQ(bThreat, bInPlay);
        }
}

TEST_F(Senses, WhatVisionSees)
{
    // The wall spans x -10 to -3 and z 19 to 20. The line from the origin to (-7, 0, 30) crosses
    // that depth at x of about -4.4 to -4.7 and is blocked. The rows at x 0 and 10 pass beside it.
    m_xWorld.m_axWalls.push_back(Orvan_Bounding_Box(-10.0f, -3.0f, -5.0f, 5.0f, 19.0f, 20.0f));
    AITest::Actor& rxEnemy = Enemy(5000, {0.0f, 0.0f, 1.0f});
    struct Case
    {
        const char* pszName;
        Orvan_Vector_3 xAt;
        bool bHostile;
        bool bSeen;
    };
    // Both limits count as seen: a distance of exactly 60, and a point with x equal to z, which is
    // 45 degrees off the facing direction.
    const Case axCases[] = {
        {"at the range", {0.0f, 0.0f, 60.0f}, true, true},
        {"beyond", {0.0f, 0.0f, 60.01f}, true, false},
        {"behind", {0.0f, 0.0f, -0.5f}, true, false},
        {"on the side plane", {10.0f, 0.0f, 10.0f}, true, true},
        {"outside the side plane", {10.01f, 0.0f, 10.0f}, true, false},
        {"behind a wall", {-7.0f, 0.0f, 30.0f}, true, false},
        {"not hostile", {0.0f, 0.0f, 5.0f}, false, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        // An actor out of sight is remembered for a while, so without this a row that sees nothing
        // would still find the record of an earlier row.
        Vision().DestroyAllKnowledge();
        rxEnemy.Place(c.xAt);
        rxEnemy.m_uAllegiance = c.bHostile ? 2 : 1;
        Update();
        EXPECT_EQ(Vision().GetThreatKnowledgeOnGuid(5000) != nullptr, c.bSeen);
    }
    // Out of sight, a record is forgotten when it is two seconds old.
    rxEnemy.m_uAllegiance = 2;
    rxEnemy.Place({0.0f, 0.0f, 5.0f});
    Update();
    rxEnemy.Place({0.0f, 0.0f, -5.0f});
    // Nine steps of 0.2 make the record 1.8 seconds old and it is still there; the last step
    // brings it to 2.01 and it is gone.
    for (int i = 0; i < 9; ++i)
        Update(0.2f);
    EXPECT_NE(Vision().GetThreatKnowledgeOnGuid(5000), nullptr);
    Update(0.21f);
    EXPECT_EQ(Vision().GetThreatKnowledgeOnGuid(5000), nullptr);
    // A range of 0 sees nothing at any distance.
    Vision().SetRange(0.0f);
    rxEnemy.Place({0.0f, 0.0f, 0.5f});
    Update();
    EXPECT_EQ(Vision().GetThreatKnowledgeOnGuid(5000), nullptr);
}

TEST_F(Senses, FirstSightAndTaunts)
{
    AITest::Actor& rxPlayer = Enemy(5000, {0.0f, 0.0f, 5.0f}, 0x8009);
    rxPlayer.m_uCharacterType = 1;
    AITest::Actor& rxSecond = Enemy(5001, {3.0f, 0.0f, 30.0f}, 0x800B);
    rxSecond.m_uCharacterType = 3;
    // Kept inactive so that it is not seen during the steps, which leaves the first-sight line to
    // the first player.
    rxSecond.m_bActive = false;
    m_xWorld.m_apxPlayers = {&rxPlayer, &rxSecond};
    struct Step
    {
        float fDistance;
        std::vector<u32> auLines;
    };
    // The steps build on each other and depend on their order, so knowledge is not cleared between
    // them. The taunt comes at 1.0 and is not repeated at 0.5. Backing off to 1.5 is not enough
    // for another one at 0.8, but backing off to 2.0 is, and 0.9 brings the second taunt.
    const Step axSteps[] = {
        {5.0f, {Rulk_Project_Sense_Vision::DIALOGUE_PC_SIGHTED}},
        {1.0f, {Rulk_Project_Sense_Vision::DIALOGUE_TAUNT}},
        {0.5f, {}},
        {1.5f, {}},
        {0.8f, {}},
        {2.0f, {}},
        {0.9f, {Rulk_Project_Sense_Vision::DIALOGUE_TAUNT}},
    };
    for (const Step& s : axSteps)
    {
        SCOPED_TRACE(s.fDistance);
        // Cleared before each step, so the comparison covers only the lines spoken in that step.
        m_pxNPC->m_auDialogue.clear();
        rxPlayer.Place({0.0f, 0.0f, s.fDistance});
        Update();
        EXPECT_EQ(m_pxNPC->m_auDialogue, s.auLines);
    }
    EXPECT_EQ(m_xWorld.m_uTaunted, 5000u);
    // A second playable character seen later gets no first-sight line.
    rxSecond.m_bActive = true;
    m_pxNPC->m_auDialogue.clear();
    Update();
    EXPECT_NE(Vision().GetThreatKnowledgeOnGuid(5001), nullptr);
    EXPECT_TRUE(m_pxNPC->m_auDialogue.empty());
}
