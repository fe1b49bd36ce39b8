// The HUD's reticle and health bars as a player sees them: a headless frame
// against its golden image.
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "engine/render/Orvan_Camera.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_HUD_System.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "game/objects/Dosk_ClientEntity_PhysicalObject.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"
#include "tests/console/gx/GXGolden.h"
#include "tests/engine/entity/EntityTestSupport.h"
#include "tests/support/RenderFrameFixture.h"

#include <memory>
#include <vector>

namespace
{
// Client half of the player that owns the HUD. Class 0x8009 is set in the constructor, because
// RegisterHUD picks the HUD by class.
class GoldenPlayer : public Dosk_ClientEntity_Player
{
public:
    GoldenPlayer() { SetClassification(0x8009); }
    void UpdateCommandData() override {}
};

// Server half of a destructible. It supplies the maximum health and the takes-damage flag, while
// the current health comes from GoldenClient under the same GUID.
class GoldenObject : public Dosk_ServerEntity_PhysicalObject
{
public:
    GoldenObject(u32 uGUID, f32 fMax)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_PhysicalObject(uGUID)
    {
        SetClassification(100);
        SetMaxHealth(fMax);
        SetTakesDamage(true);
    }
    void MakeClientUpdateMessage() override {}
};

// Client half of a destructible. Health and position are written straight into the members, so no
// update message has to be delivered first.
class GoldenClient : public Dosk_ClientEntity_PhysicalObject
{
public:
    GoldenClient(f32 fHealth, const Orvan_Vector_3& xAt)
    {
        SetClassification(100);
        m_fHealth = fHealth;
        m_xPosition = xAt;
    }
    void Render() override {}
    void Update() override {}
};
} // namespace

class HUDFrame : public RenderFrameFixture
{
protected:
    // HUDs are unregistered while the player they point to still exists, and the entities are
    // destroyed before the systems they belong to shut down. Empty slots pass null to
    // UnregisterHUD, which accepts it.
    void TearDown() override
    {
        for (Dosk_Generic_HUD* px : Dosk_HUD_System::s_apxPlayerSlots)
            Dosk_HUD_System::UnregisterHUD(px);
        m_apxClients.clear();
        m_apxServers.clear();
        m_pxPlayer.reset();
        Orvan_Entity_System::Shutdown();
        Orvan_Network::Shutdown();
        Orvan_ClassifiedList_System::Shutdown();
        Orvan_Physics_System::Shutdown();
        Orvan_Camera::SetToDefaults();
        RenderFrameFixture::TearDown();
    }
    // The client constructor takes no GUID, so NextClientGuid must be set just before it runs.
    // That pairs the client with the server object made one line earlier.
    void AddObject(u32 uGUID, f32 fHealth, f32 fMax, const Orvan_Vector_3& xAt)
    {
        m_apxServers.emplace_back(new GoldenObject(uGUID, fMax));
        Orvan_Entity_System::NextClientGuid = uGUID;
        m_apxClients.emplace_back(new GoldenClient(fHealth, xAt));
    }

    std::unique_ptr<GoldenPlayer> m_pxPlayer;
    std::vector<std::unique_ptr<GoldenObject>> m_apxServers;
    std::vector<std::unique_ptr<GoldenClient>> m_apxClients;
};

// A locked target with its brackets and a green bar, a destructible's
// inverted bar (30 % health: a yellow 70 %) and a nearly destroyed one in
// red, over a dark frame.
TEST_F(HUDFrame, TheReticleAndHealthBarsMatchTheirGoldenImage)
{
    StartFrame(true);
    // The golden image is compared pixel by pixel, so a frame from another backend stops the test
    // here, with the init error as the message.
    ASSERT_EQ(Console::GX::GetBackend(), Console::GX::BACKEND_GL) << Console::GX::GetInitError();
    Orvan_ClassifiedList_System::Initialise();
    Orvan_Entity_System::Initialise();
    Orvan_Network::Initialise(false, true, EntityTest::GameServerHandler, EntityTest::GameClientHandler, 2, 2, 1,
                              nullptr);
    Orvan_Physics_System::Initialise();
    Dosk_Settings::Initialise();
    Orvan_Camera::SetToDefaults();

    // This quad fills the 640 by 480 frame and is drawn before the HUD, so the translucent bar
    // backgrounds blend over a known colour.
    Orvan_Overlay_Quad& q = Orvan_Render::Overlay;
    q.SetTexture(-1);
    q.SetTranslucencyMode(0);
    q.SetColour(0xFF182030);
    q.SetRectXY(0, 0, 640, 480);
    q.Render(true);

    Orvan_Entity_System::NextClientGuid = 2000;
    m_pxPlayer.reset(new GoldenPlayer());
    Dosk_Player_HUD* pxHUD = static_cast<Dosk_Player_HUD*>(Dosk_HUD_System::RegisterHUD(m_pxPlayer.get()));
    ASSERT_NE(pxHUD, nullptr);
    AddObject(3000, 90.0f, 100.0f, Orvan_Vector_3(0.0f, 2.0f, 8.0f));
    AddObject(3001, 30.0f, 100.0f, Orvan_Vector_3(-5.0f, 0.0f, 12.0f));
    AddObject(3002, 10.0f, 100.0f, Orvan_Vector_3(5.0f, 1.0f, 10.0f));
    // Target and lock name the same object, 3000, so RenderTarget draws the locked brackets and a
    // bar at 90 of 100.
    m_pxPlayer->SetTargetGuid(3000);
    m_pxPlayer->SetLockedGuid(3000);
    pxHUD->RenderTarget();
    // Index 1 is GUID 3001: 30 of 100 inverted fills 70 percent. Index 2 is GUID 3002 and fills 10
    // percent as it is.
    Dosk_HUD_System::RenderHUDForDestructible(m_apxClients[1].get(), true);
    Dosk_HUD_System::RenderHUDForDestructible(m_apxClients[2].get(), false);

    std::vector<uint8_t> xPixels;
    int iWidth = 0, iHeight = 0;
    ASSERT_TRUE(FinishFrame(xPixels, iWidth, iHeight));
    EXPECT_TRUE(GXTest::MatchesGolden("hud-reticle", xPixels, iWidth, iHeight, 2, 0.001));
}
