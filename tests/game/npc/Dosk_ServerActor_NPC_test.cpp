// The NPC's server half: its record and start pose, weapons and lists from
// blueprints, the NPC part of the client update and what a sent update
// clears, mob orders, buddies by meta GUID, when a buddy may be taken over,
// the power orbs it drops, and what a blow tells the brains.
#include "ai/core/Rulk_Project_Behaviour.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Touch.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/Rulk_System.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/npc/Dosk_NPC_Message.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/objects/Dosk_ServerEntity_PickupObject.h"
#include "tests/game/actors/ActorTestSupport.h"
#include "tools/EntityChunkWriter.h"
#include "tools/NPCChunkWriter.h"

#include <bit>
#include <cmath>
#include <memory>

namespace
{
typedef Dosk_ServerActor_NPC N;
typedef Rulk_Project_NPCState NS;
using namespace EntityChunkWriter;

constexpr u32 ACTOR_GROUP = 0x3471FB4B;
constexpr u32 NPC_BLUEPRINT = 0xB1, BUDDY_BLUEPRINT = 0xB2, RANGED_BLUEPRINT = 0xB3;
constexpr u32 SWORD = 0xC1, BOW = 0xC2, CLUB = 0xC3;

// A parameter value is a type tag, 0 for an integer, 1 for a float and 3 for a hash, followed by
// 32 raw bits. A float's bits are copied as they are, since a conversion would store 12.0 as the
// integer 12.
Value Int(i32 i) { return {0, static_cast<u32>(i)}; }
Value Float(f32 f) { return {1, std::bit_cast<u32>(f)}; }
Value Hash(u32 u) { return {3, u}; }
Parameter P(u32 uName, Value x) { return {uName, 0, {x}}; }

// Owns the NPCs a test makes and keeps the blueprint system up around them.
class NPCFixture : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        Orvan_Blueprint_System::Initialise();
    }
    void TearDown() override
    {
        // The NPCs are destroyed before the blueprint system and the base fixture shut down.
        m_apxNPCs.clear();
        Orvan_Blueprint_System::Shutdown();
        ActorTest::Fixture::TearDown();
    }
    // The pointer is borrowed and stays good until m_apxNPCs is cleared. Making more NPCs moves
    // the owning pointers in the vector, not the NPCs themselves.
    N* NewNPC(u32 uGUID)
    {
        m_apxNPCs.emplace_back(new N(uGUID));
        return m_apxNPCs.back().get();
    }
    static void LoadBlueprints(const std::vector<BlueprintGroup>& xGroups)
    {
        // The stream reads straight from this buffer, so the buffer has to live until the read is
        // done.
        const std::vector<u8> xBody = BlueprintBody(xGroups);
        Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xBody.data()), static_cast<u32>(xBody.size()));
        ASSERT_TRUE(Orvan_Blueprint_System::ReadFromChunkStream(xStream, static_cast<u32>(xBody.size())));
    }
    // The result is dereferenced unchecked, so the group and name must have been loaded before.
    static const Orvan_Blueprint& Get(u32 uName, u32 uGroup = ACTOR_GROUP)
    {
        Orvan_Blueprint* p = nullptr;
        Orvan_Blueprint_System::GetBlueprint(uGroup, uName, p);
        return *p;
    }
    // Three weapons, and actors with melee and dash, a buddy, and a ranged-only NPC.
    void LoadWeaponsAndActors()
    {
        // The sword leaves out its strike range and strafe time, while the bow gives both, so one
        // load covers the defaults and the explicit values. The ranged NPC also names a berserk
        // weapon, 0xDEAD, that no group here holds.
        LoadBlueprints({
            {N::WEAPON_BLUEPRINT_GROUP,
             {{4, SWORD, 0, {P(0x83F9A197, Float(12)), P(0x82BBC319, Float(1.5f)), P(0xCD779731, Float(3)),
                             P(0xE9BEC203, Float(0.5f)), P(0xA4A3D0A8, Int(1))}},
              {4, BOW, 0, {P(0x83F9A197, Float(7)), P(0xCD779731, Float(20)), P(0xAB340ECD, Float(15)),
                           P(0x3BC2EACA, Float(4))}},
              {4, CLUB, 0, {P(0x83F9A197, Float(30)), P(0xA4A3D0A8, Int(0))}}}},
            {ACTOR_GROUP,
             {{4, NPC_BLUEPRINT, 0, {P(0xC63FB99C, Hash(SWORD)), P(0xD4D49E6A, Hash(CLUB)), P(0x0A08479F, Hash(BOW)),
                                     P(0xE53C0501, Hash(0x5AB9E8A1)), P(0x5068AD28, Hash(0x00019140)),
                                     P(0xDC1A3870, Int(1)), P(0xC508FE5C, Int(2)), P(0xC508FD6E, Int(5))}},
              {4, BUDDY_BLUEPRINT, 0, {P(0x11D155D1, Int(1)), P(0x7724374A, Int(1006))}},
              {4, RANGED_BLUEPRINT, 0, {P(0x0A08479F, Hash(BOW)), P(0xEFAE2F42, Hash(0xDEAD))}}}},
        });
    }
    std::vector<std::unique_ptr<N>> m_apxNPCs;
};
} // namespace

// An enemy written asleep (its brain neither moving nor firing), guarding a
// zone and sending a block when it dies reads back so.
TEST_F(NPCFixture, TheWriterGivesTheBrainItsModeAndGuardZoneAndTheNPCItsEvents)
{
    NPCChunkWriter::NPC x;
    x.uModeFlags = 0;
    x.uGuardZone = 77;
    x.xEvents = {{3, 5}};
    const std::vector<u8> xBytes = NPCChunkWriter::NPCBuffer(x);
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xBytes.data(), xBytes.data() + xBytes.size());
    // The factory returns a bare pointer, or null when it refuses the record, and the caller owns
    // the NPC.
    std::unique_ptr<N> pxNPC(N::CreateFromChunkBuffer(5000, xReader));
    ASSERT_NE(pxNPC, nullptr);
    ASSERT_NE(pxNPC->GetBrain(), nullptr);
    // Only the two mode bits in question are compared; the brain may have others set.
    EXPECT_EQ(pxNPC->GetBrain()->GetModeFlags() &
                  (Rulk_Project_Brain::MODE_MAY_MOVE | Rulk_Project_Brain::MODE_MAY_FIRE),
              0u);
    EXPECT_EQ(pxNPC->GetBrain()->GetGuardZoneGUID(), 77u);
    ASSERT_EQ(pxNPC->GetEventCount(), 1);
    EXPECT_EQ(pxNPC->GetEvents()[0].uEventId, 3);
    EXPECT_EQ(pxNPC->GetEvents()[0].uBlock, 5);
}

// A record has to be read to its last byte and written back the same. Version 0 ends where the
// actor's part ends, one 4-byte word earlier, and that word is the flinch sound.
TEST_F(NPCFixture, TheRecordRoundTripsAndVersionZeroHasNoFlinchSound)
{
    NPCChunkWriter::NPC x;
    x.uFlinchSound = 0xF11C;
    x.xPosition = {1, 2, 3};
    const std::vector<u8> xBytes = NPCChunkWriter::NPCBuffer(x);
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xBytes.data(), xBytes.data() + xBytes.size());
    std::unique_ptr<N> pxNPC(N::CreateFromChunkBuffer(5000, xReader));
    ASSERT_NE(pxNPC, nullptr);
    // Stopping short or reading past here would put whatever follows in the chunk out of step.
    EXPECT_EQ(xReader.GetPosition(), xBytes.size());
    EXPECT_EQ(pxNPC->m_uFlinchSoundHash, 0xF11Cu);
    EXPECT_EQ(pxNPC->m_xStartPosition, Orvan_Vector_3(1, 2, 3));
    EXPECT_TRUE(pxNPC->IsActive());
    // DescribeRecord is handed a codec that builds instead of reads, so the fields written are
    // checked against the fields read, in order and size.
    const std::vector<u8> xAgain = Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { pxNPC->DescribeRecord(c); });
    ASSERT_EQ(xAgain.size(), xBytes.size());
    for (size_t i = 0; i < xBytes.size(); ++i)
        ASSERT_EQ(xAgain[i], xBytes[i]) << "first difference at byte " << i;

    x.iVersion = 0;
    const std::vector<u8> xOld = NPCChunkWriter::NPCBuffer(x);
    // The two buffers differ by exactly the flinch sound's four bytes.
    EXPECT_EQ(xOld.size() + 4, xBytes.size());
    Orvan_RecordCodec xOldReader = Orvan_RecordCodec::Reader(xOld.data(), xOld.data() + xOld.size());
    std::unique_ptr<N> pxOld(N::CreateFromChunkBuffer(5001, xOldReader));
    ASSERT_NE(pxOld, nullptr);
    EXPECT_EQ(xOldReader.GetPosition(), xOld.size()) << "nothing after the actor's record";
    EXPECT_EQ(pxOld->m_uFlinchSoundHash, 0u);

    // The version is the record's first word, big-endian. 2 is too new, and 0xFFFFFFFF is -1 when
    // taken as signed, which a test for an upper limit alone would let through.
    for (u32 uVersion : {2u, 0xFFFFFFFFu})
    {
        std::vector<u8> xBad = xBytes;
        Orvan_BE_WriteU32(xBad.data(), uVersion);
        Orvan_RecordCodec xBadReader = Orvan_RecordCodec::Reader(xBad.data(), xBad.data() + xBad.size());
        EXPECT_EQ(N::CreateFromChunkBuffer(5002, xBadReader), nullptr) << uVersion;
    }
    // Cut by one byte, by the whole last word, and down to 3 bytes, less than the version itself.
    // The middle one has just the length of a version 0 record, so it is the version and not the
    // length that says whether the sound must follow.
    for (size_t uCut : {xBytes.size() - 1, xBytes.size() - 4, size_t(3)})
    {
        Orvan_RecordCodec xShort = Orvan_RecordCodec::Reader(xBytes.data(), xBytes.data() + uCut);
        EXPECT_EQ(N::CreateFromChunkBuffer(5003, xShort), nullptr) << uCut;
    }
}

// The record holds a matrix and the NPC keeps angles: x is pitch, y heading and z roll. Facing
// straight up or down, heading and roll turn about the same axis and cannot be told apart, and for
// these matrices both must come out as zero.
TEST_F(NPCFixture, TheStartOrientationSplitsPitchAndRollAsTheMatrixAllows)
{
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // The sine and cosine of pi/4 are equal, about 0.7071, so the pitched matrix needs one number.
    const float h = std::sqrt(0.5f);
    const struct
    {
        const char* pszName;
        Orvan_Matrix_3x3 m;
        Orvan_Euler_3 xExpected;
    } axCases[] = {
        {"level, turned by 0.5", Orvan_Matrix_3x3(c, 0, s, 0, 1, 0, -s, 0, c), {0.0f, 0.5f, 0.0f}},
        {"facing straight down", Orvan_Matrix_3x3(1, 0, 0, 0, 0, -1, 0, 1, 0), {float(M_PI / 2), 0.0f, 0.0f}},
        {"facing straight up", Orvan_Matrix_3x3(1, 0, 0, 0, 0, 1, 0, -1, 0), {float(-M_PI / 2), 0.0f, 0.0f}},
        {"pitched by pi/4", Orvan_Matrix_3x3(1, 0, 0, 0, h, -h, 0, h, h), {float(M_PI / 4), 0.0f, 0.0f}},
    };
    for (const auto& x : axCases)
    {
        NPCChunkWriter::NPC xNPC;
        xNPC.xOrientation = x.m;
        const std::vector<u8> xBytes = NPCChunkWriter::NPCBuffer(xNPC);
        Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xBytes.data(), xBytes.data() + xBytes.size());
        std::unique_ptr<N> pxNPC(N::CreateFromChunkBuffer(5000, xReader));
        ASSERT_NE(pxNPC, nullptr) << x.pszName;
        EXPECT_NEAR(pxNPC->m_xStartOrientation.x, x.xExpected.x, 1e-5f) << x.pszName;
        EXPECT_NEAR(pxNPC->m_xStartOrientation.y, x.xExpected.y, 1e-5f) << x.pszName;
        EXPECT_NEAR(pxNPC->m_xStartOrientation.z, x.xExpected.z, 1e-5f) << x.pszName;
    }
}

TEST_F(NPCFixture, AnNPCMadeFromItsRecordSeesWithTheRangeItsBlueprintGives)
{
    // The level makes the NPC, reads its blueprint and wakes it by its
    // activation: its brain is never initialised apart, yet it must sense.
    LoadBlueprints({{ACTOR_GROUP, {{4, NPC_BLUEPRINT, 0, {P(Rulk_Project_Sense_Vision::HASH_RANGE, Float(7.5f))}}}}});
    NPCChunkWriter::NPC x;
    // The record carries just the blueprint's name. The blueprint itself has to be loaded before
    // the NPC is made, as it is here.
    x.uBlueprint = NPC_BLUEPRINT;
    const std::vector<u8> xBytes = NPCChunkWriter::NPCBuffer(x);
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xBytes.data(), xBytes.data() + xBytes.size());
    std::unique_ptr<N> pxNPC(N::CreateFromChunkBuffer(5000, xReader));
    ASSERT_NE(pxNPC, nullptr);
    ASSERT_NE(pxNPC->GetBrain(), nullptr);
    const Rulk_Project_Knowledge_System* pxKnowledge = pxNPC->GetBrain()->GetKnowledgeSystem();
    ASSERT_NE(pxKnowledge, nullptr);
    ASSERT_NE(pxKnowledge->GetGameVision(), nullptr);
    EXPECT_NE(pxKnowledge->GetHearing(), nullptr);
    EXPECT_NE(pxKnowledge->GetTouch(), nullptr);
    // The range is the blueprint's exact value, and nothing in the test has called the brain's
    // Initialise.
    EXPECT_EQ(pxKnowledge->GetGameVision()->GetRange(), 7.5f);
}

TEST_F(NPCFixture, BlueprintsGiveWeaponsCapabilitiesSkinsAndOrbs)
{
    LoadWeaponsAndActors();
    N* pxNPC = NewNPC(5000);
    // The actor's blueprint names its weapons by hash, and their numbers come from the weapon
    // group, so both groups must be loaded by now.
    pxNPC->InitialiseFromBlueprint(Get(NPC_BLUEPRINT));
    const NS::WeaponRow& rxMelee = pxNPC->GetWeapon(NS::WEAPON_MELEE);
    EXPECT_EQ(rxMelee.fDamage, 12.0f);
    EXPECT_EQ(rxMelee.fInterval, 1.5f);
    EXPECT_EQ(rxMelee.fMaxRange, 3.0f);
    EXPECT_EQ(rxMelee.fMinRange, 0.5f);
    // The sword's strike range was left out and takes its maximum range of 3. Its strafe time
    // likewise falls back to the interval of 1.5.
    EXPECT_EQ(rxMelee.fStrikeRange, 3.0f) << "the maximum range when absent";
    EXPECT_EQ(rxMelee.fStrafeTime, 1.5f) << "the time when absent";
    EXPECT_TRUE(pxNPC->IsAttackHeavy(NS::WEAPON_MELEE));
    EXPECT_FALSE(pxNPC->IsAttackHeavy(NS::WEAPON_DASH));
    // Index 7 was never set up as a weapon, and asking about it simply gives false.
    EXPECT_FALSE(pxNPC->IsAttackHeavy(7));
    EXPECT_EQ(pxNPC->GetMeleeDamage(), 12.0f);
    const NS::WeaponRow& rxRanged = pxNPC->GetWeapon(NS::WEAPON_RANGED);
    // The bow states both values, and they win over the defaults: 15 instead of its maximum range
    // of 20, and 4 for the strafe time.
    EXPECT_EQ(rxRanged.fStrikeRange, 15.0f);
    EXPECT_EQ(rxRanged.fStrafeTime, 4.0f);
    EXPECT_EQ(pxNPC->GetWeapon(NS::WEAPON_DASH).fDamage, 30.0f);
    // All five weapon capabilities are masked but three expected, so this also proves that berserk
    // and the fifth are not set.
    EXPECT_EQ(pxNPC->GetBrain()->GetCapabilityFlags() &
                  (Rulk_Project_Brain::CAP_DASH | Rulk_Project_Brain::CAP_MELEE | Rulk_Project_Brain::CAP_RANGED |
                   Rulk_Project_Brain::CAP_BERSERK | Rulk_Project_Brain::CAP_WEAPON_FIFTH),
              Rulk_Project_Brain::CAP_DASH | Rulk_Project_Brain::CAP_MELEE | Rulk_Project_Brain::CAP_RANGED);
    EXPECT_FALSE(pxNPC->GetNPCFlags() & N::NPC_RANGED_ONLY) << "melee came first";
    EXPECT_EQ(pxNPC->m_uMeleeSkin, 0x5AB9E8A1u);
    EXPECT_EQ(pxNPC->m_uRangedSkin, 0x00019140u);
    EXPECT_EQ(pxNPC->m_uThirdSkin, 0u);
    EXPECT_EQ(pxNPC->m_uOrbKind, 1u);
    EXPECT_EQ(pxNPC->m_uOrbCountMin, 2u);
    EXPECT_EQ(pxNPC->m_uOrbCountMax, 5u);

    // Ranged without melee; a berserk weapon that names no blueprint is no weapon.
    N* pxArcher = NewNPC(5001);
    pxArcher->InitialiseFromBlueprint(Get(RANGED_BLUEPRINT));
    EXPECT_TRUE(pxArcher->GetNPCFlags() & N::NPC_RANGED_ONLY);
    // A weapon hash that finds no blueprint gives neither the capability nor any damage.
    EXPECT_FALSE(pxArcher->GetBrain()->GetCapabilityFlags() & Rulk_Project_Brain::CAP_BERSERK);
    EXPECT_EQ(pxArcher->GetWeapon(NS::WEAPON_BERSERK).fDamage, 0.0f);
}

TEST_F(NPCFixture, ABuddyMovesToTheBuddiesAndIsFoundByItsMetaGuid)
{
    LoadWeaponsAndActors();
    N* pxBuddy = NewNPC(5000);
    N* pxOther = NewNPC(5001);
    // An NPC starts out among the non-buddies. Its blueprint is what moves it across, and it must
    // never stand in both lists, as the checks below show for each.
    EXPECT_NE(N::s_xNotBuddies.FindLive(5000), nullptr);
    pxBuddy->InitialiseFromBlueprint(Get(BUDDY_BLUEPRINT));
    pxOther->InitialiseFromBlueprint(Get(NPC_BLUEPRINT));
    EXPECT_EQ(N::s_xBuddies.FindLive(5000), pxBuddy);
    EXPECT_EQ(N::s_xNotBuddies.FindLive(5000), nullptr);
    EXPECT_EQ(N::s_xNotBuddies.FindLive(5001), pxOther);
    // An inverse mass of 0.3 is a mass of about 3.3.
    EXPECT_NEAR(pxBuddy->GetPhysicsObject()->GetInvMass(false), 0.3f, 1e-6f) << "Dorb's buddy is heavier";
    pxBuddy->InitialiseFromBlueprint(Get(BUDDY_BLUEPRINT));
    EXPECT_EQ(N::FindBuddyForMetaGUID(2010), pxBuddy) << "a second set-up leaves one entry";
    // The neighbouring GUIDs find nothing, so the match is exact.
    for (u32 uMeta : {2009u, 2011u, 2013u, 2014u, 2020u})
        EXPECT_EQ(N::FindBuddyForMetaGUID(uMeta), nullptr) << uMeta;
    // Destroying the NPCs must take them out of the lists as well. The local pointers are dangling
    // from here on, so the lists are asked by GUID.
    m_apxNPCs.clear();
    EXPECT_EQ(N::s_xBuddies.FindLive(5000), nullptr);
    EXPECT_EQ(N::s_xList.FindLive(5001), nullptr);
}

// The first half sends flag sets through FillIn, Write and Read and checks them in the bytes and
// after reading. The second half checks what the server forgets once it has made an update.
TEST_F(NPCFixture, TheUpdateCarriesTheNPCPartAndSendingClearsTheOneShots)
{
    N* pxNPC = NewNPC(5000);
    pxNPC->m_uFlinchSoundHash = 0x11;
    pxNPC->m_uMeleeSkin = 0x22;
    pxNPC->m_uRangedSkin = 0x33;
    pxNPC->m_uThirdSkin = 0x44;
    pxNPC->m_fKnockdownTime = 7.5f;
    pxNPC->m_uPlayAnimHash = 0x55;
    pxNPC->m_xAimAngles = Orvan_Euler_3(0.1f, 0.2f, 0.3f);
    pxNPC->m_xNPC.fStrafeHeading = 1.25f;
    typedef Dosk_Message_NPC_ClientUpdate U;
    // Each row pairs the NPC's flags with the bits that go on the wire. The top four bits pass
    // unchanged, five others have a bit of their own there, and the flags in the last row stay on
    // the server.
    const struct
    {
        u32 uNPCFlags, uSent;
    } axFlags[] = {
        {0xF0000000u, 0xF0000000u},
        {N::NPC_AIM_VALID, U::BIT_AIM_VALID},
        {N::NPC_RANGED_ONLY, U::BIT_RANGED_ONLY},
        {N::NPC_STRAFE, U::BIT_STRAFE},
        {N::NPC_HOLD_WEAPON, U::BIT_HOLD_WEAPON},
        {N::NPC_HEAD_AIM, U::BIT_HEAD_AIM},
        // What a mob member's order writes reaches its client half.
        {NS::MOB_ACTING | NS::MOB_WAITING | NS::MOB_USES_RANGED | NS::MOB_AIMING | NS::MOB_RANGED_IN_USE,
         0xB0000000u | U::BIT_AIM_VALID | U::BIT_RANGED_ONLY},
        {N::NPC_MOB_JOIN_SENT | N::NPC_HYPNOTISED | N::NPC_NO_AMBIENT | N::NPC_SEARCH | N::NPC_MOB_JOIN_PENDING |
             0x3FFFu,
         0u},
    };
    for (const auto& c : axFlags)
    {
        pxNPC->m_xNPC.uFlags = c.uNPCFlags;
        U x;
        x.FillIn_NPC(pxNPC);
        // The buffer starts filled with 0xEE, so a field that Write skipped would not pass for a
        // zero.
        std::vector<u8> xBytes(U::SIZE, 0xEE);
        x.Write(xBytes.data());
        EXPECT_EQ(Orvan_BE_ReadU32(&xBytes[180]), c.uSent) << std::hex << c.uNPCFlags;
        // The heading is sent only along with the strafe bit. In the other rows zero goes out,
        // although the NPC still holds 1.25.
        EXPECT_EQ(Orvan_BE_ReadF32(&xBytes[176]), (c.uSent & U::BIT_STRAFE) ? 1.25f : 0.0f);
        EXPECT_EQ(Orvan_BE_ReadU32(&xBytes[140]), 0x11u);
        EXPECT_EQ(Orvan_BE_ReadU32(&xBytes[152]), 0x44u);
        EXPECT_EQ(Orvan_BE_ReadF32(&xBytes[156]), 7.5f);
        EXPECT_EQ(Orvan_BE_ReadU32(&xBytes[160]), 0x55u);
        EXPECT_EQ(Orvan_BE_ReadF32(&xBytes[172]), 0.3f);
        U y;
        y.Read(xBytes.data());
        EXPECT_EQ(y.uFlags, c.uSent);
        // Unpacking puts the bits back in their places among the NPC flags. Rows that send
        // something return in full, and the row of server flags comes back as zero.
        EXPECT_EQ(U::UnpackFlags(y.uFlags), c.uNPCFlags & (c.uSent ? ~0u : 0u));
        EXPECT_EQ(y.fStrafeHeading, (c.uSent & U::BIT_STRAFE) ? 1.25f : 0.0f);
    }

    // Three requests and one lasting state are set together. Making the update must drop the
    // requests, or the client would act on them again, and leave the downed state alone.
    pxNPC->m_uActorFlags = N::ACTOR_PUNCH | N::ACTOR_REQUEST_31 | N::ACTOR_REQUEST_28 | N::ACTOR_DOWNED;
    pxNPC->m_uUseTargetGuid = 1234;
    pxNPC->GetBrain()->SetCodeAnimFlags(0x410);
    pxNPC->MakeClientUpdateMessage();
    EXPECT_EQ(pxNPC->m_uPlayAnimHash, 0u);
    EXPECT_EQ(pxNPC->m_uActorFlags, N::ACTOR_DOWNED);
    // 999 stands for no target here, as it stands for no attacker in Hit below.
    EXPECT_EQ(pxNPC->m_uUseTargetGuid, 999u);
    EXPECT_EQ(pxNPC->GetBrain()->GetCodeAnimFlags(), 0u);
}

// The rows except the last each break one condition and keep the others good, so a refusal can be
// traced to its cause. The last row passes those checks and still fails, because no mob follow
// behaviour is on top to take the order.
TEST_F(NPCFixture, MobOrdersAreRefusedToMembersThatCannotActAndAgainstCrowdedTargets)
{
    N* pxMember = NewNPC(5000);
    N* pxTarget = NewNPC(5001);
    pxMember->m_fHealth = 10.0f;
    const struct
    {
        const char* pszName;
        bool bInMob;
        u32 uActorFlags;
        float fHealth;
        // Four on the target is refused as a crowd, while three is still allowed.
        i32 iTargeters;
    } axCases[] = {
        {"not a member", false, 0, 10.0f, 0},
        {"dazed", true, N::ACTOR_DOWNED, 10.0f, 0},
        {"dead", true, 0, 0.0f, 0},
        {"four on the target", true, 0, 10.0f, 4},
        {"no mob follow on top", true, 0, 10.0f, 3},
    };
    for (const auto& c : axCases)
    {
        // State, flags and health are all written anew for each row, so none carries over to the
        // next.
        pxMember->m_uStateFlags = c.bInMob ? N::STATE_IN_MOB : 0;
        pxMember->m_uActorFlags = c.uActorFlags;
        pxMember->m_fHealth = c.fHealth;
        // The count the mob behaviours keep through the AI's view of the NPC.
        static_cast<Rulk_Project_Actor*>(pxTarget)->GetNPCState()->uMobTargetCount = static_cast<u32>(c.iTargeters);
        EXPECT_FALSE(pxMember->HandleMobOrder(5001)) << c.pszName;
        // A refused order must leave no target behind.
        EXPECT_EQ(pxMember->m_uMobTargetGuid, 0u) << c.pszName;
    }
    EXPECT_FALSE(pxMember->IsCarringOutMobOrder());
    // -1 means that no behaviour is running, which is why the last row cannot succeed.
    EXPECT_EQ(pxMember->GetCurrentBehaviourType(), -1);
}

TEST_F(NPCFixture, ABuddyCannotBeTakenOverInTheMidstOfItsHeavyMoves)
{
    N* pxNPC = NewNPC(5000);
    EXPECT_TRUE(pxNPC->CanSwitch()) << "no client half";
    // The client half gets the same GUID as the NPC, and that is how the server half finds it and
    // its current move.
    ActorTest::TestActor* pxClient = NewActor(5000);
    Dosk_Movement_System* pxSystem = pxClient->GetMovementSystem();
    EXPECT_TRUE(pxNPC->CanSwitch()) << "no move";
    // The first nine hashes are moves that forbid taking over. The tenth is a made-up one that
    // shows a running move is not in itself an obstacle.
    const u32 auHashes[] = {0xDF352B2F, 0xEAF926AE, 0xEB252A23, 0x540F6026, 0xE4FED4B8,
                            0xEA7A582C, 0xC7774864, 0xC6BF102B, 0x415EED4A, 0x12345678};
    for (u32 uHash : auHashes)
    {
        ActorTest::MoveSpy* pxMove = new ActorTest::MoveSpy(pxSystem, uHash, "m");
        pxMove->m_bShouldStart = true;
        pxSystem->AddInitialMove(pxMove);
        pxSystem->Update();
        ASSERT_EQ(pxSystem->GetCurrentMove(), pxMove);
        EXPECT_EQ(pxNPC->CanSwitch(), uHash == 0x12345678) << std::hex << uHash;
        // Clears the running spy so that the next one can become the current move.
        pxSystem->Reset();
    }
}

namespace
{
// Builds a blow along +z with no position set. The default attacker, 999, belongs to no NPC made
// in these tests.
Dosk_Msg_Damage Hit(float fAmount, u32 uFlags = 0, u32 uAttacker = 999)
{
    Dosk_Msg_Damage x;
    x.fDamage = fAmount;
    x.uFlags = uFlags;
    x.uType = DOSK_DAMAGETYPE_ACTOR_ATTACK;
    x.uAttacker = uAttacker;
    x.xDirection = {0.0f, 0.0f, 1.0f};
    return x;
}
} // namespace

TEST_F(NPCFixture, DamageSparesBuddiesAndDazedNPCsAndAngersNeutralOnes)
{
    N* pxBuddy = NewNPC(5000);
    pxBuddy->m_eCharacterType = 1;
    // The NPC is moved between the lists by hand, because no blueprint is read here to do it.
    N::s_xNotBuddies.Remove(pxBuddy);
    N::s_xBuddies.Insert(pxBuddy);
    N* pxNeutral = NewNPC(5001);
    N* pxAttacker = NewNPC(5002);
    // The attacker's side is 0, so it is entry 0 of the neutral NPC's reactions that decides how
    // it feels about the attacker, and that entry turns.
    pxAttacker->m_eAllegiance = 0;
    for (N* p : {pxBuddy, pxNeutral})
    {
        p->SetTakesDamage(true);
        p->SetMaxHealth(100.0f);
        p->m_fHealth = 100.0f;
        p->m_uStateFlags = N::STATE_CAN_DIE;
    }
    const Dosk_Msg_Damage xTwenty = Hit(20.0f);
    pxBuddy->TakeDamageByMessage(&xTwenty);
    // 20 * 0.35 is 7, and 100 - 7 leaves 93.
    EXPECT_FLOAT_EQ(pxBuddy->m_fHealth, 93.0f) << "a buddy takes 0.35 of a hit";

    pxNeutral->m_aeReactions[0] = 1;
    pxNeutral->SetIsTargetable(false);
    const Dosk_Msg_Damage xHit = Hit(10.0f, 0, 5002);
    pxNeutral->TakeDamageByMessage(&xHit);
    EXPECT_FLOAT_EQ(pxNeutral->m_fHealth, 90.0f);
    // One hit turns the neutral reaction, 1, into a hostile one and makes the NPC targetable
    // again.
    EXPECT_EQ(pxNeutral->m_aeReactions[0], N::RELATION_HOSTILE);
    EXPECT_TRUE(pxNeutral->GetIsTargetable());

    pxNeutral->m_uActorFlags |= N::ACTOR_DOWNED;
    pxNeutral->TakeDamageByMessage(&xHit);
    EXPECT_FLOAT_EQ(pxNeutral->m_fHealth, 90.0f) << "dazed";
    // Flag 0x20 marks a hypnotising hit. With no damage it would take hold of an NPC that is on
    // its feet, as the next test shows.
    const Dosk_Msg_Damage xHypnosis = Hit(0.0f, 0x20);
    pxNeutral->TakeDamageByMessage(&xHypnosis);
    EXPECT_FALSE(pxNeutral->GetNPCFlags() & N::NPC_HYPNOTISED) << "a dazed NPC is not hypnotised either";
}

TEST_F(NPCFixture, AHypnosisLastsTenSecondsFromTheLastHitThatCostNoHealth)
{
    // The clock is static and shared with the other tests, so it is kept here and put back at the
    // end.
    const float fOldClock = Orvan_Timers::s_fLocalScaledTime;
    N* pxNPC = NewNPC(5000);
    pxNPC->SetTakesDamage(true);
    pxNPC->SetMaxHealth(100.0f);
    pxNPC->m_fHealth = 100.0f;
    pxNPC->m_eAllegiance = 3;
    // One reaction per side, 0 to 4. The NPC is of side 3, so the fourth entry, 1, is how it
    // regards its own kind.
    const u32 auReactions[] = {2, 2, 0, 1, 0};
    for (u32 i = 0; i < 5; ++i)
        pxNPC->m_aeReactions[i] = auReactions[i];
    Orvan_Timers::s_fLocalScaledTime = 100.0f;
    const Dosk_Msg_Damage xHypnosis = Hit(0.0f, 0x20);
    pxNPC->TakeDamageByMessage(&xHypnosis);
    // The side and the relations are read after a frame has passed.
    Frame();
    EXPECT_TRUE(pxNPC->GetNPCFlags() & N::NPC_HYPNOTISED);
    // While hypnotised the NPC counts as side 4. Its relation to the players goes from 2 to 1 and
    // to its own kind from 1 to 2.
    EXPECT_EQ(pxNPC->GetAllegiance(), 4u);
    EXPECT_EQ(pxNPC->GetRelation(0), 1u) << "neutral to the players";
    EXPECT_EQ(pxNPC->GetRelation(3), 2u) << "hostile to its own kind";

    // Five seconds in, a second free hit moves the start from 100 to 105, so the end moves from
    // 110 to 115.
    Orvan_Timers::s_fLocalScaledTime = 105.0f;
    pxNPC->TakeDamageByMessage(&xHypnosis);
    EXPECT_EQ(pxNPC->m_fHypnosisStart, 105.0f) << "a hit that costs nothing restarts the time";
    Orvan_Timers::s_fLocalScaledTime = 106.0f;
    // This hit has the hypnosis flag too but costs 5 health, so the start stays at 105.
    const Dosk_Msg_Damage xHurting = Hit(5.0f, 0x20);
    pxNPC->TakeDamageByMessage(&xHurting);
    EXPECT_EQ(pxNPC->m_fHypnosisStart, 105.0f) << "a hit that costs health does not";

    // Exactly ten seconds after the last free hit it still holds; the time has to be exceeded, as
    // it is at 115.5.
    Orvan_Timers::s_fLocalScaledTime = 115.0f;
    pxNPC->Update();
    EXPECT_TRUE(pxNPC->GetNPCFlags() & N::NPC_HYPNOTISED);
    Orvan_Timers::s_fLocalScaledTime = 115.5f;
    pxNPC->Update();
    Frame();
    EXPECT_FALSE(pxNPC->GetNPCFlags() & N::NPC_HYPNOTISED);
    EXPECT_EQ(pxNPC->GetAllegiance(), 3u);
    // The original side and all five reactions come back, so the NPC must have kept them while
    // hypnotised.
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(pxNPC->GetRelation(i), auReactions[i]) << i;
    Orvan_Timers::s_fLocalScaledTime = fOldClock;
}

TEST_F(NPCFixture, JoiningTheMobSpeaksAfterTwoSecondsAndARespawnStartsTheCountsAgain)
{
    N* pxNPC = NewNPC(5000);
    pxNPC->m_xNPC.uFlags |= N::NPC_NO_AMBIENT;
    Deliver(*pxNPC, N::MSG_MOB_RECRUIT);
    EXPECT_TRUE(pxNPC->IsInMob());
    EXPECT_EQ(N::s_xMob.FindLive(5000), pxNPC);
    EXPECT_TRUE(pxNPC->GetNPCFlags() & N::NPC_MOB_JOIN_SENT);
    EXPECT_TRUE(pxNPC->GetNPCFlags() & N::NPC_MOB_JOIN_PENDING);
    // The frame step is set to a whole second. The join is still pending after the first update
    // and cleared by the second, when two seconds have added up.
    Orvan_Timers::s_fGameTime = 1.0f;
    pxNPC->Update();
    EXPECT_TRUE(pxNPC->GetNPCFlags() & N::NPC_MOB_JOIN_PENDING);
    pxNPC->Update();
    EXPECT_FALSE(pxNPC->GetNPCFlags() & N::NPC_MOB_JOIN_PENDING);

    // Counts left over from before the death would make the NPC look crowded and have mob orders
    // against it refused, so a respawn has to clear them.
    pxNPC->m_xNPC.uMobTargetCount = 3;
    pxNPC->m_xNPC.uMobAttackerCount = 2;
    pxNPC->Respawn(Orvan_Vector_3(0, 0, 0), Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    EXPECT_EQ(pxNPC->m_xNPC.uMobTargetCount, 0u);
    EXPECT_EQ(pxNPC->m_xNPC.uMobAttackerCount, 0u);
    // A respawn drops the flag set at the top of the test as well, so a caller that wants silence
    // must set it again.
    EXPECT_FALSE(pxNPC->GetNPCFlags() & N::NPC_NO_AMBIENT);
}

TEST_F(NPCFixture, RangedSkinsChooseTheirProjectiles)
{
    N* pxNPC = NewNPC(5000);
    // Three skins have projectiles of their own. The last is a made-up skin and gets the fallback,
    // type 18 at speed 20.
    const struct
    {
        u32 uSkin, uType;
        float fSpeed;
    } axCases[] = {{0x70F84274, 19, 16.0f}, {0xC97840A1, 20, 10.0f}, {0x43FDA4CD, 15, 20.0f}, {0x12345678, 18, 20.0f}};
    for (const auto& c : axCases)
    {
        pxNPC->m_uRangedSkin = c.uSkin;
        u32 uType = 0;
        float fSpeed = 0.0f;
        pxNPC->GetProjectileTypeAndVelocity(uType, fSpeed);
        EXPECT_EQ(uType, c.uType) << std::hex << c.uSkin;
        EXPECT_EQ(fSpeed, c.fSpeed) << std::hex << c.uSkin;
    }
}

namespace
{
// Collects the orbs still in play and skips those already marked destroyed. The callers delete
// what they get, which is why the list is copied first: deleting inside ForEach would change it
// while it is walked.
std::vector<Dosk_ServerEntity_PickupObject*> LiveOrbs()
{
    std::vector<Dosk_ServerEntity_PickupObject*> apxOrbs;
    Dosk_ServerEntity_PickupObject::s_xList.ForEach([&](Dosk_ServerEntity_PickupObject* p) {
        if (!p->IsDestroyed())
            apxOrbs.push_back(p);
    });
    return apxOrbs;
}
} // namespace

// The count is the minimum plus the draw modulo the size of the range. For 2 to 4 the size is 3,
// so a draw of 3 wraps round to 2.
TEST_F(NPCFixture, PowerOrbCountsStayWithinTheirRangeWhateverTheDraw)
{
    N* pxNPC = NewNPC(5000);
    // Two rows guard the arithmetic. With a maximum below the minimum the minimum is used. From 0
    // to 0xFFFFFFFF the size wraps to zero in 32 bits and cannot be a divisor, so the draw itself
    // is the count.
    const struct
    {
        u32 uMin, uMax, uDraw, uCount;
    } axCases[] = {{2, 4, 0, 2}, {2, 4, 1, 3}, {2, 4, 2, 4}, {2, 4, 3, 2}, {3, 3, 12345, 3},
                   {5, 1, 7, 5} /* a maximum below the minimum */, {0, 0xFFFFFFFFu, 77, 77} /* the whole range */};
    for (const auto& c : axCases)
    {
        pxNPC->m_uOrbCountMin = c.uMin;
        pxNPC->m_uOrbCountMax = c.uMax;
        EXPECT_EQ(pxNPC->GetPowerOrbCount(c.uDraw), c.uCount) << c.uMin << ".." << c.uMax << " draw " << c.uDraw;
    }
}

TEST_F(NPCFixture, ADyingNPCDropsItsPowerOrbsAlongArcsWithinItsBox)
{
    Orvan_Collision_Box xBox(-0.5f, 0.5f, -2.0f, 0.0f, -0.25f, 0.25f);
    const Orvan_Vector_3 xHere(10.0f, -1.0f, 5.0f);
    // The NPC is turned a quarter about y, yet the landing points are checked against the box's
    // own x and z extents. The box is therefore not turned with it: turned, its long side would
    // lie along z.
    const Orvan_Matrix_3x3 xFacing(0, 0, 1, 0, 1, 0, -1, 0, 0);
    // Kind, counts, collision object: how many orbs of which type.
    const struct
    {
        u32 uKind, uMin, uMax;
        bool bShape;
        size_t nMin, nMax;
        u32 uType;
    } axCases[] = {{1, 2, 4, true, 2, 4, DOSK_PICKUP_POWER_SMALL},
                   {2, 1, 1, true, 1, 1, DOSK_PICKUP_POWER_LARGE},
                   {0, 2, 4, true, 0, 0, 0},
                   {1, 2, 4, false, 0, 0, 0},
                   {1, 500, 500, true, N::MAX_ORBS_DROPPED, N::MAX_ORBS_DROPPED, DOSK_PICKUP_POWER_SMALL}};
    u32 uGUID = 5000;
    for (const auto& c : axCases)
    {
        // The limit on pickups is shared and normally 12. It is raised so that it does not cut the
        // counts checked here, and is put back at the end.
        Dosk_ServerEntity_PickupObject::g_uMaxLimitedPickups = 100;
        N* pxNPC = NewNPC(uGUID++);
        pxNPC->GetPhysicsObject()->SetCollisionObject(c.bShape ? &xBox : nullptr);
        pxNPC->TeleportTo(xHere, xFacing, false);
        pxNPC->m_uOrbKind = c.uKind;
        pxNPC->m_uOrbCountMin = c.uMin;
        pxNPC->m_uOrbCountMax = c.uMax;
        pxNPC->DropPowerOrb();
        const std::vector<Dosk_ServerEntity_PickupObject*> apxOrbs = LiveOrbs();
        EXPECT_GE(apxOrbs.size(), c.nMin) << "kind " << c.uKind;
        EXPECT_LE(apxOrbs.size(), c.nMax) << "kind " << c.uKind;
        for (Dosk_ServerEntity_PickupObject* pxOrb : apxOrbs)
        {
            const Dosk_ServerEntity_PickupObject::Tail& t = pxOrb->GetTail();
            EXPECT_EQ(t.uType, c.uType);
            EXPECT_TRUE(pxOrb->IsActive());
            EXPECT_FALSE(pxOrb->CanBeSavedToChunk()) << "made at run time";
            EXPECT_TRUE(t.uFlags & Dosk_ServerEntity_PickupObject::FLAG_ARC_SPAWN);
            EXPECT_FALSE(t.uFlags & Dosk_ServerEntity_PickupObject::FLAG_RESPAWNS) << "a taken orb is gone";
            EXPECT_EQ(pxOrb->GetPosition(), xHere);
            EXPECT_EQ(t.xArcStart, xHere);
            // The arc ends at a drawn point within the box in x and z, with the upper bounds
            // excluded, and 0.8 above the NPC's position, since up is negative y.
            const Orvan_Vector_3 d = t.xArcEnd - xHere;
            EXPECT_TRUE(d.x >= -0.5f && d.x < 0.5f && d.z >= -0.25f && d.z < 0.25f) << d.x << ", " << d.z;
            EXPECT_FLOAT_EQ(d.y, -0.8f);
            EXPECT_TRUE(t.fArcHeight >= 0.5f && t.fArcHeight < 2.0f) << t.fArcHeight;
            EXPECT_EQ(t.fArcLength, 1.0f);
            EXPECT_EQ(t.fArcProgress, 0.0f);
        }
        // These orbs have to go before the next row, whose LiveOrbs would count them as its own.
        for (Dosk_ServerEntity_PickupObject* pxOrb : apxOrbs)
            delete pxOrb;
    }
    Dosk_ServerEntity_PickupObject::g_uMaxLimitedPickups = 12;
}

TEST_F(NPCFixture, OnlyAnNPCThatDropsOrbsLeavesThemAtDeathAndItsBodyStopsPushing)
{
    Orvan_Collision_Box xBox(-0.5f, 0.5f, -2.0f, 0.0f, -0.5f, 0.5f);
    // STATE_CAN_DIE is the one difference between the two NPCs. Without it no orbs are left and
    // the body goes on pushing, although kind and counts are set.
    for (bool bDrops : {false, true})
    {
        N* pxNPC = NewNPC(5000 + bDrops);
        pxNPC->GetPhysicsObject()->SetCollisionObject(&xBox);
        pxNPC->m_uOrbKind = 1;
        // Equal bounds take the chance out of the count.
        pxNPC->m_uOrbCountMin = pxNPC->m_uOrbCountMax = 3;
        pxNPC->m_uStateFlags = N::STATE_ACTIVE | (bDrops ? N::STATE_CAN_DIE : 0u);
        const Dosk_Msg_Damage xHit = Hit(100.0f);
        pxNPC->MakeDeadByMessage(&xHit);
        const std::vector<Dosk_ServerEntity_PickupObject*> apxOrbs = LiveOrbs();
        EXPECT_EQ(apxOrbs.size(), bDrops ? 3u : 0u);
        EXPECT_EQ(pxNPC->GetPhysicsObject()->GetBody()->GetIgnoreDynamicObjects(), bDrops);
        // The orb arrives at its arc end after a second, where it waits to be taken.
        if (!apxOrbs.empty())
        {
            Dosk_ServerEntity_PickupObject* pxOrb = apxOrbs[0];
            // Each update adds 0.25, so four of them cover the arc of length 1. These fractions
            // are exact in binary, which allows the exact comparisons.
            Orvan_Timers::s_fGameTime = 0.25f;
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ(pxOrb->GetTail().fArcProgress, 0.25f * static_cast<float>(i));
                pxOrb->Update();
            }
            EXPECT_EQ(pxOrb->GetTail().fArcProgress, 1.0f);
            EXPECT_EQ(pxOrb->GetPosition(), pxOrb->GetTail().xArcEnd);
        }
        for (Dosk_ServerEntity_PickupObject* pxOrb : apxOrbs)
            delete pxOrb;
    }
}

namespace
{
// A player with just a class and a character type. It names the two lower bases itself, because
// they are virtual and the most derived class has to construct them.
class PlainPlayer : public Dosk_ServerEntity_Player
{
public:
    PlainPlayer(u32 uGUID, u16 uClass, u32 uCharacterType)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Player(uGUID, uClass)
    {
        m_eCharacterType = uCharacterType;
    }
};
} // namespace

TEST_F(NPCFixture, AnActivatedBuddyTakesOverItsPlayersStateAndLiesDownIfThePlayerWasDown)
{
    // This player has another character type and other values, so taking health or power from the
    // wrong player would show.
    std::unique_ptr<PlainPlayer> pxOther(new PlainPlayer(2000, 0x800A, 1));
    std::unique_ptr<PlainPlayer> pxPlayer(new PlainPlayer(2001, 0x800B, 3));
    pxOther->SetHealth(77.0f);
    pxOther->SetPower(66.0f);
    N* pxBuddy = NewNPC(5000);
    // The character type is what ties the buddy to its player: both are 3.
    pxBuddy->m_eCharacterType = 3;
    N* pxStranger = NewNPC(5001);
    pxStranger->SetHealth(55.0f);
    // Health, power, the player's flags: the buddy's health and power and
    // whether it is down.
    const struct
    {
        f32 fHealth, fPower;
        u32 uFlags;
        bool bDown;
    } axCases[] = {{40.0f, 12.5f, 0, false}, {40.0f, 0.0f, N::ACTOR_DOWNED, false}, {0.005f, 30.0f, 0, true}};
    for (const auto& c : axCases)
    {
        pxPlayer->SetHealth(c.fHealth);
        pxPlayer->SetPower(c.fPower);
        pxPlayer->m_uActorFlags = c.uFlags;
        pxPlayer->m_xRespawnPosition = Orvan_Vector_3(1.0f, 2.0f, 3.0f);
        pxPlayer->m_fRespawnHeading = 0.5f;
        pxPlayer->m_bRespawnLocationStored = 1;
        // The buddy starts each round with a flag its player lacks, so its absence later shows
        // that the flags were replaced and not merged.
        pxBuddy->m_uActorFlags = N::ACTOR_PUNCH;
        Deliver(*pxBuddy, N::MSG_ACTIVATE);
        EXPECT_EQ(pxBuddy->GetHealth(), c.fHealth);
        EXPECT_EQ(pxBuddy->GetPower(), c.fPower) << "its own player's power, not the other's";
        EXPECT_EQ(pxBuddy->IsDowned(), c.bDown) << c.fHealth;
        EXPECT_FALSE(pxBuddy->m_uActorFlags & N::ACTOR_PUNCH) << "the player's flags";
        EXPECT_EQ(pxBuddy->GetRespawnPosition(), Orvan_Vector_3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(pxBuddy->GetRespawnOri(), 0.5f);
        EXPECT_TRUE(pxBuddy->IsRespawnLocationStored());
        EXPECT_TRUE(pxBuddy->IsActive());
    }
    // An NPC that is no playable character follows no player.
    Deliver(*pxStranger, N::MSG_ACTIVATE);
    // The stranger is activated in the same way but keeps its own 55 health.
    EXPECT_EQ(pxStranger->GetHealth(), 55.0f);
}

// Every blow and shot carries a zero position: the struck one's brain
// learns where the one who struck stands. A blow on a player's character
// is felt by the AI's characters in play too (not by one waiting to be met,
// nor by one not hostile to the striker), so that they go for the striker.
TEST_F(NPCFixture, ABlowTellsWhereTheStrikerStandsToTheStruckAndToThePlayersBuddies)
{
    // Records come from the AI system's pool; the characters go before it.
    struct AISystem
    {
        AISystem() { Rulk_System::Initialise(); }
        ~AISystem() { Rulk_System::Shutdown(); }
    } xAI;
    // The NPCs are held here and not in the fixture, because those live until TearDown, after xAI
    // has shut the system down. Locals go in reverse order, so these are destroyed while it still
    // runs.
    std::vector<std::unique_ptr<N>> apxNPCs;
    const auto Make = [&](u32 uGUID, const Orvan_Vector_3& xAt) {
        apxNPCs.emplace_back(new N(uGUID));
        N* p = apxNPCs.back().get();
        p->m_uStateFlags = N::STATE_ACTIVE;
        p->InitialisePosition(xAt);
        // The brain is set up by hand, since these NPCs come neither from a record nor from an
        // activation.
        p->GetBrain()->Initialise();
        return p;
    };
    std::unique_ptr<PlainPlayer> pxPlayer(new PlainPlayer(2000, 0x800A, 1));
    pxPlayer->m_uStateFlags = N::STATE_ACTIVE;
    pxPlayer->InitialisePosition({0.0f, 0.0f, 2.0f});
    N* pxEnemy = Make(5010, {3.0f, 0.0f, 4.0f});
    pxEnemy->m_eAllegiance = 3;
    pxEnemy->m_aeReactions[0] = N::RELATION_HOSTILE;
    // Following, waiting to be met, and following but of no side.
    const struct
    {
        u32 uGUID;
        u32 uMode;
        u32 uReactionToEnemies;
        bool bFeels;
    } axBuddies[] = {{5011, Rulk_Project_Brain::MODE_MAY_MOVE, N::RELATION_HOSTILE, true},
                     {5012, Rulk_Project_Brain::MODE_FOLLOW_OPTION, N::RELATION_HOSTILE, false},
                     {5013, Rulk_Project_Brain::MODE_MAY_MOVE, N::RELATION_NONE, false}};
    for (const auto& b : axBuddies)
    {
        N* pxBuddy = Make(b.uGUID, {-1.0f, 0.0f, 1.0f});
        pxBuddy->m_eCharacterType = 2;
        pxBuddy->m_uBehaviourManagerHash = Rulk_Project_Behaviour::TYPE_BUDDY;
        pxBuddy->m_eAllegiance = 0;
        pxBuddy->m_aeReactions[3] = b.uReactionToEnemies;
        // Entered among the buddies by hand, which is where a blow on a player looks for those who
        // should feel it.
        N::s_xNotBuddies.Remove(pxBuddy);
        N::s_xBuddies.Insert(pxBuddy);
        pxBuddy->GetBrain()->SetModeFlags(b.uMode);
    }
    // Asks the touch sense what it knows of a GUID. Null means that nothing has been felt from it.
    const auto Known = [](const N& rxWho, u32 uOf) {
        return rxWho.GetBrain()->GetKnowledgeSystem()->GetGameTouch()->GetThreatKnowledgeOnGuid(uOf);
    };

    const Dosk_Msg_Damage xOnThePlayer = Hit(5.0f, 0, 5010);
    pxPlayer->TakeDamageByMessage(&xOnThePlayer);
    for (const auto& b : axBuddies)
    {
        SCOPED_TRACE(b.uGUID);
        const Rulk_Knowledge* pxRecord = Known(*N::s_xList.FindLive(b.uGUID), 5010);
        ASSERT_EQ(pxRecord != nullptr, b.bFeels);
        if (pxRecord)
        {
            // The place is the enemy's own, looked up from the attacker's GUID. The zero position
            // in the message would have sent the buddy to the origin.
            EXPECT_EQ(pxRecord->xPosition, Orvan_Vector_3(3.0f, 0.0f, 4.0f));
        }
    }

    // The other direction: the enemy is struck itself and needs no buddy to pass the news on. It
    // learns where 5011 stands.
    const Dosk_Msg_Damage xOnTheEnemy = Hit(5.0f, 0, 5011);
    pxEnemy->TakeDamageByMessage(&xOnTheEnemy);
    const Rulk_Knowledge* pxStriker = Known(*pxEnemy, 5011);
    ASSERT_NE(pxStriker, nullptr);
    EXPECT_EQ(pxStriker->xPosition, Orvan_Vector_3(-1.0f, 0.0f, 1.0f));
}
