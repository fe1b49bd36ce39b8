/*
 * Checks tiles, which are named rectangles on a texture sheet, from the chunk that defines them to
 * their lookup by name hash. Load writes a TTXT chunk to a file and runs it through the chunk
 * loader. A tile first knows its sheet by name only, and SetTextureHandlesFromNames links it to a
 * texture slot, so the tests add the sheet before that call. Releasing tiles reaches into the
 * texture table too, because a sheet goes with its last tile.
 */
#include "engine/render/Orvan_TiledTextureManagement.h"

#include <gtest/gtest.h>

#include "engine/core/Orvan_GetHashID.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"
#include "tests/support/TextureTableFixture.h"
#include "tools/ChunkFileWriter.h"
#include "tools/TPLWriter.h"

using TTM = Orvan_TiledTextureManagement;
using TM = Orvan_Texture_Management;

namespace
{
class Tiles : public TextureTableFixture
{
protected:
    void TearDown() override
    {
        // Tiles go first, because releasing them can release textures, which needs the texture
        // table still in place.
        TTM::Shutdown();
        TextureTableFixture::TearDown();
    }
    // One TTXT chunk of tiles on the sheet, each 16x16 texels from (x, 0).
    bool Load(const char* szSheet, const std::vector<std::pair<const char*, f32>>& xTiles, u32 uClaimed = ~0u)
    {
        ChunkFileWriter xFile;
        // The default ~0u stands for the true number of tiles; another value writes a count that
        // the body does not match.
        Orvan_Chunk_Stream& s = xFile.BeginChunk(Orvan_ChunkID("TTXT"), 0, 0,
                                                 {uClaimed != ~0u ? uClaimed : static_cast<u32>(xTiles.size())});
        s << Orvan_String(szSheet);
        // Coordinates are fractions of a 64-texel sheet: x = 16 gives u from 0.25 to 0.5, and 0.25
        // * 64 is 16 texels again.
        for (const auto& [szName, fX] : xTiles)
            s << fX / 64.0f << 0.0f << (fX + 16.0f) / 64.0f << 0.25f << 64.0f << 64.0f << Orvan_String(szName);
        xFile.EndChunk();
        m_xDisc.Write("tiles.orvBE", xFile.FinishPlainFile());
        return Orvan_ChunkLoading_System::LoadOrvanFile("tiles.orvBE");
    }
    static const InternalTiledTextureInfo* Tile(const char* szName)
    {
        // A name that is not in the table ends as null here, so tests can check for absence
        // directly.
        return TTM::GetTileInfo(TTM::GetHandleOfTile(Orvan_GetHashID(szName)));
    }
};
} // namespace

TEST_F(Tiles, TilesKeepTheirFirstDefinitionAndFindTheirSheetLater)
{
    // The second "a" would start at u = 0.5, so a left edge of 0 shows that it was ignored.
    ASSERT_TRUE(Load("hud\\icons.bmp", {{"a", 0}, {"b", 16}, {"a", 32}}));
    ASSERT_NE(Tile("a"), nullptr);
    EXPECT_FLOAT_EQ(Tile("a")->m_fLeftU, 0.0f) << "the first definition stays";
    EXPECT_FLOAT_EQ((Tile("b")->m_fRightU - Tile("b")->m_fLeftU) * Tile("b")->m_fWidthFactor, 16.0f);
    EXPECT_EQ(Tile("a")->m_iTexture, -1) << "until the names are resolved";
    const int iSheet = TM::AddTextureWithResetGroup("hud\\icons.tpl", 3, nullptr);
    TTM::SetTextureHandlesFromNames();
    EXPECT_EQ(Tile("a")->m_iTexture, iSheet);
    EXPECT_EQ(TTM::GetTileInfo(-1), nullptr);
    EXPECT_EQ(TTM::GetTileInfo(TTM::MAX_TILES), nullptr);
    EXPECT_EQ(TTM::GetTileInfo(5), nullptr) << "free";
}

TEST_F(Tiles, ResetKeepsASheetThatAPermanentTileStillUses)
{
    m_xDisc.Write("graphics/sheet.tpl", TPLWriter_Write({TPLWriter_SolidRGB5A3(64, 64, 0xFFFF)}));
    // Tiles take the reset group that is current while their chunk loads: "kept" in group 1
    // outlives Reset, "level" in group 3 does not.
    TM::s_uCurResetGroup = 1;
    ASSERT_TRUE(Load("sheet", {{"kept", 0}}));
    TM::s_uCurResetGroup = 3;
    ASSERT_TRUE(Load("sheet", {{"level", 16}}));
    const int iSheet = TM::AddTextureWithResetGroup("sheet", 1, nullptr);
    TTM::SetTextureHandlesFromNames();
    TTM::Reset();
    EXPECT_EQ(Tile("level"), nullptr);
    ASSERT_NE(Tile("kept"), nullptr);
    EXPECT_NE(Orvan_GX_Texture_Management::s_apxTextureStorage[iSheet], nullptr);
    // Its last tile takes the sheet with it, even one loaded for good.
    TTM::Shutdown();
    EXPECT_EQ(Orvan_GX_Texture_Management::s_apxTextureStorage[iSheet], nullptr);
    EXPECT_EQ(TM::Loaded[iSheet], TM::SLOT_FREE);
}

TEST_F(Tiles, TheTableHoldsAHundredAndTwentyEightAndChunksMustFit)
{
    Orvan_TiledTextureInfo xInfo;
    // Hashes 1 to 128 fill slots 0 to 127, so hash 5 sits in slot 4. Known names are still found
    // when the table is full; only a new one is refused.
    for (u32 i = 0; i < TTM::MAX_TILES; ++i)
        ASSERT_EQ(TTM::AddTile(i + 1, xInfo), static_cast<int>(i));
    EXPECT_EQ(TTM::AddTile(1000, xInfo), -1);
    EXPECT_EQ(TTM::AddTile(5, xInfo), 4) << "a known name still answers";
    TTM::Shutdown();

    ASSERT_TRUE(Load("sheet", {}));
    EXPECT_EQ(TTM::GetTileInfo(0), nullptr) << "count 0 adds nothing";
    // The count claims 1000 tiles and the body holds one. Not even that one may be added.
    Load("sheet", {{"a", 0}}, 1000);
    EXPECT_EQ(Tile("a"), nullptr) << "a count that does not fit is refused";
}
