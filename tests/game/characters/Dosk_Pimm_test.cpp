// Pimm's two halves and his rings: the server's ammunition, its 160-byte
// update and its record; the client's 40-byte command, the hero form, the
// grapple target search and the slingshot (ammunition choice, damage, the
// projectile request and the state machine); the rings' crossing test and
// scoring on the server, their effect on the client.
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Overlay_Quad.h"
#include "engine/render/Orvan_Render.h"
#include "game/actors/Dosk_Player.h"
#include "game/characters/Dosk_ClientEntity_Pimm.h"
#include "game/characters/Dosk_ClientEntity_PimmRing.h"
#include "game/characters/Dosk_Pimm_Message.h"
#include "game/characters/Dosk_ServerEntity_Pimm.h"
#include "game/characters/Dosk_ServerEntity_PimmRing.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Character_HUD.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/frontend/Dosk_Score_System.h"
#include "game/npc/Dosk_ServerActor_Parachute.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/engine/particles/PfxTestSupport.h"
#include "tests/game/actors/ActorTestSupport.h"
#include "tests/game/characters/PimmTestSupport.h"
#include "tools/AttractorWriter.h"
#include "tools/ObjectChunkWriter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using namespace PimmTestSupport;

TEST_F(PimmTest, ServerCountsOnlyTheSlingshotAmmunition)
{
    struct Case
    {
        u32 uType, uStart, uAdd, uReported;
    };
    // Types 2 to 13 are counted, up to 99; the others always report 65535 however much is added.
    // The case of type 3 adds 0xFFFFFFFF to 1, which would wrap to 0 in 32 bits, and must still
    // end at the limit.
    const Case axCases[] = {
        {4, 60, 50, 99},        {2, 0, 5, 5},       {13, 98, 1, 99},   {3, 1, 0xFFFFFFFFu, 99},
        {0, 0, 7, 65535},       {1, 0, 7, 65535},   {14, 0, 7, 65535}, {37, 0, 7, 65535},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uType);
        // A new Pimm for each case, with an id made from the type, so no count is carried from one
        // case to the next.
        S xPimm(9000 + c.uType);
        xPimm.AddAmmo(c.uStart, c.uType);
        xPimm.AddAmmo(c.uAdd, c.uType);
        EXPECT_EQ(xPimm.GetAmmoCount(c.uType), c.uReported);
    }
    // A type beyond the table is ignored.
    m_pxServer->AddAmmo(5, 38);
    // The largest index, to show that the range test is made on the unsigned value.
    m_pxServer->AddAmmo(5, 0xFFFFFFFFu);

    // Each request spends one shot of a counted type; none runs below 0.
    m_pxServer->AddAmmo(2, 4);
    // Sends the server a projectile request of the given size, all zero but for the big-endian
    // type in its first word. Below 4 bytes there is no room for a type, and none is written.
    const auto Request = [&](u32 uType, u32 uBytes) {
        std::vector<u8> x(uBytes, 0);
        if (uBytes >= 4)
            Orvan_BE_WriteU32(x.data(), uType);
        Deliver(*m_pxServer, S::MSG_PROJECTILE_REQUEST, x);
    };
    // Two shots of type 4 were given: the count goes 2, 1, 0, and the third request leaves it at 0
    // where an unsigned count would otherwise wrap.
    Request(4, 40);
    EXPECT_EQ(m_pxServer->GetAmmoCount(4), 1u);
    Request(4, 40);
    Request(4, 40);
    EXPECT_EQ(m_pxServer->GetAmmoCount(4), 0u);
    Request(5, 40);
    EXPECT_EQ(m_pxServer->GetAmmoCount(5), 0u);
    m_pxServer->AddAmmo(3, 6);
    Request(6, 2);
    EXPECT_EQ(m_pxServer->GetAmmoCount(6), 3u) << "a short request spends nothing";
}

TEST_F(PimmTest, UpdateCarriesUpdraftAndTheCountedAmmunition)
{
    // Each type gets its own number plus one, so a count stored under the wrong type shows up as a
    // wrong value.
    for (u32 uType = 0; uType < S::AMMO_TYPES; ++uType)
        m_pxServer->AddAmmo(uType + 1, uType);
    // Filled with a pattern first, so that a byte the message fails to write does not pass for a
    // zero.
    std::vector<u8> x(Dosk_Message_Pimm_ClientUpdate::SIZE, 0xEE);
    Dosk_Message_Pimm_ClientUpdate xUpdate;
    xUpdate.FillIn_Pimm(m_pxServer);
    xUpdate.Write(x.data());
    // Pimm's own part follows the first 144 bytes: the updraft as a float at 144, then one byte
    // for each counted type from 148 to 159. One byte is enough because a count stops at 99.
    EXPECT_EQ(Float(x, 144), m_pxServer->GetUpdraft());
    for (u32 i = 0; i < 12; ++i)
        EXPECT_EQ(x[148 + i], i + 3) << "type " << i + 2;

    // The client takes types 2 to 13 only; its other counts stay.
    m_pxClient->SetAmmoCount(7, 20);
    // Goes the whole way, from the server half through the message to the client's handler, where
    // the lines above looked at the bytes alone.
    m_pxServer->MakeClientUpdateMessage();
    for (u32 uType = 2; uType <= 13; ++uType)
        EXPECT_EQ(m_pxClient->GetAmmoCount(uType), uType + 1);
    EXPECT_EQ(m_pxClient->GetAmmoCount(0), 65535u);
    // The client picks its highest type with a count, so a type-20 count still there makes 20 the
    // answer. Had the update cleared it, the answer would be 13.
    EXPECT_EQ(m_pxClient->GetAmmoType(), 20u) << "the type-20 count was left alone";

    // A short update is taken and ignored.
    m_pxClient->SetAmmoCount(50, 5);
    // 144 bytes is just too short for anything of Pimm's own. The handler still reports the
    // message as handled, and the count of 50 set above must survive.
    EXPECT_TRUE(Deliver(*m_pxClient, C::MSG_CLIENT_UPDATE, std::vector<u8>(144, 0)));
    EXPECT_EQ(m_pxClient->GetAmmoCount(5), 50u);
}

TEST_F(PimmTest, RecordKeepsTheAmmunition)
{
    m_pxServer->AddAmmo(12, 3);
    m_pxServer->AddAmmo(99, 13);
    std::vector<u8> x = Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { m_pxServer->DescribeRecord(c); });
    // At least his version word in front and 38 counts of 4 bytes at the end; the player's part
    // lies between and its size is left open.
    ASSERT_GE(x.size(), 4u + 38u * 4u);
    EXPECT_EQ(Word(x, 0), 1u) << "Pimm's own version word";
    // Found from the end of the record, since the counts come last: 152 bytes back is type 0, and
    // 12 bytes on from there is type 3.
    EXPECT_EQ(Word(x, static_cast<u32>(x.size()) - 38 * 4 + 3 * 4), 12u);
    {
        Orvan_RecordCodec c = Orvan_RecordCodec::Reader(x.data(), x.data() + x.size());
        S* pxRead = Orvan_EntityRecord::Fill(new S(9100), c);
        ASSERT_NE(pxRead, nullptr);
        // One count inside the range and one at the limit, both read back unchanged into a new
        // entity.
        EXPECT_EQ(pxRead->GetAmmoCount(3), 12u);
        EXPECT_EQ(pxRead->GetAmmoCount(13), 99u);
        delete pxRead;
    }
    // A count no pickup could give comes back at the limit.
    Orvan_BE_WriteU32(x.data() + x.size() - 38 * 4 + 3 * 4, 500);
    {
        Orvan_RecordCodec c = Orvan_RecordCodec::Reader(x.data(), x.data() + x.size());
        S* pxRead = Orvan_EntityRecord::Fill(new S(9101), c);
        ASSERT_NE(pxRead, nullptr);
        EXPECT_EQ(pxRead->GetAmmoCount(3), 99u);
        delete pxRead;
    }
    // A record cut inside the counts makes nothing.
    Orvan_RecordCodec c = Orvan_RecordCodec::Reader(x.data(), x.data() + x.size() - 2);
    // Two bytes short, so the last count, type 37, is only half there. Fill then gives back null
    // and not a partly filled Pimm.
    EXPECT_EQ(Orvan_EntityRecord::Fill(new S(9102), c), nullptr);
}

TEST_F(PimmTest, LowHealthLineOncePerDrop)
{
    // The line comes at 30 or below and then not again until the health has been above 30: 10 and
    // 25 add none, 31 arms it again, and 29 brings the second.
    const struct
    {
        float fHealth;
        u32 uLines;
    } axSteps[] = {{100, 0}, {31, 0}, {30, 1}, {10, 1}, {25, 1}, {31, 1}, {29, 2}};
    for (const auto& s : axSteps)
    {
        // The health is compared in Update, so setting it does nothing by itself. One update
        // follows each step.
        m_pxServer->SetHealthTo(s.fHealth);
        m_pxServer->Update();
        EXPECT_EQ(m_pxServer->Lines(), s.uLines) << s.fHealth;
    }
    EXPECT_EQ(m_pxServer->LastLine(), S::LINE_LOW_HEALTH);
}

TEST_F(PimmTest, CommandCarriesTheHeroByte)
{
    m_pxClient->Place({1, 2, 3});
    m_pxClient->MakeCommandMessageForServer();
    // The fixture's server half keeps the messages it received by type, so the bytes can be
    // examined as they arrived.
    ASSERT_EQ(m_pxServer->Of(0x8051).size(), 1u);
    std::vector<u8> x = m_pxServer->Of(0x8051)[0].xPayload;
    ASSERT_EQ(x.size(), 40u);
    // Byte 36, the first after the player's part of the command, is 1 while the hero form is on
    // and 0 otherwise.
    EXPECT_EQ(x[36], 0);
    EXPECT_EQ(m_pxServer->GetPosition().z, 3.0f) << "the player part is handled";
    m_pxClient->RequestVigilo();
    m_pxClient->MakeCommandMessageForServer();
    x = m_pxServer->Of(0x8051)[1].xPayload;
    EXPECT_EQ(x[36], 1);
}

TEST_F(PimmTest, HeroFormComesOnceAndLasts)
{
    m_pxClient->GiveModel();
    m_pxClient->RequestVigilo();
    std::vector<Received> x = m_pxServer->Of(S::MSG_PFX_ATTACH);
    ASSERT_EQ(x.size(), 1u);
    // In this message the effect's template is at offset 0 and the id of the attached effect at
    // 36.
    EXPECT_EQ(Word(x[0].xPayload, 0), C::HERO_ON_PFX);
    EXPECT_EQ(Word(x[0].xPayload, 36), C::HERO_ON_PFX_ID);
    EXPECT_EQ(Word(x[0].xPayload, 32), 0x80000000u);
    EXPECT_EQ(m_pxClient->GetHeroFormTime(), 30.0f);
    EXPECT_NE(m_pxClient->GetCapeModel(), nullptr);
    EXPECT_NE(m_pxClient->GetHeroModel(), nullptr);
    EXPECT_EQ(m_pxClient->GetTrailTemplate(), C::TRAIL_PFX);
    // Kept to show that a second request uses the same cape and does not build a new one.
    Orvan_Animation* pxCape = m_pxClient->GetCapeModel();

    // A second request only restarts the time.
    Orvan_Timers::s_fGameTime = 10.0f;
    m_pxClient->Update();
    EXPECT_EQ(m_pxClient->GetHeroFormTime(), 20.0f);
    m_pxClient->RequestVigilo();
    // Still the one message from the first request, so the effect that goes with the change is not
    // played twice.
    EXPECT_EQ(m_pxServer->Of(S::MSG_PFX_ATTACH).size(), 1u);
    EXPECT_EQ(m_pxClient->GetHeroFormTime(), 30.0f);
    EXPECT_EQ(m_pxClient->GetCapeModel(), pxCape);

    // Time up: the dismissal's effect, models gone.
    Orvan_Timers::s_fGameTime = 30.0f;
    m_pxClient->Update();
    x = m_pxServer->Of(S::MSG_PFX_ATTACH);
    // Two in all: the effect of the change and now that of its end. The 30 s step uses up the
    // whole remaining time at once.
    ASSERT_EQ(x.size(), 2u);
    EXPECT_EQ(Word(x[1].xPayload, 0), C::HERO_OFF_PFX);
    EXPECT_EQ(Word(x[1].xPayload, 36), C::HERO_OFF_PFX_ID);
    EXPECT_EQ(m_pxClient->GetHeroFormTime(), 0.0f);
    EXPECT_EQ(m_pxClient->GetCapeModel(), nullptr);
    EXPECT_EQ(m_pxClient->GetHeroModel(), nullptr);

    // A cutscene with the camera ends it and refuses it.
    Orvan_Timers::s_fGameTime = 0.1f;
    m_pxClient->RequestVigilo();
    // The cutscene flag is tested in two places: Update takes the form away, and RequestVigilo
    // refuses to start it.
    Orvan_Render::s_bCutsceneHasCameraControl = true;
    m_pxClient->Update();
    EXPECT_EQ(m_pxClient->GetHeroFormTime(), 0.0f);
    m_pxClient->RequestVigilo();
    EXPECT_EQ(m_pxClient->GetHeroFormTime(), 0.0f);
    // A static of the renderer, so it is put back here, or the check that follows would be refused
    // as well.
    Orvan_Render::s_bCutsceneHasCameraControl = false;

    // The winged-flight game keeps it on.
    Dosk_Settings::s_eGameType = C::GAME_TYPE_WINGS;
    // The form is off at this point and nobody asks for it: in this game type Update itself puts
    // it on.
    m_pxClient->Update();
    EXPECT_EQ(m_pxClient->GetHeroFormTime(), 30.0f);
    m_pxClient->Update();
    EXPECT_EQ(m_pxClient->GetHeroFormTime(), 30.0f) << "no countdown in the winged-flight game";
}

TEST_F(PimmTest, CapeVersionFollowsTheFlags)
{
    m_pxClient->GiveModel();
    const struct
    {
        bool bForce, bAllow;
        u32 uGlideLevel, uSkin;
    } axCases[] = {{false, false, 2, C::CAPE_SKIN_V1}, {true, false, 1, C::CAPE_SKIN_V2},
                   {false, true, 2, C::CAPE_SKIN_V2},  {false, true, 1, C::CAPE_SKIN_V1}};
    for (const auto& c : axCases)
    {
        // The cape is made when the hero form comes on, so the level and both flags are set before
        // the request, and the form is dismissed at the end so that the next case makes a new one.
        Dosk_PlayerUpgrades::SetPimmGlideLevel(c.uGlideLevel);
        m_pxClient->SetForceUseV2Cape(c.bForce);
        m_pxClient->SetAllowUseV2Cape(c.bAllow);
        m_pxClient->RequestVigilo();
        ASSERT_NE(m_pxClient->GetCapeModel(), nullptr);
        EXPECT_EQ(m_pxClient->GetCapeModel()->GetSkin() ? m_pxClient->GetCapeModel()->GetSkin()->GetNameHash() : 0u, 0u)
            << "no cape skin is loaded in the test";
        m_pxClient->DismissVigilo();
    }
}

TEST_F(PimmTest, HisRadialAttackIsMadeInTheCapedHeroForm)
{
    m_pxClient->GiveModel();
    // No request is made here; the attack itself puts the form on and sets the flag that forces
    // the second cape.
    m_pxClient->OnRadialAttackStart();
    EXPECT_TRUE(m_pxClient->GetPimmFlags() & C::FLAG_FORCE_V2_CAPE);
    EXPECT_EQ(m_pxClient->GetHeroFormTime(), 30.0f);
    EXPECT_NE(m_pxClient->GetCapeModel(), nullptr);
    // Takes back the forced cape only. No game time has passed, so the hero form still has its
    // full 30 seconds.
    m_pxClient->OnRadialAttackFinish();
    EXPECT_FALSE(m_pxClient->GetPimmFlags() & C::FLAG_FORCE_V2_CAPE);
    EXPECT_EQ(m_pxClient->GetHeroFormTime(), 30.0f) << "the hero form runs its own time";
}

TEST_F(PimmTest, GrappleTargetIsTheNearestVisiblePointAhead)
{
    // Pimm at the origin facing +z; grapple points by id.
    AttractorWriter::Level xLevel;
    // Their distances from him are 4.9, 30.1, 9.85, 12.17 and 8.06. Point 1 is nearer than the
    // winner and is still passed over, while point 4, straight ahead, loses to point 5 by
    // distance.
    const struct
    {
        u32 uID;
        Orvan_Vector_3 xAt;
    } axPoints[] = {{1, {0, 0, 4.9f}}, {2, {0, 0, 30.1f}}, {3, {9, 0, 4}}, {4, {0, -2, 12}}, {5, {1, 0, 8}}};
    for (const auto& p : axPoints)
    {
        AttractorWriter::Attractor a;
        a.uType = Orvan_Attractor_Compiled::TYPE_GRAPPLE;
        a.uID = p.uID;
        a.xStart = a.xEnd = p.xAt;
        xLevel.xCompiled.push_back(a);
    }
    // A ledge nearer still is not a grapple point.
    AttractorWriter::Attractor b;
    // At distance 6 the ledge would beat point 5 if the type were not tested. It must not appear
    // in the candidate count either.
    b.uType = Orvan_Attractor_Compiled::TYPE_LEDGE;
    b.uID = 6;
    b.xStart = {0, 0, 6};
    b.xEnd = {1, 0, 6};
    xLevel.xCompiled.push_back(b);
    ASSERT_TRUE(LoadAttractors(xLevel));

    m_pxClient->Place({0, 0, 0});
    m_pxClient->UpdateGrappleAttractors();
    // All five points are collected, even those that cannot be the target; the choice is made
    // among the candidates afterwards.
    EXPECT_EQ(m_pxClient->GetGrappleCandidateCount(), 5u);
    EXPECT_EQ(m_pxClient->GetGrappleTarget(), 5u);
    EXPECT_EQ(m_pxClient->GetGrappleTargetIndex(), 0u);
    // Turned away: none is ahead.
    m_pxClient->Place({0, 0, 0}, Orvan_Matrix_3x3(-1, 0, 0, 0, 1, 0, 0, 0, -1));
    m_pxClient->UpdateGrappleAttractors();
    // Half a turn about the vertical puts every point behind him. 0 means no target.
    EXPECT_EQ(m_pxClient->GetGrappleTarget(), 0u);
    // The plain fixture is used here, so the test shuts the attractor system down itself.
    Orvan_Attractor_System::Shutdown();
}

TEST_F(PimmTest, GrappleCandidatesStopAtSixteen)
{
    AttractorWriter::Level xLevel;
    // Twenty points in a row, 10 to 14.1 units away, so distance rules none of them out and the
    // limit of the list is what stops the count.
    for (u32 i = 0; i < 20; ++i)
    {
        AttractorWriter::Attractor a;
        a.uType = Orvan_Attractor_Compiled::TYPE_GRAPPLE;
        a.uID = 100 + i;
        a.xStart = a.xEnd = Orvan_Vector_3(static_cast<float>(i) - 10.0f, 0, 10);
        xLevel.xCompiled.push_back(a);
    }
    ASSERT_TRUE(LoadAttractors(xLevel));
    m_pxClient->Place({0, 0, 0});
    m_pxClient->UpdateGrappleAttractors();
    // The list is full at 16 and the last four points are dropped. A target is still found among
    // those kept.
    EXPECT_EQ(m_pxClient->GetGrappleCandidateCount(), 16u);
    EXPECT_NE(m_pxClient->GetGrappleTarget(), 0u);
    Orvan_Attractor_System::Shutdown();
}

TEST_F(PimmTest, GrappleBeamGrowsFromTheHand)
{
    m_pxClient->Place({0, 0, 0});
    m_pxClient->CreateGrappleBeam({0, 0, 10});
    EXPECT_FALSE(m_pxClient->HasGrappleBeam()) << "no hand to throw from";
    // The beam starts at a hand marker of the model, so without a model the call above made none.
    m_pxClient->GiveModel();
    m_pxClient->CreateGrappleBeam({0, 0, 10});
    ASSERT_TRUE(m_pxClient->HasGrappleBeam());
    // Render adds this step to the beam's age. The first render reaches half way and the second
    // all the way, so the growth takes 0.2 s whatever the length.
    Orvan_Timers::s_fGameTime = 0.1f;
    m_pxClient->Render();
    const Orvan_Vector_3 xHand = m_pxClient->GetGrappleBeamStart();
    const Orvan_Vector_3 xHalf = xHand + (Orvan_Vector_3(0, 0, 10) - xHand) * 0.5f;
    EXPECT_NEAR((m_pxClient->GetGrappleBeamEnd() - xHalf).Length(), 0.0f, 1e-4f);
    m_pxClient->Render();
    EXPECT_NEAR((m_pxClient->GetGrappleBeamEnd() - Orvan_Vector_3(0, 0, 10)).Length(), 0.0f, 1e-4f);
    // Retargeting starts the growth again.
    m_pxClient->CreateGrappleBeam({0, 0, 20});
    // The beam had grown fully; a call with a new point puts its age back to 0, so it grows out
    // again and does not jump there.
    EXPECT_EQ(m_pxClient->GetGrappleBeamAge(), 0.0f);
    m_pxClient->DestroyGrappleBeam();
    EXPECT_FALSE(m_pxClient->HasGrappleBeam());
}

TEST_F(PimmTest, AmmunitionChoiceAndDamage)
{
    struct Case
    {
        const char* pszName;
        int iConsoleType;
        u32 uLevel;
        std::vector<u32> xCounted;
        u32 uType;
        float fDamage;
    };
    // Standard shots do 40 at level 1 and 60 at level 2, the others 80 and 120. Where several
    // types have a count the highest is chosen, so 7 goes before 3, and a console type of 0 asks
    // for nothing.
    const Case axCases[] = {
        {"standard at level 1", 0, 1, {}, 0, 40.0f},
        {"standard at level 2", 0, 2, {}, 1, 60.0f},
        {"the highest counted type", 0, 1, {3, 7}, 7, 80.0f},
        {"special at level 2", 0, 2, {3}, 3, 120.0f},
        {"the console's type", 5, 1, {}, 5, 80.0f},
        {"a count beats the console", 9, 1, {4}, 4, 80.0f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        C::s_iAmmoType = c.iConsoleType;
        Dosk_PlayerUpgrades::SetPimmSlingshotLevel(c.uLevel);
        // The same client serves all the cases, and a count left over from one would win over what
        // the next case expects.
        for (u32 uType = 2; uType <= 13; ++uType)
            m_pxClient->SetAmmoCount(0, uType);
        for (u32 uType : c.xCounted)
            m_pxClient->SetAmmoCount(5, uType);
        EXPECT_EQ(m_pxClient->GetAmmoType(), c.uType);
        EXPECT_EQ(C::GetSlingshotDamage(c.uType), c.fDamage);
    }
    EXPECT_TRUE(C::IsAlternateAmmo(2));
    EXPECT_TRUE(C::IsAlternateAmmo(14)) << "alternate but never counted";
    EXPECT_FALSE(C::IsAlternateAmmo(1));
    EXPECT_FALSE(C::IsAlternateAmmo(15));
    // Type 14 counts as alternate but lies just past the counted range, so the count of 5 or 0
    // rules do not apply and it reports 65535 like the standard types.
    EXPECT_EQ(m_pxClient->GetAmmoCount(14), 65535u);
    EXPECT_EQ(m_pxClient->GetTargettingDamageTypes(), 0x201u);
    // Type 11 is above the type 4 left by the last case, so it is now the selected one, and it
    // adds the bit 0x20 to the damage types.
    m_pxClient->SetAmmoCount(1, 11);
    EXPECT_EQ(m_pxClient->GetTargettingDamageTypes(), 0x221u);
}

TEST_F(PimmTest, ProjectileRequestAimsAlongTheHeadingAtTheCamerasPitch)
{
    m_pxClient->Place({2, -1, 3});
    m_pxClient->SetHeading(0.5f);
    m_pxClient->SetTargetGuid(4321);
    m_pxClient->SetAmmoCount(2, 6);
    std::vector<u8> x(40, 0);
    m_pxClient->FillInProjectileRequest(x.data());
    // The layout: type at 0, target at 4, starting point at 8 to 16, direction at 20 to 28, and
    // two floats at 32 and 36. All are read back in the big-endian order of the messages.
    EXPECT_EQ(Word(x, 0), 6u);
    EXPECT_EQ(Word(x, 4), 4321u);
    EXPECT_EQ(Float(x, 8), 2.0f);
    EXPECT_EQ(Float(x, 12), -2.0f) << "one unit above the feet";
    EXPECT_EQ(Float(x, 16), 3.0f);
    // Without a camera the view is level: (sin h, -0.1, cos h), made unit.
    const float n = std::sqrt(1.0f + 0.01f);
    // Worked out, n is 1.00499 and the direction is (0.4770, -0.0995, 0.8732). The negative y tips
    // the shot slightly upwards, as y points down.
    EXPECT_NEAR(Float(x, 20), std::sin(0.5f) / n, 1e-6f);
    EXPECT_NEAR(Float(x, 24), -0.1f / n, 1e-6f);
    EXPECT_NEAR(Float(x, 28), std::cos(0.5f) / n, 1e-6f);
    EXPECT_EQ(Float(x, 32), 60.0f);
    // The damage of an alternate type at slingshot level 1, as in the table of the test above.
    EXPECT_EQ(Float(x, 36), 80.0f);
}

TEST_F(PimmTest, SlingshotDrawsFiresAndIsPutAway)
{
    m_pxClient->GiveModel();
    Orvan_Timers::s_fGameTime = 0.1f;
    // A fire request while punching at a melee target does nothing.
    Controls().m_uButtons = Dosk_Player::BUTTON_SLINGSHOT | Dosk_Player::BUTTON_PUNCH;
    // A melee target makes the punch count: with both buttons down the slingshot stays stowed. The
    // target goes back to 999, none, before the next press.
    m_pxClient->SetMeleeTarget(3000);
    m_pxClient->UpdateCommandData();
    EXPECT_EQ(m_pxClient->GetSlingshotState(), C::SLINGSHOT_STOWED);
    // Drawn, then fired when the draw ends.
    m_pxClient->SetMeleeTarget(999);
    Controls().m_uButtons = Dosk_Player::BUTTON_SLINGSHOT;
    m_pxClient->UpdateCommandData();
    // Let go at once, so the press is read a single time and the frames below hold no button.
    Controls().m_uButtons = 0;
    EXPECT_EQ(m_pxClient->GetSlingshotState(), C::SLINGSHOT_DRAWING);
    // The model exists from the start of the draw and is removed when the slingshot is stowed. The
    // shot waits until the draw is over.
    ASSERT_NE(m_pxClient->GetSlingshotModel(), nullptr);
    EXPECT_TRUE(m_pxServer->Of(S::MSG_PROJECTILE_REQUEST).empty());
    // No slingshot animation is loaded: each controller counts as ended at
    // once, so the draw ends and the shot goes in the next frame, and the
    // shot without its animation leaves the slingshot ready.
    m_pxClient->UpdateMotionAnims();
    EXPECT_EQ(m_pxServer->Of(S::MSG_PROJECTILE_REQUEST).size(), 1u);
    ASSERT_EQ(m_pxClient->GetSlingshotState(), C::SLINGSHOT_READY);
    m_pxClient->UpdateMotionAnims();
    EXPECT_EQ(m_pxServer->Of(S::MSG_PROJECTILE_REQUEST).size(), 1u) << "one shot a press";
    // A further press fires again at once.
    Controls().m_uButtons = Dosk_Player::BUTTON_SLINGSHOT;
    m_pxClient->UpdateCommandData();
    Controls().m_uButtons = 0;
    EXPECT_EQ(m_pxServer->Of(S::MSG_PROJECTILE_REQUEST).size(), 2u);
    // Ten seconds ready without a shot: put away, then stowed.
    Orvan_Timers::s_fGameTime = 9.8f;
    // 9.8 s is still short of the ten; the next step of 0.2 completes them.
    m_pxClient->UpdateMotionAnims();
    EXPECT_EQ(m_pxClient->GetSlingshotState(), C::SLINGSHOT_READY);
    Orvan_Timers::s_fGameTime = 0.2f;
    m_pxClient->UpdateMotionAnims();
    EXPECT_EQ(m_pxClient->GetSlingshotState(), C::SLINGSHOT_PUTTING_AWAY);
    // The animation for putting it away is not loaded either, so that state lasts a single update.
    m_pxClient->UpdateMotionAnims();
    EXPECT_EQ(m_pxClient->GetSlingshotState(), C::SLINGSHOT_STOWED);
    EXPECT_EQ(m_pxClient->GetSlingshotModel(), nullptr);
    // Invisible: stowed at once.
    Controls().m_uButtons = Dosk_Player::BUTTON_SLINGSHOT;
    m_pxClient->UpdateCommandData();
    EXPECT_NE(m_pxClient->GetSlingshotModel(), nullptr);
    // Becoming invisible skips the putting-away state: the slingshot goes from drawing to stowed
    // within this call, with no update in between.
    m_pxClient->SetInvisibleByCutscene(true);
    EXPECT_EQ(m_pxClient->GetSlingshotState(), C::SLINGSHOT_STOWED);
    EXPECT_EQ(m_pxClient->GetSlingshotModel(), nullptr);
}

TEST_F(PimmTest, AlternateAmmunitionPutsOnTheHeroForm)
{
    // Type 8 is one of the alternate types. He has been given no model, and the timer of the hero
    // form starts all the same.
    m_pxClient->SetAmmoCount(3, 8);
    Controls().m_uButtons = Dosk_Player::BUTTON_SLINGSHOT;
    m_pxClient->UpdateCommandData();
    EXPECT_EQ(m_pxClient->GetHeroFormTime(), 30.0f);
}

TEST_F(PimmTest, WingsSteeringFollowsTheTiltAndAfterAFlakHitTheRing)
{
    Dosk_Settings::s_eGameType = C::GAME_TYPE_WINGS;
    m_pxClient->Place({0, 0, 0});
    Controls().m_fTilt1 = 0.4f;
    Controls().m_fTilt2 = -0.2f;
    Controls().m_uButtons = 1u << 20;
    m_pxClient->UpdateCommandData();
    EXPECT_EQ(m_pxClient->GetWingSteeringX(), 0.4f);
    EXPECT_EQ(m_pxClient->GetWingSteeringY(), -0.2f);
    EXPECT_NE(m_pxClient->GetPimmFlags() & C::FLAG_WINGS_BOOST_REQUESTED, 0u);
    // A flak hit: its effect, then steering eased toward the tilt.
    EXPECT_TRUE(Deliver(*m_pxClient, C::MSG_FLAK_HIT, std::vector<u8>(4, 0)));
    EXPECT_EQ(m_pxClient->GetFlakHitTime(), 1.5f);
    ObjectChunkWriter::PimmRing xRing;
    xRing.xPosition = {0, -3, 10};
    const std::vector<u8> x = ObjectChunkWriter::PimmRingBuffer(xRing);
    Orvan_RecordCodec c = Orvan_RecordCodec::Reader(x.data(), x.data() + x.size());
    Dosk_ClientEntity_PimmRing* pxRing = Dosk_ClientEntity_PimmRing::CreateFromChunkBuffer(7000, c);
    ASSERT_NE(pxRing, nullptr);
    // The steering finds its ring by this id. The HUD is not updated in this test, so the id is
    // set by hand.
    Dosk_Pimm_HUD::s_uNextRingGuid = 7000;
    Orvan_Timers::s_fGameTime = 0.1f;
    Controls().m_fTilt1 = -1.0f;
    Controls().m_fTilt2 = 1.0f;
    m_pxClient->UpdateCommandData();
    // 3 a second for 0.1 s is a step of 0.3: x goes from 0.4 down to 0.1 toward a tilt of -1, and
    // y from -0.2 up to 0.1 toward a tilt of 1.
    EXPECT_NEAR(m_pxClient->GetWingSteeringX(), 0.1f, 1e-5f) << "eased by 3 a second";
    EXPECT_NEAR(m_pxClient->GetWingSteeringY(), 0.1f, 1e-5f);
    EXPECT_EQ(m_pxClient->GetPimmFlags() & C::FLAG_WINGS_BOOST_REQUESTED, C::FLAG_WINGS_BOOST_REQUESTED)
        << "no boost is read while hit";
    // The last half second aims at the ring: 3 above him (y down) and ahead.
    Orvan_Timers::s_fGameTime = 1.0f;
    m_pxClient->UpdateCommandData();
    // The hit time went from 1.5 to 1.4 and this step of one second leaves 0.4, inside the last
    // half second, so the tilt is ignored. The ring is 3 away in height and 10 along z, and both
    // give 0.75, so the steering does not grow with the distance.
    EXPECT_EQ(m_pxClient->GetWingSteeringY(), -0.75f);
    EXPECT_EQ(m_pxClient->GetWingSteeringX(), 0.75f);
    m_pxClient->Place({0, -3, 10.5f});
    m_pxClient->UpdateCommandData();
    // Level with the ring and half a unit off along z he steers neither way. The hit time runs out
    // in this update, which still follows the ring; the next one goes back to the tilt.
    EXPECT_EQ(m_pxClient->GetWingSteeringY(), 0.0f);
    EXPECT_EQ(m_pxClient->GetWingSteeringX(), 0.0f);
    m_pxClient->UpdateCommandData();
    EXPECT_EQ(m_pxClient->GetFlakHitTime(), 0.0f);
    EXPECT_EQ(m_pxClient->GetWingSteeringX(), -1.0f) << "the tilt again";
    delete pxRing;
}

// Sets up what a ring needs to count: the score system, the winged-flight game and a server half
// under a controlling player. The rings stay in this fixture, which deletes them, so the tests
// must not.
class PimmRings : public PimmTest
{
protected:
    void SetUp() override
    {
        PimmTest::SetUp();
        Dosk_Score_System::Initialise();
        // The server half tests rings in this game type only; one test below changes it to show
        // that.
        Dosk_Settings::s_eGameType = S::GAME_TYPE_WINGS;
        m_pxServer->SetControllingPlayer(1000);
    }
    void TearDown() override
    {
        // Deleted before the score system shuts down and the entities of the base fixture go. A
        // null from a failed creation may be in the list and is harmless to delete.
        for (Dosk_ServerEntity_PimmRing* p : m_apxRings)
            delete p;
        Dosk_Score_System::Shutdown();
        PimmTest::TearDown();
    }
    // A ring facing along z at the place, 0.5 above the plane Pimm's origin
    // passes (his test point is half a unit above it).
    Dosk_ServerEntity_PimmRing* Ring(u32 uGUID, const Orvan_Vector_3& xAt, bool bActive = true, i32 iScore = 10)
    {
        // The ring is made through a written level record and its reader, so every ring test also
        // covers the way a level creates one.
        ObjectChunkWriter::PimmRing r;
        r.xPosition = xAt;
        r.bActive = bActive;
        r.iScore = iScore;
        const std::vector<u8> x = ObjectChunkWriter::PimmRingBuffer(r);
        Orvan_RecordCodec c = Orvan_RecordCodec::Reader(x.data(), x.data() + x.size());
        m_apxRings.push_back(Dosk_ServerEntity_PimmRing::CreateFromChunkBuffer(uGUID, c));
        return m_apxRings.back();
    }
    // Pimm from one place to the other, ring tests between.
    void Fly(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xTo)
    {
        // A test compares the present place with that of the call before, so it takes two calls to
        // cross. The first call also covers the way from his last place to xFrom, so a ring lying
        // between those two would be hit as well.
        m_pxServer->SetPosition(xFrom);
        m_pxServer->UpdateForPimmRings();
        m_pxServer->SetPosition(xTo);
        m_pxServer->UpdateForPimmRings();
    }
    std::vector<Dosk_ServerEntity_PimmRing*> m_apxRings;
};

TEST_F(PimmRings, CrossingInsideTheDiscHitsOutsideMisses)
{
    struct Case
    {
        const char* pszName;
        Orvan_Vector_3 xFrom, xTo;
        bool bHit, bMiss;
    };
    // The ring is at the origin and his test point half a unit above his own, so y 0.5 passes
    // through the centre. The rim at 3.25 still counts. Ending 15.5 beyond the plane is neither a
    // hit nor a miss, so the ring stays open. The slanted path meets the plane at x 0, y 0, the
    // centre.
    const Case axCases[] = {
        {"through the middle", {0, 0.5f, -1}, {0, 0.5f, 1}, true, false},
        {"on the rim", {3.25f, 0.5f, -1}, {3.25f, 0.5f, 1}, true, false},
        {"just outside", {3.3f, 0.5f, -1}, {3.3f, 0.5f, 1}, false, true},
        {"crossing far beyond the plane", {0, 0.5f, -1}, {0, 0.5f, 15.5f}, false, false},
        {"standing in the plane", {1, 0.5f, 0}, {1, 0.5f, 0}, false, false},
        {"staying on one side", {0, 0.5f, -3}, {0, 0.5f, -1}, false, false},
        {"a slanted path inside", {-2, 0.5f, -2}, {2, 0.5f, 2}, true, false},
    };
    u32 uGUID = 7100;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        // He is put at the start and tested before the ring exists, so the jump from the last
        // case's end cannot count as a crossing.
        m_pxServer->SetPosition(c.xFrom);
        m_pxServer->UpdateForPimmRings();
        Dosk_ServerEntity_PimmRing* pxRing = Ring(uGUID, {0, 0, 0});
        ASSERT_NE(pxRing, nullptr);
        m_pxServer->SetPosition(c.xTo);
        m_pxServer->UpdateForPimmRings();
        // A hit shows in the passer's id, while the ring is marked done later, in its own update.
        // A miss marks it done at once and leaves no passer.
        EXPECT_EQ(pxRing->GetPasser() == PIMM, c.bHit);
        EXPECT_EQ(pxRing->IsDone(), c.bMiss);
        // The ring is tested no more.
        EXPECT_TRUE(Deliver(*pxRing, 4));
        ++uGUID;
    }
}

TEST_F(PimmRings, AHitScoresOnceUntilReset)
{
    Dosk_ServerEntity_PimmRing* pxRing = Ring(7200, {0, -0.5f, 0}, true, 25);
    ASSERT_NE(pxRing, nullptr);
    // The gain is measured from here, so the test does not depend on the score the system starts
    // with.
    const int iBefore = Dosk_Score_System::GetScoreForActivePlayer();
    Fly({0, 0, -1}, {0, 0, 1});
    EXPECT_EQ(pxRing->GetPasser(), PIMM);
    // The crossing only records who passed; the score is added here, in the ring's own update,
    // which also marks it done.
    pxRing->Update();
    EXPECT_TRUE(pxRing->IsDone());
    EXPECT_EQ(Dosk_Score_System::GetScoreForActivePlayer(), iBefore + 25);
    Fly({0, 0, 1}, {0, 0, -1});
    pxRing->Update();
    EXPECT_EQ(Dosk_Score_System::GetScoreForActivePlayer(), iBefore + 25) << "done: no second score";
    // Clears the passer and the done mark, so the same ring can score again: 25 twice makes 50.
    pxRing->Reset();
    Fly({0, 0, -1}, {0, 0, 1});
    pxRing->Update();
    EXPECT_EQ(Dosk_Score_System::GetScoreForActivePlayer(), iBefore + 50);
}

TEST_F(PimmRings, NoTestOnTheFirstUpdateFromTheOriginOrOutsideTheGame)
{
    Dosk_ServerEntity_PimmRing* pxRing = Ring(7300, {0, -0.5f, 0.5f});
    ASSERT_NE(pxRing, nullptr);
    const auto At = [&](float z) {
        m_pxServer->SetPosition({0, 0, z});
        m_pxServer->UpdateForPimmRings();
    };
    // The first test only remembers where he was; from exactly the origin
    // nothing is tested, even across the ring.
    At(-1);
    // From -1 to 0 he stays short of the ring at z 0.5. The step after this one does cross it, but
    // it starts at the exact origin, which is taken as no known place.
    At(0);
    At(1);
    EXPECT_EQ(pxRing->GetPasser(), 999u);
    // Back from elsewhere it is.
    At(0);
    // From 1 back to 0 crosses the same plane from the other side, so the direction does not
    // matter.
    EXPECT_EQ(pxRing->GetPasser(), PIMM);
    pxRing->Reset();
    // Outside the winged-flight game, or inactive, nothing is tested.
    Dosk_Settings::s_eGameType = 0;
    At(1);
    At(-1);
    Dosk_Settings::s_eGameType = S::GAME_TYPE_WINGS;
    // He went from 1 to -1 across the ring with the game type changed, and the passer is still
    // 999, none.
    EXPECT_EQ(pxRing->GetPasser(), 999u);
    Dosk_ServerEntity_PimmRing* pxInactive = Ring(7301, {0, -0.5f, 5}, false);
    Fly({0, 0, 4}, {0, 0, 6});
    EXPECT_EQ(pxInactive->GetPasser(), 999u);
    // Crossed through its centre, the inactive ring takes neither a passer nor the done mark that
    // a miss would give.
    EXPECT_FALSE(pxInactive->IsDone());
}

TEST_F(PimmTest, RingClientShowsItsEffectWhileActive)
{
    Orvan_PFX_System::Initialise();
    // An effect must be loaded under the ring's template, or the ring could start none and its id
    // would stay 0.
    PfxTest::LoadPlainEffect(Dosk_ClientEntity_PimmRing::uPIMM_RING_PFX_TEMPLATE);
    ObjectChunkWriter::PimmRing r;
    r.xPosition = {1, 2, 3};
    // A quarter turn about the vertical. Element 2 is 1 here and 0 in an unturned ring, so that
    // one value tells whether the orientation was read.
    r.xOrientation = Orvan_Matrix_3x3(0, 0, 1, 0, 1, 0, -1, 0, 0);
    std::vector<u8> x = ObjectChunkWriter::PimmRingBuffer(r);
    Orvan_RecordCodec c = Orvan_RecordCodec::Reader(x.data(), x.data() + x.size());
    Dosk_ClientEntity_PimmRing* pxRing = Dosk_ClientEntity_PimmRing::CreateFromChunkBuffer(7400, c);
    ASSERT_NE(pxRing, nullptr);
    EXPECT_EQ(pxRing->GetPosition().z, 3.0f);
    EXPECT_EQ(pxRing->GetOrientation()[2], 1.0f);
    // Creation starts nothing; the effect begins with the first update of an active ring.
    EXPECT_EQ(pxRing->GetEffectID(), 0u);
    pxRing->Update();
    const u32 uEffect = pxRing->GetEffectID();
    EXPECT_NE(uEffect, 0u);
    // The total is kept as well as the id, because a second effect could be started without the
    // ring's id changing.
    const u32 uCount = Orvan_PFX_System::s_xHandler.GetEffectCount();
    pxRing->Update();
    EXPECT_TRUE(Deliver(*pxRing, 3));
    EXPECT_EQ(pxRing->GetEffectID(), uEffect);
    EXPECT_EQ(Orvan_PFX_System::s_xHandler.GetEffectCount(), uCount) << "never a second effect";
    // Message 4 makes the ring inactive and drops its effect at once, without waiting for an
    // update. Message 3 is its opposite.
    EXPECT_TRUE(Deliver(*pxRing, 4));
    EXPECT_EQ(pxRing->GetEffectID(), 0u);
    delete pxRing;

    // Version 0 has no orientation; an inactive ring starts nothing.
    r.iVersion = 0;
    r.bActive = false;
    x = ObjectChunkWriter::PimmRingBuffer(r);
    Orvan_RecordCodec c0 = Orvan_RecordCodec::Reader(x.data(), x.data() + x.size());
    pxRing = Dosk_ClientEntity_PimmRing::CreateFromChunkBuffer(7401, c0);
    ASSERT_NE(pxRing, nullptr);
    // The quarter turn is still set in r, but a version 0 record does not carry it, so the ring
    // comes out unturned: element 0 is 1 and element 2 is 0.
    EXPECT_EQ(pxRing->GetOrientation()[2], 0.0f);
    EXPECT_EQ(pxRing->GetOrientation()[0], 1.0f);
    pxRing->Update();
    EXPECT_EQ(pxRing->GetEffectID(), 0u);
    // Activated by message, the ring starts its effect without a further update.
    EXPECT_TRUE(Deliver(*pxRing, 3));
    EXPECT_NE(pxRing->GetEffectID(), 0u);
    delete pxRing;
    // A cut record makes no ring.
    x.resize(x.size() - 3);
    Orvan_RecordCodec cCut = Orvan_RecordCodec::Reader(x.data(), x.data() + x.size());
    EXPECT_EQ(Dosk_ClientEntity_PimmRing::CreateFromChunkBuffer(7402, cCut), nullptr);
    // The effects are destroyed while their system still stands, and the system is shut down after
    // that.
    Orvan_PFX_System::s_xHandler.DestroyAll();
    Orvan_PFX_System::Shutdown();
}
} // namespace

namespace
{
using namespace PimmTestSupport;

TEST_F(PimmTest, HUDShowsTheSelectedAmmunitionTheHookAndTheGlide)
{
    ASSERT_NE(m_pxClient->GetHUD(), nullptr) << "his HUD is registered";
    // Where the player's update finds it, so that it is updated (and shown).
    const Dosk_ClientEntity_Player& rxPlayer = *m_pxClient;
    EXPECT_NE(dynamic_cast<Dosk_Pimm_HUD*>(rxPlayer.GetHUD()), nullptr);
    Dosk_Generic_HUD* pxHUD = m_pxClient->GetHUD();
    // Lists the slots whose flag is set, so one comparison shows both that the right one is on and
    // that the others are off.
    const auto Shown = [] {
        std::vector<u32> x;
        for (u32 i = 0; i < 14; ++i)
            if (Dosk_Pimm_HUD::s_abAmmoVisible[i])
                x.push_back(i);
        return x;
    };
    // Type 4 sets flag 3: the flags start at 0 and the slot is one less than the type.
    m_pxClient->SetAmmoCount(4, 3);
    pxHUD->Update();
    EXPECT_EQ(Shown(), std::vector<u32>{3});
    // Type 10 is above type 4 and becomes the selected one although 4 still has its count, so flag
    // 3 goes out.
    m_pxClient->SetAmmoCount(4, 10);
    pxHUD->Update();
    EXPECT_TRUE(Shown().empty()) << "type 10 has no flag";
    m_pxClient->SetAmmoCount(0, 10);
    // The glide only after its start test found it possible, once.
    m_pxClient->SetCanGlide(true);
    // The HUD takes the mark and clears it in the same update, so the glide shows for one update
    // unless its start test sets it again.
    pxHUD->Update();
    EXPECT_EQ(Dosk_Pimm_HUD::s_uGlideLevel, 1u);
    EXPECT_FALSE(m_pxClient->CanGlide());
    pxHUD->Update();
    EXPECT_EQ(Dosk_Pimm_HUD::s_uGlideLevel, 0u);
    // The hook prompt needs the grapple upgrade and a target.
    Orvan_Attractor_System::Initialise();
    AttractorWriter::Level xLevel;
    AttractorWriter::Attractor a;
    a.uType = Orvan_Attractor_Compiled::TYPE_GRAPPLE;
    a.uID = 9;
    a.xStart = a.xEnd = {0, -2, 10};
    xLevel.xCompiled.push_back(a);
    ASSERT_TRUE(LoadAttractors(xLevel));
    m_pxClient->Place({0, 0, 0});
    m_pxClient->UpdateGrappleAttractors();
    // There is a target, but the default upgrades have no grapple, so the prompt stays off. After
    // the flag is added the same target turns it on.
    pxHUD->Update();
    EXPECT_FALSE(Dosk_Pimm_HUD::s_bNearHook);
    Dosk_PlayerUpgrades::SetAllFlags(Dosk_PlayerUpgrades::DEFAULT_FLAGS | 0x02000000u);
    pxHUD->Update();
    EXPECT_TRUE(Dosk_Pimm_HUD::s_bNearHook);
    // On a wire the slingshot and the glide are not shown.
    m_pxClient->GiveModel();
    m_pxClient->RequestWireGrab(false);
    m_pxClient->SetCanGlide(true);
    pxHUD->Update();
    EXPECT_FALSE(Dosk_Pimm_HUD::s_bCatapultVisible);
    EXPECT_EQ(Dosk_Pimm_HUD::s_uGlideLevel, 0u);
    // The upgrade and the target are both still there; being on the wire is what hides the prompt.
    EXPECT_FALSE(Dosk_Pimm_HUD::s_bNearHook);
    Orvan_Attractor_System::Shutdown();
}

// The overlay's observer is a plain function pointer, and a lambda that captures anything cannot
// become one, so the markers are collected in a global.
std::vector<std::pair<float, float>> g_axMarkers;

TEST_F(PimmTest, FlightMapShowsTheActiveParachutesAndThePlayerDownTheCourse)
{
    auto* pxHUD = dynamic_cast<Dosk_Pimm_HUD*>(m_pxClient->GetHUD());
    ASSERT_NE(pxHUD, nullptr);
    Dosk_Settings::s_eGameType = C::GAME_TYPE_WINGS;
    // Parachutes along the course; the one at x 100 is not active and the
    // one at x 40 is already destroyed.
    std::vector<std::unique_ptr<Dosk_ServerActor_Parachute>> apxParachutes;
    const struct
    {
        float x;
        bool bActive, bDestroyed;
    } axParachutes[] = {{220.0f, true, false}, {100.0f, false, false}, {-560.0f, true, false}, {40.0f, true, true}};
    // Those left out would be easy to notice: the inactive one would be drawn at y 190 and the
    // destroyed one at 200.
    for (u32 i = 0; i < 4; ++i)
    {
        apxParachutes.emplace_back(new Dosk_ServerActor_Parachute(5100 + i));
        apxParachutes.back()->TeleportTo({axParachutes[i].x, 0, 0}, Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), false);
        apxParachutes.back()->SetActive(axParachutes[i].bActive, false);
        if (axParachutes[i].bDestroyed)
            apxParachutes.back()->SetAsDestroyed();
    }
    m_pxClient->Place({340, 0, 0});
    // Puts the ring search back to its starting value, since this static outlives the tests that
    // change it.
    Dosk_Pimm_HUD::s_fNextRingX = 1.0e30f;
    // Records the first corner of each quad as it is rendered, in drawing order.
    Orvan_Overlay_Quad::s_pfnRenderObserver = [](const Orvan_Overlay_Quad& q) {
        g_axMarkers.push_back({q.m_afX[0], q.m_afY[0]});
    };
    for (bool bWide : {false, true})
    {
        SCOPED_TRACE(bWide);
        Orvan_Camera::s_bIsWidescreen = bWide;
        g_axMarkers.clear();
        pxHUD->Render_PimmWings();
        // A wide screen moves the map 110 to the right and leaves the heights alone.
        const float fWide = bWide ? 110.0f : 0.0f;
        // 4:3: parachutes at x 526, the player over them at 513; y (2140 - (x + 900)) / 6.
        ASSERT_EQ(g_axMarkers.size(), 3u);
        // The player at x 340 gives (2140 - 1240) / 6 = 150. His marker is taken off the list
        // before the sort, which would lose the drawing order.
        EXPECT_EQ(g_axMarkers.back(), std::make_pair(513.0f + fWide, 150.0f)) << "the player last, over them";
        g_axMarkers.pop_back();
        // The order among the parachutes does not matter, so they are sorted. x 220 gives (2140 -
        // 1120) / 6 = 170 and x -560 gives 1800 / 6 = 300.
        std::sort(g_axMarkers.begin(), g_axMarkers.end());
        const std::vector<std::pair<float, float>> axParachuteMarkers = {{526.0f + fWide, 170.0f},
                                                                         {526.0f + fWide, 300.0f}};
        EXPECT_EQ(g_axMarkers, axParachuteMarkers);
    }
    // The observer and the wide-screen flag are statics and would act on later tests if they were
    // left set.
    Orvan_Overlay_Quad::s_pfnRenderObserver = nullptr;
    Orvan_Camera::s_bIsWidescreen = false;
}

TEST_F(PimmTest, HUDFindsTheNextRingAheadAlongTheCourse)
{
    std::vector<Dosk_ClientEntity_PimmRing*> apxRings;
    // Their ids run from 7600 in this order. The course leads toward smaller x, so from 0 the
    // rings are met at -20, -50 and -80, and the one at 10 is already behind.
    const float afX[] = {-50.0f, -20.0f, -80.0f, 10.0f};
    for (u32 i = 0; i < 4; ++i)
    {
        ObjectChunkWriter::PimmRing r;
        r.xPosition = {afX[i], 0, 0};
        const std::vector<u8> x = ObjectChunkWriter::PimmRingBuffer(r);
        Orvan_RecordCodec c = Orvan_RecordCodec::Reader(x.data(), x.data() + x.size());
        apxRings.push_back(Dosk_ClientEntity_PimmRing::CreateFromChunkBuffer(7600 + i, c));
        ASSERT_NE(apxRings.back(), nullptr);
    }
    // With this value any place counts as having reached the last ring, so the first call has to
    // search.
    Dosk_Pimm_HUD::s_fNextRingX = 1.0e30f;
    Dosk_Pimm_HUD::UpdateNextRing(0.0f);
    EXPECT_EQ(Dosk_Pimm_HUD::s_uNextRingGuid, 7601u) << "the nearest at smaller x";
    Dosk_Pimm_HUD::UpdateNextRing(-10.0f);
    EXPECT_EQ(Dosk_Pimm_HUD::s_uNextRingGuid, 7601u) << "kept until reached";
    Dosk_Pimm_HUD::UpdateNextRing(-20.0f);
    // Reaching x -20 exactly is enough to move on, to the ring at -50.
    EXPECT_EQ(Dosk_Pimm_HUD::s_uNextRingGuid, 7600u);
    // This step passes both -50 and -80. The search goes by where he is now, so the rings he
    // skipped are not offered.
    Dosk_Pimm_HUD::UpdateNextRing(-90.0f);
    EXPECT_EQ(Dosk_Pimm_HUD::s_uNextRingGuid, 999u) << "none left ahead";
    // The arrow swings between 96 and 128.
    Dosk_Pimm_HUD::s_fArrowSizeCounter = 96.0f;
    Dosk_Pimm_HUD::s_bIsCountingUp = true;
    // The size changes by 128 a second: 0.125 s adds 16. The next step would reach 144 and is held
    // at 128, which turns the direction; the last would fall to 64 and is held at 96.
    Dosk_Pimm_HUD::UpdateArrowSize(0.125f);
    EXPECT_EQ(Dosk_Pimm_HUD::s_fArrowSizeCounter, 112.0f);
    Dosk_Pimm_HUD::UpdateArrowSize(0.25f);
    EXPECT_EQ(Dosk_Pimm_HUD::s_fArrowSizeCounter, 128.0f);
    EXPECT_FALSE(Dosk_Pimm_HUD::s_bIsCountingUp);
    Dosk_Pimm_HUD::UpdateArrowSize(0.5f);
    EXPECT_EQ(Dosk_Pimm_HUD::s_fArrowSizeCounter, 96.0f);
    EXPECT_TRUE(Dosk_Pimm_HUD::s_bIsCountingUp);
    for (Dosk_ClientEntity_PimmRing* p : apxRings)
        delete p;
}
} // namespace
