// Dorb's balloon and gummi bodies through the real game loop: built in the
// costume's skins with their attachments, the rows of their tables played
// on the body and the attachments together, the exit that holds the shape
// until it has played, and the reuse of one body for both shapes.
#include "engine/animation/Orvan_AnimTable.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment.h"
#include "engine/animation/Orvan_AnimationAttachment_BoneRelative.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/characters/Dosk_ClientEntity_Dorb.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/engine/particles/PfxTestSupport.h"
#include "tests/support/GameLoopHarness.h"
#include "tools/NameWithHash.h"

#include <string>
#include <vector>

namespace
{
typedef Dosk_ClientEntity_Dorb C;
typedef Dosk_ServerEntity_Dorb S;
constexpr float PI = 3.14159265f;
constexpr u32 HELIUM_ROWS = 13;
constexpr u32 GUMMI_ROWS = 32;
constexpr u32 PARTS = C::ALT_BODY_PARTS;
constexpr u32 BODY_SKIN = 0x7F44BBF2u; // the plain costume's, the demo model's
constexpr u32 HELIUM_SKINS[3] = {0xF634C3E1u, 0xF631C791u, 0xF631C797u};
constexpr u32 GUMMI_SKINS[3] = {0x12D28CD0u, 0x12CF9080u, 0x12CF9086u};
constexpr int HELIUM_IDS[3] = {0xC36D, 0xC36E, 0xC36F};
constexpr int GUMMI_IDS[3] = {0xC370, 0xC371, 0xC372};
constexpr u32 MARKERS[6] = {0x0030CDE0u, 0xF2BE565Du, 0xF2BE5663u, 0x8652F484u, 0x864FF834u, 0x864FF83Au};
// A cell left empty: the helium row whose third part has no animation.
constexpr u32 ROW_WITH_A_GAP = 10;
constexpr float ANIM_LENGTH = 0.5f;

std::string AnimName(char cTable, u32 uRow, u32 uPart)
{
    return std::string(1, cTable) + std::to_string(uRow) + "_" + std::to_string(uPart);
}
u32 AnimHash(char cTable, u32 uRow, u32 uPart) { return Orvan_GetHashID(AnimName(cTable, uRow, uPart).c_str()); }

class DorbAltBody : public GameLoopHarness
{
protected:
    void SetUp() override
    {
        GameLoopHarness::SetUp();
        Frames(30);
        ASSERT_NE(Dorb(), nullptr);
        ASSERT_NE(ServerDorb(), nullptr);
        LoadBodies();
        LoadTable('h', C::HELIUM_ANIM_TABLE, HELIUM_ROWS);
        LoadTable('g', C::GUMMI_ANIM_TABLE, GUMMI_ROWS);
        ServerDorb()->m_iToggleControl = 0;
        ServerDorb()->SetGummiCalories(500.0f);
    }
    static C* Dorb() { return C::s_xList.FindLive(CHARACTER); }
    static S* ServerDorb() { return S::s_xList.FindLive(CHARACTER); }

    // A skin of one or two bones filed under the hash.
    static void LoadSkin(u32 uHash, const std::vector<HierarchyWriter::Marker>& xMarkers)
    {
        HierarchyWriter::Skin k;
        k.xName = NameWithHash("dorb_", uHash);
        ASSERT_EQ(Orvan_GetHashID(k.xName.c_str()), uHash);
        k.xParents = {0, 0};
        k.xFrames = {{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, {{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
        ASSERT_EQ(AddSkinChunk(k), 1);
        if (xMarkers.empty())
            return;
        ChunkFileWriter w;
        HierarchyWriter::AddMarkers(w, k.xName, xMarkers);
        ASSERT_EQ(ProcessChunk<Orvan_Chunk_Hierarchy_MarkerPoints>(w), 1);
    }
    static void LoadBodies()
    {
        // The body's markers a little apart on its root bone.
        std::vector<HierarchyWriter::Marker> xMarkers;
        for (u32 i = 0; i < 6; ++i)
        {
            HierarchyWriter::Marker m;
            m.xPosition = Orvan_Vector_3(0.1f * static_cast<float>(i), -1.0f, 0.3f);
            m.uBone = 0;
            m.xName = NameWithHash("marker_", MARKERS[i]);
            xMarkers.push_back(m);
        }
        LoadSkin(BODY_SKIN, xMarkers);
        for (u32 i = 0; i < 3; ++i)
        {
            LoadSkin(HELIUM_SKINS[i], {});
            LoadSkin(GUMMI_SKINS[i], {});
        }
    }
    // Every cell its own animation, one key, half a second long.
    static void LoadTable(char cTable, u32 uTableHash, u32 uRows)
    {
        HierarchyWriter::ExportedTable t;
        t.uHash = uTableHash;
        t.uStates = 1;
        t.uRows = uRows;
        t.uColumns = PARTS;
        for (u32 r = 0; r < uRows; ++r)
            for (u32 i = 0; i < PARTS; ++i)
            {
                const bool bGap = cTable == 'h' && r == ROW_WITH_A_GAP && i == 2;
                t.xCells.push_back(bGap ? 0u : AnimHash(cTable, r, i));
                if (bGap)
                    continue;
                HierarchyWriter::Anim a;
                a.xName = AnimName(cTable, r, i);
                a.fDuration = ANIM_LENGTH;
                HierarchyWriter::Track xTrack;
                xTrack.xKeys = {HierarchyWriter::Key{}};
                xTrack.bStatic = true;
                xTrack.xPositions = {Orvan_Vector_3(0.0f, 0.0f, 0.0f)};
                a.xTracks = {xTrack};
                ASSERT_EQ(AddAnimChunk(a), 1);
            }
        ChunkFileWriter w;
        HierarchyWriter::AddExportedTable(w, t);
        ASSERT_EQ(ProcessChunk<Orvan_Chunk_ExportedAnimationTable>(w), 1);
    }
    // Out of the balloon or the gummi through their exit.
    void Become(DOSK_DORB_STATE eShape)
    {
        ServerDorb()->SetHelium(1.0f);
        ServerDorb()->ChangeBallState(eShape, true);
        ASSERT_TRUE(FramesUntil(60, [&] { return Dorb()->GetBallState() == eShape; }));
    }
    // Whether the model has a controller of the animation that has not ended.
    static bool Plays(const Orvan_Animation* pxModel, u32 uHash)
    {
        const Orvan_AnimationController_Animation* pxController =
            pxModel != nullptr ? pxModel->GetControllerAnimationFromHash(uHash) : nullptr;
        return pxController != nullptr && !pxController->IsFinished();
    }
    // Whether the body and its three attachments play their cells of the row.
    static bool PlaysRow(char cTable, u32 uRow)
    {
        if (!Plays(Dorb()->GetAltBody(), AnimHash(cTable, uRow, 0)))
            return false;
        for (u32 i = 1; i < PARTS; ++i)
            if (!Plays(Dorb()->GetAltBodyAttachment(i - 1), AnimHash(cTable, uRow, i)))
                return false;
        return true;
    }
    static u32 SkinOf(const Orvan_Animation* pxModel)
    {
        return pxModel != nullptr && pxModel->GetSkin() != nullptr ? pxModel->GetSkin()->m_uNameHash : 0;
    }
    // The model hung on the body under the id, or null.
    static const Orvan_Animation* HungAt(int iID)
    {
        const Orvan_AnimationAttachment* pxAttachment = Dorb()->GetAltBody()->GetAttachmentByID(iID);
        return pxAttachment != nullptr ? pxAttachment->GetAttachedAnimation() : nullptr;
    }
    // Frames until the client's shape is the one given; the count, or 0.
    u32 FramesUntilShape(DOSK_DORB_STATE eShape, u32 uMax)
    {
        for (u32 i = 1; i <= uMax; ++i)
        {
            Frame();
            if (Dorb()->GetBallState() == eShape)
                return i;
        }
        return 0;
    }
};
} // namespace

TEST_F(DorbAltBody, TheBalloonIsBuiltInTheCostumeAndPlaysItsRowsOnEveryPart)
{
    Become(DOSK_DORB_HELIUM);
    ASSERT_NE(Dorb()->GetAltBody(), nullptr);
    EXPECT_EQ(Dorb()->GetLoadedAltBody(), DOSK_DORB_HELIUM);
    EXPECT_EQ(SkinOf(Dorb()->GetAltBody()), BODY_SKIN);
    for (u32 i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(SkinOf(Dorb()->GetAltBodyAttachment(i)), HELIUM_SKINS[i]);
        EXPECT_EQ(HungAt(HELIUM_IDS[i]), Dorb()->GetAltBodyAttachment(i));
        EXPECT_EQ(Dorb()->GetCostumeAttachment(i), nullptr) << "the plain costume has no pieces";
    }
    EXPECT_FLOAT_EQ(Dorb()->GetAltBody()->m_fAlpha, 1.0f);
    // The entry's idle plays once; then, floating still, the frame's row, 0
    // to 2 by its drift, on all four parts.
    EXPECT_TRUE(PlaysRow('h', C::HELIUM_ROW_IDLE));
    Frames(45);
    const u32 uRow = Dorb()->GetAltBodyRow();
    EXPECT_LE(uRow, 2u);
    EXPECT_TRUE(PlaysRow('h', uRow));
    EXPECT_EQ(Dorb()->GetAnimationForPFXAttachments(), Dorb()->GetAltBody());
}

TEST_F(DorbAltBody, LeavingTheBalloonWaitsForItsExitToPlay)
{
    Become(DOSK_DORB_HELIUM);
    Frames(5);
    ServerDorb()->ChangeBallState(DOSK_DORB_NORMAL, false);
    Frames(2);
    EXPECT_EQ(Dorb()->GetBallState(), DOSK_DORB_HELIUM);
    EXPECT_TRUE(PlaysRow('h', C::HELIUM_ROW_EXIT));
    EXPECT_NE(Dorb()->GetDorbFlags() & C::FLAG_LEAVING, 0u);
    const u32 uFrames = FramesUntilShape(DOSK_DORB_NORMAL, 120);
    ASSERT_NE(uFrames, 0u);
    // The exit's half second, less the frames already run.
    EXPECT_GE(uFrames + 2, static_cast<u32>(ANIM_LENGTH * 60.0f) - 2);
    EXPECT_EQ(Dorb()->GetDorbFlags() & (C::FLAG_LEAVING | C::FLAG_CHANGE_DEFERRED), 0u);
    // Left: the body's moves are gone, the body is kept.
    ASSERT_NE(Dorb()->GetAltBody(), nullptr);
    EXPECT_FALSE(PlaysRow('h', C::HELIUM_ROW_EXIT));
}

TEST_F(DorbAltBody, OneBodyServesBothShapesReskinnedWithTheGummisCannonOnItsBone)
{
    Become(DOSK_DORB_HELIUM);
    const Orvan_Animation* pxBody = Dorb()->GetAltBody();
    Become(DOSK_DORB_NORMAL);
    Become(DOSK_DORB_GUMMI);
    ASSERT_EQ(Dorb()->GetAltBody(), pxBody);
    EXPECT_EQ(Dorb()->GetLoadedAltBody(), DOSK_DORB_GUMMI);
    for (u32 i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(SkinOf(Dorb()->GetAltBodyAttachment(i)), GUMMI_SKINS[i]);
        EXPECT_EQ(HungAt(GUMMI_IDS[i]), Dorb()->GetAltBodyAttachment(i));
        EXPECT_EQ(HungAt(HELIUM_IDS[i]), nullptr);
    }
    EXPECT_NE(dynamic_cast<const Orvan_AnimationAttachment_BoneRelative*>(
                  pxBody->GetAttachmentByID(C::GUMMI_CANNON_ID)),
              nullptr);
    EXPECT_FLOAT_EQ(Dorb()->GetAltBody()->m_fAlpha, 0.95f);
    // The idle of the entry plays once, then the rows of the frame.
    EXPECT_TRUE(PlaysRow('g', C::GUMMI_ROW_IDLE));
    Frames(60);
    EXPECT_TRUE(PlaysRow('g', Dorb()->GetAltBodyRow()));
    EXPECT_EQ(Dorb()->GetAnimationForPFXAttachments(), Dorb()->GetAnimation()) << "the gummi's effects hang on Dorb";
}

TEST_F(DorbAltBody, TheGummisOneShotsHoldTheBodyAndAHitReactionYieldsToAShot)
{
    Become(DOSK_DORB_GUMMI);
    Frames(60);
    // A blow from behind: the small reaction, row 19.
    Orvan_Message* pxHit = Orvan_Network::CreateMessage(S::MSG_GUMMI_HIT, 8, 0, nullptr);
    Orvan_BE_WriteF32(pxHit->GetData(), PI);
    Orvan_BE_WriteF32(pxHit->GetData() + 4, 100.0f);
    EXPECT_TRUE(Dorb()->HandleMessage(pxHit));
    Orvan_Network::DestroyMessage(pxHit);
    EXPECT_TRUE(PlaysRow('g', 19));
    EXPECT_EQ(Dorb()->GetAltBodyAnimID(), AnimHash('g', 19, 0));
    EXPECT_NE(Dorb()->GetDorbFlags() & C::FLAG_GUMMI_HIT_REACTION, 0u);
    Frames(5);
    EXPECT_EQ(Dorb()->GetAltBodyAnimID(), AnimHash('g', 19, 0)) << "the reaction holds the frame's rows";
    // A shot cuts the reaction short: row 12, standing.
    Dorb()->SetGummi(100.0f);
    ASSERT_TRUE(Script("0 0 press B\n1 0 release B\n"));
    ASSERT_TRUE(FramesUntil(5, [] { return Dorb()->GetAltBodyAnimID() == AnimHash('g', 12, 0); }));
    EXPECT_EQ(Dorb()->GetDorbFlags() & C::FLAG_GUMMI_HIT_REACTION, 0u);
    EXPECT_TRUE(PlaysRow('g', 12));
    // Held until it has played, then the frame's rows again.
    ASSERT_TRUE(FramesUntil(60, [] { return Dorb()->GetAltBodyAnimID() == 0; }));
    Frames(2);
    EXPECT_TRUE(PlaysRow('g', Dorb()->GetAltBodyRow()));
}

TEST_F(DorbAltBody, ARowWithAnEmptyCellStartsTheEarlierPartsAndAnswersNull)
{
    Become(DOSK_DORB_HELIUM);
    u32 auIDs[PARTS] = {0, 0, 0, 0};
    EXPECT_EQ(Dorb()->PlayHeliumAnim(ROW_WITH_A_GAP, 0, 0.0f, false, auIDs, C::MOVEMENT_GROUP), nullptr);
    EXPECT_TRUE(Plays(Dorb()->GetAltBody(), AnimHash('h', ROW_WITH_A_GAP, 0)));
    EXPECT_EQ(auIDs[0], AnimHash('h', ROW_WITH_A_GAP, 0));
    EXPECT_EQ(auIDs[1], AnimHash('h', ROW_WITH_A_GAP, 1));
    EXPECT_EQ(auIDs[2], 0u);
    // A row past the table, and the normal shape without a table.
    EXPECT_EQ(Dorb()->PlayHeliumAnim(HELIUM_ROWS, 0, 0.2f, false, nullptr, C::MOVEMENT_GROUP), nullptr);
    Become(DOSK_DORB_NORMAL);
    EXPECT_EQ(Dorb()->PlayHeliumAnim(0, 0, 0.2f, false, nullptr, C::MOVEMENT_GROUP), nullptr);
}

TEST_F(DorbAltBody, TheImmunityEffectShowsOnDorbAfterItsFirstSecondAndGoesWithTheBall)
{
    const auto Shown = [] {
        const Orvan_AnimationAttachment* pxEffect =
            Dorb()->GetAnimation()->GetAttachmentByID(Dosk_ClientEntity_Player::IMMUNITY_PFX_ID);
        return pxEffect != nullptr;
    };
    PfxTest::LoadPlainEffect(Dorb()->GetImmunityPFX());
    ServerDorb()->TriggerPowerUp();
    Frames(30);
    EXPECT_FALSE(Shown()) << "not in the first second";
    Frames(40);
    EXPECT_TRUE(Shown());
    // Leaving the normal shape ends the immunity, and the effect with it.
    ServerDorb()->AddCalories(500.0f, 0);
    Become(DOSK_DORB_BALL);
    Frames(2);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(ServerDorb()->GetImmunityTime(), 0.0f);
}
