/*
 * Tests the tables of steps that start, reset and shut down the engine's systems. A hook in
 * Orvan_Core reports each step as its table runs, and RecordStep files the name under that table
 * in g_axCalls, which the tests compare with the full expected lists. The lists are exact, so a
 * step that is added, removed or moved has to be changed here as well. Other tests read the reset
 * table without running it, and install functions for the AI systems to see when they are called.
 */
#include "engine/core/Orvan_Core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Indexed by the table's enum value. Each table has its own list, so the order within a table is
// recorded but not the order between tables.
std::vector<std::string> g_axCalls[Orvan_Core::TABLE_COUNT];

// Must match the type of the step hook. The hook only listens: the steps' own work still runs, as
// the AI test below relies on.
void RecordStep(Orvan_Core::Table eTable, const char* szStep)
{
    g_axCalls[eTable].push_back(szStep);
}

// Both the recorded names and the hook are static, so names are cleared before each test and the
// hook is taken out after it. Otherwise a later test would see the steps of an earlier one.
class CoreTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto& xCalls : g_axCalls)
        {
            xCalls.clear();
        }
        Orvan_Core::s_pfnStepHook = RecordStep;
    }
    void TearDown() override { Orvan_Core::s_pfnStepHook = nullptr; }
};

// The console comes first and the font system last. Materials, textures and tiled textures start
// in that order, and the reset and shutdown lists take them in the opposite one.
const std::vector<std::string> kEarlyInitialise = {
    "Orvan_CommandConsole::EarlyInitialise",
    "Orvan_Timers::Initialise",
    "Orvan_FileAccess::Initialise",
    "Orvan_HashedLocalisedText::Initialise",
    "Orvan_Core::PlatformInitialise",
    "Orvan_Core::PlatformProject_EarlyInitialise",
    "Orvan_Render::Initialise",
    "Orvan_Camera::SetToDefaults",
    "Orvan_Random::Initialise",
    "Orvan_ControlManager::Initialise",
    "Orvan_Input::Initialise",
    "Orvan_Environment_System::Initialise",
    "Orvan_Module_System::Initialise",
    "Orvan_Material_System::Initialise",
    "Orvan_Texture_Management::Initialise",
    "Orvan_TiledTextureManagement::Initialise",
    "Orvan_Font_System::Initialise",
};

// The console appears for a second time here, since its start is split between the early and the
// late table.
const std::vector<std::string> kLateInitialise = {
    "Orvan_Core::PlatformProject_LateInitialise",
    "Orvan_CommandConsole::LateInitialise",
    "Orvan_GUIMenu_System::Initialise",
    "Orvan_TextureAnimation_System::Initialise",
    "Orvan_Animation_System::Initialise",
    "Orvan_GI_Solution::Initialise",
    "Orvan_Lighting_System::Initialise",
    "Orvan_Dynamics_System::Initialise",
    "Orvan_Debugging::Initialise",
    "Orvan_Sound_System::Initialise",
    "Orvan_AI_Navigation_System::Initialise",
    "Orvan_Blueprint_System::Initialise",
    "Rulk_System::Initialise",
    "Orvan_SpecialFX_System::Initialise",
    "Orvan_StaticCorona_System::Initialise",
    "Orvan_ClassifiedList_System::Initialise",
    "Orvan_Entity_System::Initialise",
    "Orvan_StaticMessage_System::Initialise",
    "Orvan_Cutscene_System::Initialise",
    "Orvan_Shape_System::Initialise",
    "Orvan_Fragment_System::Initialise",
    "Orvan_Attractor_System::Initialise",
    "Orvan_ShapeSound_System::Initialise",
    "Orvan_ModuleReverb_System::Initialise",
    "Orvan_Physics_System::Initialise",
    "Orvan_Teleport_System::Initialise",
};

// Shorter than the two start-up lists together, because some systems keep their state from level
// to level. The skybox step has no counterpart in the other lists.
const std::vector<std::string> kReset = {
    "Orvan_Render::Reset",
    "Orvan_CommandConsole::Reset",
    "Orvan_Core::PlatformReset",
    "Orvan_Entity_System::Reset",
    "Orvan_Dynamics_System::Reset",
    "Orvan_AI_Navigation_System::Reset",
    "Orvan_StaticMessage_System::Reset",
    "Orvan_Environment_System::Reset",
    "Orvan_Cutscene_System::Reset",
    "Orvan_Skybox::ClearSkyboxObjectList",
    "Orvan_Animation_System::Reset",
    "Orvan_Module_System::Reset",
    "Orvan_StaticCorona_System::Reset",
    "Orvan_TextureAnimation_System::Reset",
    "Orvan_TiledTextureManagement::Reset",
    "Orvan_Texture_Management::Reset",
    "Orvan_Material_System::Reset",
    "Orvan_Timers::Reset",
    "Orvan_SpecialFX_System::Reset",
    "Orvan_Sound_System::Reset",
    "Orvan_GI_Solution::Reset",
    "Orvan_Lighting_System::Reset",
    "Orvan_Shape_System::Reset",
    "Orvan_Fragment_System::Reset",
    "Orvan_Attractor_System::Reset",
    "Rulk_System::Reset",
    "Orvan_ShapeSound_System::Reset",
    "Orvan_ModuleReverb_System::Reset",
    "Orvan_Physics_System::Reset",
    "Orvan_ControlManager::Reset",
    "Orvan_GUIMenu_System::Reset",
    "Orvan_Teleport_System::Reset",
};

// Not simply the start-up order reversed: the console starts first but shuts down in the middle,
// and physics starts late but shuts down last. Rendering is split in two, with its early part
// before everything else and its late part after nearly all the other systems.
const std::vector<std::string> kShutdown = {
    "Orvan_Render::EarlyShutdown",
    "Orvan_Teleport_System::Shutdown",
    "Orvan_ControlManager::Shutdown",
    "Orvan_GUIMenu_System::Shutdown",
    "Orvan_ModuleReverb_System::Shutdown",
    "Orvan_ShapeSound_System::Shutdown",
    "Orvan_HashedLocalisedText::Shutdown",
    "Orvan_Fragment_System::Shutdown",
    "Orvan_Shape_System::Shutdown",
    "Orvan_Timers::Shutdown",
    "Orvan_Cutscene_System::Shutdown",
    "Orvan_StaticCorona_System::Shutdown",
    "Orvan_Entity_System::Shutdown",
    "Orvan_ClassifiedList_System::Shutdown",
    "Orvan_SpecialFX_System::Shutdown",
    "Rulk_System::Shutdown",
    "Orvan_Blueprint_System::Shutdown",
    "Orvan_AI_Navigation_System::Shutdown",
    "Orvan_StaticMessage_System::Shutdown",
    "Orvan_Dynamics_System::Shutdown",
    "Orvan_GI_Solution::Shutdown",
    "Orvan_Lighting_System::Shutdown",
    "Orvan_Sound_System::Shutdown",
    "Orvan_Animation_System::Shutdown",
    "Orvan_TextureAnimation_System::Shutdown",
    "Orvan_TiledTextureManagement::Shutdown",
    "Orvan_CommandConsole::Shutdown",
    "Orvan_Texture_Management::Shutdown",
    "Orvan_Material_System::Shutdown",
    "Orvan_Input::Shutdown",
    "Orvan_Environment_System::Shutdown",
    "Orvan_Module_System::Shutdown",
    "Orvan_Font_System::Shutdown",
    "Orvan_LocalisedText::Shutdown",
    "Orvan_FileAccess::Shutdown",
    "Orvan_Attractor_System::Shutdown",
    "Orvan_Render::LateShutdown",
    "Orvan_Core::PlatformShutdown",
    "Orvan_Physics_System::Shutdown",
};
} // namespace

TEST_F(CoreTables, EachTableRunsItsStepsInOrder)
{
    Orvan_Core::EarlyInitialise();
    Orvan_Core::LateInitialise();
    Orvan_Core::Reset();
    // Reset runs once for each level change, so it must be repeatable. The second run has to add
    // the same 32 steps again, which makes 64 recorded names.
    Orvan_Core::Reset();
    Orvan_Core::Shutdown();

    EXPECT_EQ(g_axCalls[Orvan_Core::TABLE_EARLY_INITIALISE], kEarlyInitialise);
    EXPECT_EQ(g_axCalls[Orvan_Core::TABLE_LATE_INITIALISE], kLateInitialise);
    std::vector<std::string> xTwoResets = kReset;
    xTwoResets.insert(xTwoResets.end(), kReset.begin(), kReset.end());
    EXPECT_EQ(g_axCalls[Orvan_Core::TABLE_RESET], xTwoResets);
    EXPECT_EQ(g_axCalls[Orvan_Core::TABLE_SHUTDOWN], kShutdown);
}

TEST_F(CoreTables, LevelResetKeepsTheSystemsThatOutliveALevel)
{
    unsigned int uCount = 0;
    // Reads the table itself, so nothing is run here; the number of steps comes back through
    // uCount.
    const Orvan_Core::Step* pxSteps = Orvan_Core::GetTable(Orvan_Core::TABLE_RESET, uCount);
    ASSERT_NE(pxSteps, nullptr);
    // These are searched for as parts of the step names. The colons after Orvan_Input confine the
    // match to that one class, and Orvan_LocalisedText needs its own entry because it is not a
    // part of Orvan_HashedLocalisedText.
    for (const char* szKept : {"Orvan_Blueprint_System", "Orvan_ClassifiedList_System", "Orvan_HashedLocalisedText",
                               "Orvan_LocalisedText", "Orvan_FileAccess", "Orvan_Input::", "Orvan_Font_System",
                               "Orvan_Random"})
    {
        for (unsigned int i = 0; i < uCount; ++i)
        {
            EXPECT_EQ(std::string(pxSteps[i].szName).find(szKept), std::string::npos) << pxSteps[i].szName;
        }
    }
}

TEST_F(CoreTables, InstalledAISystemsRunInTheirSteps)
{
    // Static because the entries are plain function pointers, so the lambdas cannot capture a
    // local list.
    static std::vector<std::string> s_axAICalls;
    s_axAICalls.clear();
    // Filled by position: start, reset and shutdown of navigation first, then the same three for
    // AI.
    Orvan_Core::s_xAISystems = {
        [] { s_axAICalls.push_back("nav init"); }, [] { s_axAICalls.push_back("nav reset"); },
        [] { s_axAICalls.push_back("nav shutdown"); }, [] { s_axAICalls.push_back("ai init"); },
        [] { s_axAICalls.push_back("ai reset"); }, [] { s_axAICalls.push_back("ai shutdown"); },
    };
    Orvan_Core::LateInitialise();
    Orvan_Core::Reset();
    Orvan_Core::Shutdown();
    // Taken out again because the slots are static and other tests run the same tables. This must
    // come after Shutdown, or the two shutdown calls would be missing.
    Orvan_Core::s_xAISystems = {};
    // Navigation goes before AI at start and reset, and after it at shutdown, so it is there for
    // as long as AI is.
    EXPECT_EQ(s_axAICalls, (std::vector<std::string>{"nav init", "ai init", "nav reset", "ai reset", "ai shutdown",
                                                     "nav shutdown"}));
}
