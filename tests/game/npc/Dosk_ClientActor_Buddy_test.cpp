// The buddies' client halves: each character's sounds on its moves; the
// slingshot buddy's slingshot: drawn on the brain's request, fired, held
// for at most five seconds unless it shoots again, and put away when the
// shooting stops or the buddy is hidden; the mob buddy's sparkles and the
// baby on her arm.
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/core/Dosk_OnModelAnimation_System.h"
#include "game/npc/Dosk_ClientActor_Buddy.h"
#include "game/npc/Dosk_NPC_Moves.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/render/Dosk_PFX_Effect.h"
#include "game/render/Dosk_SpecialFX.h"
#include "engine/render/Orvan_Camera.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/engine/particles/PfxTestSupport.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tests/game/actors/ActorTestSupport.h"
#include "tests/game/npc/SpecialActorTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
typedef Dosk_ClientActor_BuddyPimm Pimm;

// Builds a client half under a chosen GUID. The constructor takes no arguments, so the GUID is
// handed over through the static NextClientGuid, which must be set before the object is made. It
// goes back to NO_GUID straight after, or the next client entity made could take the same GUID.
template <class T> std::unique_ptr<T> MakeBuddy(u32 uGUID)
{
    Orvan_Entity_System::NextClientGuid = uGUID;
    std::unique_ptr<T> px(new T());
    Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
    return px;
}

class BuddySounds : public SoundTest
{
};

typedef Dosk_ClientActor_BuddyTrune Trune;

// Skins with markers, filed by name.
struct SkinMaker : AnimationTest
{
    using AnimationTest::MakeSkin;
};

// The mob buddy with a model whose skin has the sparkles' markers.
class Sparkles : public PfxTest::Fixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first, then the animation system, then the effects' templates.
        // The effects must be loaded before a buddy is updated, because Update is where she makes
        // her sparkles.
        PfxTest::Fixture::SetUp();
        Orvan_Animation_System::Initialise();
        using namespace PfxChunkWriter;
        ChunkFileWriter w;
        // The templates refer to each other by number: particle template 1 is named by source
        // template 2, which both effects name. Hair and necklace thus share identical templates,
        // so any difference in particle counts between them comes from the buddy's own code and
        // not from the data.
        AddParticleTemplate(w, 1, ParticleTemplate{});
        SourceTemplate xSource;
        xSource.uParticleTemplate = 1;
        AddSourceTemplate(w, 2, xSource);
        EffectTemplate xEffect;
        xEffect.xSources.resize(1);
        xEffect.xSources[0].uSourceTemplate = 2;
        AddEffectTemplate(w, Trune::EFFECT_HAIR, xEffect);
        AddEffectTemplate(w, Trune::EFFECT_NECKLACE, xEffect);
        PfxTest::LoadChunks(w.Finish());
    }
    void TearDown() override
    {
        // The buddy goes before the animation system shuts down, because she holds a model that
        // was made while the system was up.
        m_pxTrune.reset();
        Orvan_Animation_System::Shutdown();
        PfxTest::Fixture::TearDown();
    }
    // The buddy wearing a model filed under the name, with the markers.
    Trune& Wear(const char* pszSkin, std::initializer_list<u32> xMarkers, u32 uSkinHash)
    {
        // The skin must be filed first, since SetSkin finds it by the hash of this name. The order
        // of xMarkers matters too: a marker's place in the list is the index that attachments
        // report later.
        SkinMaker::MakeSkin(pszSkin, xMarkers);
        // The assignment destroys the buddy of an earlier call, so a reference returned by that
        // call must not be used after this one.
        m_pxTrune = MakeBuddy<Trune>(2003);
        m_pxTrune->SetSkin(Orvan_GetHashID(pszSkin));
        EXPECT_NE(m_pxTrune->GetAnimation(), nullptr);
        // The name hash is overwritten only once the skin has been found by its readable name.
        // From here on her code sees uSkinHash, for example SKIN_WITH_HAIRBAND, and picks the
        // matching look. It has to happen before the first Update, which makes the effects and
        // attachments.
        m_pxTrune->GetAnimation()->GetSkin()->m_uNameHash = uSkinHash;
        Dosk_SpecialFX::SetAnimationProjectFlag(m_pxTrune->GetAnimation(), 0x2A, true);
        return *m_pxTrune;
    }
    static Dosk_PFX_ParticleObject* Effect(int iEffect)
    {
        // A negative ID stands for no effect and gives null without asking the handler. The cast
        // also gives null for an effect of another class, so the callers' ASSERT_NE covers both
        // cases.
        return iEffect < 0 ? nullptr
                           : dynamic_cast<Dosk_PFX_ParticleObject*>(
                                 Orvan_PFX_System::s_xHandler.GetEffect(static_cast<unsigned int>(iEffect)));
    }
    std::unique_ptr<Trune> m_pxTrune;
};

// The mob buddy whose face animation the test names.
class FacedTrune : public Trune
{
public:
    void SetFace(u32 uHash)
    {
        // InitOnModelAnim takes no argument and works from the stored hash, so the hash has to be
        // in place before the call.
        m_uOnModelAnimHash = uHash;
        InitOnModelAnim();
    }
};


// The sounds each buddy's flinches and jump play.
template <class T> void ExpectSounds(const T& rxBuddy, const char* pszName)
{
    // An ASSERT here leaves only this function, so the calling test goes on to the next buddy, and
    // the name in the message tells which one failed.
    const Dosk_Movement_System* S = rxBuddy.GetMovementSystem();
    ASSERT_NE(S, nullptr) << pszName;
    // The expected events are found through the character's own constants, so the level's mappings
    // must be loaded before this runs.
    const Orvan_Sound_Event* pxFlinch = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(T::SOUND_FLINCH, false);
    const Orvan_Sound_Event* pxJump = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(T::SOUND_JUMP, false);
    ASSERT_NE(pxFlinch, nullptr) << pszName;
    ASSERT_NE(pxJump, nullptr) << pszName;
    // If both constants led to one event, the checks below could not tell a flinch sound on the
    // jump from the right one.
    EXPECT_NE(pxFlinch, pxJump);
    // The light, medium and heavy flinches are separate moves, each with its own event pointer,
    // but all three must hold the same event. The pointers are compared directly, so an equal
    // event looked up under another macro would not pass.
    EXPECT_EQ(dynamic_cast<const Dosk_Move_LightFlinch*>(S->GetMove(Dosk_Move_LightFlinch::HASH))->m_pxFlinchSoundEvent,
              pxFlinch)
        << pszName;
    EXPECT_EQ(dynamic_cast<const Dosk_Move_MediumFlinch*>(S->GetMove(Dosk_Move_MediumFlinch::HASH))->m_pxFlinchSoundEvent,
              pxFlinch)
        << pszName;
    EXPECT_EQ(dynamic_cast<const Dosk_Move_HeavyFlinch*>(S->GetMove(Dosk_Move_HeavyFlinch::HASH))->m_pxFlinchSoundEvent,
              pxFlinch)
        << pszName;
    EXPECT_EQ(dynamic_cast<const Dosk_NPC_Move_Jump*>(S->GetMove(Dosk_NPC_Move_Jump::HASH))->m_pxJumpSound, pxJump)
        << pszName;
}

// A server NPC of the slingshot character that logs the messages it gets.
class ShooterServer : public Dosk_ServerActor_NPC
{
public:
    // The two entity bases are initialised here by name because they are virtual bases, which the
    // most derived class has to construct itself. All three get the same GUID.
    explicit ShooterServer(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerActor_NPC(uGUID)
    {
        // Character type 2 is the slingshot buddy's. The ranged attack flag has to be on from the
        // start, since a held slingshot is put away as soon as the server half no longer wants it.
        m_eCharacterType = 2;
        SetNPCFlag(NPC_RANGED_ATTACK, true);
    }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        // Only the animation flags are logged, and only if the message holds the four bytes of a
        // big-endian u32. Every message is reported as handled and none is passed to the base
        // class, so the server half's own reactions do not run in these tests.
        if (pxMessage != nullptr && pxMessage->uType == Pimm::MSG_ANIM_FLAGS && pxMessage->HasData(4))
            m_auFlags.push_back(Orvan_BE_ReadU32(pxMessage->GetData()));
        return true;
    }
    std::vector<u32> m_auFlags;
};

// The slingshot buddy with the brain's flags set by the test and its
// animation requests logged.
class TestPimm : public Pimm
{
public:
    Orvan_AnimationController_Animation* PlayAnim(unsigned int uAnim, unsigned int uFlags, float fBlendIn, bool bHash,
                                                 unsigned int uPriority, bool bRestart, bool bMain, float fBlendOut,
                                                 bool bTween, float fStart, float fEnd, float fDuration,
                                                 bool bForceNew) override
    {
        // The request is noted before it is passed on, so the list shows what was asked for, in
        // order, even if the base class plays nothing.
        m_auPlays.push_back(uAnim);
        return Pimm::PlayAnim(uAnim, uFlags, fBlendIn, bHash, uPriority, bRestart, bMain, fBlendOut, bTween, fStart,
                              fEnd, fDuration, bForceNew);
    }
    // Takes the place of the brain: the state machine reads these flags, and they stay until the
    // test changes them.
    void SetCodeFlags(u32 uFlags) { m_uCodeAnimFlags = uFlags; }
    // The slingshot's animation has played out, then the state moves on.
    void Step()
    {
        // Destroying the controller makes the slingshot's current animation count as over, so no
        // time has to run for it. Without a model there is nothing to destroy. One call to
        // UpdateSlingshotState follows, so a Step moves the state on by one at most.
        if (m_pxSlingshotModel != nullptr)
            m_pxSlingshotModel->DestroyController(m_uSlingshotAnim);
        UpdateSlingshotState();
    }
    std::vector<u32> m_auPlays;
};

class Slingshot : public ActorTest::Fixture
{
protected:
    // Both halves are made under this one GUID, which makes them the two sides of the same actor.
    static constexpr u32 GUID = 2001;
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        // Each Step counts as one second of holding, so the number of steps in the holding state
        // equals the holding time.
        Orvan_Timers::s_fGameTime = 1.0f;
        // The upgrades are static and one test raises the slingshot's level, so they are reset
        // before and after each test.
        Dosk_PlayerUpgrades::Initialise();
        m_pxServer = std::make_unique<ShooterServer>(GUID);
        m_pxPimm = MakeBuddy<TestPimm>(GUID);
    }
    void TearDown() override
    {
        m_pxPimm.reset();
        m_pxServer.reset();
        Dosk_PlayerUpgrades::Initialise();
        ActorTest::Fixture::TearDown();
    }
    // Draws and fires: the slingshot is then held.
    void DrawAndFire()
    {
        // From SLINGSHOT_NONE the three steps lead to DRAWING, FIRED and HOLDING, and the holding
        // time is still 0 at the end. The request is cleared after the first step, as the shot
        // goes ahead without it. The slingshot must be away and the server half must want the
        // ranged attack when this is called.
        m_pxPimm->SetCodeFlags(Pimm::CODE_SLINGSHOT);
        m_pxPimm->Step();
        m_pxPimm->SetCodeFlags(0);
        m_pxPimm->Step();
        m_pxPimm->Step();
    }
    std::unique_ptr<ShooterServer> m_pxServer;
    std::unique_ptr<TestPimm> m_pxPimm;
};
} // namespace

TEST_F(BuddySounds, TheSlingshotsShotSoundsByItsAmmunitionInTheFrameOfTheRelease)
{
    // The sound fixture does not bring up the animation system, so this test starts it here and
    // shuts it down at its end.
    Orvan_Animation_System::Initialise();
    // One bone and one still track are enough, since only the animation's time and flags matter.
    // The two ASSERTs make sure that both chunks were taken before anything is looked up by name.
    HierarchyWriter::Skin k;
    k.xName = "sling";
    k.xParents = {0};
    k.xFrames = {{}};
    ASSERT_EQ(AddSkinChunk(k), 1);
    HierarchyWriter::Anim a;
    a.xName = "release";
    a.fDuration = 1.0f;
    a.xTracks = {{{{{0, 0, 0, 1}, 0.0f}}, true, {{0, 0, 0}}}};
    // Flag 0x800 marks the release and is set from 0.2 to 0.3 in an animation of length 1. The two
    // advances below end at 0.1, before it, and at 0.25, within it.
    a.xFlagRanges = {{0x800, 0.2f, 0.3f}};
    ASSERT_EQ(AddAnimChunk(a), 1);
    ChunkFileWriter xLevel;
    // The plain shot, the first and the last alternate ammunition.
    const std::pair<u32, const char*> axSounds[] = {{0x362FFBBA, "plain"}, {0xE54307C0, "pebble"}, {0x54BE59BE, "last"}};
    for (const auto& [uHash, pszName] : axSounds)
    {
        // Each event has a readable name for counting, and the mapping leads from the hash the
        // buddy's code uses to that name.
        SoundChunkWriter::Event e;
        e.xName = pszName;
        e.iPlaybackType = 4;
        // The plain sound is started four times and its instances are still active together, so a
        // limit of one would keep the count from rising.
        e.uMaxInstances = 16;
        e.xChildren = {{Orvan_GetHashID("s_fx\\tone"), 0}};
        SoundChunkWriter::AddEvent(xLevel, e);
        SoundChunkWriter::AddMapping(xLevel, uHash, Orvan_GetHashID(pszName));
    }
    ASSERT_TRUE(LoadLevel(xLevel));
    std::unique_ptr<Pimm> pxPimm = MakeBuddy<Pimm>(2001);
    Orvan_Animation xSling("sling");
    const u32 uRelease = Orvan_GetHashID("release");
    auto* pxLeaf = xSling.CreateControllerAnimation(uRelease, 1, 0, uRelease, new Orvan_AnimationBlend(1.0f), nullptr);
    ASSERT_NE(pxLeaf, nullptr);
    pxLeaf->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING);
    const auto Count = [](const char* pszName) {
        return Orvan_Sound_Event_System::GetActiveInstanceCount(Orvan_GetHashID(pszName));
    };
    // Before the release nothing sounds.
    ++Orvan_Timers::s_uFrameNumber;
    xSling.UpdateTimers(0.1f, false);
    pxPimm->PlaySlingshotFireSound(&xSling, uRelease, 0);
    EXPECT_EQ(Count("plain"), 0u);
    ++Orvan_Timers::s_uFrameNumber;
    // This brings the animation from 0.1 to 0.25, inside the flag's range. The time then stands
    // still for all the cases below, so each call sees the same moment and only the ammunition
    // differs.
    xSling.UpdateTimers(0.15f, false);
    const struct
    {
        // Alternate ammunition runs from 3 to 12. Below 3 and above 12 the plain shot sounds, and
        // 10 does too although it lies between the two ends, so the choice is not a simple range
        // check.
        u32 uAmmo;
        const char* pszSound;
    } axCases[] = {{0, "plain"}, {2, "plain"}, {3, "pebble"}, {10, "plain"}, {12, "last"}, {13, "plain"}};
    for (const auto& c : axCases)
    {
        // The earlier shots are still sounding, so each case compares with the count just before
        // its call: exactly one more instance, and of the right sound.
        const u32 uBefore = Count(c.pszSound);
        pxPimm->PlaySlingshotFireSound(&xSling, uRelease, c.uAmmo);
        EXPECT_EQ(Count(c.pszSound), uBefore + 1) << c.uAmmo;
    }
    // No slingshot, or no such controller: nothing.
    const u32 uPlain = Count("plain");
    // The ammunition is 0 and the release flag is still set, so a wrong sound would be the plain
    // one, and its count alone has to stay as it was.
    pxPimm->PlaySlingshotFireSound(nullptr, uRelease, 0);
    pxPimm->PlaySlingshotFireSound(&xSling, Orvan_GetHashID("draw"), 0);
    EXPECT_EQ(Count("plain"), uPlain);
    // The buddy goes before the animation system is shut down.
    pxPimm.reset();
    Orvan_Animation_System::Shutdown();
}

TEST_F(BuddySounds, EachBuddyCarriesItsCharactersFlinchAndJumpSounds)
{
    ChunkFileWriter xLevel;
    // Flinch and jump alternate, two entries for each buddy. Every constant gets an event of its
    // own, sound0 to sound7, so a buddy with another character's sound fails on the pointer
    // comparison.
    const u32 auNames[] = {Dosk_ClientActor_BuddyDorb::SOUND_FLINCH, Dosk_ClientActor_BuddyDorb::SOUND_JUMP,
                           Pimm::SOUND_FLINCH,                       Pimm::SOUND_JUMP,
                           Dosk_ClientActor_BuddyYela::SOUND_FLINCH, Dosk_ClientActor_BuddyYela::SOUND_JUMP,
                           Dosk_ClientActor_BuddyTrune::SOUND_FLINCH, Dosk_ClientActor_BuddyTrune::SOUND_JUMP};
    for (u32 i = 0; i < 8; ++i)
    {
        SoundChunkWriter::Event e;
        e.xName = "sound" + std::to_string(i);
        e.iPlaybackType = 4;
        e.uMaxInstances = 1;
        e.xChildren = {{Orvan_GetHashID("s_fx\\tone"), 0}};
        SoundChunkWriter::AddEvent(xLevel, e);
        SoundChunkWriter::AddMapping(xLevel, auNames[i], Orvan_GetHashID(e.xName.c_str()));
    }
    // The level must be loaded before the buddies are made: nothing is updated here, so their
    // moves have their events from construction alone. Each temporary buddy lives until its
    // ExpectSounds call has returned.
    ASSERT_TRUE(LoadLevel(xLevel));
    ExpectSounds(*MakeBuddy<Dosk_ClientActor_BuddyDorb>(2000), "dorb");
    ExpectSounds(*MakeBuddy<Pimm>(2001), "pimm");
    ExpectSounds(*MakeBuddy<Dosk_ClientActor_BuddyYela>(2002), "yela");
    ExpectSounds(*MakeBuddy<Dosk_ClientActor_BuddyTrune>(2003), "trune");
}

TEST_F(Slingshot, DrawFireHoldAndPutAway)
{
    // Without the request flag a step changes nothing, so the draw below is caused by the flag and
    // not by the mere passing of an update.
    m_pxPimm->Step();
    EXPECT_EQ(m_pxPimm->GetSlingshotState(), Pimm::SLINGSHOT_NONE) << "not asked for";
    // Drawn on request: the server half's ranged skin is the slingshot's.
    m_pxPimm->SetCodeFlags(Pimm::CODE_SLINGSHOT);
    m_pxPimm->Step();
    EXPECT_EQ(m_pxPimm->GetSlingshotState(), Pimm::SLINGSHOT_DRAWING);
    EXPECT_NE(m_pxPimm->GetSlingshotModel(), nullptr);
    // The server half gets its ranged skin as soon as the draw begins, not when the shot is fired.
    EXPECT_EQ(m_pxServer->m_uRangedSkin, Pimm::SKIN_SLINGSHOT);
    // Animation 174 is the draw, and the whole list is compared so that no other request can have
    // come before it.
    EXPECT_EQ(m_pxPimm->m_auPlays, (std::vector<u32>{174}));
    // Fired: the server half is told to shoot.
    m_pxPimm->SetCodeFlags(0);
    // The draw has played out, so the shot follows even though the request has just been cleared.
    // The log must hold one fire message, not one for each update.
    m_pxPimm->Step();
    EXPECT_EQ(m_pxPimm->GetSlingshotState(), Pimm::SLINGSHOT_FIRED);
    EXPECT_EQ(m_pxServer->m_auFlags, (std::vector<u32>{Pimm::ANIM_FLAG_FIRE}));
    m_pxPimm->Step();
    EXPECT_EQ(m_pxPimm->GetSlingshotState(), Pimm::SLINGSHOT_HOLDING);
    EXPECT_EQ(m_pxPimm->m_auPlays.back(), 173u);
    // Held five seconds at most without another shot.
    for (int i = 1; i <= 5; ++i)
    {
        // The hold begins at 0, so the first step makes it 1 and the fifth makes it 5. At exactly
        // 5 the slingshot is still held, and only the sixth step puts it away.
        m_pxPimm->Step();
        EXPECT_EQ(m_pxPimm->GetSlingshotState(), Pimm::SLINGSHOT_HOLDING) << i;
        EXPECT_FLOAT_EQ(m_pxPimm->GetHoldingTime(), static_cast<float>(i));
    }
    m_pxPimm->Step();
    EXPECT_EQ(m_pxPimm->GetSlingshotState(), Pimm::SLINGSHOT_PUTTING_AWAY);
    EXPECT_EQ(m_pxPimm->m_auPlays.back(), 176u);
    // The server half loses its ranged skin when the putting away begins, while the model stays
    // until animation 176 is over, one step later.
    EXPECT_EQ(m_pxServer->m_uRangedSkin, 0u);
    m_pxPimm->Step();
    EXPECT_EQ(m_pxPimm->GetSlingshotState(), Pimm::SLINGSHOT_NONE);
    EXPECT_EQ(m_pxPimm->GetSlingshotModel(), nullptr);
}

TEST_F(Slingshot, AnotherShotRestartsTheHold)
{
    // The level has to be set before the draw, because that is when the skin is chosen and given
    // to the server half.
    Dosk_PlayerUpgrades::SetPimmSlingshotLevel(2);
    DrawAndFire();
    EXPECT_EQ(m_pxServer->m_uRangedSkin, Pimm::SKIN_SLINGSHOT_UPGRADED);
    for (int i = 0; i < 4; ++i)
        m_pxPimm->Step();
    ASSERT_FLOAT_EQ(m_pxPimm->GetHoldingTime(), 4.0f);
    // At 4 seconds, still within the limit, the flag leads straight from HOLDING back to FIRED
    // without a new draw. The holding time drops to 0 and a second fire message joins the one from
    // DrawAndFire.
    m_pxPimm->SetActorFlags(Pimm::FLAG_SHOOT_AGAIN, true);
    m_pxPimm->Step();
    EXPECT_EQ(m_pxPimm->m_auPlays.back(), 175u);
    EXPECT_EQ(m_pxPimm->GetSlingshotState(), Pimm::SLINGSHOT_FIRED);
    EXPECT_EQ(m_pxPimm->GetHoldingTime(), 0.0f);
    EXPECT_EQ(m_pxServer->m_auFlags.size(), 2u);
    // The flag is cleared so that it does not ask for yet another shot. One step leads back to
    // HOLDING at 0, and five more reach 5, which is still allowed. Had the old 4 seconds been
    // kept, the hold would have ended long before.
    m_pxPimm->SetActorFlags(Pimm::FLAG_SHOOT_AGAIN, false);
    m_pxPimm->Step();
    for (int i = 0; i < 5; ++i)
        m_pxPimm->Step();
    EXPECT_EQ(m_pxPimm->GetSlingshotState(), Pimm::SLINGSHOT_HOLDING) << "five seconds again";
}

TEST_F(Slingshot, PutAwayWhenTheShootingStops)
{
    const struct
    {
        const char* pszWhy;
        // Each row changes one condition and leaves the other two as they are while shooting goes
        // on, so each is shown to end the hold by itself.
        bool bStopFlag, bRangedWanted, bServer;
    } axRows[] = {{"the brain's stop flag", true, true, true},
                  {"the ranged attack no longer wanted", false, false, true},
                  {"no server half", false, true, false}};
    for (const auto& r : axRows)
    {
        DrawAndFire();
        ASSERT_EQ(m_pxPimm->GetSlingshotState(), Pimm::SLINGSHOT_HOLDING) << r.pszWhy;
        m_pxPimm->SetCodeFlags(r.bStopFlag ? Pimm::CODE_STOP : 0);
        // The flag is set while the server half still exists, since the third row removes it right
        // after.
        m_pxServer->SetNPCFlag(Dosk_ServerActor_NPC::NPC_RANGED_ATTACK, r.bRangedWanted);
        if (!r.bServer)
            m_pxServer.reset();
        // The hold has only just begun, so this one step cannot have reached the five second limit
        // and the row's condition must be the cause.
        m_pxPimm->Step();
        EXPECT_EQ(m_pxPimm->GetSlingshotState(), Pimm::SLINGSHOT_PUTTING_AWAY) << r.pszWhy;
        m_pxPimm->Step();
        EXPECT_EQ(m_pxPimm->GetSlingshotModel(), nullptr) << r.pszWhy;
        // Everything the row changed is put back, including a new server half if it was removed,
        // because the next DrawAndFire needs all three conditions.
        m_pxPimm->SetCodeFlags(0);
        if (!m_pxServer)
            m_pxServer = std::make_unique<ShooterServer>(GUID);
        m_pxServer->SetNPCFlag(Dosk_ServerActor_NPC::NPC_RANGED_ATTACK, true);
    }
    // Hidden: gone at once.
    DrawAndFire();
    // No Step comes between the call and the checks, so the model is gone without a put-away
    // animation.
    m_pxPimm->SetInvisibleByCutscene(true);
    EXPECT_EQ(m_pxPimm->GetSlingshotState(), Pimm::SLINGSHOT_NONE);
    EXPECT_EQ(m_pxPimm->GetSlingshotModel(), nullptr);
}

TEST_F(Sparkles, TheMobBuddyWearsHairSparklesAndANecklaceOrAHairband)
{
    const struct
    {
        // The markers are handed to Wear as three for the hair, then the necklace, which gives
        // them the indices 0 to 3. Thus 3 is the necklace's own marker and 0 the first of the
        // hair. The hairband also has 13 beads where the necklace has 12.
        u32 uSkin;
        u32 uBeads;
        int iAttachMarker;
    } axRows[] = {{0x12345678, 12, 3}, {Trune::SKIN_WITH_HAIRBAND, 13, 0}};
    for (const auto& r : axRows)
    {
        Trune& rxTrune = Wear(r.uSkin == Trune::SKIN_WITH_HAIRBAND ? "hairband" : "necklace",
                              {Trune::MARKER_HAIR[0], Trune::MARKER_HAIR[1], Trune::MARKER_HAIR[2], Trune::MARKER_NECKLACE},
                              r.uSkin);
        rxTrune.Update();
        const u32 auHairPoints[] = {2, 3, 1};
        for (u32 i = 0; i < 3; ++i)
        {
            const Dosk_PFX_ParticleObject* pxHair = Effect(rxTrune.GetHairEffect(i));
            ASSERT_NE(pxHair, nullptr) << i;
            EXPECT_EQ(pxHair->GetParticleCount(), auHairPoints[i]);
            // The outline ID holds the model's line ID from bit 8 upwards and 0x5D in the low
            // byte, which ties the sparkles to the model they belong to.
            EXPECT_EQ(pxHair->m_uOutlineID, (Dosk_SpecialFX::GetLineID(rxTrune.GetAnimation()) << 8) | 0x5Du);
        }
        const Dosk_PFX_ParticleObject* pxNecklace = Effect(rxTrune.GetNecklaceEffect());
        ASSERT_NE(pxNecklace, nullptr) << std::hex << r.uSkin;
        EXPECT_EQ(pxNecklace->GetParticleCount(), r.uBeads);
        const Orvan_AnimationAttachment* pxAttachment = rxTrune.GetAnimation()->GetAttachmentByID(Trune::ATTACH_NECKLACE);
        ASSERT_NE(pxAttachment, nullptr);
        EXPECT_EQ(pxAttachment->GetMarkerIndex(), r.iAttachMarker) << "hairband at the first hair marker";
        // Hiding hides them all; showing shows them again.
        rxTrune.SetInvisibleByCutscene(true);
        // The same effect pointer is read before, during and after the hiding, so the effects are
        // switched off and on again and not destroyed and made anew.
        EXPECT_EQ(pxNecklace->m_uEnabled, 0u);
        EXPECT_EQ(Effect(rxTrune.GetHairEffect(1))->m_uEnabled, 0u);
        rxTrune.SetInvisibleByCutscene(false);
        EXPECT_EQ(pxNecklace->m_uEnabled, 1u);
        EXPECT_EQ(Effect(rxTrune.GetHairEffect(1))->m_uEnabled, 1u);
    }
    // A model without the hair markers: marked failed, and never tried again.
    Trune& rxBare = Wear("bare", {Trune::MARKER_NECKLACE}, 0x12345678);
    rxBare.Update();
    EXPECT_EQ(rxBare.GetHairEffect(0), ORVAN_PFX_ID_FAILED);
    EXPECT_EQ(rxBare.GetHairEffect(2), ORVAN_PFX_ID_FAILED);
    // The count is taken after the first update has already failed. An unchanged count after the
    // second shows that nothing was made again, neither for the hair nor for the necklace.
    const u32 uEffects = Orvan_PFX_System::s_xHandler.GetEffectCount();
    rxBare.Update();
    EXPECT_EQ(Orvan_PFX_System::s_xHandler.GetEffectCount(), uEffects);
}

TEST_F(Sparkles, TheMobBuddyCarriesTheBabyWithHairOrWithEyelashes)
{
    typedef Dosk_OnModelAnimation_System OnModel;
    // The baby and its two possible extras are found by these names, so all three skins are filed
    // before any buddy is updated. Both extras exist in both rows, and only her own skin decides
    // which one is worn.
    SkinMaker::MakeSkin("wibb", {OnModel::MARKER_HEAD, OnModel::MARKER_HAIR});
    SkinMaker::MakeSkin("wibb_hair");
    SkinMaker::MakeSkin("wibb_eyelashes");
    SpecialActorTest::AddAnimation(Trune::ANIM_BABY, 2.0f);
    // The marker on her model has the same hash as the baby's skin name.
    const u32 uWibbMarker = Orvan_GetHashID("wibb");
    // Her skin: the baby's hair, or the eyelashes on the hairband skin.
    const struct
    {
        const char* pszSkin;
        u32 uSkinHash;
        int iWorn, iNotWorn;
    } axRows[] = {{"armful", 0x12345678, OnModel::ID_WIBB_HAIR, OnModel::ID_WIBB_EYELASHES},
                  {"armful_hairband", Trune::SKIN_WITH_HAIRBAND, OnModel::ID_WIBB_EYELASHES, OnModel::ID_WIBB_HAIR}};
    for (const auto& r : axRows)
    {
        Trune& rxTrune = Wear(r.pszSkin, {uWibbMarker}, r.uSkinHash);
        rxTrune.Update();
        // The baby is a second model attached to hers, and its extra is attached to the baby in
        // turn, so the checks below go down two levels.
        const Orvan_AnimationAttachment* pxLink = rxTrune.GetAnimation()->GetAttachmentByID(OnModel::ID_WIBB);
        ASSERT_NE(pxLink, nullptr) << r.pszSkin;
        Orvan_Animation* pxBaby = pxLink->GetAttachedAnimation();
        EXPECT_EQ(rxTrune.GetBabyModel(), pxBaby);
        const Orvan_AnimationController_Animation* pxLoop = pxBaby->GetControllerAnimationFromHash(Trune::ANIM_BABY);
        ASSERT_NE(pxLoop, nullptr) << r.pszSkin;
        // A looping controller that has not finished keeps the two second animation going for as
        // long as she carries the baby.
        EXPECT_TRUE(pxLoop->GetFlags() & Orvan_AnimationController::FLAG_LOOP);
        EXPECT_FALSE(pxLoop->IsFinished());
        EXPECT_NE(pxBaby->GetAttachmentByID(r.iWorn), nullptr) << r.pszSkin;
        EXPECT_EQ(pxBaby->GetAttachmentByID(r.iNotWorn), nullptr) << r.pszSkin;
        // Made once.
        rxTrune.Update();
        EXPECT_EQ(rxTrune.GetBabyModel(), pxBaby);
    }
    // No place for the baby on the model: none, and no harm done.
    Trune& rxBare = Wear("armless", {}, 0x12345678);
    // Two updates, so the missing place is met both on the first try and again later.
    rxBare.Update();
    rxBare.Update();
    EXPECT_EQ(rxBare.GetBabyModel(), nullptr);
    EXPECT_EQ(rxBare.GetAnimation()->GetAttachmentByID(OnModel::ID_WIBB), nullptr);
}

TEST_F(Sparkles, TheBabysHeadFollowsTheSecondCameraThroughTheFacesViewCopy)
{
    typedef Dosk_OnModelAnimation_System OnModel;
    SkinMaker::MakeSkin("wibb", {OnModel::MARKER_HEAD});
    // Her model needs both markers: one for the baby and one for her own face animation.
    SkinMaker::MakeSkin("faced", {Orvan_GetHashID("wibb"), OnModel::MARKER_HEAD});
    const u32 uFace = 0x51F0E5;
    SpecialActorTest::AddAnimation(uFace, 1.0f);
    Orvan_Entity_System::NextClientGuid = 2003;
    std::unique_ptr<FacedTrune> pxTrune(new FacedTrune());
    Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
    pxTrune->SetSkin(Orvan_GetHashID("faced"));
    // The first update attaches the baby, and the face is set only after that. The pointer to the
    // baby read below depends on this update.
    pxTrune->Update();
    pxTrune->SetFace(uFace);
    ASSERT_TRUE(pxTrune->GetActorFlags() & Trune::FLAG_ON_MODEL_ANIM_READY);
    Orvan_Animation* pxBaby = pxTrune->GetAnimation()->GetAttachmentByID(OnModel::ID_WIBB)->GetAttachedAnimation();
    // One camera: the face's view copy carries no baby, so the baby is left alone.
    Orvan_Camera::SetNumberOfCameras(1);
    // The stamp 5 is a mark set by hand. If it survives the update the baby's bones were not
    // worked out again, and any other value means that they were.
    pxBaby->m_uBoneDataStamp = 5;
    pxTrune->UpdateOnModelAnim();
    EXPECT_EQ(pxBaby->m_uBoneDataStamp, 5u);
    // Two cameras: the view copy carries the baby's copy, and the baby is posed again.
    Orvan_Camera::SetNumberOfCameras(2);
    pxTrune->UpdateOnModelAnim();
    EXPECT_NE(pxBaby->m_uBoneDataStamp, 5u) << "its bones worked out again for the head";
    // The camera count and index are static, so they are put back for the tests that come after.
    Orvan_Camera::SetNumberOfCameras(1);
    Orvan_Camera::SetCameraIndex(0);
    pxTrune.reset();
}
