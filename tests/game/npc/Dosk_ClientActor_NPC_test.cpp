// The NPC's client half: made from the first update, the NPC part of each
// update, its weapon tables, strafe animations, weapon reports and moves.
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "game/actors/Dosk_DeathVolume_Moves.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/npc/Dosk_ClientActor_NPC.h"
#include "game/npc/Dosk_NPC_Moves.h"
#include "game/npc/Dosk_NPC_Message.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "tests/game/actors/ActorTestSupport.h"

#include <cmath>
#include <iterator>
#include <memory>
#include <string>

namespace
{
typedef Dosk_ClientActor_NPC C;
typedef Dosk_Message_NPC_ClientUpdate U;
constexpr float PI = 3.14159265358979323846f;

class ClientNPC : public ActorTest::Fixture
{
protected:
    void TearDown() override
    {
        m_apxNPCs.clear();
        ActorTest::Fixture::TearDown();
    }
    C* NewNPC(u32 uGUID)
    {
        Orvan_Entity_System::NextClientGuid = uGUID;
        m_apxNPCs.emplace_back(new C());
        Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
        return m_apxNPCs.back().get();
    }
    static std::vector<u8> Update(const U& x, u32 uSize = U::SIZE)
    {
        std::vector<u8> xBytes(U::SIZE, 0);
        x.Write(xBytes.data());
        xBytes.resize(uSize);
        return xBytes;
    }
    std::vector<std::unique_ptr<C>> m_apxNPCs;
};
} // namespace

TEST_F(ClientNPC, TheUpdateFillsTheNPCFieldsAndShortOnesOnlyTheActors)
{
    C* pxNPC = NewNPC(5000);
    U x;
    x.uFlinchSoundHash = 0xF1;
    x.uMeleeSkin = 0x5AB9E8A1;
    x.uRangedSkin = 0xA076BE63;
    x.uThirdSkin = 0x0001BBE9;
    x.fKnockdownTime = 4.0f;
    x.uPlayAnimHash = 0xAA;
    x.afAim[0] = 0.5f;
    x.fStrafeHeading = 2.0f;
    x.uFlags = 0xF0000000u | U::BIT_AIM_VALID | U::BIT_STRAFE | U::BIT_HEAD_AIM;
    x.xActor.uCharacterType = 9;
    ASSERT_TRUE(Deliver(*pxNPC, C::MSG_CLIENT_UPDATE, Update(x)));
    EXPECT_EQ(pxNPC->m_uFlinchSoundHash, 0xF1u);
    EXPECT_EQ(pxNPC->m_uRangedSkin, 0xA076BE63u);
    EXPECT_EQ(pxNPC->GetKnockdownTime(), 4.0f);
    EXPECT_EQ(pxNPC->GetPlayAnimHash(), 0xAAu);
    EXPECT_EQ(pxNPC->GetStrafeHeading(), 2.0f);
    EXPECT_EQ(pxNPC->GetNPCFlags(), 0xF0000000u | C::NPC_AIM_VALID | C::NPC_STRAFE | C::NPC_HEAD_AIM);
    EXPECT_EQ(pxNPC->GetCharacterType(), 9u) << "the actor's part follows";
    Orvan_Euler_3 xAim(0, 0, 0);
    EXPECT_TRUE(pxNPC->GetAimEuler(xAim));
    EXPECT_EQ(xAim.x, 0.5f);

    // No animation, no strafe: the hash and heading stay; the flags follow.
    x.uPlayAnimHash = 0;
    x.fStrafeHeading = 3.0f;
    x.uFlags = 0;
    x.xActor.uCharacterType = 8;
    Deliver(*pxNPC, C::MSG_CLIENT_UPDATE, Update(x));
    EXPECT_EQ(pxNPC->GetPlayAnimHash(), 0xAAu);
    EXPECT_EQ(pxNPC->GetStrafeHeading(), 2.0f);
    EXPECT_EQ(pxNPC->GetNPCFlags(), 0u);
    EXPECT_FALSE(pxNPC->GetAimEuler(xAim));

    // Too short for the NPC part: the actor's part alone.
    x.uMeleeSkin = 0x77;
    x.xActor.uCharacterType = 7;
    Deliver(*pxNPC, C::MSG_CLIENT_UPDATE, Update(x, U::SIZE - 1));
    EXPECT_EQ(pxNPC->m_uMeleeSkin, 0x5AB9E8A1u);
    EXPECT_EQ(pxNPC->GetCharacterType(), 7u);
}

TEST_F(ClientNPC, CreateMakesABuddyForEachPlayableCharacterAndAnNPCForTheRest)
{
    const struct
    {
        u32 uType;
        const char* pszClass;
    } axRows[] = {{0, "npc"}, {1, "dorb"}, {2, "pimm"}, {3, "yela"}, {4, "trune"}, {5, "npc"}, {7, "npc"}, {9, "npc"}};
    for (const auto& r : axRows)
    {
        U x;
        x.xActor.uCharacterType = r.uType;
        x.uMeleeSkin = 0x5AB9E8A1;
        const std::vector<u8> xBytes = Update(x);
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(C::MSG_CLIENT_UPDATE, U::SIZE, C::CLASSIFICATION, nullptr);
        std::copy(xBytes.begin(), xBytes.end(), pxMessage->GetData());
        const u32 uGUID = 5100 + r.uType;
        pxMessage->uSender = pxMessage->uDestination = uGUID;
        Orvan_Entity_System::NextClientGuid = uGUID;
        std::unique_ptr<Dosk_ClientEntity_Actor> pxActor(C::Create(pxMessage));
        Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
        Orvan_Network::DestroyMessage(pxMessage);
        ASSERT_NE(pxActor, nullptr) << r.pszClass;
        EXPECT_EQ(pxActor->GetGUID(), uGUID);
        EXPECT_EQ(pxActor->GetClassification(), C::CLASSIFICATION) << r.pszClass;
        EXPECT_EQ(pxActor->GetCharacterType(), r.uType) << "the actor part applied";
        ASSERT_NE(pxActor->GetMovementSystem(), nullptr);
        const std::string xClass = r.pszClass;
        EXPECT_EQ(pxActor->IsBuddy(true), xClass != "npc") << r.pszClass;
        const C* pxNPC = dynamic_cast<const C*>(pxActor.get());
        EXPECT_EQ(pxNPC != nullptr, xClass == "npc") << r.pszClass;
        if (pxNPC != nullptr)
        {
            EXPECT_EQ(pxNPC->m_uMeleeSkin, 0x5AB9E8A1u);
            EXPECT_EQ(C::s_xList.FindLive(uGUID), pxNPC);
        }
        else
            EXPECT_EQ(pxActor->GetMovementSystem()->GetNumInitialMoves(), 1u) << "the buddy graph: the punch alone";
    }
}

TEST_F(ClientNPC, WeaponSkinsChooseTypesSlotsAndAnimations)
{
    C* pxNPC = NewNPC(5000);
    EXPECT_EQ(C::GetWeaponType(0x5AB9E8A1), 0u);
    EXPECT_EQ(C::GetWeaponType(0xEF746526), 1u);
    EXPECT_EQ(C::GetWeaponType(0xCA2B18A3), 2u);
    EXPECT_EQ(C::GetWeaponType(0xA076BE63), 3u);
    EXPECT_EQ(C::GetWeaponType(0xB7021AC6), 4u);
    EXPECT_EQ(C::GetWeaponType(0x0001BBE9), 5u);
    EXPECT_EQ(C::GetWeaponType(0x12345678), 6u);

    // A melee skin in the ranged slot does not fit it.
    pxNPC->m_uMeleeSkin = 0xCA2B18A3;
    pxNPC->m_uRangedSkin = 0x5AB9E8A1;
    pxNPC->m_uThirdSkin = 0x0001BBE9;
    EXPECT_EQ(pxNPC->GetSkinIDForWeapon(C::DRAW_MELEE), 0xCA2B18A3u);
    EXPECT_EQ(pxNPC->GetSkinIDForWeapon(C::READY_RANGED), 0u);
    EXPECT_EQ(pxNPC->GetSkinIDForWeapon(C::MOB_BUILD), 0x0001BBE9u);
    EXPECT_EQ(pxNPC->GetSkinIDForWeapon(C::READY_SECOND_RANGED), 0u);
    EXPECT_EQ(pxNPC->GetSkinIDForWeapon(static_cast<C::MobAnimType>(14)), 0u);
    const struct
    {
        C::MobAnimType eType;
        u32 uAnim;
    } axFixed[] = {
        {C::DRAW_MELEE, 96},  {C::DRAW_RANGED, 95},  {C::DRAW_THIRD, 88},          {C::PUT_AWAY_MELEE, 91},
        {C::PUT_AWAY_RANGED, 90}, {C::PUT_AWAY_THIRD, 86}, {C::READY_MELEE, 108},  {C::READY_RANGED, 99},
        {C::READY_SECOND_RANGED, 112}, {C::MOB_ATTACK_RANGED, 111}, {C::MOB_BUILD, 82},
    };
    for (const auto& c : axFixed)
        EXPECT_EQ(pxNPC->GetAnimIDForWeapon(c.eType), c.uAnim) << c.eType;
    EXPECT_EQ(pxNPC->GetAnimIDForWeapon(static_cast<C::MobAnimType>(14)), 0u);

    // Alternates: one draw each, taken at or below the chance.
    const struct
    {
        float fChance;
        u32 uMelee, uRanged, uMob;
    } axAlternates[] = {{1.0f, 104, 99, 80}, {-1.0f, 100, 99, 78}};
    for (const auto& c : axAlternates)
    {
        C::s_fAlternateAnimChance = c.fChance;
        EXPECT_EQ(pxNPC->GetAnimIDForWeapon(C::ATTACK_MELEE), c.uMelee);
        EXPECT_EQ(pxNPC->GetAnimIDForWeapon(C::ATTACK_RANGED), c.uRanged) << "a melee skin: no alternate";
        EXPECT_EQ(pxNPC->GetAnimIDForWeapon(C::MOB_ATTACK_MELEE), c.uMob);
    }
    C::s_fAlternateAnimChance = 0.5f;
}

TEST_F(ClientNPC, StrafeAnimationsFollowTheAngleToTheStrafeHeading)
{
    C* pxNPC = NewNPC(5000);
    u32 uAnim = 0;
    EXPECT_FALSE(pxNPC->GetStrafeAnimID(uAnim, 0x1));
    // Facing +z (heading 0): the strafe heading is the angle itself.
    const struct
    {
        float fAngle;
        bool bArmed;
        u32 uAnim;
    } axCases[] = {
        {0.0f, false, 53},         {PI / 4, false, 55},        {-PI / 4, false, 54},      {PI / 2, false, 58},
        {-PI / 2, false, 57},      {2.6179938f, false, 56},    {-2.6179938f, false, 56},  {PI, false, 56},
        {0.3f + 2 * PI, false, 53}, {0.0f, true, 124},          {PI / 4, true, 126},       {-2.0f, true, 122},
        {3.0f, true, 121},
    };
    for (const auto& c : axCases)
    {
        U x;
        x.fStrafeHeading = c.fAngle;
        x.uFlags = U::BIT_STRAFE;
        pxNPC->ApplyNPCUpdate(x);
        if (c.bArmed)
            pxNPC->m_uNPCFlags |= C::NPC_ARMED_NO_MODEL;
        ASSERT_TRUE(pxNPC->GetStrafeAnimID(uAnim, 0x8)) << c.fAngle;
        EXPECT_EQ(uAnim, c.uAnim) << c.fAngle << (c.bArmed ? " armed" : "");
    }
}

TEST_F(ClientNPC, TheServerHalfHearsOfTheWeaponAndStandsStill)
{
    std::unique_ptr<Dosk_ServerActor_NPC> pxServer(new Dosk_ServerActor_NPC(5000));
    C* pxNPC = NewNPC(5000);
    EXPECT_EQ(pxNPC->m_uLastWeaponTypeSent, C::WEAPON_NONE);
    pxNPC->ReportWeaponType(3);
    Frame();
    EXPECT_EQ(pxServer->m_uWeaponType, 3u);
    EXPECT_TRUE(pxServer->IsUsingRangedWeapon());
    // The same type again sends nothing: the server's word, changed meanwhile, stays.
    pxServer->m_uWeaponType = 2;
    pxNPC->ReportWeaponType(3);
    Frame();
    EXPECT_EQ(pxServer->m_uWeaponType, 2u);
    EXPECT_TRUE(pxServer->IsUsingMeleeWeapon());
    Deliver(*pxServer, Dosk_ServerActor_NPC::MSG_WEAPON_TYPE, {0, 0, 1});
    EXPECT_EQ(pxServer->m_uWeaponType, 2u) << "short";

    pxServer->GetBrain()->SetCodeAnimFlags(0x400);
    Deliver(*pxServer, Dosk_ServerActor_NPC::MSG_STAND_STILL);
    EXPECT_EQ(pxServer->GetBrain()->GetCodeAnimFlags(), 0x2u);
}

TEST_F(ClientNPC, ThePlainNPCPunchesWhenAskedAndGoesDownThroughTheKnockdownMoves)
{
    C* pxNPC = NewNPC(5000);
    Dosk_Movement_System* S = pxNPC->GetMovementSystem();
    ASSERT_NE(S, nullptr);
    Dosk_Move* pxPunch = S->GetMove(Dosk_NPC_Move_Punch::HASH);
    ASSERT_NE(pxPunch, nullptr);
    EXPECT_TRUE(pxPunch->IsMeleeMove());
    EXPECT_FALSE(pxPunch->ShouldStart(nullptr)) << "no request";
    pxNPC->RequestPunch(true);
    EXPECT_TRUE(pxPunch->ShouldStart(nullptr));
    EXPECT_FALSE(pxNPC->IsPunchRequested()) << "the punch takes the request";
    EXPECT_EQ(S->GetNumInitialMoves(), 5u);

    // A heavy flinch leads down and up again; the others end by themselves.
    const u32 auChain[] = {Dosk_Move_HeavyFlinch::HASH, Dosk_Move_KnockdownLand::HASH, Dosk_Move_KnockdownDazed::HASH,
                           Dosk_Move_KnockdownGetUp::HASH};
    for (size_t i = 0; i < std::size(auChain); ++i)
    {
        const Dosk_Move* pxMove = S->GetMove(auChain[i]);
        ASSERT_NE(pxMove, nullptr) << i;
        if (i + 1 < std::size(auChain))
            EXPECT_EQ(pxMove->GetNextMoves(), std::vector<Dosk_Move*>{S->GetMove(auChain[i + 1])}) << i;
        else
            EXPECT_TRUE(pxMove->GetNextMoves().empty());
    }
    for (u32 uHash : {Dosk_Move_LightFlinch::HASH, Dosk_Move_MediumFlinch::HASH, Dosk_Move_DeathVolume::HASH})
    {
        ASSERT_NE(S->GetMove(uHash), nullptr) << std::hex << uHash;
        EXPECT_TRUE(S->GetMove(uHash)->GetNextMoves().empty());
    }
}
