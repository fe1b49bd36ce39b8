// The client actor: animations by table column, the pose of the running
// move, its message table and its client update.
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Animation_Posable.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/render/Orvan_Camera.h"
#include "ai/core/Rulk_Sound_Registry.h"
#include "ai/core/Rulk_System.h"
#include "engine/sound/Orvan_Sound_Event_Instance.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_Actor_Message.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/core/Dosk_Material_Sound_System.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tests/game/actors/ActorTestSupport.h"

#include <set>
#include <string>

using namespace ActorTest;

namespace
{
typedef Dosk_ClientEntity_Actor A;
const Orvan_Quat I(0, 0, 0, 1);
constexpr u32 TABLE = 0x7AB1E;
// Wide enough for the talk column, while column 131, which one brain request asks for, lies past
// the end.
constexpr u32 COLUMNS = 130;

// Gives a test an actor that can really play animations: a one-bone skin, four animations of one
// second and a table of two pages built by hand. The order of the set-up matters, since the actor
// looks up its skin and its table by hash and both have to be there by then.
class ClientActor : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        Orvan_Animation_System::Initialise();
        HierarchyWriter::Skin k;
        k.xName = "actor";
        k.xParents = {0};
        k.xFrames = {{{0, 0, 0}, I}};
        // The result is 1 for a chunk that was taken. A failed ASSERT leaves this function at
        // once, and Google Test then skips the test's body but still runs TearDown.
        ASSERT_EQ(AddSkinChunk(k), 1);
        for (const char* pszName : {"idle", "walk", "run", "talk"})
        {
            HierarchyWriter::Anim a;
            a.xName = pszName;
            a.uBones = 1;
            a.fDuration = 1.0f;
            a.xTracks = {{{{I, 0.0f}}, false, {{0, 0, 0}}}};
            ASSERT_EQ(AddAnimChunk(a), 1);
        }
        // Two pages: idle, walk, run in columns 0 to 2 of page 0 (walk with
        // flag byte 0x40, run with 0x20), a missing entry in column 3 and
        // page 1 running "run" in column 0.
        m_pxTable = Orvan_AnimTable_System::s_xHandler.AddNewTable(TABLE, 2, COLUMNS);
        ASSERT_NE(m_pxTable, nullptr);
        // The empty parentheses zero the arrays, so a column not filled below reads as hash 0, an
        // empty entry.
        m_pxTable->m_appuStates[0] = new u32*[2]{new u32[COLUMNS](), new u32[COLUMNS]()};
        // Page 1 has no flag bytes at all, and playing from it has to cope with the null pointer.
        m_pxTable->m_ppucStateFlags = new u8*[2]{new u8[2 * COLUMNS](), nullptr};
        m_pxTable->m_uNumStates = 1;
        u32* puPage0 = m_pxTable->m_appuStates[0][0];
        puPage0[0] = Orvan_GetHashID("idle");
        puPage0[1] = Orvan_GetHashID("walk");
        puPage0[2] = Orvan_GetHashID("run");
        // The marker is a value of its own, distinct from the 0 of an unfilled column; neither
        // gives an animation.
        puPage0[3] = A::NO_ANIM;
        puPage0[A::ANIM_TALK] = Orvan_GetHashID("talk");
        m_pxTable->m_ppucStateFlags[0][1] = 0x40;
        m_pxTable->m_ppucStateFlags[0][2] = 0x20;
        m_pxTable->m_appuStates[0][1][0] = Orvan_GetHashID("run");

        m_pxActor = NewActor(3001);
        m_pxActor->SetSkin(Orvan_GetHashID("actor"));
        m_pxActor->SetAnimTable(TABLE);
        ASSERT_NE(m_pxActor->GetAnimation(), nullptr);
    }
    void TearDown() override
    {
        // The base class deletes the actors here, while the animation system they play from is
        // still up, so the shutdown has to come second.
        ActorTest::Fixture::TearDown();
        Orvan_Animation_System::Shutdown();
    }

    // Fills in what the tests don't vary: flags 0xD, blend-in 0.2, priority 16, no animated tween,
    // and -1 for start, end and duration. uAnim is a table column, or a name hash when bHash is
    // set. The result is null when nothing was found to play.
    Orvan_AnimationController_Animation* Play(u32 uAnim, bool bRestart, float fBlendOut = 0.0f, bool bMain = true,
                                              bool bHash = false)
    {
        return m_pxActor->PlayAnim(uAnim, 0xD, 0.2f, bHash, 16, bRestart, bMain, fBlendOut, false, -1.0f, -1.0f,
                                   -1.0f, false);
    }

    Orvan_AnimTable* m_pxTable = nullptr;
    TestActor* m_pxActor = nullptr;
};
} // namespace

TEST_F(ClientActor, PlayAnimKeepsOrRestartsTheRunningAnimation)
{
    Orvan_AnimationController_Animation* pxWalk = Play(1, false);
    ASSERT_NE(pxWalk, nullptr);
    EXPECT_EQ(m_pxActor->GetCurrentAnimationController(), pxWalk);
    EXPECT_EQ(Play(1, false), pxWalk) << "the same column without restart keeps its controller";
    // Read before the restart, because the old controller may be gone afterwards.
    const u32 uOldID = pxWalk->GetID();
    Orvan_AnimationController_Animation* pxAgain = Play(1, true);
    ASSERT_NE(pxAgain, nullptr);
    // Holds whether or not the restart reuses the ID: looking up the old ID must give the new
    // controller exactly when the new controller carries that ID.
    EXPECT_EQ(m_pxActor->GetAnimation()->GetControllerAnimationFromHash(uOldID) == pxAgain, uOldID == pxAgain->GetID());
    EXPECT_EQ(m_pxActor->GetCurrentAnimationController(), pxAgain);
    EXPECT_NE(Play(2, false), nullptr);
}

TEST_F(ClientActor, PlayAnimFindsNothingForMissingEntries)
{
    // Columns 3 and 4 hold the marker and 0, and COLUMNS is the first index past the page. The
    // same two values are refused when given as hashes, so a real animation can't be played under
    // either of them.
    const struct
    {
        const char* pszCase;
        u32 uAnim;
        bool bHash;
    } axCases[] = {
        {"the missing marker", 3, false},      {"an empty entry", 4, false},
        {"a column past the page", COLUMNS, false}, {"hash 0", 0, true},
        {"hash 3507", A::NO_ANIM, true},       {"a hash not loaded", 0x12345, true},
    };
    for (const auto& c : axCases)
        EXPECT_EQ(Play(c.uAnim, false, 0.0f, true, c.bHash), nullptr) << c.pszCase;
    // The table has pages 0 and 1, so even column 0, which both of them fill, gives nothing here.
    m_pxActor->SetPage(5);
    EXPECT_EQ(Play(0, false), nullptr) << "a page past the table";
    // Column 0 is idle on page 0 and run on page 1, so the hash checked below shows which page was
    // read.
    m_pxActor->SetPage(1);
    Orvan_AnimationController_Animation* pxRun = Play(0, false);
    ASSERT_NE(pxRun, nullptr);
    EXPECT_EQ(pxRun->GetAnimationHash(), Orvan_GetHashID("run"));
    // Page 1, still selected, has no idle in it, so this controller can't have come through the
    // table.
    EXPECT_NE(Play(Orvan_GetHashID("idle"), false, 0.0f, true, true), nullptr) << "a name hash needs no table";
    EXPECT_TRUE(m_pxActor->IsUsingActualHashID());
}

TEST_F(ClientActor, TheTablesFlagBytesAddControllerFlags)
{
    // The table's byte turns up in the controller's flags shifted left by 12 bits: 0x40 becomes
    // 0x40000 and 0x20 becomes 0x20000. Idle's byte is 0 and adds nothing.
    const struct
    {
        u32 uAnim, uExpected;
    } axCases[] = {{0, 0}, {1, 0x40000}, {2, 0x20000}};
    for (const auto& c : axCases)
    {
        Orvan_AnimationController_Animation* pxController = Play(c.uAnim, true);
        ASSERT_NE(pxController, nullptr) << c.uAnim;
        // The mask keeps the two bits under test, so the 0xD that Play passes can't disturb the
        // comparison.
        EXPECT_EQ(pxController->GetFlags() & 0x60000u, c.uExpected) << c.uAnim;
    }
}

TEST_F(ClientActor, ABlendOutOfMinusTwoMakesTheNextMainAnimationCutIn)
{
    // The value -2 is a signal and not a length of time. This play raises the flag, the next main
    // animation uses it up and starts without a tween, and the one after that tweens again.
    ASSERT_NE(Play(0, true, -2.0f), nullptr);
    EXPECT_TRUE(m_pxActor->GetActorFlags() & A::FLAG_CUT_NEXT_MAIN);
    Orvan_AnimationController_Animation* pxNext = Play(1, true);
    ASSERT_NE(pxNext, nullptr);
    EXPECT_FALSE(m_pxActor->GetActorFlags() & A::FLAG_CUT_NEXT_MAIN);
    // The cast gives null both when there is no blend and when it is of another kind, so either
    // counts as a cut.
    EXPECT_EQ(dynamic_cast<Orvan_AnimationBlend_Tween*>(pxNext->GetBlendToPreviousController()), nullptr)
        << "cut: no tween";
    Orvan_AnimationController_Animation* pxThird = Play(2, true);
    ASSERT_NE(pxThird, nullptr);
    EXPECT_NE(dynamic_cast<Orvan_AnimationBlend_Tween*>(pxThird->GetBlendToPreviousController()), nullptr);
}

TEST_F(ClientActor, TheCurrentPoseFollowsTheMoveOnlyWhereItsFlagsAllow)
{
    Dosk_Movement_System* pxSystem = m_pxActor->GetMovementSystem();
    MoveSpy* pxMove = new MoveSpy(pxSystem, 1, "m", Dosk_Move::FLAG_HOLD);
    // The actor stands at 5, 0, 0 and the system's output is put at 9, 9, 9, so a position tells
    // which of the two it came from. Element 2 of the matrix does the same for the orientation: 1
    // in the turned one, 0 in the actor's own.
    m_pxActor->SetPlace(Orvan_Vector_3(5, 0, 0));
    // Without this the spy would answer no to the start message and no move would supply a pose
    // below.
    pxMove->m_bShouldStart = true;
    Send(*pxSystem, 0x8040, StartPayload(1));
    const Orvan_Matrix_3x3 xTurned(0, 0, 1, 0, 1, 0, -1, 0, 0);
    pxSystem->m_xOutputPosition = Orvan_Vector_3(9, 9, 9);
    pxSystem->m_xOutputOrientation = xTurned;
    // The cases build on each other, since the same move keeps its flags from one to the next. At
    // first it is velocity based and supplies just the orientation. With that bit cleared it
    // supplies the position as well. With the owner's orientation asked for, the orientation comes
    // from the actor again.
    const struct
    {
        u32 uSet, uClear;
        bool bMovePosition, bMoveOrientation;
    } axCases[] = {
        {0, 0, false, true},
        {0, Dosk_Move::FLAG_VELOCITY_BASED, true, true},
        {Dosk_Move::FLAG_USE_OWNER_ORI, Dosk_Move::FLAG_VELOCITY_BASED, true, false},
    };
    for (const auto& c : axCases)
    {
        pxMove->SetFlags(c.uSet);
        pxMove->ClearFlags(c.uClear);
        EXPECT_EQ(m_pxActor->GetCurrentPosition(), c.bMovePosition ? Orvan_Vector_3(9, 9, 9) : Orvan_Vector_3(5, 0, 0));
        EXPECT_EQ(m_pxActor->GetCurrentOrientation().m[2], c.bMoveOrientation ? 1.0f : 0.0f);
    }
    // Once the move is gone its flags no longer count, and the actor's own place is the answer
    // again.
    pxSystem->AbortCurrentMove(true);
    EXPECT_EQ(m_pxActor->GetCurrentPosition(), Orvan_Vector_3(5, 0, 0));
}

TEST_F(ClientActor, MessagesPlayAnimationsAndSwitchTheUpdates)
{
    // Four fields of 4 bytes make a payload of 16, so the 15 bytes sent further down are one
    // short.
    ObjectTest::Payload xPlay;
    xPlay.U32(Orvan_GetHashID("walk")).U32(0).U32(0x1 | 0x4 | 0x400).F32(0.0f);
    m_pxActor->m_axPlays.clear();
    EXPECT_TRUE(Deliver(*m_pxActor, A::MSG_PLAY_ANIM, xPlay));
    ASSERT_EQ(m_pxActor->m_axPlays.size(), 1u);
    // The message has its own flag layout, which the handler translates: 0x1, 0x4 and 0x400 go in,
    // and PlayAnim gets 0x70000 together with the actual-hash argument.
    EXPECT_EQ(m_pxActor->m_axPlays[0].uFlags, 0x70000u);
    EXPECT_TRUE(m_pxActor->m_axPlays[0].bActualHash);

    // Raised by hand so that the idle message has something to clear.
    m_pxActor->SetActorFlags(A::FLAG_HIT_REACTION, true);
    EXPECT_TRUE(Deliver(*m_pxActor, A::MSG_TO_IDLE));
    ASSERT_EQ(m_pxActor->m_axPlays.size(), 2u);
    EXPECT_EQ(m_pxActor->m_axPlays[1].uAnim, A::ANIM_IDLE);
    EXPECT_EQ(m_pxActor->m_axPlays[1].uFlags, 0x410008u);
    EXPECT_EQ(m_pxActor->m_axPlays[1].fBlendIn, 0.0f);
    EXPECT_FALSE(m_pxActor->GetActorFlags() & A::FLAG_HIT_REACTION);
    // An entity that joins the list is pending at first and can be found only after filing, so the
    // test files by hand. Leaving takes effect at once, which is why the lookup after the
    // deactivation needs no such call.
    Orvan_Entity_Client::s_xUpdateableList.FilePending();
    EXPECT_NE(Orvan_Entity_Client::s_xUpdateableList.FindByGuid(3001), nullptr);

    EXPECT_TRUE(Deliver(*m_pxActor, A::MSG_DEACTIVATE));
    EXPECT_EQ(Orvan_Entity_Client::s_xUpdateableList.FindByGuid(3001), nullptr);
    EXPECT_TRUE(Deliver(*m_pxActor, A::MSG_ACTIVATE));
    Orvan_Entity_Client::s_xUpdateableList.FilePending();
    EXPECT_NE(Orvan_Entity_Client::s_xUpdateableList.FindByGuid(3001), nullptr);

    // Short payloads are taken and ignored.
    EXPECT_TRUE(Deliver(*m_pxActor, A::MSG_PLAY_ANIM, std::vector<u8>(15, 0)));
    EXPECT_TRUE(Deliver(*m_pxActor, A::MSG_ANIM_SEQUENCE, std::vector<u8>(23, 0)));
    EXPECT_TRUE(Deliver(*m_pxActor, A::MSG_CLIENT_UPDATE, std::vector<u8>(139, 0)));
    // Still the two plays from above, so the short messages were accepted without playing
    // anything.
    EXPECT_EQ(m_pxActor->m_axPlays.size(), 2u);
}

TEST_F(ClientActor, ALineTestThatExcludesActorsPassesThrough)
{
    Orvan_LOS_InputData xInput(Orvan_Vector_3(0, 0, -5), Orvan_Vector_3(0, 0, 1), 999, 10.0f);
    // This option bit takes actors out of the line test, so the actor has to report no hit.
    xInput.m_uOptions |= 0x80;
    Orvan_LOS_OutputData xOutput;
    EXPECT_FALSE(m_pxActor->LOSTest(&xInput, &xOutput));
}

// The first message has the targetable bit clear and a hostile allegiance, the second has the bit
// set and a friendly one. Both times the allegiance wins, which needs its change to be applied
// after the bit. Swapping the two steps in the handler would turn both results round.
TEST_F(ClientActor, TheUpdateSetsTheClientCopiesAndTargetableLast)
{
    Dosk_Message_Actor_ClientUpdate x;
    x.uPacked = Dosk_Message_Actor_ClientUpdate::BIT_PUNCH | Dosk_Message_Actor_ClientUpdate::BIT_DOWNED |
                Dosk_Message_Actor_ClientUpdate::BIT_CAN_DIE | Dosk_Message_Actor_ClientUpdate::BIT_MOBABLE |
                Dosk_Message_Actor_ClientUpdate::BIT_IN_MOB;
    x.uAnimRequests = 0x204;
    x.fInitialHealth = 150.0f;
    x.uAllegiance = 3;
    x.uCharacterType = 17;
    x.uBBType = 4;
    x.uUseTargetGuid = 4321;
    x.fDamageAccumulator = 7.5f;
    x.iDialogueNameIndex = 6;
    // Filled with 0xEE and not with zeros, so a field reads as zero only if Write put the zero
    // there.
    std::vector<u8> xBytes(Dosk_Message_Actor_ClientUpdate::SIZE, 0xEE);
    x.Write(xBytes.data());
    EXPECT_TRUE(Deliver(*m_pxActor, A::MSG_CLIENT_UPDATE, xBytes));
    const u32 uFlags = m_pxActor->GetActorFlags();
    EXPECT_TRUE(uFlags & A::FLAG_PUNCH_REQUESTED);
    EXPECT_TRUE(uFlags & A::FLAG_DOWNED);
    EXPECT_TRUE(uFlags & A::FLAG_CAN_DIE);
    EXPECT_TRUE(uFlags & A::FLAG_MOBABLE);
    EXPECT_TRUE(uFlags & A::FLAG_IN_MOB);
    // The message didn't carry this request, so the flag has to stay down while its neighbours go
    // up.
    EXPECT_FALSE(uFlags & A::FLAG_SERVER_REQUEST_31);
    EXPECT_EQ(m_pxActor->GetCodeAnimFlags(), 0x204u);
    EXPECT_EQ(m_pxActor->GetInitialHealth(), 150.0f);
    EXPECT_EQ(m_pxActor->GetCharacterType(), 17u);
    EXPECT_EQ(m_pxActor->GetBBType(), 4u);
    EXPECT_EQ(m_pxActor->GetUseTargetGuid(), 4321u);
    EXPECT_EQ(m_pxActor->GetDamageAccumulator(), 7.5f);
    EXPECT_EQ(m_pxActor->GetDialogueNameIndex(), 6);
    // Bit 23 is clear, but the allegiance changed to a hostile one.
    EXPECT_TRUE(m_pxActor->GetIsTargetable());

    // Assigned and not added, so the punch, downed and other bits are off in this message. The
    // actor has to lower its flags to match, as the last check shows for the downed one.
    x.uPacked = Dosk_Message_Actor_ClientUpdate::BIT_TARGETABLE;
    x.uAllegiance = 1;
    x.Write(xBytes.data());
    EXPECT_TRUE(Deliver(*m_pxActor, A::MSG_CLIENT_UPDATE, xBytes));
    EXPECT_FALSE(m_pxActor->GetIsTargetable()) << "a friendly allegiance after the bit";
    EXPECT_FALSE(m_pxActor->GetActorFlags() & A::FLAG_DOWNED);
}

TEST_F(ClientActor, TheBlobShadowScalesWithTheGroundsDistanceAndTheSkinsBox)
{
    // The test skin has no collision box, so its factor is 0; an override
    // replaces the box's part.
    m_pxActor->m_fShadowOverride = 2.0f;
    // The factor is 1.3 near the ground and 0.5 far from it; at 5.5 it is halfway, (1.3 + 0.5) / 2
    // = 0.9. Distances 0 and 0.5 give the same value, so the fall begins further out. The override
    // of 2 doubles each factor, which makes 2.6, 1.0, 1.8 and 2.6.
    const struct
    {
        float fDistance, fScale;
    } axCases[] = {{0.5f, 1.3f * 2.0f}, {12.0f, 0.5f * 2.0f}, {5.5f, 0.9f * 2.0f}, {0.0f, 1.3f * 2.0f}};
    for (const auto& c : axCases)
        EXPECT_NEAR(m_pxActor->GetBlobShadowScale(c.fDistance), c.fScale, 1e-5f) << c.fDistance;
    // A static that outlives this test, so it has to be put back. A failed EXPECT carries on, so
    // the restoring line is still reached.
    const float fOldMax = A::s_fMaxBlobShadowDistance;
    A::s_fMaxBlobShadowDistance = 0.0f;
    EXPECT_NEAR(m_pxActor->GetBlobShadowScale(3.0f), 0.5f * 2.0f, 1e-5f) << "no division by a zero distance";
    A::s_fMaxBlobShadowDistance = fOldMax;
    // A negative override hands the scale back to the box, whose factor of 0 wipes out the 1.3 for
    // the distance.
    m_pxActor->m_fShadowOverride = -1.0f;
    EXPECT_EQ(m_pxActor->GetBlobShadowScale(0.5f), 0.0f) << "the empty box of the test skin";
}

TEST_F(ClientActor, TheBlobShadowShowsOnlyNearACameraThatSeesIt)
{
    const int iOldCameras = Orvan_Camera::s_iNumberOfCameras;
    Orvan_Camera::s_iNumberOfCameras = 1;
    Orvan_Camera::SetCameraIndex(0);
    Orvan_CameraData& rxCamera = Orvan_Camera::s_axCameraStorage[0];
    // With the identity orientation the camera looks along +z, so the third coordinate of the
    // probes below is their depth.
    rxCamera.m_xOrientation = Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1);
    rxCamera.m_fHalfHorizontalFOV = 0.6f;
    rxCamera.m_fHalfVerticalFOV = 0.5f;
    rxCamera.m_xPosition = Orvan_Vector_3(0, 0, 0);
    EXPECT_TRUE(A::IsShadowProbeVisible(Orvan_Vector_3(0, 0, 39)));
    EXPECT_FALSE(A::IsShadowProbeVisible(Orvan_Vector_3(0, 0, 45))) << "too far from every camera";
    EXPECT_FALSE(A::IsShadowProbeVisible(Orvan_Vector_3(0, 0, -5))) << "behind the camera";
    // About 80 degrees off the axis but only 30.4 from the camera, nearer than the 39 accepted
    // above. So it is the angle and not the distance that rules this point out.
    EXPECT_FALSE(A::IsShadowProbeVisible(Orvan_Vector_3(30, 0, 5))) << "outside a side plane";
    Orvan_Camera::s_iNumberOfCameras = iOldCameras;
}

TEST_F(ClientActor, TheFirstBrainRequestInOrderPlaysAndIdleFidgetsOnlyForBuddies)
{
    // The first two rows set two requests at once to pin the order: 0x200 goes before 0x4, and
    // 0x400 before 0x8. No request plays idle, column 0, just as 0x2 does. Column 131 is past the
    // test's table and starts nothing, but the test actor logs the request before it is looked up.
    const struct
    {
        u32 uRequests, uAnim, uFlags;
        bool bMain;
    } axCases[] = {
        {0x200 | 0x4, 74, 0x400000, false}, {0x400 | 0x8, 73, 0x410000, true}, {0x4, 12, 0x410000, true},
        {0x2000, 29, 0x410000, true},       {0x800, 75, 0x400000, true},        {0x1000, 131, 0x410000, true},
        {0x2, 0, 0x410000, true},           {0, 0, 0x410000, true},
    };
    for (const auto& c : axCases)
    {
        m_pxActor->SetCodeAnimFlags(c.uRequests);
        m_pxActor->m_axPlays.clear();
        m_pxActor->UpdateCodeAnimFlagEvents();
        ASSERT_EQ(m_pxActor->m_axPlays.size(), 1u) << std::hex << c.uRequests;
        EXPECT_EQ(m_pxActor->m_axPlays[0].uAnim, c.uAnim) << std::hex << c.uRequests;
        EXPECT_EQ(m_pxActor->m_axPlays[0].uFlags, c.uFlags) << std::hex << c.uRequests;
        EXPECT_EQ(m_pxActor->m_axPlays[0].bMain, c.bMain) << std::hex << c.uRequests;
    }
    // A bit without an animation differs from no request at all: the actor doesn't fall back to
    // idle.
    m_pxActor->SetCodeAnimFlags(0x10);
    m_pxActor->m_axPlays.clear();
    m_pxActor->UpdateCodeAnimFlagEvents();
    EXPECT_TRUE(m_pxActor->m_axPlays.empty()) << "other bits play nothing";

    // Idle for a minute at 1 s a frame: a plain actor never fidgets.
    const auto FidgetsIn = [&](int iFrames) {
        // Counts the plays of columns 1 to 10. The list is cleared each frame so that a play isn't
        // counted twice. Column 4, for one, is empty in the test's table, which does no harm
        // because requests are counted and not running animations.
        int iFidgets = 0;
        for (int i = 0; i < iFrames; ++i)
        {
            m_pxActor->m_axPlays.clear();
            m_pxActor->UpdateCodeAnimFlagEvents();
            for (const auto& x : m_pxActor->m_axPlays)
                iFidgets += x.uAnim >= 1 && x.uAnim <= 10;
        }
        return iFidgets;
    };
    // One second per update lets the frame counts below be read as seconds.
    Orvan_Timers::s_fGameTime = 1.0f;
    m_pxActor->SetCodeAnimFlags(0);
    EXPECT_EQ(FidgetsIn(60), 0);
    m_pxActor->m_bBuddyClass = true;
    // The wait starts afresh here, so the 60 frames already spent idle can't count toward the 12
    // seconds.
    m_pxActor->ResetIdleFidgetVars();
    EXPECT_EQ(FidgetsIn(12), 0) << "not before 12 s";
    // These frames follow on from the 12 before. The test asks for at least one fidget and leaves
    // open when it comes.
    EXPECT_GT(FidgetsIn(200), 0);
}

namespace
{
// A pose holder without a bone list: the test reads just the hip and head angles that UpdatePosing
// leaves in it, so no bones need to be named.
class Posable : public Orvan_Animation_Posable
{
public:
    explicit Posable(u32 uSkin) : Orvan_Animation_Posable(uSkin) {}
    const u32* GetPosableBoneIndexArray() const override { return nullptr; }
};
} // namespace

TEST_F(ClientActor, PosingTurnsTowardItsTargetWithinTheLimits)
{
    Posable* pxPosable = new Posable(Orvan_GetHashID("actor"));
    // The angles are kept in the animation object, so the actor's own is swapped for a posable one
    // before the update.
    m_pxActor->SetAnimationObject(pxPosable, Orvan_GetHashID("actor"));
    m_pxActor->m_xAim = Orvan_Euler_3(0.0f, 1.5f, 0.0f);
    m_pxActor->m_xHead = Orvan_Euler_3(0.0f, 2.0f, 0.0f);
    m_pxActor->m_bHasHead = true;
    // At 5 radians a second, a frame of one second reaches past both limits, so a single update
    // arrives at the held angles. The aim's 1.5 is cut to 0.785. The head's 2.0 is over the limit
    // even with the hip's turn taken off, as 2.0 - 0.785 = 1.21.
    Orvan_Timers::s_fGameTime = 1.0f;
    m_pxActor->UpdatePosing();
    EXPECT_NEAR(pxPosable->GetHipOrient().y, 0.7853982f, 1e-6f) << "aim held at 45 degrees";
    EXPECT_NEAR(pxPosable->GetHeadOrient().y, 0.7853982f, 1e-6f) << "the head 45 degrees more";
    // The step is now 5 * 0.01 = 0.05. The hip's y goes from 0.785 toward -0.5 and gets to 0.735,
    // while its x goes from 0 toward -1 and gets to -0.05.
    Orvan_Timers::s_fGameTime = 0.01f;
    m_pxActor->m_xAim = Orvan_Euler_3(-1.0f, -0.5f, 0.0f);
    m_pxActor->UpdatePosing();
    EXPECT_NEAR(pxPosable->GetHipOrient().y, 0.7853982f - 0.05f, 1e-6f) << "5 radians a second";
    EXPECT_NEAR(pxPosable->GetHipOrient().x, -0.05f, 1e-6f);
    EXPECT_EQ(pxPosable->GetHipOrient().z, 0.0f);
}

namespace
{
// Footsteps and the other animation-flag sounds, played on the ground's
// material (material 0 here: the test has no world) and heard by the AI.
class ServerHalf : public Dosk_ServerEntity_Actor
{
public:
    // The first two are virtual bases, which the most derived class has to construct itself. The
    // arguments that the actor class gives them are ignored when it is itself a base.
    explicit ServerHalf(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Actor(uGUID)
    {
    }
};

// Joins the three parts a footstep passes through. The client actor reaches a flag in its
// animation, the material system picks the sound event for the ground, and a message takes the
// noise to the server half, from where it gets into the AI's registry. Run looks at the first two
// parts and Heard at the last.
class ActorFootsteps : public ClientActor
{
protected:
    void SetUp() override
    {
        ClientActor::SetUp();
        // Has the same GUID as the client actor, so the messages sent by that one find their way
        // here.
        m_pxServer = new ServerHalf(3001);
        m_xRegistry.Initialise();
        // This static points into the fixture, so TearDown has to clear it before the fixture
        // goes.
        Rulk_System::s_pxSoundRegistry = &m_xRegistry;
        ChunkFileWriter xCore;
        SoundTestData::AddStandardCore(xCore);
        // Material 0's two footsteps, its landing and the shared kind.
        const std::pair<const char*, u32> axEvents[] = {
            {"step", 0x299B9E16}, {"other_step", 0x3E702365}, {"landing", 0x67F12C31}, {"shared", 0x4568E74C}};
        for (const auto& [pszName, uTableName] : axEvents)
        {
            SoundChunkWriter::Event e;
            e.xName = pszName;
            e.iPlaybackType = 4;
            // Among these events just the step has a radius of 8, so a noise heard with that
            // radius can be traced to it.
            e.fFarRadius = std::string(pszName) == "step" ? 8.0f : 20.0f;
            e.xChildren = {{Orvan_GetHashID("s_fx\\tone"), 0}};
            SoundChunkWriter::AddEvent(xCore, e);
            // The material system asks for a sound by its own table name, and the mapping leads
            // from that to the event's hash.
            SoundChunkWriter::AddMapping(xCore, uTableName, Orvan_GetHashID(pszName));
        }
        // Writes out and loads the core file, so the events and mappings have to be added before
        // this. It also sets the game time to 1/60 in place of the base fixture's 0.25.
        StartSound(m_xDisc, xCore);
        // Finds the materials' events in the loaded sound data, so it has to follow StartSound;
        // the next check stops the test if none was found.
        Dosk_Material_Sound_System::PostLoad_Initialise();
        ASSERT_NE(Dosk_Material_Sound_System::GetMaterialSoundEvent(0, 1), nullptr);
        m_iOldCameras = Orvan_Camera::s_iNumberOfCameras;
        Orvan_Camera::s_iNumberOfCameras = 1;
        Orvan_Camera::SetCameraIndex(0);
    }
    void TearDown() override
    {
        Orvan_Camera::s_iNumberOfCameras = m_iOldCameras;
        // The AI loses its pointer before the registry shuts down, and the material system gives
        // up its events before the sound system that holds them is stopped. The client actor and
        // the animation system go last, in the base class.
        Rulk_System::s_pxSoundRegistry = nullptr;
        m_xRegistry.Shutdown();
        delete m_pxServer;
        Dosk_Material_Sound_System::Reset();
        StopSound();
        ClientActor::TearDown();
    }

    // Plays an animation of one second whose flag events are given, frame by
    // frame, and returns the names of the events played.
    std::set<std::string> Run(const std::vector<HierarchyWriter::FlagRange>& xRanges)
    {
        // Counts on across all runs, so that each animation is loaded under a name and hash of its
        // own and can't be mistaken for an earlier one.
        static int s_iAnims = 0;
        const std::string sName = "flagged" + std::to_string(s_iAnims++);
        HierarchyWriter::Anim a;
        a.xName = sName;
        a.uBones = 1;
        a.fDuration = 1.0f;
        a.xTracks = {{{{I, 0.0f}}, false, {{0, 0, 0}}}};
        a.xFlagRanges = xRanges;
        // EXPECT and not ASSERT, since ASSERT returns without a value and so doesn't compile in a
        // function that has a result.
        EXPECT_EQ(AddAnimChunk(a), 1);
        Play(Orvan_GetHashID(sName.c_str()), true, 0.0f, true, true);
        // Nothing updates the sound events here, so earlier plays keep their
        // instances: only those taken during the run count.
        std::set<int> xEarlier;
        for (int h = 0; h < Orvan_Sound_Event_System::MAX_INSTANCES; ++h)
            if (Orvan_Sound_Event_System::s_pxActiveEventList[h].m_pxEvent)
                xEarlier.insert(h);
        // Sixty steps of 1/60 s cover the whole second. The timers move first, so the flag check
        // sees the stretch just passed. A range from 0.1 to 0.1 has no length and falls at about
        // the sixth step.
        for (int i = 0; i < 60; ++i)
        {
            m_pxActor->GetAnimation()->UpdateTimers(1.0f / 60.0f, true);
            m_pxActor->UpdateAnimFlagEvents();
        }
        // A set, so several instances of one event count once and the order of playing isn't
        // compared.
        std::set<std::string> xPlayed;
        for (int h = 0; h < Orvan_Sound_Event_System::MAX_INSTANCES; ++h)
            if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_System::s_pxActiveEventList[h].m_pxEvent)
                for (const char* pszName : {"step", "other_step", "landing", "shared"})
                    if (!xEarlier.count(h) && pxEvent->m_uNameHash == Orvan_GetHashID(pszName))
                        xPlayed.insert(pszName);
        return xPlayed;
    }
    // What the AI heard once the server half had the actor's messages,
    // newest first; the registry is emptied.
    std::vector<Rulk_Sound_Registry::SoundEntry> Heard()
    {
        // The noise travels to the server half as a message, and this delivers it. Without the
        // call the registry would have nothing new in it.
        Orvan_Network::Update();
        std::vector<Rulk_Sound_Registry::SoundEntry> xHeard;
        // The entries are copied by value, because Clear empties the registry before the result is
        // returned.
        for (auto* pxNode = m_xRegistry.GetEntries().GetHead(); pxNode; pxNode = pxNode->pxNext)
            xHeard.push_back(*pxNode->pxData);
        m_xRegistry.Clear();
        return xHeard;
    }

    TestDisc m_xDisc;
    Rulk_Sound_Registry m_xRegistry;
    ServerHalf* m_pxServer = nullptr;
    int m_iOldCameras = 0;
};
} // namespace

TEST_F(ActorFootsteps, EachFlagPlaysItsKindOnTheGroundAndFootstepsAreHeard)
{
    typedef std::set<std::string> Played;
    m_pxActor->SetPlace(Orvan_Vector_3(1, 2, 3));
    // The camera is 30 - 3 = 27 from the actor, so the near-camera flag at 0.7 stays silent in
    // this run.
    Orvan_Camera::s_axCameraStorage[0].m_xPosition = Orvan_Vector_3(1, 2, 30);
    // Both footstep flags at once play the first kind only; the near-camera
    // flag needs the camera within 10.
    EXPECT_EQ(Run({{A::FLAG_EVENT_FOOTSTEP | A::FLAG_EVENT_OTHER_FOOTSTEP, 0.1f, 0.1f},
                   {A::FLAG_EVENT_LANDING, 0.4f, 0.4f},
                   {A::FLAG_EVENT_NEAR_CAMERA, 0.7f, 0.7f}}),
              (Played{"step", "landing"}));
    std::vector<Rulk_Sound_Registry::SoundEntry> xHeard = Heard();
    // The landing was played as well, but the AI has a single entry, so a landing is not passed on
    // as a noise.
    ASSERT_EQ(xHeard.size(), 1u) << "one noise for the footstep";
    EXPECT_EQ(xHeard[0].uSourceGUID, 3001u);
    EXPECT_EQ(xHeard[0].uSourceClassification, u32(A::CLASSIFICATION));
    EXPECT_EQ(xHeard[0].xPosition.z, 3.0f);
    EXPECT_EQ(xHeard[0].fRadius, 8.0f) << "the first kind's far radius";
    EXPECT_EQ(xHeard[0].uType, u32(Rulk_Sound_Registry::SOUND_FOOTSTEP));

    // Now 12.9 - 3 = 9.9, just within the limit of 10, so the shared event plays.
    Orvan_Camera::s_axCameraStorage[0].m_xPosition = Orvan_Vector_3(1, 2, 12.9f);
    EXPECT_EQ(Run({{A::FLAG_EVENT_OTHER_FOOTSTEP, 0.1f, 0.1f}, {A::FLAG_EVENT_NEAR_CAMERA, 0.7f, 0.7f}}),
              (Played{"other_step", "shared"}));
    EXPECT_EQ(Heard().size(), 1u) << "the other footstep is heard too";

    // A dead actor's flags still step.
    m_pxActor->SetHealth(0.0f);
    // The camera is still near, but this animation has no near-camera flag, so the step is the one
    // event expected.
    EXPECT_EQ(Run({{A::FLAG_EVENT_FOOTSTEP, 0.1f, 0.1f}}), (Played{"step"}));
    EXPECT_EQ(Heard().size(), 1u);
}
