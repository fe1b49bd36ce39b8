// Placed particle effects: both halves made from their records by version,
// the packed orientation, the server half's messages and saved form, and
// the client half starting, repeating, stopping and restarting its effect.
#include "engine/core/Orvan_Comp_Quat_Fast.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/particles/Orvan_ClientEntity_PFX_Effect.h"
#include "engine/particles/Orvan_ServerEntity_PFX_Effect.h"
#include "tests/engine/entity/LevelEntityTestSupport.h"
#include "tests/engine/particles/PfxTestSupport.h"

#include <cmath>

using namespace PfxChunkWriter;

namespace
{
typedef Orvan_ClientEntity_PFX_Effect Client;
typedef Orvan_ServerEntity_PFX_Effect Server;

// Template hashes in the chunk file written by SetUp. ONCE and LOOPING are the same 3 s effect
// except for the looping flag, so any difference in behaviour comes from that flag.
constexpr u32 PARTICLE = 1, SOURCE = 2, ONCE = 3, LOOPING = 4;
constexpr u32 GUID = 7000;

// A quarter turn about y, (0, 0.7071, 0, 0.7071), packed: y and w tie, so y
// (first of them) is left out; z, w, x are stored from index 2.
constexpr u32 QUARTER_TURN = 2u | (511u << 22) | (1022u << 12) | (511u << 2);

// Each test turns a record into a server and a client half that share a GUID, then drives them
// with messages or direct calls and with Step. The effect itself lives in the particle system; the
// client half only holds its ID.
class PlacedEffect : public LevelTest::Fixture
{
protected:
    void SetUp() override
    {
        LevelTest::Fixture::SetUp();
        Orvan_Random::Initialise();
        Orvan_Camera::SetCameraIndex(0);
        Orvan_Camera::SetToDefaults();
        Orvan_PFX_System::Initialise();
        Orvan_Timers::s_fGameTime = 0.0f;
        // Starting the clock at 100 keeps an activation time apart from an unset 0 and leaves room
        // to count back: 5 s elapsed means activated at 95.
        Orvan_Timers::s_fLocalScaledTime = 100.0f;
        Orvan_Timers::s_uFrameNumber = 100;
        ParticleTemplate p;
        p.fLifetime = 0.5f;
        SourceTemplate s;
        s.uParticleTemplate = PARTICLE;
        // The first float is the source's duration in seconds, the same 3 s as the effect's.
        s.afFloats[0] = 3.0f;
        s.uParticleCount = 32;
        EffectTemplate e;
        e.xSources.resize(1);
        e.xSources[0].uSourceTemplate = SOURCE;
        e.fDuration = 3.0f;
        ChunkFileWriter w;
        AddParticleTemplate(w, PARTICLE, p);
        AddSourceTemplate(w, SOURCE, s);
        AddEffectTemplate(w, ONCE, e);
        e.uFlags = Orvan_PFX_Effect_Template::FLAG_LOOPING;
        AddEffectTemplate(w, LOOPING, e);
        PfxTest::LoadChunks(w.Finish());
    }
    void TearDown() override
    {
        // Entities go before the particle system, because client halves still hold IDs of effects
        // that live in it.
        Orvan_Entity_System::Shutdown();
        Orvan_PFX_System::Shutdown();
        Orvan_Timers::s_fGameTime = 0.0f;
        LevelTest::Fixture::TearDown();
    }
    // Sends the record through the level's entity loader, as type 33, which makes both halves. The
    // base list is checked for a live client of the right type before the typed list is asked;
    // anything else gives null, so callers assert on the result.
    static Client* Make(const PfxChunkWriter::EffectEntity& x, u32 uGUID = GUID)
    {
        EXPECT_EQ(LevelTest::ProcessEntity(0, uGUID, 33, EffectEntityRecord(x)), 1);
        Orvan_Entity_Client* pxClient = Orvan_Entity_Client::s_xList.FindLive(uGUID);
        return pxClient && pxClient->GetClassification() == 33 ? Client::s_xList.Find(uGUID) : nullptr;
    }
    // The cast is unchecked, so pass only GUIDs that Make or the loader created as type 33. A GUID
    // without a live server half gives null.
    static Server* ServerOf(u32 uGUID = GUID)
    {
        return static_cast<Server*>(Orvan_Entity_Server::s_xList.FindLive(uGUID));
    }
    // A frame of game time: the half's frame logic, then the particles.
    static void Step(Client* pxClient, float dt = 0.1f)
    {
        // The clocks move before the entity's frame logic, which must see this frame's time. The
        // frame length and the running clock are separate values and have to be advanced together.
        Orvan_Timers::s_fGameTime = dt;
        Orvan_Timers::s_fLocalScaledTime += dt;
        ++Orvan_Timers::s_uFrameNumber;
        pxClient->PerFrameUpdate();
        Orvan_PFX_System::Update();
        // The world pass comes last; finished effects leave the handler in it, so without this
        // loop they would stay findable by ID.
        for (ORVAN_PFX_RENDER_TYPE e : {ORVAN_PFX_RENDER_TYPE_PROJECT, ORVAN_PFX_RENDER_TYPE_SKYBOX,
                                        ORVAN_PFX_RENDER_TYPE_WORLD})
            Orvan_PFX_System::Render(e);
    }
    // Looks the effect up by ID on each call, since an effect can finish or be replaced between
    // frames. Do not keep the pointer across a Step.
    static Orvan_PFX_Entity_Effect* EffectOf(const Client* pxClient)
    {
        return static_cast<Orvan_PFX_Entity_Effect*>(Orvan_PFX_System::s_xHandler.GetEffect(pxClient->GetEffectID()));
    }
    // Tests read both halves right after this call, with no Step between, so they rely on the
    // message being handled before it returns. A failed ASSERT leaves only this helper, not the
    // test that called it.
    static void Send(u16 uType, u32 uTo = GUID)
    {
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, 0, 0, nullptr);
        ASSERT_NE(pxMessage, nullptr);
        pxMessage->uDestination = uTo;
        pxMessage->uSender = 999;
        Orvan_Network::Send(pxMessage, true, true);
    }
};
} // namespace

TEST(PackedOrientation, RoundTripsAndTheMatrixOfAQuarterTurn)
{
    Orvan_Comp_Quat_Fast q;
    q.m_uPacked = QUARTER_TURN;
    const Orvan_Matrix_3x3 m = q.GetMatrix();
    // The turn takes z to x and x to -z. Element 2 is therefore 1, where an unturned matrix has 0;
    // RecordsByVersion uses that one element to tell whether the orientation was read.
    const float afWant[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], afWant[i], 3e-3f) << i;
    // Packed again (y and w now differ a little): the same turn.
    Orvan_Comp_Quat_Fast r;
    r.Set(m);
    const Orvan_Matrix_3x3 n = r.GetMatrix();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(n[i], afWant[i], 3e-3f) << i;

    // Any rotation comes back within the packing's step; the largest
    // component is the one left out, made positive.
    const float aafQuats[][4] = {{0.1f, -0.2f, 0.3f, -0.927f}, {0.9f, 0.1f, -0.3f, 0.3f}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}};
    // The cases cover a negative largest component (-0.927, which comes back with all signs
    // flipped), x as the largest, no rotation at all, and a tie of all four.
    for (const auto& f : aafQuats)
    {
        const float fLength = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2] + f[3] * f[3]);
        Orvan_Comp_Quat_Fast p;
        p.Set(f[0] / fLength, f[1] / fLength, f[2] / fLength, f[3] / fLength);
        float g[4];
        p.Get(g);
        // A quaternion and its negative are the same rotation, so the test is that the dot product
        // has size 1, whatever its sign. f is not normalised here, hence the division by its
        // length.
        const float fSame = g[0] * f[0] + g[1] * f[1] + g[2] * f[2] + g[3] * f[3];
        EXPECT_NEAR(std::fabs(fSame) / fLength, 1.0f, 2e-3f);
    }
}

TEST_F(PlacedEffect, RecordsByVersion)
{
    struct Case
    {
        u32 uVersion;
        bool bFields, bDelays, bWater;
    };
    const u32 uFlags = Orvan_PFX_EffectEntityRecord::FLAG_IGNORE_MODULE_LINKING |
                       Orvan_PFX_EffectEntityRecord::FLAG_SKYBOX | Orvan_PFX_EffectEntityRecord::FLAG_WATER_DISTORTER;
    u32 uGUID = GUID;
    // Versions 7 to 9 are understood. 6 and 10 lie just outside: both halves are still made, but
    // the template hash and position stay 0.
    for (const Case& c : {Case{7, true, false, false}, Case{8, true, true, true}, Case{9, true, true, true},
                          Case{6, false, false, false}, Case{10, false, false, false}})
    {
        SCOPED_TRACE(c.uVersion);
        PfxChunkWriter::EffectEntity x;
        x.uVersion = c.uVersion;
        x.xPosition = {1, 2, 3};
        x.uPackedOrientation = QUARTER_TURN;
        x.uTemplateHash = ONCE;
        x.fRepeatDelayMin = 1.0f;
        x.fRepeatDelayMax = 2.0f;
        x.uFlags = uFlags;
        x.xVolume.iKind = Orvan_PFX_Volume::KIND_SPHERE;
        x.xVolume.xData = {4.0f};
        // Earlier cases' entities stay alive until TearDown, so each case takes a new GUID, from
        // 7001 to 7005.
        Client* pxClient = Make(x, ++uGUID);
        ASSERT_NE(pxClient, nullptr);
        Server* pxServer = ServerOf(uGUID);
        ASSERT_NE(pxServer, nullptr);
        EXPECT_EQ(pxServer->GetClassification(), 33);
        EXPECT_EQ(pxServer->GetTemplateHash(), c.bFields ? ONCE : 0u);
        EXPECT_EQ(pxClient->GetCurrentPosition().x, c.bFields ? 1.0f : 0.0f);
        EXPECT_NEAR(pxClient->GetCurrentOrientation()[2], c.bFields ? 1.0f : 0.0f, 3e-3f);
        const u32 uState = pxClient->GetStateFlags();
        EXPECT_EQ((uState & Client::STATE_IGNORE_MODULE_LINKING) != 0, c.bFields);
        EXPECT_EQ((uState & Client::STATE_SKYBOX) != 0, c.bFields);
        // Version 7 drops the water flag although the bit is set in its record; versions 8 and 9
        // keep it.
        EXPECT_EQ((uState & Client::STATE_WATER_DISTORTER) != 0, c.bWater);
        EXPECT_EQ(uState & Client::STATE_ACTIVE, 0u);
    }
}

TEST_F(PlacedEffect, ServerForwardsItsStateAndSavesTheTimeSinceActivation)
{
    PfxChunkWriter::EffectEntity x;
    x.uTemplateHash = LOOPING;
    Client* pxClient = Make(x);
    ASSERT_NE(pxClient, nullptr);
    Server* pxServer = ServerOf();
    ASSERT_NE(pxServer, nullptr);
    Send(Server::MSG_ACTIVATE);
    EXPECT_TRUE(pxServer->IsActive());
    EXPECT_TRUE(pxClient->GetStateFlags() & Client::STATE_ACTIVE);
    EXPECT_EQ(pxServer->GetActivationTime(), 100.0f);
    Send(Server::MSG_DEACTIVATE);
    EXPECT_FALSE(pxServer->IsActive());
    EXPECT_FALSE(pxClient->GetStateFlags() & Client::STATE_ACTIVE);
    Send(Server::MSG_ACTIVATE);
    // A message type the entity does not know must change nothing: the client half stays active
    // from the message before.
    Send(77);
    EXPECT_TRUE(pxClient->GetStateFlags() & Client::STATE_ACTIVE);

    // Saved 2.5 s later: version 9 with that elapsed time, which a new
    // server half reads back and tells its client half.
    Orvan_Timers::s_fLocalScaledTime = 102.5f;
    // The buffer is sized by one method and filled by another, which moves pc along as it writes.
    // pc must end exactly at the buffer's end, or the two disagree about the layout.
    std::vector<u8> xSaved(pxServer->GetChunkBufferSize());
    char* pc = reinterpret_cast<char*>(xSaved.data());
    pxServer->FillInChunkBuffer(pc);
    ASSERT_EQ(pc, reinterpret_cast<char*>(xSaved.data() + xSaved.size()));
    EXPECT_EQ(Orvan_BE_ReadU32(xSaved.data()), 9u);
    EXPECT_EQ(xSaved.size(), 8u + 64u + 8u) << "server data, 64 bytes of fields, a point volume";
    // Byte 56 holds the elapsed time, 102.5 - 100 = 2.5. Saving a duration instead of a clock
    // value lets it be loaded under any other clock.
    EXPECT_EQ(Orvan_BE_ReadF32(xSaved.data() + 12 + 44), 2.5f);
    Client* pxCopy = nullptr;
    {
        ASSERT_EQ(LevelTest::ProcessEntity(0, GUID + 50, 33, xSaved), 1);
        pxCopy = Client::s_xList.Find(GUID + 50);
        ASSERT_NE(pxCopy, nullptr);
    }
    // Loaded at 102.5 with 2.5 s elapsed, so the activation time is worked back to 100 and the
    // client half is told to start 2.5 s in.
    EXPECT_EQ(ServerOf(GUID + 50)->GetActivationTime(), 100.0f);
    EXPECT_TRUE(pxCopy->GetStateFlags() & Client::STATE_ACTIVE);
    EXPECT_EQ(pxCopy->GetStartAge(), 2.5f);

    // Destroy: both halves go, the effect with them.
    Step(pxClient);
    ASSERT_NE(EffectOf(pxClient), nullptr);
    // Taken before the destroy message, because the client half then sets its own ID to 0. The
    // finished effect can still be found by this ID, as no world pass has run since.
    const u32 uID = pxClient->GetEffectID();
    Send(Orvan_Entity::MSG_DESTROY);
    EXPECT_TRUE(pxServer->IsDestroyed());
    EXPECT_EQ(pxClient->GetEffectID(), 0u);
    EXPECT_EQ(Orvan_PFX_System::s_xHandler.GetEffect(uID)->m_iState, Orvan_PFX_Effect::STATE_FINISHED);
}

TEST_F(PlacedEffect, StartAgesOfOneShotAndLoopingEffects)
{
    // Active since 5 s ago: a 3 s one-shot is over, a looping one is 2 s in.
    PfxChunkWriter::EffectEntity x;
    x.uFlags = Orvan_PFX_EffectEntityRecord::FLAG_ACTIVE;
    x.fElapsed = 5.0f;
    x.uTemplateHash = ONCE;
    Client* pxOnce = Make(x);
    ASSERT_NE(pxOnce, nullptr);
    Step(pxOnce);
    // 5 s is beyond the 3 s duration, so no effect is made, and the client half turns itself
    // inactive on its first frame.
    EXPECT_EQ(pxOnce->GetEffectID(), 0u);
    EXPECT_FALSE(pxOnce->GetStateFlags() & Client::STATE_ACTIVE);

    x.uTemplateHash = LOOPING;
    Client* pxLooping = Make(x, GUID + 1);
    ASSERT_NE(pxLooping, nullptr);
    // Only the entity's logic runs, not the particle update, so the age is read before it can
    // advance. It is a fraction of the duration: 5 s less one loop of 3 s leaves 2 s, or 2/3.
    pxLooping->PerFrameUpdate();
    ASSERT_NE(EffectOf(pxLooping), nullptr);
    EXPECT_NEAR(EffectOf(pxLooping)->GetAge(), 2.0f / 3.0f, 1e-5f);
    EXPECT_FALSE(pxLooping->GetStateFlags() & Client::STATE_ONE_SHOT);
}

TEST_F(PlacedEffect, OneShotsPlayOnceOrRepeatAfterTheirDelay)
{
    PfxChunkWriter::EffectEntity x;
    x.uFlags = Orvan_PFX_EffectEntityRecord::FLAG_ACTIVE;
    x.uTemplateHash = ONCE;
    Client* pxOnce = Make(x);
    ASSERT_NE(pxOnce, nullptr);
    Step(pxOnce);
    ASSERT_NE(pxOnce->GetEffectID(), 0u);
    EXPECT_TRUE(pxOnce->GetStateFlags() & Client::STATE_ONE_SHOT);
    int iFrames = 0;
    // A run of 3 s is 30 frames of 0.1 s. The Step above was the first of them, so at least 29
    // should follow.
    while (pxOnce->GetStateFlags() & Client::STATE_ACTIVE && iFrames < 100)
    {
        Step(pxOnce);
        ++iFrames;
    }
    EXPECT_GE(iFrames, 29) << "ran its 3 s";
    EXPECT_LT(iFrames, 100) << "and then turned inactive";
    EXPECT_EQ(pxOnce->GetEffectID(), 0u);

    // With delays of 1 to 3 s it starts again that long after each run.
    x.fRepeatDelayMin = 1.0f;
    x.fRepeatDelayMax = 3.0f;
    Client* pxRepeat = Make(x, GUID + 1);
    ASSERT_NE(pxRepeat, nullptr);
    Step(pxRepeat);
    for (int iRun = 0; iRun < 3; ++iRun)
    {
        int iRunning = 0;
        // An effect ID of 0 marks the end of a run. The entity stays active while it waits, so the
        // active flag cannot be used here as it was for the one-shot.
        while (pxRepeat->GetEffectID() && iRunning < 100)
        {
            Step(pxRepeat);
            ++iRunning;
        }
        ASSERT_LT(iRunning, 100);
        EXPECT_TRUE(pxRepeat->GetStateFlags() & Client::STATE_ACTIVE);
        // Read on the frame the run ends, before the countdown starts to fall, so it is the whole
        // delay drawn between 1 and 3 s.
        const float fDelay = pxRepeat->GetCountdown();
        EXPECT_GE(fDelay, 1.0f);
        EXPECT_LE(fDelay, 3.0f);
        int iWaiting = 0;
        while (!pxRepeat->GetEffectID() && iWaiting < 100)
        {
            Step(pxRepeat);
            ++iWaiting;
        }
        // Waiting is counted in whole frames of 0.1 s, so it may miss the drawn delay by one
        // frame.
        EXPECT_NEAR(iWaiting * 0.1f, fDelay, 0.11f);
    }
}

TEST_F(PlacedEffect, DeactivatingLetsParticlesDieAndReactivatingStartsAfresh)
{
    PfxChunkWriter::EffectEntity x;
    x.uFlags = Orvan_PFX_EffectEntityRecord::FLAG_ACTIVE;
    x.uTemplateHash = LOOPING;
    Client* pxClient = Make(x);
    ASSERT_NE(pxClient, nullptr);
    // Half a second of running leaves live particles, without which the effect would have nothing
    // to wait for when stopped.
    for (int i = 0; i < 5; ++i)
        Step(pxClient);
    const u32 uFirst = pxClient->GetEffectID();
    ASSERT_NE(EffectOf(pxClient), nullptr);

    pxClient->Activate(false);
    EXPECT_TRUE(pxClient->GetStateFlags() & Client::STATE_STOPPING);
    EXPECT_EQ(EffectOf(pxClient)->m_iState, Orvan_PFX_Effect::STATE_STOPPING) << "its particles live on";
    // The effect keeps its ID while it dies down, so the client half can still reach it.
    Step(pxClient);
    EXPECT_EQ(pxClient->GetEffectID(), uFirst);

    // Activating during the stopping phase does not revive the old effect: it is ended at once and
    // a new one made within this call, with no frame between.
    pxClient->Activate(true);
    EXPECT_NE(pxClient->GetEffectID(), uFirst);
    const Orvan_PFX_Effect* pxOld = Orvan_PFX_System::s_xHandler.GetEffect(uFirst);
    EXPECT_TRUE(!pxOld || pxOld->m_iState == Orvan_PFX_Effect::STATE_FINISHED) << "ended at once";
    EXPECT_FALSE(pxClient->GetStateFlags() & Client::STATE_STOPPING);
    ASSERT_NE(EffectOf(pxClient), nullptr);

    // Moving the entity moves its effect.
    pxClient->SetPositionAndOrientation({5, 6, 7}, PfxTest::IDENTITY, true);
    // Read without a Step: the new position reaches the effect during the call.
    EXPECT_EQ(EffectOf(pxClient)->GetPosition().z, 7.0f);

    // A deactivation message through the server half stops it the same way.
    Send(Server::MSG_DEACTIVATE);
    Step(pxClient);
    EXPECT_TRUE(pxClient->GetStateFlags() & Client::STATE_STOPPING);
}
