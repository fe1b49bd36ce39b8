// The NPC's client half: made from the first update, the NPC part of each
// update, its weapon tables, strafe animations, weapon reports and moves,
// the weapon in its hand and the animations the brain asks for.
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "engine/entity/Orvan_Network.h"
#include "game/actors/Dosk_DeathVolume_Moves.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/core/Dosk_OnModelAnimation_System.h"
#include "game/npc/Dosk_ClientActor_NPC.h"
#include "game/npc/Dosk_NPC_Moves.h"
#include "game/npc/Dosk_NPC_Message.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "tests/game/actors/ActorTestSupport.h"
#include "tests/game/npc/SpecialActorTestSupport.h"
#include "tools/EntityChunkWriter.h"

#include <bit>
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
        // The NPCs go before the base fixture takes down what they were made under.
        m_apxNPCs.clear();
        ActorTest::Fixture::TearDown();
    }
    // The NPC stays owned by the fixture, and the returned pointer is good until TearDown. More
    // NPCs may be added meanwhile, since the vector holds pointers and its growth does not move
    // the objects.
    C* NewNPC(u32 uGUID)
    {
        Orvan_Entity_System::NextClientGuid = uGUID;
        m_apxNPCs.emplace_back(new C());
        Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
        return m_apxNPCs.back().get();
    }
    static std::vector<u8> Update(const U& x, u32 uSize = U::SIZE)
    {
        // The message is first written at its full size, which Write needs, and cut afterwards. A
        // short message is therefore a true beginning of the full one and not a differently built
        // one.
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
    // The message has its own bits for aim, strafe and head aim, which end up as the matching NPC
    // flags. The top four bits are set as well, and the check below expects them to arrive
    // unchanged.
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
    // The heading is changed but its strafe bit is not set, so the old 2.0 has to stay. The play
    // hash 0 likewise leaves 0xAA alone. The flags have no such rule: they are replaced as a
    // whole, which also makes the aim invalid.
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
        // Types 1 to 4 each become a buddy. Type 0 and the types above 4 become plain NPCs, so
        // both ends of the range are covered.
        u32 uType;
        const char* pszClass;
    } axRows[] = {{0, "npc"}, {1, "dorb"}, {2, "pimm"}, {3, "yela"}, {4, "trune"}, {5, "npc"}, {7, "npc"}, {9, "npc"}};
    for (const auto& r : axRows)
    {
        U x;
        x.xActor.uCharacterType = r.uType;
        x.uMeleeSkin = 0x5AB9E8A1;
        const std::vector<u8> xBytes = Update(x);
        // No entity exists yet that the message could be delivered to, so it is built by hand and
        // given to Create directly. Sender and destination are the same GUID because the two
        // halves of an actor share it.
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(C::MSG_CLIENT_UPDATE, U::SIZE, C::CLASSIFICATION, nullptr);
        std::copy(xBytes.begin(), xBytes.end(), pxMessage->GetData());
        const u32 uGUID = 5100 + r.uType;
        pxMessage->uSender = pxMessage->uDestination = uGUID;
        Orvan_Entity_System::NextClientGuid = uGUID;
        std::unique_ptr<Dosk_ClientEntity_Actor> pxActor(C::Create(pxMessage));
        Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
        // The message is destroyed before the checks, so the actor has to have taken everything it
        // needs from it by then.
        Orvan_Network::DestroyMessage(pxMessage);
        ASSERT_NE(pxActor, nullptr) << r.pszClass;
        EXPECT_EQ(pxActor->GetGUID(), uGUID);
        EXPECT_EQ(pxActor->GetClassification(), C::CLASSIFICATION) << r.pszClass;
        EXPECT_EQ(pxActor->GetCharacterType(), r.uType) << "the actor part applied";
        ASSERT_NE(pxActor->GetMovementSystem(), nullptr);
        const std::string xClass = r.pszClass;
        EXPECT_EQ(pxActor->IsBuddy(true), xClass != "npc") << r.pszClass;
        // The buddies are not of the plain NPC class, though they are made by its Create and share
        // its classification. The cast tells the two kinds apart, and only a plain NPC carries the
        // melee skin and is found in the NPCs' list.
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

TEST_F(ClientNPC, AnNPCMadeFromTheUpdateOfAnActiveServerHalfIsUpdatedEachFrame)
{
    // Woken before its client half existed, the server half sends no
    // activation that half could take: its first update is all it gets.
    for (bool bActive : {true, false})
    {
        U x;
        // The active bit is the only difference between the two messages. The inactive one shows
        // that being listed comes from the bit and not from being made.
        x.xActor.uPacked = bActive ? Dosk_Message_Actor_ClientUpdate::BIT_ACTIVE : 0u;
        const std::vector<u8> xBytes = Update(x);
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(C::MSG_CLIENT_UPDATE, U::SIZE, C::CLASSIFICATION, nullptr);
        std::copy(xBytes.begin(), xBytes.end(), pxMessage->GetData());
        const u32 uGUID = bActive ? 5200 : 5201;
        pxMessage->uSender = pxMessage->uDestination = uGUID;
        Orvan_Entity_System::NextClientGuid = uGUID;
        std::unique_ptr<Dosk_ClientEntity_Actor> pxActor(C::Create(pxMessage));
        Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
        Orvan_Network::DestroyMessage(pxMessage);
        ASSERT_NE(pxActor, nullptr);
        // New entries wait until they are filed, so this has to come before the search.
        Orvan_Entity_Client::s_xUpdateableList.FilePending();
        EXPECT_EQ(Orvan_Entity_Client::s_xUpdateableList.FindByGuid(uGUID) != nullptr, bActive) << bActive;
    }
}

TEST_F(ClientNPC, WeaponSkinsChooseTypesSlotsAndAnimations)
{
    C* pxNPC = NewNPC(5000);
    // Five known skins and the mob's builder weapon give the types 0 to 5. A skin the table does
    // not know gives 6, not an error.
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
    // The value 14 names no known use of a weapon and gives 0 here and in the animation table
    // below.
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
    // These animations do not depend on chance, so they are checked before it is changed.
    // READY_RANGED gives 99 although the skin for the same use was refused above: the two lookups
    // answer separately.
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
        // With a chance of 1.0 a draw between 0 and 1 always takes the alternate, and with -1.0 it
        // never does, so both outcomes are certain without a fixed random seed.
        C::s_fAlternateAnimChance = c.fChance;
        EXPECT_EQ(pxNPC->GetAnimIDForWeapon(C::ATTACK_MELEE), c.uMelee);
        EXPECT_EQ(pxNPC->GetAnimIDForWeapon(C::ATTACK_RANGED), c.uRanged) << "a melee skin: no alternate";
        EXPECT_EQ(pxNPC->GetAnimIDForWeapon(C::MOB_ATTACK_MELEE), c.uMob);
    }
    // The chance is static and would otherwise keep the last row's -1.0 for later tests.
    C::s_fAlternateAnimChance = 0.5f;
}

TEST_F(ClientNPC, StrafeAnimationsFollowTheAngleToTheStrafeHeading)
{
    C* pxNPC = NewNPC(5000);
    u32 uAnim = 0;
    // No update has set the strafe flag yet, so there is no strafe animation to give.
    EXPECT_FALSE(pxNPC->GetStrafeAnimID(uAnim, 0x1));
    // Facing +z (heading 0): the strafe heading is the angle itself.
    const struct
    {
        // Ahead is 53, an eighth turn 55 or 54 by its sign, a quarter turn 58 or 57. From 150
        // degrees (2.618) to a half turn both signs share 56. The angle 0.3 + 2 pi is a full turn
        // more than 0.3 and must still count as ahead, so headings are wrapped before they are
        // sorted. The armed rows use a set of their own, such as 124 for ahead.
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
        // The update replaces the flags as a whole, so it clears the armed flag of an earlier
        // case. That is why the flag is added after it and not before.
        pxNPC->ApplyNPCUpdate(x);
        if (c.bArmed)
            pxNPC->m_uNPCFlags |= C::NPC_ARMED_NO_MODEL;
        ASSERT_TRUE(pxNPC->GetStrafeAnimID(uAnim, 0x8)) << c.fAngle;
        EXPECT_EQ(uAnim, c.uAnim) << c.fAngle << (c.bArmed ? " armed" : "");
    }
}

TEST_F(ClientNPC, TheServerHalfHearsOfTheWeaponAndStandsStill)
{
    // The server half has the same GUID as the client half made next, so the client's reports
    // reach it.
    std::unique_ptr<Dosk_ServerActor_NPC> pxServer(new Dosk_ServerActor_NPC(5000));
    C* pxNPC = NewNPC(5000);
    EXPECT_EQ(pxNPC->m_uLastWeaponTypeSent, C::WEAPON_NONE);
    pxNPC->ReportWeaponType(3);
    // The report travels as a message, so the server half knows of it only after a frame has
    // passed.
    Frame();
    EXPECT_EQ(pxServer->m_uWeaponType, 3u);
    EXPECT_TRUE(pxServer->IsUsingRangedWeapon());
    // The same type again sends nothing: the server's word, changed meanwhile, stays.
    pxServer->m_uWeaponType = 2;
    pxNPC->ReportWeaponType(3);
    Frame();
    EXPECT_EQ(pxServer->m_uWeaponType, 2u);
    EXPECT_TRUE(pxServer->IsUsingMeleeWeapon());
    // Three bytes are one too few for the type, so the message must leave the old value alone.
    Deliver(*pxServer, Dosk_ServerActor_NPC::MSG_WEAPON_TYPE, {0, 0, 1});
    EXPECT_EQ(pxServer->m_uWeaponType, 2u) << "short";

    // A different flag is set first. The result has to be exactly 0x2, so standing still replaces
    // the earlier request and is not added to it.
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
    // Asking has an effect of its own: ShouldStart uses up the request when it says yes. A second
    // call without a new RequestPunch would therefore be refused.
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
    // These have no next move, unlike the heavy flinch, so a light hit cannot lead into the
    // knockdown.
    for (u32 uHash : {Dosk_Move_LightFlinch::HASH, Dosk_Move_MediumFlinch::HASH, Dosk_Move_DeathVolume::HASH})
    {
        ASSERT_NE(S->GetMove(uHash), nullptr) << std::hex << uHash;
        EXPECT_TRUE(S->GetMove(uHash)->GetNextMoves().empty());
    }
}

namespace
{
// A client NPC that notes the animations it is asked to play.
class NotingNPC : public C
{
public:
    // Notes the animation asked for, then lets the real class play it. The request is noted even
    // if nothing comes of it, so the tests see the choice made and not the playing.
    Orvan_AnimationController_Animation* PlayAnim(unsigned int uAnim, unsigned int uFlags, float fBlendIn,
                                                 bool bActualHash, unsigned int uPriority, bool bRestart, bool bMain,
                                                 float fBlendOut, bool bAnimatedTween, float fStart, float fEnd,
                                                 float fDuration, bool bForceNew) override
    {
        m_auPlayed.push_back(uAnim);
        return C::PlayAnim(uAnim, uFlags, fBlendIn, bActualHash, uPriority, bRestart, bMain, fBlendOut,
                           bAnimatedTween, fStart, fEnd, fDuration, bForceNew);
    }
    void SetActorFlags(u32 uFlags) { m_uActorFlags = uFlags; }
    void SetCodeFlags(u32 uFlags) { m_uCodeAnimFlags = uFlags; }
    std::vector<u32> m_auPlayed;
};

class NPCWeapons : public ClientNPC
{
protected:
    void SetUp() override
    {
        ClientNPC::SetUp();
        Orvan_Animation_System::Initialise();
        // A frame of 0.25 s is longer than the 0.2 s that pass before a drawn weapon is put in the
        // hand, so one frame is enough unless a test sets a shorter one.
        Orvan_Timers::s_fGameTime = 0.25f;
        // The flag is static, so every test starts from the same value whatever an earlier one
        // did.
        C::bPlayConceal = true;
        // The body has the hand's marker and no other, as this is the place where a drawn weapon
        // is attached.
        SpecialActorTest::AddSkinWithMarkers("npcbody", {{C::MARKER_WEAPON_HAND, {0.3f, -1.0f, 0.0f}}});
    }
    void TearDown() override
    {
        // The NPCs hold models and go first, while the animation system is still up.
        m_apxNoting.clear();
        ClientNPC::TearDown();
        Orvan_Animation_System::Shutdown();
    }
    NotingNPC* NewNotingNPC(u32 uGUID, u32 uMelee, u32 uRanged, u32 uThird = 0)
    {
        Orvan_Entity_System::NextClientGuid = uGUID;
        m_apxNoting.emplace_back(new NotingNPC());
        Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
        NotingNPC* px = m_apxNoting.back().get();
        // The body is set before any update, since a weapon can only be linked to an existing
        // model. The weapon skins are written straight into the fields in place of an update
        // message, and a third skin of 0 means that there is none.
        px->SetSkin(Orvan_GetHashID("npcbody"));
        px->m_uMeleeSkin = uMelee;
        px->m_uRangedSkin = uRanged;
        px->m_uThirdSkin = uThird;
        return px;
    }
    std::vector<std::unique_ptr<NotingNPC>> m_apxNoting;
};
// SWORD and TORCH report weapon type 0, BOW type 1 and HAMMER type 4. The tests recognise the
// weapon in use by these numbers.
constexpr u32 SWORD = 0x5AB9E8A1, TORCH = C::SKIN_TORCH, BOW = 0x00019140, HAMMER = 0xB7021AC6;
} // namespace

TEST_F(NPCWeapons, AnNPCDrawsTheWeaponItsFlagsAskForAndHoldsItAMomentLater)
{
    // Skins are filed by name but the torch is known by its hash only, so a name with that hash is
    // made up for it. The marker gives the burning effect its place.
    SpecialActorTest::AddSkinWithMarkers(SpecialActorTest::NameWithHash(TORCH).c_str(), {{C::MARKER_TORCH, {0, -1, 0}}});
    // Frames of 0.1 s make the wait visible: after the first update 0.1 s have passed and the hand
    // is empty, after the second the 0.2 s are reached.
    Orvan_Timers::s_fGameTime = 0.1f;
    NotingNPC* pxNPC = NewNotingNPC(5000, TORCH, BOW);
    pxNPC->Update();
    ASSERT_NE(pxNPC->m_pxWeaponModel, nullptr) << "an idle NPC outside the mob draws its melee weapon";
    EXPECT_EQ(pxNPC->m_uWeaponModelSkin, TORCH);
    EXPECT_EQ(pxNPC->m_uLastWeaponTypeSent, 0u);
    EXPECT_NE(pxNPC->m_pxWeaponModel->GetAttachmentByID(C::ATTACH_WEAPON_EFFECT), nullptr) << "the torch burns";
    Orvan_Animation* pxBody = pxNPC->GetAnimation();
    ASSERT_NE(pxBody, nullptr);
    EXPECT_EQ(pxBody->GetAttachmentByID(C::ATTACH_WEAPON), nullptr) << "not in the hand yet";
    pxNPC->Update();
    EXPECT_NE(pxBody->GetAttachmentByID(C::ATTACH_WEAPON), nullptr) << "in the hand after 0.2 s";
    // A timer of -1 means that no weapon is waiting to be put in the hand, so later updates do not
    // attach it again.
    EXPECT_EQ(pxNPC->m_fWeaponLinkTimer, -1.0f);

    // The ranged weapon asked for replaces it; weapon changes can be held off.
    pxNPC->m_uNPCFlags |= C::NPC_RANGED | C::NPC_HOLD_WEAPON;
    pxNPC->Update();
    EXPECT_EQ(pxNPC->m_uWeaponModelSkin, TORCH);
    pxNPC->m_uNPCFlags &= ~C::NPC_HOLD_WEAPON;
    pxNPC->Update();
    EXPECT_EQ(pxNPC->m_uWeaponModelSkin, BOW);
    EXPECT_EQ(pxNPC->m_uLastWeaponTypeSent, 1u);
    // The change begins a new wait, so right after it the hand is empty even though the new model
    // has been chosen.
    EXPECT_EQ(pxBody->GetAttachmentByID(C::ATTACH_WEAPON), nullptr) << "the old one left the hand";

    // The ranged skin without a model.
    NotingNPC* pxThrower = NewNotingNPC(5001, SWORD, C::SKIN_RANGED_NO_MODEL);
    pxThrower->m_uNPCFlags |= C::NPC_RANGED_ONLY;
    pxThrower->Update();
    // This skin arms the NPC without a model, so the flag takes the model's place, and the server
    // half is still told the weapon type.
    EXPECT_EQ(pxThrower->m_pxWeaponModel, nullptr);
    EXPECT_TRUE(pxThrower->GetNPCFlags() & C::NPC_ARMED_NO_MODEL);
    EXPECT_EQ(pxThrower->m_uLastWeaponTypeSent, 3u);
}

TEST_F(NPCWeapons, RecruitsPutTheirWeaponAwayAndMobMembersTakeTheOneTheirTaskNeeds)
{
    NotingNPC* pxNPC = NewNotingNPC(5000, SWORD, BOW, HAMMER);
    pxNPC->Update();
    ASSERT_NE(pxNPC->m_pxWeaponModel, nullptr);
    // Recruitable, not in the mob: the weapon goes (no put-away animation in the table).
    pxNPC->SetActorFlags(Dosk_ClientEntity_Actor::FLAG_MOBABLE);
    pxNPC->Update();
    EXPECT_EQ(pxNPC->m_pxWeaponModel, nullptr);
    EXPECT_TRUE(C::bPlayConceal);
    // In the mob: melee, ranged and the third weapon by the order's flags.
    pxNPC->SetActorFlags(Dosk_ClientEntity_Actor::FLAG_MOBABLE | Dosk_ClientEntity_Actor::FLAG_IN_MOB);
    const struct
    {
        // The last row is the same as the first. It shows that the NPC goes back to its melee
        // weapon once the order's flags are gone.
        u32 uNPCFlags, uSkin, uType;
    } axCases[] = {{0, SWORD, 0}, {C::NPC_RANGED, BOW, 1}, {C::NPC_THIRD_WEAPON, HAMMER, 4}, {0, SWORD, 0}};
    for (const auto& c : axCases)
    {
        // Plain assignment drops the flag of the row before, so only one weapon is asked for at a
        // time.
        pxNPC->m_uNPCFlags = c.uNPCFlags;
        pxNPC->Update();
        ASSERT_NE(pxNPC->m_pxWeaponModel, nullptr) << std::hex << c.uNPCFlags;
        EXPECT_EQ(pxNPC->m_uWeaponModelSkin, c.uSkin) << std::hex << c.uNPCFlags;
        EXPECT_EQ(pxNPC->m_uLastWeaponTypeSent, c.uType);
    }
}

TEST_F(NPCWeapons, TheBrainsRequestsPlayTheAnimationsOfTheWeaponInHand)
{
    NotingNPC* pxNPC = NewNotingNPC(5000, SWORD, BOW);
    pxNPC->SetCodeFlags(0x4);
    pxNPC->UpdateCodeAnimFlagEvents();
    EXPECT_EQ(pxNPC->m_auPlayed, std::vector<u32>{12}) << "unarmed: the actor's run";
    // The update draws the sword. Request 0x4 gave animation 12 before it, and the same request
    // gives 113 now that a weapon is in hand.
    pxNPC->Update();
    ASSERT_NE(pxNPC->m_pxWeaponModel, nullptr);
    // Flags, NPC flags: the animation played.
    const struct
    {
        // The same request can depend on the weapon wanted: 0x4 gives 113 with the melee weapon
        // and 114 with the ranged one, and 0x1 gives 106 and 107 in the same way.
        u32 uCode, uNPCFlags, uAnim;
    } axCases[] = {
        {0x4, 0, 113},           {0x8, 0, 117},          {0x4, C::NPC_RANGED, 114}, {0x200, 0, 74}, {0x400, 0, 73},
        {0x1, 0, 106},           {0x1, C::NPC_RANGED, 107}, {0x800, 0, 75},          {0x4000, 0, 130}, {0x1000, 0, 131},
        {0x2, 0, 106} /* ready outside the mob */,
    };
    for (const auto& c : axCases)
    {
        // The dizzy flag is the one bit carried from row to row, as the code under test may change
        // it. All the others are taken fresh from the row.
        pxNPC->m_uNPCFlags = (pxNPC->m_uNPCFlags & C::NPC_DIZZY) | c.uNPCFlags;
        pxNPC->m_uRangedSkin = BOW;
        pxNPC->SetCodeFlags(c.uCode);
        // The list is cleared for each row and then compared as a whole, so a request has to play
        // exactly one animation.
        pxNPC->m_auPlayed.clear();
        pxNPC->UpdateCodeAnimFlagEvents();
        EXPECT_EQ(pxNPC->m_auPlayed, std::vector<u32>{c.uAnim}) << std::hex << c.uCode << " " << c.uNPCFlags;
    }
    // A mob member strikes at most every three seconds.
    pxNPC->SetActorFlags(Dosk_ClientEntity_Actor::FLAG_MOBABLE | Dosk_ClientEntity_Actor::FLAG_IN_MOB);
    pxNPC->m_uNPCFlags = 0;
    pxNPC->SetCodeFlags(0x10);
    // The first strike comes at 100. At 102 only two seconds have passed and the NPC plays its
    // ready animation instead. At 103 the three seconds are just complete, which is enough.
    Orvan_Timers::s_fLocalScaledTime = 100.0f;
    pxNPC->m_auPlayed.clear();
    pxNPC->UpdateCodeAnimFlagEvents();
    ASSERT_EQ(pxNPC->m_auPlayed.size(), 1u);
    // Either animation is right, because the alternate attack is drawn by chance. For the same
    // reason the strike at 103 is only required not to be the ready animation 106.
    EXPECT_TRUE(pxNPC->m_auPlayed[0] == 98 || pxNPC->m_auPlayed[0] == 102) << pxNPC->m_auPlayed[0];
    Orvan_Timers::s_fLocalScaledTime = 102.0f;
    pxNPC->m_auPlayed.clear();
    pxNPC->UpdateCodeAnimFlagEvents();
    EXPECT_EQ(pxNPC->m_auPlayed, std::vector<u32>{106}) << "too soon: ready";
    Orvan_Timers::s_fLocalScaledTime = 103.0f;
    pxNPC->m_auPlayed.clear();
    pxNPC->UpdateCodeAnimFlagEvents();
    ASSERT_EQ(pxNPC->m_auPlayed.size(), 1u);
    EXPECT_NE(pxNPC->m_auPlayed[0], 106u);
    Orvan_Timers::s_fLocalScaledTime = 0.0f;
}

namespace
{
// NPCs of a character type with a blueprint whose accessory is half see-through.
class FadingNPC : public NotingNPC
{
public:
    // The type and the blueprint are set in the constructor, so they are in place before the model
    // is. The health must be above 0, because a dead actor keeps its eyes closed and would not
    // blink.
    FadingNPC(u32 uCharacterType, u32 uBlueprint) {
        m_eCharacterType = uCharacterType;
        m_uBlueprintHash = uBlueprint;
        m_fHealth = 100.0f;
    }
    void SetHealth(float fHealth) { m_fHealth = fHealth; }
};

class NPCFade : public NPCWeapons
{
protected:
    // Each blueprint differs in one respect only: an accessory with its own alpha or without, a
    // pair of eyelids, a texture that is loaded or one that is not.
    static constexpr u32 HALF_SEEN = 0xB1, NO_ALPHA = 0xB2, LIDDED = 0xB3, PAINTED = 0xB4, UNLOADED_PAINT = 0xB5;
    void SetUp() override
    {
        NPCWeapons::SetUp();
        Orvan_Blueprint_System::Initialise();
        using namespace EntityChunkWriter;
        const u32 uAccessory = Orvan_GetHashID("accessory");
        const Parameter xSkin{C::PARAM_ACCESSORY_SKIN, 0, {{3, uAccessory}}};
        // The alpha is a float stored as its 32 raw bits, hence the bit_cast. A plain conversion
        // to u32 would turn 0.5 into 0.
        const Parameter xAlpha{C::PARAM_ACCESSORY_ALPHA, 0, {{1, std::bit_cast<u32>(0.5f)}}};
        const u32 uLid = Orvan_GetHashID("lid");
        const Parameter xLeft{C::PARAM_LEFT_EYELID, 0, {{3, uLid}}}, xRight{C::PARAM_RIGHT_EYELID, 0, {{3, uLid}}};
        const Parameter xPaint{C::PARAM_TEXTURE, 0, {{3, Orvan_GetHashID("paint")}}};
        const Parameter xUnloaded{C::PARAM_TEXTURE, 0, {{3, Orvan_GetHashID("elsewhere")}}};
        const std::vector<u8> xBody = BlueprintBody({{C::BLUEPRINT_GROUP,
                                                      {{4, HALF_SEEN, 0, {xSkin, xAlpha}},
                                                       {4, NO_ALPHA, 0, {xSkin}},
                                                       {4, LIDDED, 0, {xLeft, xRight}},
                                                       {4, PAINTED, 0, {xPaint}},
                                                       {4, UNLOADED_PAINT, 0, {xUnloaded}}}}});
        Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xBody.data()), static_cast<u32>(xBody.size()));
        // If the blueprints cannot be read, this stops the set-up and the test's body is not run.
        ASSERT_TRUE(Orvan_Blueprint_System::ReadFromChunkStream(xStream, static_cast<u32>(xBody.size())));
        // The accessory and the two eyelids are attached at these markers, so the body needs all
        // three even though no blueprint uses them all.
        SpecialActorTest::AddSkinWithMarkers("fadebody",
                                             {{C::ACCESSORY_BONE, {0.0f, -1.8f, 0.0f}},
                                              {Dosk_OnModelAnimation_System::MARKER_LEFT_EYELID, {-0.1f, -1.7f, 0.1f}},
                                              {Dosk_OnModelAnimation_System::MARKER_RIGHT_EYELID, {0.1f, -1.7f, 0.1f}}});
        SpecialActorTest::AddSkinWithMarkers("accessory", {});
        SpecialActorTest::AddSkinWithMarkers("lid", {});
    }
    void TearDown() override
    {
        // The NPCs go first, then the blueprints they were made from, and the animation system
        // last, within the base class's TearDown.
        m_apxFading.clear();
        Orvan_Blueprint_System::Shutdown();
        NPCWeapons::TearDown();
    }
    FadingNPC* NewFadingNPC(u32 uGUID, u32 uCharacterType, u32 uBlueprint)
    {
        Orvan_Entity_System::NextClientGuid = uGUID;
        m_apxFading.emplace_back(new FadingNPC(uCharacterType, uBlueprint));
        Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
        FadingNPC* px = m_apxFading.back().get();
        // The skin comes before the blueprint, because the blueprint's accessory and eyelids are
        // attached to the model that SetSkin makes.
        px->SetSkin(Orvan_GetHashID("fadebody"));
        px->InitialiseFromBlueprint(uBlueprint);
        return px;
    }
    std::vector<std::unique_ptr<FadingNPC>> m_apxFading;
};
} // namespace

TEST_F(NPCFade, OneCharacterTypesAccessoryFadesFromItsOwnAlphaWithTheModel)
{
    struct Case
    {
        u32 uCharacterType, uBlueprint;
        // With the accessory's own alpha of 0.5, a model at 0.4 gives 0.4 * 0.5 = 0.2 and one at
        // 1.0 gives 0.5. Without it the accessory simply has the model's value. The third row uses
        // the first blueprint with another character type, and there the 0.5 is left out.
        float fFaded, fOpaque;
        const char* pszWhy;
    } const axCases[] = {
        {C::CHARACTER_FADES_ACCESSORY, HALF_SEEN, 0.2f, 0.5f, "its accessory keeps half of the model's alpha"},
        {C::CHARACTER_FADES_ACCESSORY, NO_ALPHA, 0.4f, 1.0f, "without the alpha the model's own"},
        {5, HALF_SEEN, 0.4f, 1.0f, "another character's accessory fades as the model does"},
    };
    u32 uGUID = 6000;
    for (const Case& c : axCases)
    {
        // The NPC is held as a plain actor, so SetAlpha is called in the way code that knows only
        // the actor would call it.
        Dosk_ClientEntity_Actor* pxNPC = NewFadingNPC(uGUID++, c.uCharacterType, c.uBlueprint);
        Orvan_AnimationAttachment* pxLink = pxNPC->GetAnimation()->GetAttachmentByID(C::ATTACH_ACCESSORY);
        ASSERT_NE(pxLink, nullptr) << c.pszWhy;
        const Orvan_Animation* pxAccessory = pxLink->GetAttachedAnimation();
        ASSERT_NE(pxAccessory, nullptr);
        pxNPC->SetAlpha(0.4f);
        EXPECT_FLOAT_EQ(pxNPC->GetAnimation()->m_fAlpha, 0.4f) << c.pszWhy;
        EXPECT_FLOAT_EQ(pxAccessory->m_fAlpha, c.fFaded) << c.pszWhy;
        // The second call shows that the alpha is worked out anew each time. Were the factor
        // applied to the accessory's last value, 0.2 could not come back to 0.5.
        pxNPC->SetAlpha(1.0f);
        EXPECT_FLOAT_EQ(pxAccessory->m_fAlpha, c.fOpaque) << c.pszWhy;
    }
}

TEST_F(NPCFade, AnActorWithEyelidsFromItsBlueprintBlinksEachFewSeconds)
{
    FadingNPC* pxBare = NewFadingNPC(6100, 5, NO_ALPHA);
    EXPECT_FALSE(pxBare->GetActorFlags() & C::FLAG_EYELIDS) << "no eyelid skins: no blinking";

    FadingNPC* pxNPC = NewFadingNPC(6101, 5, LIDDED);
    ASSERT_TRUE(pxNPC->GetActorFlags() & C::FLAG_EYELIDS);
    Orvan_Animation* pxModel = pxNPC->GetAnimation();
    ASSERT_NE(pxModel->GetAttachmentByID(C::ATTACH_LEFT_EYELID), nullptr);
    ASSERT_NE(pxModel->GetAttachmentByID(C::ATTACH_RIGHT_EYELID), nullptr);
    const auto Closed = [&] {
        // A lid that is shown covers the eye, so shown means closed. Each call also checks that
        // the right lid and the actor's flag agree with the left lid.
        const bool bShown = !pxModel->GetAttachmentByID(C::ATTACH_LEFT_EYELID)->IsHidden();
        EXPECT_EQ(bShown, !pxModel->GetAttachmentByID(C::ATTACH_RIGHT_EYELID)->IsHidden());
        EXPECT_EQ(bShown, (pxNPC->GetActorFlags() & C::FLAG_EYES_CLOSED) != 0);
        return bShown;
    };
    // Each frame's time and whether the eyes are closed after it: a blink
    // lasts a tenth of a second and the next comes after two to five.
    struct Frame
    {
        // The first update closes the eyes. The next two add 0.06 s each, and 0.12 s is past the
        // tenth of a second, so they open. Then 1.9 s is less than the shortest wait, while 1.9 +
        // 3.2 = 5.1 s is more than the longest, so the result does not depend on the random wait.
        // The last 0.11 s ends that blink.
        float fTime;
        bool bClosed;
    } const axFrames[] = {{0.06f, true}, {0.06f, true}, {0.06f, false}, {1.9f, false}, {3.2f, true}, {0.11f, false}};
    for (const Frame& f : axFrames)
    {
        Orvan_Timers::s_fGameTime = f.fTime;
        pxNPC->Update();
        EXPECT_EQ(Closed(), f.bClosed) << "after " << f.fTime;
    }
    // Dead, the eyes close and blink no more.
    pxNPC->SetHealth(0.0f);
    // The lids close on the first frame after death. The 6 seconds are longer than any wait and
    // the 0.2 s longer than a blink, so a blink still going on would have opened them by the last
    // frame.
    for (float fTime : {0.06f, 6.0f, 0.2f})
    {
        Orvan_Timers::s_fGameTime = fTime;
        pxNPC->Update();
        EXPECT_FALSE(pxModel->GetAttachmentByID(C::ATTACH_LEFT_EYELID)->IsHidden()) << "after " << fTime;
    }
    // The frame time is static, so it does not stay at the last value used here.
    Orvan_Timers::s_fGameTime = 0.0f;
}

TEST_F(NPCFade, TheBlueprintsTextureTakesTheModelsOwnPlace)
{
    Orvan_Texture_Management::Initialise();
    // Another texture is added first, so the paint is not the first one in the table and a default
    // to that place would be noticed.
    Orvan_Texture_Management::AddTextureWithResetGroup("other", 1, nullptr);
    const int iPaint = Orvan_Texture_Management::AddTextureWithResetGroup("paint", 1, nullptr);
    ASSERT_GE(iPaint, 0);
    const struct
    {
        u32 uBlueprint;
        // An override of -1 leaves the material's own texture in use. The two rows expecting it
        // reach it by different ways: a texture named but not found, and no texture parameter at
        // all.
        int iTexture;
        const char* pszWhy;
    } axCases[] = {{PAINTED, iPaint, "the named texture"},
                   {UNLOADED_PAINT, -1, "a texture not loaded: the material's own"},
                   {NO_ALPHA, -1, "no texture named: the material's own"}};
    u32 uGUID = 6200;
    for (const auto& c : axCases)
    {
        const FadingNPC* pxNPC = NewFadingNPC(uGUID++, 5, c.uBlueprint);
        ASSERT_NE(pxNPC->GetAnimation(), nullptr);
        EXPECT_EQ(pxNPC->GetAnimation()->m_iTextureOverride, c.iTexture) << c.pszWhy;
    }
    Orvan_Texture_Management::Shutdown();
}
