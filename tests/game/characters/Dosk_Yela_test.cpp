// Yela's client half: her saxophone (raising, blowing at both stun levels,
// putting it away by itself), her channelling of the hand power read from
// her 148-byte update, and the switching she refuses while a hand power runs.
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "game/actors/Dosk_Player.h"
#include "game/characters/Dosk_ClientEntity_Yela.h"
#include "game/characters/Dosk_ServerEntity_HandOfOshan.h"
#include "game/characters/Dosk_ServerEntity_Yela.h"
#include "game/characters/Dosk_Yela_Message.h"
#include "game/frontend/Dosk_Character_HUD.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "tests/game/objects/GameObjectTestSupport.h"

#include <vector>

namespace
{
using namespace GameObjectTest;
typedef Dosk_ClientEntity_Yela Y;
const Orvan_Collision_Box UNIT_BOX(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);

// Yela whose animation requests are recorded; none starts (the test has no table).
class TestYela : public Dosk_ClientEntity_Yela
{
public:
    Orvan_AnimationController_Animation* PlayAnim(unsigned int uAnim, unsigned int uFlags, float, bool, unsigned int,
                                                 bool, bool, float, bool, float, float, float, bool) override
    {
        m_auPlayed.push_back(uAnim);
        m_auFlags.push_back(uFlags);
        return nullptr;
    }
    void Speed(float f) { m_fMovementSpeed = f; }
    std::vector<u32> m_auPlayed, m_auFlags;
};

class YelaClient : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Dosk_PlayerUpgrades::SetAllFlags(Dosk_PlayerUpgrades::DEFAULT_FLAGS);
        Dosk_PlayerUpgrades::SetYelaSaxaphoneStunLevel(1);
        Dosk_ServerEntity_HandOfOshan::s_bAnyHoOActive = false;
        m_pxLocal = new Dosk_Player(1000);
        Orvan_Entity_System::NextClientGuid = 2002;
        m_pxYela = new TestYela();
        Orvan_Entity_System::NextClientGuid = 999;
        m_pxYela->SetOwnerGuid(1000);
        // A model of a skin the test does not load: her sax hangs on it.
        m_pxYela->SetSkin(0x1234u);
        Orvan_Timers::s_fGameTime = 0.5f;
    }
    void TearDown() override
    {
        delete m_pxYela;
        delete m_pxLocal;
        Orvan_Timers::s_fGameTime = 0.0f;
        Dosk_PlayerUpgrades::SetYelaSaxaphoneStunLevel(1);
        Fixture::TearDown();
    }
    // One frame of her own: controls, then motion.
    void Frame(bool bSax)
    {
        m_pxLocal->GetControlData()->m_uButtons = bSax ? Y::BUTTON_SAX : 0;
        m_pxYela->UpdateCommandData();
        m_pxYela->UpdateMotionAnims();
    }
    Object* Target(u32 uGUID, const Orvan_Vector_3& xAt)
    {
        Object* p = new Object(uGUID);
        p->GiveBody(UNIT_BOX, ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
        p->SetPosition(xAt);
        p->SetHealth(1000);
        p->SetTakesDamage(true);
        return p;
    }
    Dosk_Player* m_pxLocal = nullptr;
    TestYela* m_pxYela = nullptr;
};
} // namespace

TEST_F(YelaClient, TheSaxIsRaisedBlownAndPutAwayAfterTwentySeconds)
{
    Target(5000, {2, 0, 0});
    Target(5001, {6, 0, 0});
    m_pxYela->HandleSax(true);
    EXPECT_EQ(m_pxYela->GetSaxState(), Y::SAX_RAISING);
    ASSERT_NE(m_pxYela->GetSaxModel(), nullptr);
    EXPECT_EQ(m_pxYela->m_auPlayed, std::vector<u32>{Y::ANIM_SAX_RAISE}) << "standing: the raise";
    // Without a raise animation running she is ready in the same frame, the sax idle playing.
    m_pxYela->UpdateMotionAnims();
    EXPECT_EQ(m_pxYela->GetSaxState(), Y::SAX_READY);
    EXPECT_EQ(m_pxYela->m_auPlayed.back(), Y::ANIM_SAX_IDLE);
    // A blow at stun level 1: 2.0 with damage flags 2, everything within 5 all round.
    m_pxYela->m_auPlayed.clear();
    Frame(true);
    ASSERT_EQ(DamageTo(5000).size(), 1u);
    EXPECT_EQ(DamageTo(5000)[0].fDamage, 2.0f);
    EXPECT_EQ(DamageTo(5000)[0].uFlags, 0x2u);
    EXPECT_EQ(DamageTo(5000)[0].uType, 3u);
    EXPECT_TRUE(DamageTo(5001).empty()) << "beyond the fan's range";
    EXPECT_EQ(m_pxYela->m_auPlayed.front(), Y::ANIM_SAX_BLOW);
    // At level 2 it stuns: 0.1 with flags 0x22.
    Dosk_PlayerUpgrades::SetYelaSaxaphoneStunLevel(2);
    g_axDamaged.clear();
    Frame(true);
    ASSERT_EQ(DamageTo(5000).size(), 1u);
    EXPECT_FLOAT_EQ(DamageTo(5000)[0].fDamage, 0.1f);
    EXPECT_EQ(DamageTo(5000)[0].uFlags, 0x22u);
    // Twenty seconds ready without a blow put it away by itself.
    for (int i = 0; i < 40; ++i)
        Frame(false);
    EXPECT_EQ(m_pxYela->GetSaxState(), Y::SAX_PUTTING_AWAY);
    Frame(false);
    EXPECT_EQ(m_pxYela->GetSaxState(), Y::SAX_NONE);
    EXPECT_EQ(m_pxYela->GetSaxModel(), nullptr);
}

TEST_F(YelaClient, RunningSheTakesTheSaxOutWithoutTheRaise)
{
    m_pxYela->Speed(1.0f);
    m_pxYela->HandleSax(true);
    EXPECT_EQ(m_pxYela->GetSaxState(), Y::SAX_RAISING);
    EXPECT_TRUE(m_pxYela->m_auPlayed.empty());
    // A press during the raise only restarts the timer.
    m_pxYela->HandleSax(true);
    EXPECT_EQ(m_pxYela->GetSaxState(), Y::SAX_RAISING);
    // Hidden, she puts it away at once.
    m_pxYela->SetInvisibleByCutscene(true);
    EXPECT_EQ(m_pxYela->GetSaxState(), Y::SAX_NONE);
    EXPECT_EQ(m_pxYela->GetSaxModel(), nullptr);
}

TEST_F(YelaClient, ChannellingTheHandSheIgnoresHerControllerAndCannotSwitch)
{
    // The update's level and channelling byte.
    Dosk_ServerEntity_Yela xServer(2100);
    Dosk_ServerEntity_HandOfOshan xHand(2101);
    xServer.StartUsingHandOfOshan(&xHand);
    Dosk_Message_Yela_ClientUpdate xUpdate;
    xUpdate.FillIn_Yela(&xServer);
    Orvan_Message* m = Make(Dosk_ClientEntity_Player::MSG_CLIENT_UPDATE, 2002, 2002, Dosk_Message_Yela_ClientUpdate::SIZE, Y::CLASS_ID);
    xUpdate.Write(m->GetData());
    EXPECT_TRUE(m_pxYela->HandleMessage(m));
    Orvan_Network::DestroyMessage(m);
    EXPECT_TRUE(m_pxYela->IsUsingHOO());
    EXPECT_EQ(m_pxYela->GetHandOfOshanLevel(), 1);
    // The sax button does nothing and the requests are cleared.
    m_pxYela->Speed(0.7f);
    m_pxYela->SetRequestFlags(Dosk_ClientEntity_Player::REQUEST_PUNCH_1, true);
    Frame(true);
    EXPECT_EQ(m_pxYela->GetSaxState(), Y::SAX_NONE);
    EXPECT_EQ(m_pxYela->GetMovementSpeed(), 0.0f);
    EXPECT_FALSE(m_pxYela->GetRequestFlags() & Dosk_ClientEntity_Player::REQUEST_PUNCH_1);
    // Switching is refused while any hand power runs.
    Dosk_ServerEntity_HandOfOshan::s_bAnyHoOActive = true;
    EXPECT_FALSE(m_pxYela->CanSwitch());
    // A short update is taken and changes nothing.
    Orvan_Message* pxShort = Make(Dosk_ClientEntity_Player::MSG_CLIENT_UPDATE, 2002, 2002, 144, Y::CLASS_ID);
    EXPECT_TRUE(m_pxYela->HandleMessage(pxShort));
    Orvan_Network::DestroyMessage(pxShort);
    EXPECT_TRUE(m_pxYela->IsUsingHOO());
}

TEST_F(YelaClient, HerHUDShowsTheHandPowerAndHidesTheCameraIconWhileSheSteersIt)
{
    const Dosk_ClientEntity_Player& rxPlayer = *m_pxYela;
    Dosk_Yela_HUD* pxHUD = dynamic_cast<Dosk_Yela_HUD*>(rxPlayer.GetHUD());
    ASSERT_NE(pxHUD, nullptr) << "registered by her class, where the player's update finds it";
    for (bool bRunning : {true, false})
    {
        SCOPED_TRACE(bRunning);
        Dosk_ServerEntity_HandOfOshan::s_bAnyHoOActive = bRunning;
        m_pxYela->SetUsingHandOfOshan(bRunning);
        pxHUD->Update();
        EXPECT_EQ(Dosk_Yela_HUD::s_bHOOIsActive, bRunning);
        EXPECT_EQ(Dosk_Yela_HUD::s_bHOOCanPickup, bRunning);
        EXPECT_EQ(pxHUD->ShouldHideCameraIcon(), bRunning);
    }
}

TEST_F(YelaClient, HerRadialAttackIsPlayedOnTheSaxophoneTakenOutAtOnce)
{
    m_pxYela->OnRadialAttackStart();
    EXPECT_NE(m_pxYela->GetSaxModel(), nullptr);
    EXPECT_TRUE(m_pxYela->m_auPlayed.empty()) << "no raise: it is out at once";
    m_pxYela->OnRadialAttackFinish();
    EXPECT_EQ(m_pxYela->GetSaxModel(), nullptr);
    EXPECT_EQ(m_pxYela->GetSaxState(), Y::SAX_NONE);
}
