#pragma once
// The engine started as the program starts it, on a disc holding the demo
// level under a few names; levels are entered and left as the game's state
// machine does.
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_Core.h"
#include "engine/entity/Orvan_Network.h"
#include "game/core/Dosk_Client.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Server.h"
#include "game/core/Dosk_Settings.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestDisc.h"
#include "tools/ChunkFileWriter.h"
#include "tools/DemoDisc.h"

#include <gtest/gtest.h>

#include <string>

class GameLevel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Console::OS::SetManualTime(true);
        m_xDisc.Write("envs/frontend.vela", DemoDisc_MakeLevel());
        m_xDisc.Write("envs/LevelA.vela", DemoDisc_MakeLevel());
        m_xDisc.Write("envs/empty.vela", ChunkFileWriter().FinishPlainFile());
        Orvan_Core::EarlyInitialise();
        Dosk_Core::EarlyInitialise();
        Orvan_Core::LateInitialise();
        Dosk_Core::LateInitialise();
        Dosk_Settings::SetNumberOfLocalPlayers(1);
        Dosk_Settings::s_eGameType = 0;
        NewConsoleLines();
    }
    void TearDown() override
    {
        LeaveLevel();
        Dosk_Game_Core::s_pfnStepHook = nullptr;
        Dosk_Core::Shutdown();
        Orvan_Core::Shutdown();
        // The level entered, and what a reload carried over, are not where a
        // later run starts.
        Dosk_Settings::SetLevelName(m_szLevelName.c_str());
        Dosk_Settings::s_xTransitionData.Clear();
    }

    void EnterLevel(const char* pszName)
    {
        LeaveLevel();
        Dosk_Settings::SetLevelName(pszName);
        Orvan_Core::Reset();
        Orvan_Network::Initialise(false, true, Dosk_Server::MessageHandler, Dosk_Client::MessageHandler, 2, 2, 1,
                                  nullptr);
        m_bInLevel = true;
        Dosk_Game_Core::Initialise();
    }
    void LeaveLevel()
    {
        if (!m_bInLevel)
            return;
        Dosk_Game_Core::Shutdown();
        Orvan_Network::Shutdown();
        m_bInLevel = false;
    }

    TestDisc m_xDisc;
    bool m_bInLevel = false;
    const std::string m_szLevelName = Dosk_Settings::s_acLevelName;
};
