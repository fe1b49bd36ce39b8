/*
 * Checks how texture slots become GX texture maps by calling the binding functions and reading the
 * captured GX state back. The fixture writes four small images to a test disc, registers them and
 * loads them, and the tests refer to them by the slot numbers it kept. Alpha mappings go through a
 * real file, so their parsing is exercised together with the bindings that depend on them. The
 * mapping must be read before the colour texture is bound, since the bind takes the partner from
 * the slot's stored record.
 */
#include "engine/platform/Orvan_GX_Texture_Management.h"

#include <gtest/gtest.h>

#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_String.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "tests/support/RenderStatesRestorer.h"
#include "tests/support/TextureTableFixture.h"
#include "tools/ChunkFileWriter.h"
#include "tools/TPLWriter.h"

namespace GX = Console::GX;
using GXTM = Orvan_GX_Texture_Management;
using TM = Orvan_Texture_Management;

namespace
{
class TextureBinding : public TextureTableFixture
{
protected:
    void SetUp() override
    {
        TextureTableFixture::SetUp();
        Orvan_Render::CurrentStates.Prime();
        TPLWriterImage xIndices{8, 8, GX::TF_I8};
        xIndices.texels.assign(64, 7);
        // In RGB5A3 a set top bit means opaque 5-5-5 colour, so 0xFFFF is white, 0x801F pure blue
        // (low five bits) and 0x83E0 pure green (middle five).
        m_xDisc.Write("graphics/colour.tpl", TPLWriter_Write({TPLWriter_SolidRGB5A3(4, 4, 0xFFFF)}));
        m_xDisc.Write("graphics/mask.tpl", TPLWriter_Write({TPLWriter_SolidRGB5A3(4, 4, 0x801F)}));
        m_xDisc.Write("graphics/other.tpl", TPLWriter_Write({TPLWriter_SolidRGB5A3(4, 4, 0x83E0)}));
        m_xDisc.Write("graphics/indices.tpl", TPLWriter_Write({xIndices}));
        // Textures are registered by bare name, without the folder or extension, and LoadTextures
        // comes last so that it finds all four.
        m_iColour = TM::AddTextureWithResetGroup("colour", 3, nullptr);
        m_iMask = TM::AddTextureWithResetGroup("mask", 3, nullptr);
        m_iOther = TM::AddTextureWithResetGroup("other", 3, nullptr);
        m_iIndices = TM::AddTextureWithResetGroup("indices", 3, nullptr);
        TM::LoadTextures();
    }
    // Alpha-mapping resource data: (colour, alpha, channel) with the
    // 9-character folder prefix the names carry.
    int ReadMappings(const std::vector<std::tuple<const char*, const char*, u32>>& xMappings, u32 uCut = 0)
    {
        // Builds the payload as a count followed by two names and a channel for each mapping. A
        // non-zero uCut trims that many bytes off the end, and the trimmed size is what the reader
        // is told.
        ChunkFileWriter xWriter;
        Orvan_Chunk_Stream& s = xWriter.BeginChunk(0);
        s << static_cast<u32>(xMappings.size());
        for (const auto& [szColour, szAlpha, uChannel] : xMappings)
            s << Orvan_String((std::string("graphics\\") + szColour).c_str())
              << Orvan_String((std::string("graphics\\") + szAlpha).c_str()) << uChannel;
        xWriter.EndChunk();
        std::vector<u8> xBytes = xWriter.Finish(false);
        // Drops the 16 bytes in front of the payload, so the file starts directly with the count.
        xBytes.erase(xBytes.begin(), xBytes.begin() + 16);
        xBytes.resize(xBytes.size() - uCut);
        m_xDisc.Write("mapping.bin", xBytes);
        const int iFile = Orvan_FileAccess::Open("mapping.bin");
        EXPECT_GE(iFile, 0);
        const int iResult = GXTM::InitialiseAlphaMapping(iFile, static_cast<u32>(xBytes.size()));
        Orvan_FileAccess::Close(iFile);
        return iResult;
    }

    RenderStatesRestorer m_xStates;
    int m_iColour = -1, m_iMask = -1, m_iOther = -1, m_iIndices = -1;
};
} // namespace

TEST_F(TextureBinding, AnAlphaPartnerSuppliesItsChannelOnTheNextMap)
{
    // Channel 0 is blue; the slot's second mapping is read and dropped.
    ASSERT_EQ(ReadMappings({{"colour.bmp", "mask.bmp", 0}, {"colour.bmp", "other.bmp", 2}}), 1);
    // The mapping says colour.bmp while the slot was registered as colour, so a match also shows
    // that the extension does not matter.
    EXPECT_EQ(GXTM::s_axAlphaStorage[m_iColour].iPartner, m_iMask);
    EXPECT_EQ(GXTM::s_axAlphaStorage[m_iColour].uChannel, 0u);
    GXTM::SetTextureIndex(2, m_iColour);
    EXPECT_EQ(Orvan_GX::s_cTexturesLoaded, 2);
    const GX::State& s = GX::Capture::Current();
    // Binding to map 2 puts the colour there and the mask on map 3, which gives the count of 2.
    EXPECT_EQ(s.axTexMaps[3].pData, GXTM::s_apxTextureStorage[m_iMask]->pData);
    const u8 aucSwap[4] = {GX::CHAN_RED, GX::CHAN_RED, GX::CHAN_RED, GX::CHAN_BLUE};
    EXPECT_TRUE(std::equal(aucSwap, aucSwap + 4, s.aaeSwapTables[1]));

    // Without a partner: one map and swap table 1 = R, R, R, A.
    GXTM::SetTextureIndex(0, m_iOther);
    // The count describes the latest bind and does not accumulate: it goes from 2 to 1 here, then
    // to 0 for the free slot.
    EXPECT_EQ(Orvan_GX::s_cTexturesLoaded, 1);
    EXPECT_EQ(GX::Capture::Current().aaeSwapTables[1][3], GX::CHAN_ALPHA);
    // A free slot binds nothing and leaves the swap table alone.
    GXTM::SetTextureIndex(2, m_iColour);
    // The colour texture was bound again just before this, so entry 3 holds blue; after the
    // partnerless bind it would hold alpha, and a reset to the default would go unnoticed.
    GXTM::SetTextureIndex(0, -1);
    EXPECT_EQ(Orvan_GX::s_cTexturesLoaded, 0);
    EXPECT_EQ(GX::Capture::Current().aaeSwapTables[1][3], GX::CHAN_BLUE);

    // Reloading the colour texture forgets its partner.
    TM::DestroyTexture(m_iColour);
    // Destroying is enough to reset the record. It is indexed by slot, so a partner left behind
    // would apply to whatever texture used the slot next.
    EXPECT_EQ(GXTM::s_axAlphaStorage[m_iColour].iPartner, -1);
}

TEST_F(TextureBinding, MappingsThatDoNotFitAreRefused)
{
    // Cutting two bytes leaves the last mapping incomplete, and the result is 0 instead of 1.
    EXPECT_EQ(ReadMappings({{"colour", "mask", 1}}, 2), 0);
    ChunkFileWriter xWriter;
    // A count of 100000 with no mappings behind it must be refused against the size passed in.
    xWriter.BeginChunk(0) << 100000u;
    xWriter.EndChunk();
    std::vector<u8> xBytes = xWriter.Finish(false);
    xBytes.erase(xBytes.begin(), xBytes.begin() + 16);
    m_xDisc.Write("huge.bin", xBytes);
    const int iFile = Orvan_FileAccess::Open("huge.bin");
    EXPECT_EQ(GXTM::InitialiseAlphaMapping(iFile, static_cast<u32>(xBytes.size())), 0);
    Orvan_FileAccess::Close(iFile);
}

TEST_F(TextureBinding, PaletteAndUnfilteredViewsOfASlot)
{
    GX::TlutObj xPalette;
    static const u16 s_auEntries[256] = {};
    // 256 entries cover every value an 8-bit index can take.
    GX::InitTlutObj(xPalette, s_auEntries, GX::TL_RGB565, 256);
    // Gives the state cache a claim on stage 1 first, so the -1 below proves that the direct
    // palette bind cleared it.
    Orvan_Render::CurrentStates.SetTextureIndex(1, m_iOther);
    GXTM::SetTextureIndexTLUT(1, m_iIndices, xPalette);
    EXPECT_EQ(Orvan_GX::s_cTexturesLoaded, 1);
    EXPECT_EQ(Orvan_Render::CurrentStates.GetTextureIndex(1), -1) << "the cache no longer claims the stage";
    const GX::TexObj& rxC8 = GX::Capture::Current().axTexMaps[1];
    // I8 and C8 both use one byte per texel, so the same data is rebound as palette indices
    // without conversion.
    EXPECT_EQ(rxC8.eFormat, GX::TF_C8);
    EXPECT_EQ(rxC8.pData, GXTM::s_apxTextureStorage[m_iIndices]->pData);

    // A 16-bit image has no colour-index view.
    GXTM::SetTextureIndexTLUT(1, m_iOther, xPalette);
    EXPECT_EQ(Orvan_GX::s_cTexturesLoaded, 0);

    // Only the sampling changes here: the image keeps its own format, with nearest filtering and
    // no mipmaps.
    GXTM::SetTextureIndexUnfiltered(0, m_iOther);
    EXPECT_EQ(Orvan_GX::s_cTexturesLoaded, 1);
    const GX::TexObj& rxPoint = GX::Capture::Current().axTexMaps[0];
    EXPECT_EQ(rxPoint.eFormat, GX::TF_RGB5A3);
    EXPECT_EQ(rxPoint.eMinFilter, GX::NEAR_MIP_NEAR);
    EXPECT_EQ(rxPoint.eMagFilter, GX::NEAR);
    EXPECT_FALSE(rxPoint.bMipmap);
}
