// Look-at triggers (the looker test, counting and the hold timer, the client
// half and its messages) and clock triggers (polls, events, chimes, hands).
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Time_System.h"
#include "engine/entity/Orvan_ClientEntity_LookAtTrigger.h"
#include "engine/entity/Orvan_ServerEntity_ClockTrigger.h"
#include "engine/entity/Orvan_ServerEntity_LookAtTrigger.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "engine/render/Orvan_Camera.h"
#include "tests/engine/entity/LevelLogicTestSupport.h"
#include "tests/engine/entity/NodeTestSupport.h"
#include "tests/engine/entity/PhysicalObjectTestSupport.h"
#include "tools/PhysicsEnvironmentWriter.h"

#include <cmath>

using namespace LevelLogicTest;

namespace
{
typedef Orvan_ServerEntity_LookAtTrigger LAT;
constexpr u32 TRIGGER = 6000;
constexpr float PI = 3.14159265358979f;

// Places the trigger at z = 10 facing the origin, where SetUp puts the camera looking along +z.
// The distance of 10 lies within 5 to 20 and the view cosine is 1, within 0.9 to 1, so a trigger
// made from this block is looked at until something moves.
LAT::Block Looking(u32 uMode, i32 iNeeded, float fHold, u32 uFlags)
{
    LAT::Block b;
    b.fMaxDistance = 20;
    b.fMinDistance = 5;
    b.fViewLower = 0.9f;
    b.fViewUpper = 1.0f;
    b.fHoldTime = fHold;
    b.uLookerMode = uMode;
    b.iLookersNeeded = iNeeded;
    b.xPosition = {0, 0, 10};
    b.xFacing = {0, 0, -1};
    b.uFlags = uFlags;
    return b;
}

// The current camera at a place, looking along a direction (up is world -y).
void PlaceCamera(const Orvan_Vector_3& xPosition, const Orvan_Vector_3& xForward, float fHalfHorizontalFOV = PI / 4)
{
    Orvan_Camera::SetPosition(xPosition);
    Orvan_Matrix_3x3 m;
    const Orvan_Vector_3 u(0, -1, 0);
    Orvan_Vector_3 r = u.Cross(xForward);
    r.Normalise();
    m.SetColumn(0, r);
    m.SetColumn(1, xForward.Cross(r));
    m.SetColumn(2, xForward);
    Orvan_Camera::SetOrientation(m);
    // A square view.
    Orvan_Camera::SetHorizontalFieldOfView(2.0f * fHalfHorizontalFOV, 1.0f / Orvan_Camera::s_fPhysicalScreenXOverYAspectRatio);
}

class LookAt : public LogicFixture
{
protected:
    void SetUp() override
    {
        LogicFixture::SetUp();
        Orvan_Random::Initialise();
        Orvan_Camera::SetCameraIndex(0);
        PlaceCamera({0, 0, 0}, {0, 0, 1});
    }
    // The physics environment is static and one test loads a world into it, so it is emptied here
    // to keep that wall out of later tests.
    void TearDown() override
    {
        Orvan_Physics_Environment::Reset();
        LogicFixture::TearDown();
    }
    // By default no client half is made, so the looker count changes only through Report and the
    // tests control it exactly. In the block list, block 3 fires on triggering and block 10 on
    // untriggering.
    static LAT* Make(const LAT::Block& b, u32 uGUID = TRIGGER, u32 uFlags = Orvan_Chunk_Entity::FLAG_NO_CLIENT_HALF)
    {
        LevelTest::ProcessEntity(uFlags, uGUID, LAT::CLASS_ID,
                                 LevelLogicWriter::LookAtTriggerBuffer(true, {1, 2, 3, 4, 10}, b));
        return Server<LAT>(uGUID);
    }
    // Runs the server half in steps until the trigger block fires; the time taken.
    static float TimeToFire(LAT& rxTrigger, float fFrom, float fLimit)
    {
        // Drops blocks fired before the call, which would otherwise be taken for this run's.
        Fired();
        for (float t = fFrom; t < fLimit; t += 0.05f)
        {
            Orvan_Timers::s_fGameTime = 0.05f;
            rxTrigger.Update();
            for (u16 b : Fired())
                if (b == 3)
                    return t + 0.05f;
        }
        return -1.0f;
    }
    // Stands in for the client half: posts the old and the new looker count to the trigger.
    static void Report(i32 iFrom, i32 iTo) { Post(TRIGGER, LAT::MSG_COUNT_CHANGED, Bytes().I32(iFrom).I32(iTo)); }
};
} // namespace

TEST_F(LookAt, TheBlockIsWrittenSortedAndOtherVersionsNeverFire)
{
    LAT::Block b = Looking(1, 1, 2, LAT::FLAG_STARTS_TRIGGERED | LAT::FLAG_INVERT);
    // Hands over both ranges upside down. The written block compared below has them in ascending
    // order.
    std::swap(b.fMaxDistance, b.fMinDistance);
    std::swap(b.fViewLower, b.fViewUpper);
    LAT* pxTrigger = Make(b);
    ASSERT_NE(pxTrigger, nullptr);
    EXPECT_TRUE(pxTrigger->IsTriggeredNow()) << "starts triggered";
    // A trigger that starts triggered also starts with its hold timer full, at the 2 s of the
    // block.
    EXPECT_EQ(pxTrigger->GetHoldTimer(), 2.0f);
    const std::vector<u8> xWritten = Filled(pxTrigger);
    // FLAG_STARTS_TRIGGERED is gone from the written flags, while FLAG_INVERT stays.
    EXPECT_EQ(xWritten, LevelLogicWriter::LookAtTriggerBuffer(true, {1, 2, 3, 4, 10}, Looking(1, 1, 2, LAT::FLAG_INVERT)));
    EXPECT_EQ(xWritten.size(), LevelLogicWriter::TriggerPart(true, {1, 2, 3, 4, 10}).size() + LAT::BLOCK_BYTES);

    // The record asks for no lookers and no hold time, yet its version keeps those values from
    // being used. The needed count becomes the largest i32 instead, which no real count reaches,
    // so a full second of update does not trigger it.
    LAT::Block xLater = Looking(1, 0, 0, 0);
    xLater.iVersion = 1;
    LAT* pxLater = Make(xLater, TRIGGER + 1);
    ASSERT_NE(pxLater, nullptr);
    EXPECT_EQ(pxLater->GetBlock().iLookersNeeded, 0x7FFFFFFF);
    Orvan_Timers::s_fGameTime = 1.0f;
    pxLater->Update();
    EXPECT_FALSE(pxLater->IsTriggeredNow());
}

TEST_F(LookAt, TheLookerTest)
{
    struct Case
    {
        const char* pszWhat;
        Orvan_Vector_3 xPoint;
        float fFacingThreshold;
        bool bCounts;
    };
    // Each refused case breaks one condition only. The point {6, 0, 6} is about 8.5 away, inside
    // the band, but lies 45 degrees off the view, and a cosine of 0.71 is below 0.9. The end of
    // the band at 20 is inclusive.
    const Case axCases[] = {
        {"in the band and the cone", {0, 0, 10}, 1.0f, true},
        {"too far", {0, 0, 25}, 1.0f, false},
        {"too near", {0, 0, 4}, 1.0f, false},
        {"the band's ends count", {0, 0, 20}, 1.0f, true},
        {"outside the cone", {6, 0, 6}, 1.0f, false},
        {"facing the looker", {0, 0, 10}, 0.5f, true},
    };
    for (const Case& c : axCases)
    {
        LAT::Test t;
        t.fMinDistance = 5;
        t.fMaxDistance = 20;
        t.fLower = 0.9f;
        t.fUpper = 1.0f;
        t.xPosition = c.xPoint;
        t.xFacing = {0, 0, -1};
        t.fFacingThreshold = c.fFacingThreshold;
        EXPECT_EQ(LAT::Counts(t, {0, 0, 0}, {0, 0, 1}, false), c.bCounts) << c.pszWhat;
        // Inversion is applied to the final result, not to the cone alone: a point that is too far
        // away counts once inverted.
        t.bInvert = true;
        EXPECT_EQ(LAT::Counts(t, {0, 0, 0}, {0, 0, 1}, false), !c.bCounts) << c.pszWhat << ", inverted";
    }
    LAT::Test t;
    t.fMinDistance = 5;
    t.fMaxDistance = 20;
    // A cone from -1 to 1 admits every direction, and 10 is inside the band, so only the facing
    // can refuse this one.
    t.fLower = -1;
    t.fUpper = 1;
    t.xPosition = {0, 0, 10};
    t.xFacing = {0, 0, 1};
    t.fFacingThreshold = 0.5f;
    EXPECT_FALSE(LAT::Counts(t, {0, 0, 0}, {0, 0, 1}, false)) << "facing away";

    // Scaled by the field of view: 45 degrees doubles the band, 90 keeps it.
    t.fFacingThreshold = 1.0f;
    // A distance of 30 is beyond the plain maximum of 20 but within the doubled one of 40. The
    // last argument of Counts tells a camera from an actor, and only a camera gets the scaling.
    t.xPosition = {0, 0, 30};
    t.bScaleByFOV = true;
    PlaceCamera({0, 0, 0}, {0, 0, 1}, PI / 8);
    EXPECT_TRUE(LAT::Counts(t, {0, 0, 0}, {0, 0, 1}, true));
    EXPECT_FALSE(LAT::Counts(t, {0, 0, 0}, {0, 0, 1}, false)) << "actors are not scaled";
    PlaceCamera({0, 0, 0}, {0, 0, 1}, PI / 4);
    EXPECT_FALSE(LAT::Counts(t, {0, 0, 0}, {0, 0, 1}, true));
}

TEST_F(LookAt, TheScreenTestAndTheLineOfSight)
{
    // Margin 0.2, centre exclusion 0.5: the bound is 0.4 from the middle, the dead zone 0.25.
    LAT::Test t;
    // The distance band is opened wide so that only the screen position decides. In screen mode
    // the lower and upper values are no longer cosines but the margin and the centre exclusion.
    t.fMinDistance = 0;
    t.fMaxDistance = 100;
    t.bScreenMode = true;
    t.fLower = 0.2f;
    t.fUpper = 0.5f;
    struct Case
    {
        float fScreenX;
        bool bCounts;
    };
    // With 45 degrees each side, a point at depth 10 is at screen x 0.5 + 0.5 x / 10.
    for (const Case& c : {Case{0.5f, false}, Case{0.8f, true}, Case{0.95f, false}})
    {
        // Turns the projection around: screen x 0.8 gives (0.8 - 0.5) * 20 = 6 at depth 10.
        t.xPosition = {(c.fScreenX - 0.5f) * 20.0f, 0, 10};
        EXPECT_EQ(LAT::Counts(t, Orvan_Camera::GetPosition(), {0, 0, 1}, true), c.bCounts) << c.fScreenX;
    }
    // The same offset as the point that counts, but behind. Dividing by the negative depth would
    // give 0.5 - 0.3 = 0.2, still between the dead zone and the bound, so the depth's sign has to
    // be tested separately.
    t.xPosition = {6, 0, -10};
    EXPECT_FALSE(LAT::Counts(t, Orvan_Camera::GetPosition(), {0, 0, 1}, true)) << "behind the camera";

    // The demo world's wall stands at x 8.
    namespace PEW = PhysicsEnvironmentWriter;
    const PEW::Layout L = PEW::Build(PEW::DemoWorld());
    const std::vector<u8> xBody = PEW::Body(L);
    ASSERT_EQ(Orvan_Physics_Environment::s_xZone.Process(xBody.data(), static_cast<u32>(xBody.size()),
                                                         PEW::Header(L, xBody.size())),
              1);
    LAT::Test w;
    // Distance and cone admit both points below, so the difference between x = 6 and x = 12 comes
    // from the wall alone.
    w.fMaxDistance = 100;
    w.fLower = -1;
    w.fUpper = 1;
    w.bLineOfSight = true;
    w.xPosition = {6, -2, 0};
    EXPECT_TRUE(LAT::Counts(w, {0, -2, 0}, {1, 0, 0}, false));
    w.xPosition = {12, -2, 0};
    EXPECT_FALSE(LAT::Counts(w, {0, -2, 0}, {1, 0, 0}, false)) << "behind the wall";
}

TEST_F(LookAt, TheHoldTimerWithAndWithoutReset)
{
    // One camera looks for 1.5 s, away for 0.5 s, then again until the trigger fires.
    for (bool bReset : {true, false})
    {
        LAT* pxTrigger = Make(Looking(1, 1, 2.0f, bReset ? LAT::FLAG_RESET_HOLD_TIMER : 0));
        ASSERT_NE(pxTrigger, nullptr);
        Report(0, 1);
        // 1.5 s of looking is short of the 2 s hold time, so nothing may fire yet.
        EXPECT_EQ(TimeToFire(*pxTrigger, 0.0f, 1.5f), -1.0f);
        Report(1, 0);
        EXPECT_EQ(TimeToFire(*pxTrigger, 1.5f, 2.0f), -1.0f);
        Report(0, 1);
        const float fFired = TimeToFire(*pxTrigger, 2.0f, 6.0f);
        // With the reset the pause throws away the first 1.5 s, and a full 2 s are needed again
        // from 2.0, giving 4.0. Without it only 0.5 s is missing, giving 2.5. The tolerance of
        // 0.25 allows for the 0.05 s steps.
        const float fExpected = bReset ? 4.0f : 2.5f;
        EXPECT_NEAR(fFired, fExpected, 0.25f) << bReset;
        // Looking away untriggers it.
        Report(1, 0);
        for (int i = 0; i < 5; ++i)
            pxTrigger->Update();
        EXPECT_EQ(Fired(), std::vector<u16>{10});
        // The next pass makes its trigger under the same GUID, so this one has to be gone first;
        // the entity system's update carries the destruction out.
        pxTrigger->SetAsDestroyed();
        Orvan_Entity_System::Update();
    }
}

TEST_F(LookAt, TheClientHalfTestsTheCamerasAndReports)
{
    EntityTest::Player xPlayer(1000);
    // Entity flags of 0 let the client half be made too, and a hold time of 0 leaves only the
    // looker count to matter.
    LAT* pxServer = Make(Looking(LAT::LOOKERS_ALL_CAMERAS, 1, 0.0f, 0), TRIGGER, 0);
    ASSERT_NE(pxServer, nullptr);
    auto* pxClient = Client<Orvan_ClientEntity_LookAtTrigger>(TRIGGER);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_TRUE(pxClient->HasParameters()) << "asked at once, answered";
    EXPECT_EQ(pxClient->GetPlayerSelector(), LAT::SELECT_ALL);
    EXPECT_TRUE(pxClient->IsActive());
    EXPECT_EQ(pxClient->GetTest().xPosition, Orvan_Vector_3(0, 0, 10));
    Orvan_Timers::s_fGameTime = 0.25f;
    // One client update is enough to test the camera and pass the count on to the server half.
    pxClient->Update();
    EXPECT_EQ(pxClient->GetLookerCount(), 1);
    EXPECT_EQ(pxServer->GetClientLookerCount(), 1);
    // The camera turns away: the count falls and is reported.
    PlaceCamera({0, 0, 0}, {1, 0, 0});
    pxClient->Update();
    EXPECT_EQ(pxServer->GetClientLookerCount(), 0);
    // Deactivated, the server tells the client through its update.
    Post(TRIGGER, 4);
    Frame();
    EXPECT_FALSE(pxClient->IsActive());
    Post(TRIGGER, 3);
    Frame();
    EXPECT_TRUE(pxClient->IsActive());

    // Actors look for the server half only: the client asks nothing of the cameras.
    LAT* pxActors = Make(Looking(LAT::LOOKERS_ACTORS, 1, 0.0f, 0), TRIGGER + 1, 0);
    ASSERT_NE(pxActors, nullptr);
    EXPECT_EQ(Client<Orvan_ClientEntity_LookAtTrigger>(TRIGGER + 1)->GetPlayerSelector(), LAT::SELECT_NONE);
}

// --- Clocks ---------------------------------------------------------------------------------------

namespace
{
typedef Orvan_ServerEntity_ClockTrigger CT;
constexpr u32 CLOCK = 6100, HOUR_HAND = 6101, MINUTE_HAND = 6102;

class Clocks : public LogicFixture
{
protected:
    void SetUp() override
    {
        LogicFixture::SetUp();
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_Physics_Object::SetDefaultFlagsOfPolysToIgnoreCallback(nullptr);
        Orvan_Physics_System::Initialise();
        // The clock is fixed before any trigger is made, so no poll can read the machine's real
        // time.
        SetTime(0, 0, 0);
    }
    void TearDown() override
    {
        // The hook goes first. Physics and the console are shut down after the fixture, in the
        // reverse of the order SetUp started them.
        Console::OS::SetClockHook(nullptr);
        LogicFixture::TearDown();
        Orvan_Physics_System::Reset();
        Orvan_Physics_System::Shutdown();
        Orvan_CommandConsole::Shutdown();
    }
    // The console's clock, fixed by the test.
    static void SetTime(u8 h, u8 m, u8 s)
    {
        s_xClock = {2026, 12, 13, 0, h, m, s};
        // The lambda captures nothing and reads the static s_xClock, so each later SetTime changes
        // what the next poll sees.
        Console::OS::SetClockHook([](Console::OS::CalendarTime* pxTime) {
            *pxTime = s_xClock;
            return true;
        });
    }
    static inline Console::OS::CalendarTime s_xClock;
    // Blocks 1 to 6 in the block's order.
    static CT::Block Striking(u32 uSettings, bool bChime, float fInterval)
    {
        CT::Block b;
        b.uSettings = uSettings;
        b.ucChimeOn = bChime ? 1 : 0;
        b.fChimeInterval = fInterval;
        b.aiAlarm[0] = 7;
        b.aiAlarm[1] = 30;
        b.aiAlarm[2] = 5;
        for (int i = 0; i < CT::BLOCK_COUNT; ++i)
            b.auBlocks[i] = static_cast<u16>(i + 1);
        return b;
    }
    // The GUID is fixed, so a test that makes another clock deletes the previous one first.
    static CT* Make(const CT::Block& b)
    {
        LevelTest::ProcessEntity(Orvan_Chunk_Entity::FLAG_NO_CLIENT_HALF, CLOCK, CT::CLASS_ID,
                                 LevelLogicWriter::ClockTriggerBuffer(true, {}, b));
        return Server<CT>(CLOCK);
    }
    static void Seconds(CT& rxClock, float fSeconds, float fStep = 0.5f)
    {
        // The small allowance stops a rounded sum that ends just under fSeconds from adding one
        // more step. The console's clock does not move here; only the game time does.
        for (float t = 0; t < fSeconds - 1e-4f; t += fStep)
        {
            Orvan_Timers::s_fGameTime = fStep;
            rxClock.Update();
        }
    }
};
} // namespace

TEST_F(Clocks, TheRecordOfEveryVersion)
{
    CT::Block b = Striking(0x1F, true, 2);
    b.uHourHand = HOUR_HAND;
    b.uMinuteHand = MINUTE_HAND;
    CT* pxClock = Make(b);
    ASSERT_NE(pxClock, nullptr);
    EXPECT_EQ(Filled(pxClock), LevelLogicWriter::ClockTriggerBuffer(true, {}, b));
    EXPECT_EQ(Filled(pxClock).size(), LevelLogicWriter::TriggerPart(true, {}).size() + 52);
    delete pxClock;
    // Version 0 still reads its settings and blocks, as block 6 for the alarm shows, and gives the
    // hand a GUID of 999. An unknown later version takes none of the block: no settings, and 65535
    // for the hour.
    b.iVersion = 0;
    pxClock = Make(b);
    EXPECT_EQ(pxClock->GetBlock().uHourHand, 999u) << "version 0 has no hands";
    EXPECT_EQ(pxClock->GetBlock().auBlocks[CT::BLOCK_ALARM], 6);
    delete pxClock;
    b.iVersion = 2;
    pxClock = Make(b);
    EXPECT_EQ(pxClock->GetBlock().uSettings, 0u);
    EXPECT_EQ(pxClock->GetBlock().auBlocks[CT::BLOCK_HOUR], 65535) << "silent";
}

TEST_F(Clocks, TheHourStrikesAfterItsEvent)
{
    // Steps of a whole second: every frame polls. The strike timer runs from
    // the frame of the hour's poll.
    SetTime(14, 59, 50);
    CT* pxClock = Make(Striking(CT::EVENT_HOUR, true, 2));
    Seconds(*pxClock, 1, 1);
    EXPECT_TRUE(Fired().empty());
    SetTime(15, 0, 0);
    // The frame that polls the new hour fires block 4 alone and already counts its own 1 s towards
    // the strike. Two half seconds more reach the interval of 2.
    Seconds(*pxClock, 1, 1);
    EXPECT_EQ(Fired(), std::vector<u16>{4});
    Seconds(*pxClock, 0.5f, 0.5f);
    EXPECT_TRUE(Fired().empty());
    Seconds(*pxClock, 0.5f, 0.5f);
    EXPECT_EQ(Fired(), std::vector<u16>{5}) << "2 s after";
    // The remaining two strikes, at 2 s intervals. Hour 15 strikes as 3, so the total is three.
    Seconds(*pxClock, 4, 1);
    EXPECT_EQ(Fired(), (std::vector<u16>{5, 5}));
    // The clock still reads 15:00:00 at every poll, but the hour event needs the hour to change,
    // so it does not start again.
    Seconds(*pxClock, 10, 1);
    EXPECT_TRUE(Fired().empty()) << "three strikes for three o'clock";
    // Midnight strikes twelve times.
    SetTime(0, 0, 0);
    // Hour 0 counts as twelve. Twelve strikes 2 s apart need 24 s, so 30 s would also show a
    // thirteenth. Only block 5 is counted, since the list holds the hour's own block 4 as well.
    Seconds(*pxClock, 30, 1);
    const std::vector<u16> xFired = Fired();
    EXPECT_EQ(std::count(xFired.begin(), xFired.end(), 5), 12);
}

TEST_F(Clocks, QuartersAndTheAlarmOnTheirExactTransitions)
{
    struct Step
    {
        u8 h, m, s;
        std::vector<u16> xFired;
    };
    // An event needs the poll before it to show the preceding minute or second. From 7:13 to 7:15
    // nothing fires, from 7:14 to 7:15 block 1 does. The alarm fires as the second turns from 4 to
    // 5, and a second poll at 7:30:05 stays silent. Setting the clock back from 7:45 to 7:14 fires
    // nothing.
    const Step axSteps[] = {
        {7, 13, 0, {}},  {7, 15, 0, {}},  {7, 29, 59, {}}, {7, 30, 0, {2}}, {7, 30, 4, {}},
        {7, 30, 5, {6}}, {7, 30, 5, {}},  {7, 44, 0, {}},  {7, 45, 0, {3}}, {7, 14, 0, {}},
        {7, 15, 0, {1}}, {7, 31, 0, {}},
    };
    CT* pxClock = Make(Striking(CT::EVENT_QUARTER_PAST | CT::EVENT_HALF_PAST | CT::EVENT_QUARTER_TO | CT::EVENT_ALARM,
                                false, 0));
    for (const Step& s : axSteps)
    {
        SetTime(s.h, s.m, s.s);
        Seconds(*pxClock, 1, 1);
        EXPECT_EQ(Fired(), s.xFired) << int(s.h) << ":" << int(s.m) << ":" << int(s.s);
    }
    // A game time step of 0 stops the polls after the first.
    Orvan_Timers::s_fGameTime = 0;
    // The first poll goes from 7:31 to 7:45, which is no exact transition. If the later updates
    // polled too, they would see 7:44 become 7:45 and fire block 3, so the empty list proves that
    // they do not.
    SetTime(7, 45, 0);
    pxClock->Update();
    SetTime(7, 44, 0);
    pxClock->Update();
    SetTime(7, 45, 0);
    pxClock->Update();
    EXPECT_TRUE(Fired().empty());
}

TEST_F(Clocks, HandsShowTheTimeKeepingTheirPitchAndYaw)
{
    // The hand reaches from its pivot at 0 to y = -1, which is upwards in this world, so an
    // unturned hand points at twelve.
    Orvan_Collision_Box xBox(-0.1f, 0.1f, -1, 0, -0.1f, 0.1f);
    // Both hands are made before the clock, because the clock looks them up by GUID and turns them
    // as it is made.
    ObjectTest::Object* pxHour = new ObjectTest::Object(HOUR_HAND);
    ObjectTest::Object* pxMinute = new ObjectTest::Object(MINUTE_HAND);
    for (ObjectTest::Object* p : {pxHour, pxMinute})
        p->GiveBody(xBox);
    // The minute hand turned a quarter about y first: its yaw stays.
    pxMinute->SetOrientation(Orvan_Matrix_3x3(0, 0, 1, 0, 1, 0, -1, 0, 0));
    SetTime(15, 20, 0);
    // No event is switched on: the hands are shown regardless of the settings.
    CT::Block b = Striking(0, false, 0);
    b.uHourHand = HOUR_HAND;
    b.uMinuteHand = MINUTE_HAND;
    CT* pxClock = Make(b);
    ASSERT_NE(pxClock, nullptr);
    const Orvan_Matrix_3x3& h = pxHour->GetOrientation();
    // Each hour is 30 degrees, so three o'clock is 90. The time is 15:20, but the hour hand stands
    // exactly on 3 and does not creep towards 4 with the minutes; that would give 100 degrees.
    EXPECT_NEAR(std::atan2(h[3], h[4]), 3 * PI / 6, 1e-5f) << "three o'clock";
    const Orvan_Matrix_3x3& m = pxMinute->GetOrientation();
    // Each minute is 6 degrees, so 20 minutes make 120. Elements 3 and 4 of the quarter-turn
    // matrix are 0 and 1, an angle of 0, so the yaw does not disturb this measurement.
    EXPECT_NEAR(std::atan2(m[3], m[4]), 20 * PI / 30, 1e-4f) << "twenty past";
    EXPECT_NEAR(m[2], 1.0f, 1e-5f) << "yaw kept";
    SetTime(16, 0, 0);
    // One polling frame is enough to move both hands to the new time.
    Seconds(*pxClock, 1, 1);
    EXPECT_NEAR(std::atan2(pxHour->GetOrientation()[3], pxHour->GetOrientation()[4]), 4 * PI / 6, 1e-5f);
    EXPECT_NEAR(pxMinute->GetOrientation()[3], 0.0f, 1e-5f) << "on the hour";
}
