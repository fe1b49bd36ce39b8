// Wibb: her server half that takes no damage and is never saved, and her
// client half's crawl (tank steering biased by her look), hop request, the
// use that triggers objects at once, and her fixed answers.
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "game/actors/Dosk_Player.h"
#include "game/characters/Dosk_ClientEntity_Wibb.h"
#include "game/characters/Dosk_ServerEntity_Wibb.h"
#include "tests/game/objects/GameObjectTestSupport.h"

#include <cmath>

namespace
{
using namespace GameObjectTest;
typedef Dosk_ClientEntity_Wibb W;
constexpr float PI = 3.14159265f;

// Stick writes the raw stick straight into the member, so a test can run UpdateWibbDynamics by
// itself, with no player behind it.
class TestWibb : public Dosk_ClientEntity_Wibb
{
public:
    void Stick(float x, float y) { m_xRawStick = Orvan_Vector_2(x, y); }
    void Look(float x, float y) { SetControlLook(x, y); }
    Orvan_Physics_Object* Body() const { return m_pxPhysicsObject; }
};

// Notes the messages that reach it.
class Receiver : public Orvan_Entity_Server
{
public:
    explicit Receiver(u32 uGUID) : Orvan_Entity_Server(uGUID) { SetClassification(102); }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        // A null message is still answered with true but leaves no entry.
        if (pxMessage)
            m_axTaken.push_back({pxMessage->uType, pxMessage->uSender});
        return true;
    }
    std::vector<std::pair<u16, u32>> m_axTaken;
};

class WibbTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The client constructor takes no GUID, so hers is set beforehand as the next one to hand
        // out. It then moves to 999, so that a client entity made later does not get 2004 too.
        Orvan_Entity_System::NextClientGuid = 2004;
        m_pxWibb = new TestWibb();
        Orvan_Entity_System::NextClientGuid = 999;
        m_pxWibb->UseExternalControlObject(false);
        // The expected values rest on this frame of 0.1 s: a turn of 0.2 radians in it is 2
        // radians per second.
        Orvan_Timers::s_fGameTime = 0.1f;
    }
    void TearDown() override
    {
        delete m_pxWibb;
        Orvan_Timers::s_fGameTime = 0.0f;
        Fixture::TearDown();
    }
    TestWibb* m_pxWibb = nullptr;
};
} // namespace

TEST_F(WibbTest, HerServerHalfTakesNoDamageAndIsNeverSaved)
{
    Dosk_ServerEntity_Wibb* pxWibb = new Dosk_ServerEntity_Wibb(2004);
    EXPECT_EQ(pxWibb->GetClassification(), Dosk_ServerEntity_Wibb::CLASS_ID);
    EXPECT_EQ(pxWibb->GetSkinHash(), Dosk_ServerEntity_Wibb::SKIN);
    EXPECT_TRUE(pxWibb->GetPhysicalObjectFlags() & Orvan_ServerEntity_PhysicalObject::FLAG_HAS_SKIN);
    EXPECT_EQ(Dosk_ServerEntity_Wibb::s_xList.FindLive(2004), pxWibb);
    pxWibb->SetHealth(50.0f);
    // The hit is ten times her health, which is not set again between rounds, since each must
    // leave it at 50.
    for (u32 uFlags : {0u, Dosk_Msg_Damage::KILL, Dosk_Msg_Damage::HEAVY | Dosk_Msg_Damage::HITS_DOWNED})
    {
        const Dosk_Msg_Damage x = Damage(500.0f, 1, uFlags);
        pxWibb->TakeDamageByMessage(&x);
        EXPECT_EQ(pxWibb->GetHealth(), 50.0f) << uFlags;
    }
    EXPECT_FALSE(pxWibb->CanBeSavedToChunk());
    EXPECT_FALSE(pxWibb->HandleMessage(nullptr));
}

TEST_F(WibbTest, SheCrawlsForwardTurnsSidewaysAndCurvesWhereSheLooks)
{
    ASSERT_NE(m_pxWibb->Body(), nullptr);
    struct Case
    {
        const char* pszName;
        float fStickX, fStickY, fLookX;
        float fSpeed;   // along her forward axis
        float fTurn;    // radians this frame
    };
    const Case axCases[] = {
        {"forward", 0, 1, 0, 4.0f, 0.0f},
        {"back", 0, -1, 0, -4.0f, 0.0f},
        {"sideways", 1, 0, 0, 0.0f, 0.2f},
        {"the other side", -1, 0, 0, 0.0f, -0.2f},
        {"half forward", 0, 0.5f, 0, 2.0f, 0.0f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        // Each case starts facing +z again, because the turn is added to the heading she has.
        // Otherwise the -0.2 of the fourth case would follow the 0.2 of the third and read 0.
        m_pxWibb->Body()->SetOrientation(Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
        m_pxWibb->Stick(c.fStickX, c.fStickY);
        m_pxWibb->UpdateWibbDynamics();
        // An actor body keeps the velocity it is given as its move for the next step.
        const Orvan_Vector_3 xLinear =
            (m_pxWibb->Body()->GetBody()->GetForceEffect() * (1.0f / Orvan_Physics_System::GetTimeSlice())).ToVector3();
        // The move divided by the time slice is a speed again, so the expected 4 does not depend
        // on the slice.
        EXPECT_NEAR(xLinear.z, c.fSpeed, 1e-4f);
        EXPECT_NEAR(xLinear.x, 0.0f, 1e-4f);
        EXPECT_NEAR(m_pxWibb->Body()->GetOrientation().Heading(), c.fTurn, 1e-4f);
        // Only the body was turned back above, so her own heading must be taken from the body and
        // not summed up separately.
        EXPECT_NEAR(m_pxWibb->GetYOrientation(), c.fTurn, 1e-4f);
    }
    // Her smoothed input reaches the stick's turning share in about a tenth of a second.
    m_pxWibb->Stick(1, 0);
    // The last case left the stick half forward, so in this one frame y has to fall to 0 while x
    // climbs to 1.
    m_pxWibb->UpdateWibbDynamics();
    EXPECT_NEAR(m_pxWibb->GetSmoothedInput().x, 1.0f, 1e-4f);
    EXPECT_NEAR(m_pxWibb->GetSmoothedInput().y, 0.0f, 1e-4f);
}

TEST_F(WibbTest, HerHeadFollowsTheLookAndBendsTheCrawl)
{
    Dosk_Player* pxLocal = new Dosk_Player(1000);
    m_pxWibb->SetOwnerGuid(1000);
    // The 200 frames of 0.05 s below make 10 s, ample time for the head to reach its end angle of
    // about 0.393 radians.
    Orvan_Timers::s_fGameTime = 0.05f;
    pxLocal->GetControlData()->m_fLookHorizontal = 1.0f;
    for (int i = 0; i < 200; ++i)
        m_pxWibb->UpdateCommandData();
    // The look at its right end turns her head to pi/8 and bends a forward crawl that way.
    const float fYaw = m_pxWibb->GetHeadYaw();
    EXPECT_NEAR(fYaw, PI / 8, 1e-3f);
    // The stick has no sideways part, which without a look gave a heading of 0 in the test before,
    // so a positive heading can come only from the look.
    m_pxWibb->Stick(0, 1);
    m_pxWibb->UpdateWibbDynamics();
    EXPECT_GT(m_pxWibb->Body()->GetOrientation().Heading(), 0.0f);
    Orvan_Euler_3 xHead(0, 0, 0);
    EXPECT_TRUE(m_pxWibb->GetHeadEuler(xHead));
    EXPECT_EQ(xHead.y, fYaw);
    delete pxLocal;
}

TEST_F(WibbTest, AUseStartTriggersItsObjectAndHerAnswersAreFixed)
{
    Receiver* pxSwitch = new Receiver(7000);
    Orvan_Message* m = Make(Dosk_ServerEntity_Actor::MSG_MOVE_START, 2004, 2004, 44);
    // Only two words are filled in below, so the rest is zeroed to keep leftover bytes from being
    // read as other fields.
    for (u32 i = 0; i < 44; ++i)
        m->GetData()[i] = 0;
    // Both words are big-endian: the move at offset 4 and the GUID of the object at offset 36.
    Orvan_BE_WriteU32(m->GetData() + 4, W::MOVE_USE);
    Orvan_BE_WriteU32(m->GetData() + 36, 7000);
    EXPECT_TRUE(m_pxWibb->HandleMessage(m));
    Orvan_Network::DestroyMessage(m);
    ASSERT_EQ(pxSwitch->m_axTaken.size(), 1u);
    // The switch has its message, with her GUID as sender, by the time HandleMessage returns; no
    // update runs in between.
    EXPECT_EQ(pxSwitch->m_axTaken[0].first, 5u);
    EXPECT_EQ(pxSwitch->m_axTaken[0].second, 2004u);
    // A start cut short names no object.
    Orvan_Message* pxShort = Make(Dosk_ServerEntity_Actor::MSG_MOVE_START, 2004, 2004, 8);
    // These 8 bytes end right behind the move, so offset 36 lies outside the payload.
    Orvan_BE_WriteU32(pxShort->GetData(), 0);
    Orvan_BE_WriteU32(pxShort->GetData() + 4, W::MOVE_USE);
    EXPECT_TRUE(m_pxWibb->HandleMessage(pxShort));
    Orvan_Network::DestroyMessage(pxShort);
    EXPECT_EQ(pxSwitch->m_axTaken.size(), 1u);
    // The jump button asks for a hop.
    Dosk_Player_ControlData xData;
    // The flag follows the button: the call that raises it while the button is held clears it once
    // released.
    xData.m_uButtons = W::BUTTON_JUMP;
    m_pxWibb->UpdateJumpRequest(&xData);
    EXPECT_TRUE(m_pxWibb->GetActorFlags() & W::FLAG_JUMP_REQUESTED);
    xData.m_uButtons = 0;
    m_pxWibb->UpdateJumpRequest(&xData);
    EXPECT_FALSE(m_pxWibb->GetActorFlags() & W::FLAG_JUMP_REQUESTED);
    EXPECT_FALSE(m_pxWibb->CanSwitch());
    EXPECT_FALSE(m_pxWibb->CanCurrentlyUseMoves());
    EXPECT_EQ(m_pxWibb->GetHeight(), 0.5f);
    Orvan_Vector_2 xBubble{0, 0};
    float fScale = 0.0f;
    // Her bubble rises from a fixed point of the screen, whatever the camera sees.
    Dosk_ClientEntity_Player* pxPlayer = m_pxWibb;
    // Both outputs start at 0, so a call that left them alone would fail the checks below.
    EXPECT_TRUE(pxPlayer->GetThoughtBubbleSourceScreenPosition(xBubble, fScale));
    EXPECT_EQ(fScale, 3.0f);
    EXPECT_FLOAT_EQ(xBubble.x, 0.5f * static_cast<float>(Orvan_Viewport::Width));
    EXPECT_FLOAT_EQ(xBubble.y, 0.3f * static_cast<float>(Orvan_Viewport::Height));
}
