// The outline pass's game side: line ids shared by models and particle
// effects, the project word's flags, the tag colour encoding and the pass's
// entry points.
#include "game/render/Dosk_SpecialFX.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/files/Orvan_Module_System.h"
#include "tests/engine/animation/AnimationTestSupport.h"

namespace
{
// Tests overwrite the id counter and the new-model callback, both static. They are saved once the
// base fixture is up and restored before it goes down.
class LineIDs : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        m_uSavedCounter = Dosk_SpecialFX::s_uDynamicIDCounter;
        m_pfnSavedCallback = Orvan_Animation::s_pfnProjectInitialiseCallback;
    }
    void TearDown() override
    {
        Dosk_SpecialFX::s_uDynamicIDCounter = m_uSavedCounter;
        Orvan_Animation::s_pfnProjectInitialiseCallback = m_pfnSavedCallback;
        AnimationTest::TearDown();
    }
    u32 m_uSavedCounter = 1;
    void (*m_pfnSavedCallback)(Orvan_Animation*) = nullptr;
};

// Does nothing when called; its address is a non-null value that lets the tests see when a release
// callback is cleared.
void Release(u32*) {}
} // namespace

TEST_F(LineIDs, ModelsAndEffectsShareOneSequenceThatWrapsToOne)
{
    // With this installed, building an Orvan_Animation draws an id. The calls below therefore take
    // 254, 255, 1, 2 and 3 in turn, and their order matters.
    Orvan_Animation::s_pfnProjectInitialiseCallback = &Dosk_SpecialFX::GenerateLineIDCallback;
    Dosk_SpecialFX::s_uDynamicIDCounter = 254;
    Orvan_Animation xFirst(0u);
    EXPECT_EQ(xFirst.m_uProjectData, 254u) << "a new model takes the next id as its whole word";
    EXPECT_EQ(Dosk_SpecialFX::GetUniqueLineIDForPFX(), (255u << 8) | 1u);
    Orvan_Animation xSecond(0u);
    EXPECT_EQ(Dosk_SpecialFX::GetLineID(&xSecond), 1u) << "255 is followed by 1, never 0";
    EXPECT_EQ(Dosk_SpecialFX::GetUniqueLineIDForPFX(), (2u << 8) | 1u);

    // Sets only the upper bits, so a result of exactly 3 shows that the whole word is replaced and
    // not just its low byte.
    xSecond.m_uProjectData = 0xFFFF0000u;
    xSecond.m_pfnProjectRelease = &Release;
    EXPECT_EQ(Dosk_SpecialFX::GenerateUniqueLineID(&xSecond), 3u);
    EXPECT_EQ(xSecond.m_uProjectData, 3u) << "the flags are overwritten too";
    EXPECT_EQ(xSecond.m_pfnProjectRelease, nullptr);
}

TEST_F(LineIDs, CopiesAndFlagsKeepTheWordAndDropTheReleaseCallback)
{
    Orvan_Animation xParent(0u), xChild(0u);
    xParent.m_uProjectData = 0x17;
    // The two flags together are 0x300, which joins the id 0x17 to make 0x317.
    Dosk_SpecialFX::SetAnimationProjectFlag(&xParent, Dosk_SpecialFX::FLAG_GLOW | Dosk_SpecialFX::FLAG_FADING, true);
    EXPECT_EQ(xParent.m_uProjectData, 0x317u);
    xChild.m_pfnProjectRelease = &Release;
    Dosk_SpecialFX::CopyLineID(&xChild, &xParent);
    EXPECT_EQ(xChild.m_uProjectData, 0x317u) << "id, glow and fading bits";
    EXPECT_EQ(xChild.m_pfnProjectRelease, nullptr);

    // One set bit of the mask is enough: 0x100 against 0x300 is true. 0x0FF is false, since the id
    // bits do not overlap the flags.
    const struct
    {
        u32 uWord, uMask;
        bool bExpected;
    } axCases[] = {
        {0x100, 0x300, true}, {0x200, 0x300, true}, {0x0FF, 0x300, false}, {0x400, 0x400, true}, {0, 0x100, false},
    };
    for (const auto& c : axCases)
    {
        xChild.m_uProjectData = c.uWord;
        EXPECT_EQ(Dosk_SpecialFX::GetAnimationProjectFlag(&xChild, c.uMask), c.bExpected) << std::hex << c.uWord;
    }
    // Glow is bit 0x100, so clearing it leaves the id: 0x1AB becomes 0xAB.
    xChild.m_uProjectData = 0x1AB;
    xChild.m_pfnProjectRelease = &Release;
    Dosk_SpecialFX::SetAnimationProjectFlag(&xChild, Dosk_SpecialFX::FLAG_GLOW, false);
    EXPECT_EQ(xChild.m_uProjectData, 0xABu);
    EXPECT_EQ(xChild.m_pfnProjectRelease, nullptr);
}

TEST(TagColour, IdsAndTheNoLinesFlagEncode)
{
    // The id's low byte lands in bits 16 to 23, above 0x0F00 without lines or 0x0400 with them. So
    // 0x1A5 loses its upper part and gives 0xA50F00, and -1 gives 0xFF0F00.
    const struct
    {
        int iId;
        bool bNoLines;
        u32 uExpected;
    } axCases[] = {
        {0x1A5, true, 0xA50F00u}, {7, false, 0x70400u}, {0, false, 0x400u}, {-1, true, 0xFF0F00u}, {254, false, 0xFE0400u},
    };
    for (const auto& c : axCases)
        EXPECT_EQ(Dosk_Vela_SpecialFX::GetEncodedTagColour(c.iId, c.bNoLines), c.uExpected) << c.iId;
}

// Start-up installs the world, hierarchy and skin hooks and hands ids to
// new models; without the game's gradient the pass does not run, so the
// hooks draw in true colours; shutdown gives the engine its drawing back.
TEST_F(LineIDs, StartUpRegistersTheSwitchAndHandsIdsToNewModels)
{
    Orvan_CommandConsole::EarlyInitialise();
    // Cleared first, so that a non-null callback afterwards can only come from Initialise.
    Orvan_Animation::s_pfnProjectInitialiseCallback = nullptr;
    Dosk_SpecialFX::Initialise();
    EXPECT_NE(Orvan_Animation::s_pfnProjectInitialiseCallback, nullptr);
    EXPECT_NE(Orvan_Module_Handler::s_pfnRenderFunction, nullptr);
    EXPECT_EQ(Orvan_Hierarchy_System::s_pfnHierarchyRenderFunction, &Dosk_SpecialFX::RenderHierarchy);
    EXPECT_EQ(Orvan_Hierarchy_System::s_pfnSkinRenderFunction, &Dosk_SpecialFX::RenderSkin);
    EXPECT_FALSE(Dosk_SpecialFX::IsOutlinePassActive()) << "no gradient on this disc";
    // Read before the model is built, as building it advances the counter. The check then holds
    // for whatever id comes next.
    const u32 uNext = Dosk_SpecialFX::s_uDynamicIDCounter;
    Orvan_Animation xModel(0u);
    EXPECT_EQ(Dosk_SpecialFX::GetLineID(&xModel), uNext);

    EXPECT_TRUE(Orvan_CommandConsole::Execute(u"Rendering.EnableLines 0", nullptr, nullptr));
    EXPECT_FALSE(Dosk_SpecialFX::s_bLineRenderingEnabled);
    // Called with the switch off; the test asks only that it returns.
    Dosk_SpecialFX::RenderLines();
    // The fixture does not save this switch, so the test turns it back on itself.
    Dosk_SpecialFX::s_bLineRenderingEnabled = true;
    Dosk_SpecialFX::Shutdown();
    EXPECT_EQ(Orvan_Module_Handler::s_pfnRenderFunction, nullptr);
    EXPECT_EQ(Orvan_Hierarchy_System::s_pfnHierarchyRenderFunction, nullptr);
    EXPECT_EQ(Orvan_Hierarchy_System::s_pfnSkinRenderFunction, nullptr);
    Orvan_CommandConsole::Shutdown();
}
