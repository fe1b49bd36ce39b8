// Dynamic photons: handles from the pool's blocks, their reuse, and the
// query that lists the photons touching a box, strongest first.
#include "engine/effects/Orvan_Photon_System.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
typedef Orvan_Photon_System PS;

class Photons : public ::testing::Test
{
protected:
    void SetUp() override { PS::Initialise(); }
    void TearDown() override { PS::Shutdown(); }

    // A photon at x on the x axis with the range and a grey colour of the strength.
    static Orvan_Photon* Make(float x, float fRange, float fStrength)
    {
        Orvan_Photon* p = PS::CreatePhoton();
        EXPECT_NE(p, nullptr);
        if (!p)
            return nullptr;
        p->m_xPosition = {x, 0, 0};
        p->m_fRange = fRange;
        p->m_afColour[0] = p->m_afColour[1] = p->m_afColour[2] = fStrength / 3.0f;
        return p;
    }
    static void Query(u32 uMax, const Orvan_Bounding_Box& xBox = {-1, 1, -1, 1, -1, 1}, bool bStatic = true)
    {
        const Orvan_Vector_3 xCentre{0.5f * (xBox.fMinX + xBox.fMaxX), 0.5f * (xBox.fMinY + xBox.fMaxY),
                                    0.5f * (xBox.fMinZ + xBox.fMaxZ)};
        PS::MakePhotonListForBoundingBox(xBox, xCentre, bStatic, true, uMax, true);
    }
    static std::vector<float> Influences()
    {
        std::vector<float> x;
        for (u32 i = 0; i < PS::NumberOfLocalPhotons; ++i)
            x.push_back(PS::LocalPhotons[i].fInfluence);
        return x;
    }
};
} // namespace

TEST_F(Photons, HandlesComeFromBlocksOfSixteenAndAreReused)
{
    std::vector<Orvan_Photon*> xMade;
    for (int i = 0; i < 17; ++i)
        xMade.push_back(PS::CreatePhoton());
    EXPECT_EQ(xMade[0]->m_iHandle, 0);
    EXPECT_EQ(xMade[0]->m_uFlags, Orvan_Photon::FLAG_ON);
    EXPECT_EQ(xMade[16]->m_iHandle, 16) << "a second block, base 16";
    // The newer block has room: new photons come from it.
    PS::DestroyPhoton(xMade[5]);
    EXPECT_EQ(PS::CreatePhoton()->m_iHandle, 17);
    EXPECT_EQ(PS::GetNumberOfDynamicPhotons(), 17u);
    // Null, and a photon not of the pool, are ignored.
    Orvan_Photon xLoose{};
    xLoose.m_iHandle = 3;
    PS::DestroyPhoton(nullptr);
    PS::DestroyPhoton(&xLoose);
    EXPECT_EQ(PS::GetNumberOfDynamicPhotons(), 17u);

    PS::Reset();
    EXPECT_EQ(PS::GetNumberOfDynamicPhotons(), 0u);
    Orvan_Photon* pxFirst = PS::CreatePhoton();
    EXPECT_EQ(pxFirst->m_iHandle, 0);
    PS::DestroyPhoton(pxFirst);
    EXPECT_EQ(PS::CreatePhoton()->m_iHandle, 0) << "the released index is the next handed out";
}

TEST_F(Photons, QueriesKeepTheStrongestInOrder)
{
    for (float f : {0.2f, 0.9f, 0.5f, 0.0f, 0.7f})
        Make(0.0f, 10.0f, f);
    Query(3);
    EXPECT_EQ(Influences(), (std::vector<float>{0.9f, 0.7f, 0.5f}));

    // A destroyed photon, one switched off, one without range and one out
    // of reach are not offered; one whose cube still touches the box joins
    // with influence 0.
    PS::Reset();
    Orvan_Photon* pxGone = Make(0, 10, 3);
    PS::DestroyPhoton(pxGone);
    Make(0, 10, 3)->m_uFlags = 0;
    Make(0, 0, 3);
    Make(20, 5, 3);
    Make(3.0f, 2.0f, 3)->m_xPosition = {2.5f, 0, 0}; // distance 2.5 = 1.25 x range, cube reaches x = 0.5
    Query(8);
    EXPECT_EQ(Influences(), (std::vector<float>{0.0f}));

    // A photon limited to a box reaches only boxes that touch it; a world
    // query passes over photons that do not light the world.
    PS::Reset();
    Orvan_Photon* pxLimited = Make(0, 10, 3);
    pxLimited->m_uFlags |= Orvan_Photon::FLAG_BOX_LIMITED;
    pxLimited->m_xBox = {2, 3, -1, 1, -1, 1};
    Query(8);
    EXPECT_TRUE(Influences().empty());
    Query(8, {0, 2, -1, 1, -1, 1});
    EXPECT_EQ(Influences().size(), 1u) << "touching counts";
    pxLimited->m_uFlags = Orvan_Photon::FLAG_ON | Orvan_Photon::FLAG_NO_WORLD_LIGHTING;
    Query(8, {-1, 1, -1, 1, -1, 1}, false);
    EXPECT_TRUE(Influences().empty());
    Query(8, {-1, 1, -1, 1, -1, 1}, true);
    EXPECT_EQ(Influences().size(), 1u);
}

TEST_F(Photons, AFullListKeepsTheStrongest)
{
    std::vector<Orvan_Photon*> xEqual;
    for (int i = 0; i < 33; ++i)
        xEqual.push_back(Make(0, 10, 1.0f));
    Query(40);
    ASSERT_EQ(PS::NumberOfLocalPhotons, 32u);
    // The walk offers the newest block first, each block from its last photon.
    Make(0, 10, 2.0f);
    Query(40);
    ASSERT_EQ(PS::NumberOfLocalPhotons, 32u);
    EXPECT_EQ(PS::LocalPhotons[0].fInfluence, 2.0f);
    EXPECT_EQ(PS::LocalPhotons[31].fInfluence, 1.0f);
}
