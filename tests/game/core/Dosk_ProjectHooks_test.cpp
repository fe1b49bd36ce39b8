/*
 * Calls three of the engine's Project_ functions with an empty hook table and again after the game
 * has installed its own, and compares the two rounds of answers as strings.
 */
#include "game/core/Dosk_ProjectHooks.h"

#include "console/sc/Console_SC.h"
#include "engine/core/Orvan_Core.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/files/Orvan_LoadAndSave.h"
#include "engine/platform/Orvan_PlatformFileAccessUtils.h"
#include "game/core/Dosk_ChunkLoading_System.h"
#include "game/core/Dosk_Core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The engine's Project_ functions answer with its defaults until the game
// installs its hooks, then with the game's part.
TEST(ProjectHooks, TheEngineAsksTheGameOnlyOnceInstalled)
{
    // The hook table is static, so hooks left by an earlier test would otherwise give the game's
    // answers in the first round.
    Orvan_Core::s_xProjectHooks = {};
    Console::SC::SetLanguage(Console::SC::LANGUAGE_ENGLISH);
    Orvan_Chunk_Header xHeader;
    xHeader.m_uID = Dosk_ChunkLoading_System::CHUNK_GAME_STATS;
    const std::vector<char> xSave(64, 0);
    Orvan_Message xCreate{};
    xCreate.uType = 3;
    // Takes a new read position on every call, so both rounds start at the beginning of the same
    // 64 zero bytes.
    const auto Answers = [&] {
        const char* pcAt = xSave.data();
        return std::vector<std::string>{
            std::to_string(Orvan_LoadAndSave::Project_LoadFromBuffer(&xHeader, pcAt, xSave.data() + xSave.size())),
            std::to_string(Orvan_Entity_System::Project_ClientCreateEntity(&xCreate)),
            Orvan_PlatformFileAccessUtils::PlatformProject_GetDiscErrorString(ORVAN_VELA_DISC_ERROR_NO_DISC)};
    };
    EXPECT_EQ(Answers(), (std::vector<std::string>{"0", "0", ""}));
    Dosk_ProjectHooks::Install();
    // Both sides look up the text under the English set above.
    EXPECT_EQ(Answers(), (std::vector<std::string>{"1", "1", Dosk_Core::PlatformProject_GetDiscErrorString(ORVAN_VELA_DISC_ERROR_NO_DISC)}));
}
