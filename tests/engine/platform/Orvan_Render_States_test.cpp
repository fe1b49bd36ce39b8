/*
 * Compares the render states' stored values with the graphics calls that reach a capturing
 * backend. The fixture starts that backend, primes the states and empties the call log, so a test
 * counts only the calls it causes. Most checks come in two halves: a change must program the
 * hardware, and a request that changes nothing must stay silent. The captured current state then
 * shows which values were sent.
 */
#include "engine/platform/Orvan_Render_States.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"
#include "engine/platform/Orvan_Vela_MEM2.h"
#include "tools/TPLWriter.h"

namespace GX = Console::GX;

namespace
{
constexpr int TEXTURE_SLOT = 5;

class RenderStates : public testing::Test
{
protected:
    void SetUp() override
    {
        GX::Config xConfig;
        xConfig.eBackend = GX::BACKEND_CAPTURE;
        ASSERT_TRUE(GX::Init(xConfig));
        // Priming programs the graphics layer, so it has to follow Init. The log is emptied after
        // it, or the priming calls would be counted in the tests.
        m_xStates.Prime();
        GX::Capture::Clear();
    }
    void TearDown() override
    {
        // The slot and the counter are static and would carry over into the next test, where the
        // two-map test expects a count of exactly 2. The graphics layer goes down last.
        Orvan_GX_Texture_Management::ReleaseSlot(TEXTURE_SLOT);
        Orvan_GX::s_cTexturesLoaded = 0;
        GX::Shutdown();
    }

    // Gives the slot a texture; with bAlpha its file carries a second image
    // that supplies the alpha on the next map.
    static void LoadTexture(bool bAlpha)
    {
        // The first image is the colour and the optional second one the alpha, so the order in the
        // vector matters. The function returns void because the ASSERT macros need that.
        std::vector<TPLWriterImage> axImages{TPLWriter_SolidRGB5A3(8, 8, 0xFFFF)};
        if (bAlpha)
            axImages.push_back(TPLWriter_SolidRGB5A3(8, 8, 0x7000));
        const std::vector<u8> xFile = TPLWriter_Write(axImages);
        u8* pucFile = static_cast<u8*>(Orvan_Vela_MEM2::Allocate(xFile.size(), false));
        ASSERT_NE(pucFile, nullptr);
        std::copy(xFile.begin(), xFile.end(), pucFile);
        ASSERT_TRUE(Orvan_GX_Texture_Management::LoadSlot(TEXTURE_SLOT, pucFile, static_cast<u32>(xFile.size())));
    }

    static int Count(const char* szCall)
    {
        const std::vector<std::string> xCalls = GX::Capture::Calls();
        return static_cast<int>(std::count(xCalls.begin(), xCalls.end(), szCall));
    }
    // Counts the texture binds since the log was last emptied, then empties the whole log and not
    // just the binds. Calling it twice in a row therefore gives 0 the second time.
    static int Binds()
    {
        const int iBinds = Count("LoadTexObj");
        GX::Capture::Clear();
        return iBinds;
    }

    Orvan_Render_States m_xStates;
};
} // namespace

TEST_F(RenderStates, TexturesBindOnceAndStaleStagesBindAgain)
{
    LoadTexture(false);
    m_xStates.SetTextureIndex(0, TEXTURE_SLOT);
    // Stage 0 already holds slot 5, so the repeat adds no bind and the count stays at 1.
    m_xStates.SetTextureIndex(0, TEXTURE_SLOT);
    EXPECT_EQ(Binds(), 1);
    m_xStates.RequestTextureIndex(0, TEXTURE_SLOT);
    EXPECT_EQ(Binds(), 0);

    // The marker differs from every slot a caller asks for here, so the next request cannot be
    // taken for a repeat. The log was emptied by Binds just above, which is why it must still be
    // empty after this.
    m_xStates.RequestTextureIndex(0, Orvan_Render_States::STALE_TEXTURE);
    EXPECT_EQ(GX::Capture::Calls().size(), 0u) << "marking a stage stale programs nothing";
    EXPECT_EQ(m_xStates.GetTextureIndex(0), Orvan_Render_States::STALE_TEXTURE);
    m_xStates.RequestTextureIndex(0, TEXTURE_SLOT);
    EXPECT_EQ(Binds(), 1) << "the slot bound before binds again";

    m_xStates.SetTextureIndex(1, -1);
    EXPECT_EQ(Binds(), 0) << "-1 binds nothing";
    EXPECT_EQ(m_xStates.GetTextureIndex(1), -1);
}

TEST_F(RenderStates, ATwoMapBindMarksTheNextStage)
{
    LoadTexture(true);
    m_xStates.SetTextureIndex(0, TEXTURE_SLOT);
    EXPECT_EQ(Binds(), 2) << "colour on map 0, alpha on map 1";
    EXPECT_EQ(Orvan_GX::s_cTexturesLoaded, 2);
    // Stage 1 now holds the alpha image of slot 5, recorded as -5. A later request for slot 5 on
    // that stage does not match -5 and so binds, where a plain 5 would have been skipped.
    EXPECT_EQ(m_xStates.GetTextureIndex(1), -TEXTURE_SLOT);
    m_xStates.RequestTextureIndex(1, TEXTURE_SLOT);
    EXPECT_GE(Binds(), 1) << "stage 1 does not hold slot 5's colour texture";

    // Stage 3's partner map has no record: nothing is written past the array.
    m_xStates.SetTextureIndex(3, TEXTURE_SLOT);
    EXPECT_EQ(m_xStates.GetTextureIndex(3), TEXTURE_SLOT);
    // Index 4 is past the last stage with a record, and asking for it gives the stale marker.
    EXPECT_EQ(m_xStates.GetTextureIndex(4), Orvan_Render_States::STALE_TEXTURE);
}

TEST_F(RenderStates, TranslucencyCullAndDepthFollowTheirTables)
{
    // Additive adds the source, scaled by its alpha, to the full destination: source * alpha +
    // destination * 1.
    m_xStates.SetTranslucencyMode(ORVAN_TRANSLUCENCY_ADDITIVE);
    const GX::State& s = GX::Capture::Current();
    EXPECT_TRUE(m_xStates.m_bAlphaBlending);
    EXPECT_EQ(s.eBlendType, GX::BM_BLEND);
    EXPECT_EQ(s.eBlendSrc, GX::BL_SRCALPHA);
    EXPECT_EQ(s.eBlendDst, GX::BL_ONE);
    // Turning blending off also sends the factors one and zero, so nothing of the additive pair
    // remains.
    m_xStates.SetTranslucencyMode(ORVAN_TRANSLUCENCY_NONE);
    EXPECT_FALSE(m_xStates.m_bAlphaBlending);
    EXPECT_EQ(GX::Capture::Current().eBlendType, GX::BM_NONE);
    EXPECT_EQ(GX::Capture::Current().eBlendSrc, GX::BL_ONE);
    EXPECT_EQ(GX::Capture::Current().eBlendDst, GX::BL_ZERO);
    GX::Capture::Clear();
    m_xStates.SetTranslucencyMode(static_cast<ORVAN_TRANSLUCENCY_MODE>(12));
    EXPECT_EQ(m_xStates.m_eTranslucencyMode, 12u);
    EXPECT_EQ(Count("SetBlendMode"), 0) << "above 9: stored only";
    // The mode was stored even though nothing was programmed, so asking for 12 again is no change.
    m_xStates.RequestTranslucencyMode(static_cast<ORVAN_TRANSLUCENCY_MODE>(12));
    EXPECT_EQ(Count("SetBlendMode"), 0);

    struct CullCase
    {
        u32 uMode;
        u8 eCull;
    };
    // Mode 7 has no entry of its own: it culls nothing, yet the stored mode stays 7 and is not
    // turned into 0.
    for (const CullCase& c : {CullCase{0, GX::CULL_NONE}, CullCase{1, GX::CULL_BACK}, CullCase{2, GX::CULL_FRONT},
                              CullCase{7, GX::CULL_NONE}})
    {
        SCOPED_TRACE(c.uMode);
        m_xStates.SetCullMode(static_cast<ORVAN_CULLMODE_ID>(c.uMode));
        EXPECT_EQ(GX::Capture::Current().eCull, c.eCull);
        EXPECT_EQ(m_xStates.m_eCullMode, c.uMode);
    }

    // Each depth setter applies all three fields; an unknown compare sets nothing.
    m_xStates.SetZBufferWriteEnabled(false);
    EXPECT_TRUE(GX::Capture::Current().bZCompare);
    EXPECT_FALSE(GX::Capture::Current().bZUpdate);
    m_xStates.SetZBufferCompareMode(ORVAN_ZBUFFERCMP_EQUAL);
    EXPECT_EQ(GX::Capture::Current().eZFunc, GX::CMP_EQUAL);
    GX::Capture::Clear();
    m_xStates.SetZBufferCompareMode(static_cast<ORVAN_ZBUFFERCMP_ID>(3));
    EXPECT_EQ(Count("SetZMode"), 0);
    // Writes were turned off above and the depth test has been on since priming, so neither
    // request differs from what is stored.
    m_xStates.RequestZBufferWriteEnabled(false);
    m_xStates.RequestZBufferEnabled(true);
    EXPECT_EQ(Count("SetZMode"), 0) << "requests without a change";
}

TEST_F(RenderStates, AlphaTestUsesTheStoredReference)
{
    // Priming applied the test with the old reference, then stored 10.
    EXPECT_TRUE(m_xStates.m_bAlphaTest);
    EXPECT_EQ(m_xStates.m_uAlphaTestReference, 10u);
    m_xStates.RequestAlphaTest(true, 10);
    EXPECT_EQ(GX::Capture::Calls().size(), 0u);

    // The first request changes the switch and takes the reference from 10 to 20, the second only
    // takes it back to 10. Together they must send two compares.
    m_xStates.RequestAlphaTest(false, 20);
    m_xStates.RequestAlphaTest(false, 10);
    EXPECT_EQ(m_xStates.m_uAlphaTestReference, 10u);
    EXPECT_EQ(Count("SetAlphaCompare"), 2) << "a new reference alone re-applies the test";
    EXPECT_EQ(GX::Capture::Current().eAlphaComp0, GX::CMP_ALWAYS);
    EXPECT_TRUE(GX::Capture::Current().bZCompBeforeTex);

    // The stored reference is already 10, so only the switch changes and the compare goes out with
    // that value. Alpha 10 is then rejected and 11 passes, since the test is strictly greater; the
    // second compare always passes and leaves the AND to the first.
    m_xStates.RequestAlphaTest(true, 10);
    const GX::State& s = GX::Capture::Current();
    EXPECT_EQ(s.eAlphaComp0, GX::CMP_GREATER);
    EXPECT_EQ(s.uAlphaRef0, 10);
    EXPECT_EQ(s.eAlphaOp, GX::AOP_AND);
    EXPECT_EQ(s.eAlphaComp1, GX::CMP_ALWAYS);
    EXPECT_FALSE(s.bZCompBeforeTex) << "rejected pixels write no depth";
}
