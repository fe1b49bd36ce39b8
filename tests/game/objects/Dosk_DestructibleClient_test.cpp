// The client half of destructible objects: its update, targetability while
// hidden and shown, and the health bars queued per camera.
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/render/Orvan_Camera.h"
#include "game/objects/Dosk_ClientEntity_DestructibleObject.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "tests/game/objects/GameObjectTestSupport.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "tests/engine/particles/PfxTestSupport.h"
#include "tools/ObjectChunkWriter.h"

namespace
{
using namespace GameObjectTest;
typedef Dosk_ServerEntity_DestructibleObject D;
typedef Dosk_ClientEntity_DestructibleObject C;

// Each object here has two halves sharing one GUID. A test changes the server half,
// MakeClientUpdateMessage carries the state over, PreRenderHealthBar queues a bar if one is due,
// and RenderHealthBars empties the queue. The camera looks along +z from z -10, so objects near
// the origin are in front of it.
class DestructibleClient : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Orvan_Camera::SetNumberOfCameras(1);
        Orvan_Camera::SetCameraIndex(0);
        Orvan_Camera::SetToDefaults();
        Orvan_Camera::SetPosition({0, 0, -10});
        Orvan_Camera::SetOrientation(Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
        // The bars are timed on this clock. It is static, so NextFrame moves it on within a test
        // and TearDown puts it back to 0.
        Orvan_Timers::s_fLocalScaledTime = 100.0f;
        // The counts are static too; bars left queued by an earlier test would otherwise show up
        // in Queued.
        for (u32& ruCount : C::s_uNumberOfHealthBars)
            ruCount = 0;
    }
    void TearDown() override
    {
        Orvan_Timers::s_fLocalScaledTime = 0.0f;
        Fixture::TearDown();
    }
    // Both halves, the client made from the server's first update.
    C* Make(u32 uGUID, u32 uSettings, u32 uTask = D::TASK_DESTROY, const Orvan_Vector_3& xAt = {0, 0, 0})
    {
        ObjectChunkWriter::Destructible x;
        x.xPhysics.xObject.fHealth = 10;
        x.xPhysics.fMaxHealth = 10;
        x.xPhysics.xObject.xPosition = xAt;
        x.uSettings = uSettings;
        x.uMobTask = uTask;
        // Loading takes the level's own path. If the record is refused, the lookup below finds no
        // object and Make returns null, which a caller can assert on.
        LevelTest::ProcessEntity(0, uGUID, D::CLASS_ID, ObjectChunkWriter::DestructibleBuffer(x));
        D* pxServer = D::FindEntity(uGUID);
        if (!pxServer)
            return nullptr;
        // A client takes its GUID from this static while it is constructed. It is put back at
        // once, or the next client made would claim the same GUID.
        Orvan_Entity_System::NextClientGuid = uGUID;
        C* pxClient = new C();
        Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
        // Sent once the client exists, since it is the client that has to take it.
        pxServer->MakeClientUpdateMessage();
        return pxClient;
    }
    static void Hurt(u32 uGUID, float fHealth)
    {
        D* pxServer = D::FindEntity(uGUID);
        // Health is set directly, without a damage message, so the damage rules play no part; the
        // client learns of the change from the update.
        pxServer->SetHealth(fHealth);
        pxServer->MakeClientUpdateMessage();
    }
    static std::vector<u32> Queued()
    {
        std::vector<u32> x;
        // Just the first s_uNumberOfHealthBars[0] entries of camera 0 are valid; the count, not
        // the array's size, bounds the reading.
        for (u32 i = 0; i < C::s_uNumberOfHealthBars[0]; ++i)
            x.push_back(C::s_xHealthBar[0][i].uGUID);
        return x;
    }
    static void NextFrame(float fSeconds)
    {
        // Rendering drops the bars of the last frame, so Queued afterwards shows what has been
        // queued since.
        Orvan_Timers::s_fLocalScaledTime += fSeconds;
        C::RenderHealthBars();
    }
};
} // namespace

TEST_F(DestructibleClient, UpdateAndTargetability)
{
    C* pxClient = Make(7000, D::DEFAULT_SETTINGS | D::SETTING_TARGETABLE | D::SETTING_HEALTH_BAR, D::TASK_WAIT);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(pxClient->GetMobTask(), D::TASK_WAIT);
    EXPECT_TRUE(pxClient->GetIsTargetable());
    auto IsTarget = [] { return Dosk_ClientEntity_PhysicalObject::s_xTargetList.Find(7000) != nullptr; };
    EXPECT_TRUE(IsTarget());
    // Hidden: out of the auto-target list; shown: back.
    Deliver(*pxClient, Orvan_ServerEntity_PhysicalObject::MSG_HIDE);
    EXPECT_FALSE(IsTarget());
    Deliver(*pxClient, Orvan_ServerEntity_PhysicalObject::MSG_SHOW);
    EXPECT_TRUE(IsTarget());
    // The server takes targetability away.
    Deliver(*D::FindEntity(7000), D::MSG_SET_TARGETABLE, {0});
    // The message changes the server half. The client's flag and its place in the target list
    // follow with this update.
    D::FindEntity(7000)->MakeClientUpdateMessage();
    EXPECT_FALSE(IsTarget());
    EXPECT_FALSE(pxClient->GetIsTargetable());
    // One shown while hidden stays targetable when hidden.
    C* pxShown = Make(7001, D::DEFAULT_SETTINGS | D::SETTING_TARGETABLE | D::SETTING_SHOWN_WHILE_HIDDEN);
    // The same message took 7000 off the list above; the setting is what makes the difference.
    Deliver(*pxShown, Orvan_ServerEntity_PhysicalObject::MSG_HIDE);
    EXPECT_TRUE(Dosk_ClientEntity_PhysicalObject::s_xTargetList.Find(7001) != nullptr);
    // A short update is taken and ignored.
    EXPECT_TRUE(Deliver(*pxShown, Orvan_ServerEntity_PhysicalObject::MSG_CLIENT_UPDATE, std::vector<u8>(95)));
}

TEST_F(DestructibleClient, BarsShowForOneAndAHalfSecondsAfterEachChange)
{
    C* pxClient = Make(7000, D::DEFAULT_SETTINGS | D::SETTING_HEALTH_BAR);
    ASSERT_NE(pxClient, nullptr);
    pxClient->PreRenderHealthBar();
    EXPECT_TRUE(Queued().empty()) << "undamaged and untargeted";
    Hurt(7000, 8);
    struct Step
    {
        float fAfter;
        float fHealth;
        bool bQueued;
    };
    // 1.4 s on: still; 1.6 s on: gone; a change restarts the 1.5 s.
    const std::vector<Step> axSteps = {{0, 8, true}, {1.4f, 8, true}, {0.2f, 8, false}, {0.1f, 6, true}, {1.4f, 6, true},
                                       {0.2f, 6, false}};
    // The hit at time 100.0 keeps the bar until 101.5: queued at 101.4, gone at 101.6. The change
    // to 6 at 101.7 starts the count anew: queued at 103.1, gone at 103.3.
    for (const Step& s : axSteps)
    {
        NextFrame(s.fAfter);
        // Hurt runs just in the steps whose health differs, so the others show the bar ageing with
        // no update. The values are read back as they were set, which lets the exact comparison
        // hold.
        if (s.fHealth != D::FindEntity(7000)->GetHealth())
            Hurt(7000, s.fHealth);
        pxClient->PreRenderHealthBar();
        EXPECT_EQ(Queued().size(), s.bQueued ? 1u : 0u) << "health " << s.fHealth << " at " << s.fAfter;
    }
    // Behind the camera nothing is queued.
    C* pxBehind = Make(7001, D::DEFAULT_SETTINGS | D::SETTING_HEALTH_BAR, D::TASK_DESTROY, {0, 0, -20});
    // Freshly hurt, so its bar is due; what keeps it out is its place at z -20, behind the camera
    // at -10.
    Hurt(7001, 1);
    NextFrame(0);
    pxBehind->PreRenderHealthBar();
    EXPECT_TRUE(Queued().empty());
}

TEST_F(DestructibleClient, MembersAtWorkShowTheBar)
{
    // A waiting object with one slot.
    ObjectChunkWriter::Destructible x;
    x.xPhysics.xObject.fHealth = 10;
    x.xPhysics.fMaxHealth = 10;
    x.uSettings = D::DEFAULT_SETTINGS | D::SETTING_HEALTH_BAR;
    x.uMobTask = D::TASK_WAIT;
    // Make takes no slots, so the record and the pairing of the two halves are done by hand here,
    // with one empty slot.
    x.xSlots = {D::MobAttractor()};
    LevelTest::ProcessEntity(0, 7000, D::CLASS_ID, ObjectChunkWriter::DestructibleBuffer(x));
    D* pxServer = D::FindEntity(7000);
    ASSERT_NE(pxServer, nullptr);
    Orvan_Entity_System::NextClientGuid = 7000;
    C* pxClient = new C();
    Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
    pxServer->MakeClientUpdateMessage();
    pxClient->PreRenderHealthBar();
    EXPECT_TRUE(Queued().empty());
    // Its member arrives: the bar for 1.5 s, not kept up while the member stays.
    new NPC(3000);
    // Joining and arriving are separate steps: the first gives the member its slot, the second
    // marks it as there. The test itself sends no client update after them, so the bar does not
    // depend on one being asked for.
    pxServer->AddMobMember(3000);
    pxServer->UpdateMobMemberStatus(3000, true);
    NextFrame(0);
    pxClient->PreRenderHealthBar();
    EXPECT_EQ(Queued(), std::vector<u32>{7000});
    NextFrame(1.6f);
    pxClient->PreRenderHealthBar();
    EXPECT_TRUE(Queued().empty());
}

TEST_F(DestructibleClient, EightBarsPerCameraNewestFirst)
{
    std::vector<C*> apxClients;
    for (u32 i = 0; i < 9; ++i)
    {
        // Nine bars will be due for eight places, all of them in front of the camera and freshly
        // hurt.
        apxClients.push_back(Make(7000 + i, D::DEFAULT_SETTINGS | D::SETTING_HEALTH_BAR));
        ASSERT_NE(apxClients.back(), nullptr);
        Hurt(7000 + i, 5);
    }
    // The clients queue in the order 7000 to 7008. The latest ends up in front, and the ninth
    // costs the earliest, 7000, its place.
    for (C* pxClient : apxClients)
        pxClient->PreRenderHealthBar();
    EXPECT_EQ(Queued(), (std::vector<u32>{7008, 7007, 7006, 7005, 7004, 7003, 7002, 7001}));
    C::RenderHealthBars();
    EXPECT_TRUE(Queued().empty());
}

TEST_F(DestructibleClient, FireEffectStaysWhereTheBurningStarted)
{
    Orvan_PFX_System::Initialise();
    // Loaded before the client's Update needs it, so that a fire effect can be made at all.
    PfxTest::LoadPlainEffect(C::FIRE_EFFECT);
    C* pxClient = Make(7000, D::DEFAULT_SETTINGS, D::TASK_DESTROY, {1, 2, 3});
    ASSERT_NE(pxClient, nullptr);
    D* pxServer = D::FindEntity(7000);
    Deliver(*pxServer, Dosk_Msg_Damage::TYPE, [] {
        Dosk_Msg_Damage x;
        x.uType = DOSK_DAMAGETYPE_GORGAN;
        std::vector<u8> a(Dosk_Msg_Damage::SIZE);
        x.Write(a.data());
        return a;
    }());
    // Burning starts on the server half; this update is what tells the client.
    pxServer->MakeClientUpdateMessage();
    ASSERT_TRUE(pxClient->IsBurning());
    EXPECT_TRUE(Orvan_Entity_Client::s_xUpdateableList.FindByGuid(7000) != nullptr) << "burning puts it on the list";
    pxClient->Update();
    const u32 uFire = pxClient->GetFireEffect();
    ASSERT_NE(uFire, 0u);
    Orvan_PFX_Entity_Effect* pxFire = Orvan_PFX_System::s_xHandler.GetEntityEffect(uFire);
    ASSERT_NE(pxFire, nullptr);
    EXPECT_EQ(pxFire->GetPosition().x, 1.0f);
    EXPECT_EQ(pxFire->GetPosition().z, 3.0f);
    // The object moves: the same effect, where it was.
    pxServer->SetPosition({5, 2, 3});
    // The handle stays the same and the effect stays at x 1 while the object stands at 5: the fire
    // is neither started again nor moved along.
    pxServer->MakeClientUpdateMessage();
    pxClient->Update();
    EXPECT_EQ(pxClient->GetFireEffect(), uFire);
    EXPECT_EQ(pxFire->GetPosition().x, 1.0f);
    // The client goes first, so its destructor runs while the effect system still stands.
    delete pxClient;
    Orvan_PFX_System::Shutdown();
}
