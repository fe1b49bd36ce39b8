// The beam pool: refusals, ids, life and travel over updates, time slices,
// removal by swapping in the last beam, and beams from request messages.
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/effects/Orvan_Beam_System.h"
#include "engine/entity/Orvan_Message.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace
{
class Beams : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_Beam_System::Reset();
        m_xTemplate.m_iTileHandle = 0;
        m_xTemplate.m_fLifeRate = 0.5f;
        m_xTemplate.m_fStartRadius = 1.0f;
        m_xTemplate.m_fEndRadius = 0.5f;
        m_xTemplate.m_xNearStart = {1, 0, 0, 1};
        m_xTemplate.m_xNearEnd = {0, 0, 1, 0};
        m_xTemplate.m_xFarStart = {0, 1, 0, 1};
        m_xTemplate.m_xFarEnd = {0, 1, 0, 0};
        // Each Update steps 0.5 s and a beam loses 0.5 life per second, so life falls from 1 by
        // 0.25 an update and lasts 2 s.
        Orvan_Timers::s_fGameTime = 0.5f;
    }
    void TearDown() override
    {
        Orvan_Beam_System::Reset();
        Orvan_Timers::s_fGameTime = 0.0f;
    }
    Orvan_Beam* Make(float fLength = 4.0f)
    {
        return Orvan_Beam_System::CreateBeam(Orvan_Vector_3(0, 0, 0), Orvan_Vector_3(fLength, 0, 0), m_xTemplate);
    }
    Orvan_Beam_Template m_xTemplate;
};

// A request for a beam 2 long with tile 0, life rate 0.5 overridden by 4,
// as a message over its own payload.
struct Request
{
    std::vector<u8> xPayload = std::vector<u8>(Orvan_Beam_System::MESSAGE_SIZE, 0);
    Orvan_Message xMessage{};
    Request()
    {
        auto Put = [&](u32 uOffset, float f) { Orvan_BE_WriteU32(&xPayload[uOffset], std::bit_cast<u32>(f)); };
        // The start point is left at zero, so an end x of 2 gives length 2. The template begins at
        // byte 24, and its fields are written as 24 plus their own offset.
        Put(12, 2.0f);                            // end x
        Put(24, 0.25f);                           // start radius
        Put(24 + 16, 0.5f);                       // life rate
        Orvan_BE_WriteU32(&xPayload[24 + 24], 0); // tile handle 0
        Put(116, 4.0f);                           // life-rate override
        xMessage.uType = Orvan_Beam_System::MESSAGE_TYPE;
        // The message points into this object's own payload, so a copied Request would still point
        // at the first one's bytes.
        xMessage.pData = xPayload.data();
        xMessage.uDataSize = static_cast<u32>(xPayload.size());
    }
};
} // namespace

// Before the start, or once shut down, no Reset or Initialise has filled the
// pool.
TEST(BeamsBeforeStart, RequestsAndCreationMakeNothing)
{
    // Reset followed by Shutdown gives an empty pool whichever tests ran before. The fixture is
    // not used, as its SetUp would fill the pool again.
    Orvan_Beam_System::Reset();
    Orvan_Beam_System::Shutdown();
    Request xRequest;
    Orvan_Beam_System::HandleMessage(&xRequest.xMessage);
    Orvan_Beam_Template xTemplate;
    xTemplate.m_iTileHandle = 0;
    EXPECT_EQ(Orvan_Beam_System::CreateBeam(Orvan_Vector_3(0, 0, 0), Orvan_Vector_3(1, 0, 0), xTemplate), nullptr);
    EXPECT_EQ(Orvan_Beam_System::GetNumActiveBeams(), 0u);
}

TEST_F(Beams, CreatingRefusesAFullPoolNoTileAndEndsThatMeet)
{
    Orvan_Beam_Template xNoTile = m_xTemplate;
    xNoTile.m_iTileHandle = -1;
    EXPECT_EQ(Orvan_Beam_System::CreateBeam(Orvan_Vector_3(0, 0, 0), Orvan_Vector_3(1, 0, 0), xNoTile), nullptr);
    EXPECT_EQ(Make(0.0009f), nullptr) << "closer than 0.001";
    ASSERT_NE(Make(0.0011f), nullptr);
    // Clears the beam just made and starts the ids again at 1, so the 64 made next are numbered 1
    // to 64.
    Orvan_Beam_System::Reset();

    std::vector<unsigned int> xIds;
    for (unsigned int i = 0; i < Orvan_Beam_System::MAX_BEAMS; ++i)
    {
        Orvan_Beam* p = Make();
        ASSERT_NE(p, nullptr) << i;
        xIds.push_back(p->m_uID);
    }
    EXPECT_EQ(xIds.front(), 1u);
    EXPECT_EQ(xIds.back(), 64u);
    EXPECT_EQ(Make(), nullptr) << "a 65th";
    EXPECT_EQ(Orvan_Beam_System::GetNumActiveBeams(), 64u);
    EXPECT_EQ(Orvan_Beam_System::GetBeamByID(0), nullptr);
    Orvan_Beam_System::DeallocateBeam(0);
    Orvan_Beam_System::DeallocateBeam(999);
    EXPECT_EQ(Orvan_Beam_System::GetNumActiveBeams(), 64u) << "ids of no beam do nothing";
    Orvan_Beam_System::DeallocateBeam(3);
    EXPECT_EQ(Orvan_Beam_System::GetBeamByID(3), nullptr);
    // Ids start at 1, so beam 3 was in slot 2. The last beam, 64, moves there to keep the active
    // beams together without a gap.
    EXPECT_EQ(Orvan_Beam_System::GetActiveBeam(2)->m_uID, 64u) << "the last beam took its place";
    EXPECT_EQ(Make()->m_uID, 65u) << "ids are not reused";
}

TEST_F(Beams, LifeBlendsColoursAndRadiiAndTheEndsTravel)
{
    m_xTemplate.m_fNearSpeed = 1.0f;
    m_xTemplate.m_fFarSpeed = 3.0f;
    Orvan_Beam* p = Make();
    p->m_fNearAlphaScale = 0.5f;
    p->m_fFarRadiusScale = 2.0f;
    Orvan_Beam_System::Update();
    // Life is 1 - 0.5 * 0.5 = 0.75 and is the weight of the start values; the end values get 0.25.
    // Near red runs from 1 to 0 and gives 0.75, and near blue from 0 to 1 and gives 0.25. Scales
    // set on the beam multiply the blended result.
    EXPECT_FLOAT_EQ(p->m_fLife, 0.75f);
    Orvan_RGBA n, f;
    p->CalcCurColours(&n, &f);
    EXPECT_FLOAT_EQ(n.r, 0.75f);
    EXPECT_FLOAT_EQ(n.b, 0.25f);
    EXPECT_FLOAT_EQ(n.a, 0.75f * 0.5f);
    EXPECT_FLOAT_EQ(f.a, 0.75f);
    float rn, rf;
    p->CalcCurRadii(&rn, &rf);
    // 0.5 + 0.5 * 0.75 = 0.875 for both ends, and the far radius scale then doubles the far one.
    EXPECT_FLOAT_EQ(rn, 0.875f);
    EXPECT_FLOAT_EQ(rf, 1.75f);
    // The near end moved 0.5 along, the far one 1.5.
    EXPECT_FLOAT_EQ(p->m_xStart.x, 0.5f);
    EXPECT_FLOAT_EQ(p->CalcCurFarPos().x, 5.5f);
}

TEST_F(Beams, ABeamDiesWhenItsTimeRunsOutAndTheBeamSwappedInIsStillUpdated)
{
    Orvan_Beam* a = Make();
    Orvan_Beam* b = Make();
    Orvan_Beam* c = Make();
    // Kept as a number because removing b moves this beam to another slot, after which c need not
    // point to it.
    const unsigned int uC = c->m_uID;
    // 2.0 * 0.5 uses up a whole life in one update. If the loop stepped past a slot it has just
    // refilled, c would survive this pass.
    b->m_fLifeRate = 2.0f; // dies in the first update
    c->m_fLifeRate = 2.0f; // swapped into b's place, dies in the same pass
    Orvan_Beam_System::Update();
    EXPECT_EQ(Orvan_Beam_System::GetNumActiveBeams(), 1u);
    EXPECT_EQ(Orvan_Beam_System::GetBeamByID(uC), nullptr);
    for (int i = 0; i < 2; ++i)
        Orvan_Beam_System::Update();
    // Three updates at 0.25 leave a with 0.25 life, and the fourth brings it to 0.
    EXPECT_EQ(Orvan_Beam_System::GetNumActiveBeams(), 1u) << "1.5 s of a 2 s life";
    Orvan_Beam_System::Update();
    EXPECT_EQ(Orvan_Beam_System::GetNumActiveBeams(), 0u) << "gone at 2 s";
    (void)a;
}

TEST_F(Beams, TimeSlicesAddUpAndReplaceOneFramesStep)
{
    Orvan_Beam* p = Make();
    Orvan_Beam_System::SetTimesliceForBeam(p->m_uID, 0.1f);
    Orvan_Beam_System::SetTimesliceForBeam(p->m_uID, 0.1f);
    Orvan_Beam_System::SetTimesliceForBeam(0, 5.0f);
    Orvan_Beam_System::Update();
    // The two slices add up to 0.2 s and stand in for the 0.5 s frame step, giving 1 - 0.5 * 0.2 =
    // 0.9. They are used up by this update, so the next takes 0.25 and leaves 0.65.
    EXPECT_FLOAT_EQ(p->m_fLife, 1.0f - 0.5f * 0.2f);
    Orvan_Beam_System::Update();
    EXPECT_FLOAT_EQ(p->m_fLife, 0.9f - 0.5f * 0.5f) << "then the frame step again";
    p->m_uFlags |= Orvan_Beam::FLAG_HOLD;
    Orvan_Beam_System::Update();
    EXPECT_FLOAT_EQ(p->m_fLife, 0.65f) << "held";
}

TEST_F(Beams, ARequestMessageMakesABeamThatKeepsItsOwnTemplate)
{
    Request xRequest;
    std::vector<u8>& xPayload = xRequest.xPayload;
    Orvan_Message& xMessage = xRequest.xMessage;
    Orvan_Beam_System::HandleMessage(&xMessage);
    ASSERT_EQ(Orvan_Beam_System::GetNumActiveBeams(), 1u);
    const Orvan_Beam* p = Orvan_Beam_System::GetActiveBeam(0);
    EXPECT_FLOAT_EQ(p->m_fLifeRate, 4.0f);
    EXPECT_FLOAT_EQ(p->m_fLength, 2.0f);
    // The payload goes away after handling; the beam's template does not.
    std::fill(xPayload.begin(), xPayload.end(), 0xEE);
    EXPECT_FLOAT_EQ(p->m_pxTemplate->m_fStartRadius, 0.25f);

    // One byte short, with the type still right; the next message has the full size and the wrong
    // type, so each check is tested alone.
    xMessage.uDataSize = Orvan_Beam_System::MESSAGE_SIZE - 1;
    Orvan_Beam_System::HandleMessage(&xMessage);
    xMessage.uType = 112;
    xMessage.uDataSize = Orvan_Beam_System::MESSAGE_SIZE;
    Orvan_Beam_System::HandleMessage(&xMessage);
    EXPECT_EQ(Orvan_Beam_System::GetNumActiveBeams(), 1u) << "short payloads and other types make nothing";
}
