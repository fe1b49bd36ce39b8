// Pimm through the real game loop: a start point of his class makes both of
// his halves, the server's 160-byte update reaches the client half, his
// command places the server half, and under the controller he jumps by the
// common moves.
#include "engine/core/Orvan_GetHashID.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "game/characters/Dosk_ClientEntity_Pimm.h"
#include "game/characters/Dosk_ServerEntity_Pimm.h"
#include "game/objects/Dosk_ServerEntity_StartPoint.h"
#include "tests/support/GameLoopHarness.h"
#include "tools/DemoDisc.h"
#include "tools/ObjectChunkWriter.h"

namespace
{
constexpr u32 PIMM = 2001;

class PimmEndToEnd : public GameLoopHarness
{
protected:
    void SetUp() override
    {
        GameLoopHarness::SetUp();
        Frames(5);
        // A second start point, Pimm's, beside the level's own.
        ObjectChunkWriter::StartPoint xStart;
        xStart.xPosition = {0.0f, 0.0f, -6.0f};
        xStart.uCharacterIndex = 1;
        xStart.uCharacterClass = Dosk_ServerEntity_Player::CLASS_PIMM;
        xStart.uBlueprint = Orvan_GetHashID(DEMO_DISC_PLAYER_BLUEPRINT);
        const std::vector<u8> x = ObjectChunkWriter::StartPointBuffer(xStart);
        Orvan_RecordCodec c = Orvan_RecordCodec::Reader(x.data(), x.data() + x.size());
        m_pxStart = Dosk_ServerEntity_StartPoint::CreateFromChunkBuffer(9500, c);
        ASSERT_NE(m_pxStart, nullptr);
        ASSERT_NE(Dosk_ServerEntity_Player::CreateAtStartPoint(*m_pxStart), nullptr);
    }
    static Dosk_ClientEntity_Pimm* ClientPimm() { return Dosk_ClientEntity_Pimm::s_xList.FindLive(PIMM); }
    static Dosk_ServerEntity_Pimm* ServerPimm() { return Dosk_ServerEntity_Pimm::s_xList.FindLive(PIMM); }
    static u32 PimmMove()
    {
        const Dosk_Move* pxMove = ClientPimm()->GetMovementSystem()->GetCurrentMove();
        return pxMove != nullptr ? pxMove->GetHash() : 0;
    }

    Dosk_ServerEntity_StartPoint* m_pxStart = nullptr;
};

TEST_F(PimmEndToEnd, HisStartPointMakesBothHalves)
{
    ASSERT_NE(ServerPimm(), nullptr);
    ASSERT_NE(ClientPimm(), nullptr) << "made from the server's first update";
    EXPECT_EQ(ClientPimm()->GetClassification(), Dosk_ClientEntity_Pimm::CLASS_ID);
    EXPECT_EQ(ClientPimm()->GetCurrentPosition().x, 0.0f);
    // The update carries the counted ammunition to the client half.
    ServerPimm()->AddAmmo(7, 5);
    ServerPimm()->MakeClientUpdateMessage();
    EXPECT_EQ(ClientPimm()->GetAmmoCount(5), 7u);
}

TEST_F(PimmEndToEnd, UnderTheControllerHeJumpsAndHisCommandPlacesTheServerHalf)
{
    ASSERT_NE(ClientPimm(), nullptr);
    ASSERT_TRUE(ServerPimm()->SetUnderHumanControl(1000, Server(), false));
    Frames(30);
    ASSERT_EQ(ClientPimm()->GetOwnerGuid(), 1000u);
    EXPECT_NEAR(ServerPimm()->GetPosition().z, ClientPimm()->GetCurrentPosition().z, 0.01f);
    ASSERT_TRUE(Script("2 0 press A\n3 0 release A\n"));
    EXPECT_TRUE(FramesUntil(10, [] { return PimmMove() == Dosk_Move_StartJump::HASH; }));
    EXPECT_TRUE(FramesUntil(90, [] { return PimmMove() == Dosk_Move_Land::HASH; }));
}
} // namespace
