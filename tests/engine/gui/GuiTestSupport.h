/*
 * Brings up the console, files, fonts and menu system before each test, takes them down after it,
 * and turns page descriptions into loaded pages. LoadPage wraps a page object in a chunk file,
 * Load writes it to the test's disc and has the chunk loader read it, and Frame then steps the
 * menus. What the menus send, play and draw comes back through callbacks into the vectors of
 * namespace GuiTest, which SetUp empties because they outlive a test. A derived fixture must run
 * this SetUp before adding commands of its own.
 */
#pragma once
// The GUI tests' set-up: the menu system over a fresh disc, with the
// menus' messages to the game, their feedback sounds and their draws
// recorded, and console commands that record the lines they are given.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/gui/Orvan_GUIMenu_Audio.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_MessagePump.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/gui/Orvan_GUIMenu_Widget.h"
#include "tests/support/FixedFont.h"
#include "tests/support/TestDisc.h"
#include "tools/ChunkFileWriter.h"
#include "tools/GuiChunkWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GuiTest
{
inline std::vector<Orvan_Message_GUIMenu_Notify> g_xToGame;
inline std::vector<u32> g_xSounds;
inline std::vector<Orvan_GUIMenu_QuadDraw> g_xQuads;
inline std::vector<Orvan_GUIMenu_TextDraw> g_xTexts;
inline std::vector<std::string> g_xRun; // "name args" of the recording commands
// Both recording commands return this after noting their line, so a command made to fail still
// shows up in g_xRun.
inline bool g_bCommandResult = true;

// Casts each character to a char, so only ASCII comes through unchanged; a null pointer gives an
// empty string.
inline std::string Narrow(const Orvan_WChar* psz)
{
    std::string x;
    while (psz && *psz)
        x.push_back(static_cast<char>(*psz++));
    return x;
}

inline bool RecordA(const char* pszArgs, bool, bool)
{
    g_xRun.push_back(std::string("A ") + (pszArgs ? pszArgs : ""));
    return g_bCommandResult;
}

inline bool RecordB(const char* pszArgs, bool, bool)
{
    g_xRun.push_back(std::string("B ") + (pszArgs ? pszArgs : ""));
    return g_bCommandResult;
}
} // namespace GuiTest

class GuiTestBase : public testing::Test
{
protected:
    void SetUp() override
    {
        using namespace GuiTest;
        g_xToGame.clear();
        g_xSounds.clear();
        g_xQuads.clear();
        g_xTexts.clear();
        g_xRun.clear();
        g_bCommandResult = true;
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_FileAccess::Initialise();
        Orvan_Timers::s_fFrameTime = 1.0f / 60.0f;
        Orvan_Timers::s_uFrameNumber = 1000;
        // Text measures with glyphs 8 pixels wide and lines 16 high.
        Orvan_Font_System::StoreFontDetails(FixedFont_Make());
        Orvan_GUIMenu_System::Initialise();
        Orvan_GUIMenu_System::RegisterExternalMessageCallback(
            [](const Orvan_Message_GUIMenu_Notify* px) { g_xToGame.push_back(*px); });
        Orvan_GUIMenu_Audio::s_pfnPlayObserver = [](u32 e) { g_xSounds.push_back(e); };
        Orvan_GUIMenu_Draw::s_pfnQuadObserver = [](const Orvan_GUIMenu_QuadDraw& x) { g_xQuads.push_back(x); };
        Orvan_GUIMenu_Draw::s_pfnTextObserver = [](const Orvan_GUIMenu_TextDraw& x) { g_xTexts.push_back(x); };
        Orvan_CommandConsole::AddCmd(u"Test.A", &RecordA, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
        Orvan_CommandConsole::AddCmd(u"Test.B", &RecordB, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    }
    void TearDown() override
    {
        // The menus go first, while the fonts, files and console set up for them still stand; the
        // console, started first, goes last.
        Orvan_GUIMenu_System::Shutdown();
        Orvan_HashedLocalisedText::Shutdown();
        Orvan_GUIMenu_Audio::s_pfnPlayObserver = nullptr;
        Orvan_GUIMenu_Draw::s_pfnQuadObserver = nullptr;
        Orvan_GUIMenu_Draw::s_pfnTextObserver = nullptr;
        Orvan_Font_System::Shutdown();
        Orvan_FileAccess::Shutdown();
        Orvan_CommandConsole::Shutdown();
    }

    // Loads a file of the writer's chunks; true when the loader took it.
    bool Load(ChunkFileWriter& rxWriter, const char* pszName = "GUIMenu/test.guiBE")
    {
        m_xDisc.Write(pszName, rxWriter.FinishPlainFile());
        return Orvan_ChunkLoading_System::LoadOrvanFile(pszName);
    }
    // True means the loader took the file, not that the page exists: a page its reader refuses
    // still gives true, so tests ask DoesMenuPageExist as well.
    bool LoadPage(const GuiChunkWriter::Object& xPage)
    {
        ChunkFileWriter x;
        GuiChunkWriter::AddPage(x, xPage);
        return Load(x);
    }
    // One menu frame with the buttons.
    void Frame(u32 uButtons = 0)
    {
        ++Orvan_Timers::s_uFrameNumber;
        // Held until the function returns, so the button state and the update both fall under the
        // lock.
        Orvan_GUIMenu_System::GuiLock xLock;
        // Written on every frame, so a press lasts one frame: the next Frame() without an argument
        // sets it back to 0.
        Orvan_GUIMenu_System::s_uButtonInput = uButtons;
        Orvan_GUIMenu_System::Handle_MenuPageUpdate(uButtons);
    }
    void Frames(u32 uCount)
    {
        for (u32 i = 0; i < uCount; ++i)
            Frame();
    }
    static u32 Id(const std::string& xPath) { return GuiChunkWriter::IdOf(xPath); }
    static Orvan_GUIMenu_Root* Find(const std::string& xPath)
    {
        return Orvan_GUIMenu_System::FindRootObjectByID(Id(xPath));
    }
    // Looks among widgets only; a text or image that Find returns gives null here.
    static Orvan_GUIMenu_Widget_Base* Widget(const std::string& xPath)
    {
        return Orvan_GUIMenu_System::FindWidgetObjectByID(Id(xPath));
    }

    // Built with the fixture before SetUp and destroyed after TearDown, so it outlasts the file
    // access that reads from it.
    TestDisc m_xDisc;
};
