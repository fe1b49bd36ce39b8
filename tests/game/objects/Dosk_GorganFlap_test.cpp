// The statue boss's flaps: hits of one type passed to the boss they hang
// on, other hits absorbed, and their client halves targetable while active.
#include "engine/core/Orvan_Endian.h"
#include "game/objects/Dosk_ClientEntity_GorganFlap.h"
#include "game/objects/Dosk_ServerEntity_GorganFlap.h"
#include "tests/game/objects/GameObjectTestSupport.h"

namespace
{
using namespace GameObjectTest;
typedef Dosk_ServerEntity_GorganFlap GF;

class GorganFlap : public Fixture
{
protected:
    static std::vector<u8> DamagePayload(u32 uType)
    {
        // Write gets only a bare pointer and cannot grow the buffer, so the vector is sized to
        // Dosk_Msg_Damage::SIZE first.
        std::vector<u8> x(Dosk_Msg_Damage::SIZE, 0);
        Dosk_Msg_Damage xDamage = Damage(25, uType, 0);
        xDamage.Write(x.data());
        return x;
    }
};
} // namespace

TEST_F(GorganFlap, HitsOfTheBossesTypeGoToItsParent)
{
    Object* pxBoss = new Object(5000);
    pxBoss->SetHealth(500);
    pxBoss->SetTakesDamage(true);
    GF* pxFlap = new GF(5001);
    EXPECT_EQ(pxFlap->GetClassification(), GF::CLASS_ID);
    EXPECT_EQ(pxFlap->GetHealth(), GF::START_HEALTH);
    // No parent yet: every hit is absorbed.
    EXPECT_TRUE(Deliver(*pxFlap, GF::MSG_DAMAGE, DamagePayload(GF::DAMAGE_TYPE_PASSED_ON)));
    // The hit above was taken, yet nothing may reach 5000, because the boss exists but is not
    // linked until the next step.
    EXPECT_TRUE(DamageTo(5000).empty());
    ASSERT_TRUE(pxFlap->LinkToParent(5000, 0u, false));
    struct Case
    {
        u32 uType;
        bool bPassed;
    };
    // Deliver returns true for all three types, so its result cannot tell a passed hit from an
    // absorbed one. Only the damage recorded for 5000 does: one entry for the passed type, none
    // for 2 and 8.
    for (const Case& c : {Case{GF::DAMAGE_TYPE_PASSED_ON, true}, Case{2, false}, Case{8, false}})
    {
        SCOPED_TRACE(c.uType);
        // Emptied for each case, or the entry left by the first case would be counted again for
        // types 2 and 8.
        g_axDamaged.clear();
        EXPECT_TRUE(Deliver(*pxFlap, GF::MSG_DAMAGE, DamagePayload(c.uType)));
        EXPECT_EQ(DamageTo(5000).size(), c.bPassed ? 1u : 0u);
        EXPECT_TRUE(DamageTo(5001).empty());
        // The payload carries 25 damage, but the flap's own health stays at its start value
        // whether or not the hit is passed on.
        EXPECT_EQ(pxFlap->GetHealth(), GF::START_HEALTH);
    }
    // A damage message too short to read is not taken.
    EXPECT_FALSE(Deliver(*pxFlap, GF::MSG_DAMAGE, {1, 2, 3}));
    EXPECT_FALSE(Deliver(*pxFlap, GF::MSG_DAMAGE));
}

TEST_F(GorganFlap, ActivationReachesTheClientHalf)
{
    GF* pxFlap = GF::Create();
    ASSERT_NE(pxFlap, nullptr);
    const u32 uGUID = pxFlap->GetGUID();
    EXPECT_NE(uGUID, Orvan_Entity::NO_GUID);
    EXPECT_EQ(GF::FindEntity(uGUID), pxFlap);
    EXPECT_EQ(GF::FindEntity(Orvan_Entity::NO_GUID), nullptr);
    // Both halves share one GUID, so the server flap's GUID finds the client half.
    Dosk_ClientEntity_GorganFlap* pxClient = Dosk_ClientEntity_GorganFlap::FindEntity(uGUID);
    ASSERT_NE(pxClient, nullptr) << "made by the first update";
    EXPECT_EQ(pxClient->GetClassification(), 7);
    EXPECT_TRUE(Deliver(*pxClient, 3));
    EXPECT_TRUE(Deliver(*pxClient, 4));
    EXPECT_TRUE(Deliver(*pxFlap, 4));
    // Message 4 to the server half must leave FLAG_ACTIVE clear in its lift flags.
    EXPECT_FALSE(pxFlap->GetLiftFlags() & Orvan_ServerEntity_Lift::FLAG_ACTIVE);
}
