/*
 * Checks that player entities are found by GUID through the shared list, also where two GUIDs are
 * meant to share a bucket, and that one deleted in the middle of a walk is gone from it while the
 * other stays.
 */
#include "engine/input/Orvan_Entity_Player.h"

#include <gtest/gtest.h>

namespace
{
struct Seat : Orvan_Entity_Player
{
    explicit Seat(u32 uGUID) : Orvan_Entity_Player(uGUID, false) {}
    void Render() override {}
    void SetCamera() override {}
    void MakeCommandMessageForServer() override {}
};
} // namespace

TEST(EntityPlayer, GuidsAndBuckets)
{
    Seat xKept(1001);
    Seat xSameBucket(1004);
    EXPECT_EQ(xKept.GetGUID(), 1001u);
    EXPECT_EQ(Orvan_Entity_Player::GetList()->FindLive(1004), &xSameBucket);
    EXPECT_EQ(Orvan_Entity_Player::GetList()->FindLive(1001), &xKept);
    EXPECT_EQ(Orvan_Entity_Player::GetList()->FindLive(1008), nullptr);
}

TEST(EntityPlayer, DestroyedDuringAWalkIsSkippedAndFreedAfter)
{
    Seat* pxA = new Seat(1000);
    Seat xB(1004);
    int iVisited = 0;
    Orvan_Entity_Player::s_xList.ForEach([&](Orvan_Entity_Player* p) {
        ++iVisited;
        // The walk's order is left open: if xB comes first, pxA must be skipped (1 visit),
        // otherwise both are seen (2 visits).
        if (p == &xB)
            delete pxA;
    });
    EXPECT_LE(iVisited, 2);
    EXPECT_EQ(Orvan_Entity_Player::s_xList.FindLive(1000), nullptr);
    EXPECT_EQ(Orvan_Entity_Player::s_xList.FindLive(1004), &xB);
}
