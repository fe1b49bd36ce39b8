// The demo disc's front end as the game's menu code meets it: every page the
// game opens by id, every item it fills in by id, and the texts it looks up,
// in both of the disc's languages.
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/gui/Orvan_GUIMenu_Audio.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_OnScreenKeyboard.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_Vela_LoadAndSave.h"
#include "tests/engine/gui/GuiTestSupport.h"
#include "tools/DemoDiscFrontEnd.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace
{
using M = Dosk_Menus;
using W = Dosk_Vela_LoadAndSave;
using GUISys = Orvan_GUIMenu_System;

// Spelled with backslashes, as the loader is given them. The same spelling picks the contents from
// DemoDisc_MakeMenuFile, so only the path written to the disc is converted.
const char* const MENU_FILES[] = {"GUIMenu\\FRLayout.guiBE",  "GUIMenu\\gamemenu.guiBE", "GUIMenu\\NotLoaded.guiBE",
                                  "GUIMenu\\vela.guiBE",       "GUIMenu\\OSK.guiBE",      "GUIMenu\\Credits.guiBE",
                                  "GUIMenu\\epi_comp.guiBE",  "GUIMenu\\loadpage.guiBE",
                                  "GUIMenu\\LoadPage_Vela.guiBE"};

// Page and key are both looked up by hash, and the result is narrowed so that tests can compare it
// with ordinary strings.
std::string Text(u32 uPage, const char* pszKey)
{
    return GuiTest::Narrow(Orvan_HashedLocalisedText::GetString(uPage, Orvan_GetHashID(pszKey)));
}
} // namespace

class DemoFrontEnd : public GuiTestBase
{
protected:
    // Writes the demo's front end to the test disc and loads it the way the game does, level first
    // and menu files after. The current language must be set before the call. A failed ASSERT in
    // here returns from this helper only, and the calling test is still marked as failed.
    void LoadFrontEnd()
    {
        // The level and both languages' texts are on the disc before the load, so the same disc
        // serves whichever language is current.
        m_xDisc.Write("envs/frontend.vela", DemoDisc_MakeFrontEndLevel());
        m_xDisc.Write("envs/frontend.enBE", DemoDisc_MakeMenuTexts(false));
        m_xDisc.Write("envs/frontend.frBE", DemoDisc_MakeMenuTexts(true));
        ASSERT_TRUE(Orvan_ChunkLoading_System::LoadOrvanFile(DEMO_DISC_FRONT_END_LEVEL));
        for (const char* pszFile : MENU_FILES)
        {
            // A copy with forward slashes for the disc, while the loader below still gets the
            // backslash spelling and has to find the file by it.
            std::string xPath = pszFile;
            for (char& c : xPath)
                if (c == '\\')
                    c = '/';
            const std::vector<u8> xBytes = DemoDisc_MakeMenuFile(pszFile);
            ASSERT_FALSE(xBytes.empty()) << pszFile;
            m_xDisc.Write(xPath, xBytes);
            ASSERT_TRUE(Orvan_ChunkLoading_System::LoadOrvanFile(pszFile)) << pszFile;
        }
    }
};

TEST_F(DemoFrontEnd, EveryPageAndItemTheGameOpensOrFillsIsThere)
{
    LoadFrontEnd();
    const u32 axPages[] = {M::PAGE_BACKGROUND,       M::PAGE_BOOT,          M::PAGE_AFTER_LOGOS,
                           M::PAGE_MAIN_MENU,        M::PAGE_TITLE,         M::PAGE_TITLE_TO_MAIN,
                           M::PAGE_PAUSE_INTRO,      M::PAGE_PAUSE_MENU,    M::PAGE_PAUSE_OUTRO,
                           M::PAGE_QUIT_BOX,         M::PAGE_EPISODE_COMPLETE, M::PAGE_CREDITS,
                           M::PAGE_CREDITS_ROLL,     M::PAGE_EPISODE_SELECT, M::PAGE_PROFILE_SELECT,
                           M::PAGE_DUPLICATE_NAME,   M::PAGE_CONTROLLER_DISCONNECTED, M::PAGE_POD_MISSING,
                           0x7A963236 /* options */, W::PAGE_SAVING,        W::PAGE_STARTUP,
                           W::PAGE_LOAD_LIST,        W::PAGE_LOADING,       W::PAGE_DAMAGED,
                           W::PAGE_NEW_GAME,         W::PAGE_CONFIRM_OVERWRITE, W::PAGE_BACK_LIST,
                           M::PAGE_KEYBOARD,         0x63604E3A,            0x3E97279A,
                           M::PageNotLoadedBox()};
    // EXPECT rather than ASSERT, so one run lists every page that is missing. The ids are printed
    // in hex to match the way they are written above.
    for (u32 uPage : axPages)
        EXPECT_TRUE(GUISys::DoesMenuPageExist(uPage)) << std::hex << uPage;

    // Items the game finds by id, each a text where it sets text.
    auto IsText = [](u32 uID) {
        // A missing item and an item of another type both give false, so a text id that has landed
        // on a button fails as well.
        const Orvan_GUIMenu_Root* px = GUISys::FindRootObjectByID(uID);
        return px && px->GetType() == Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT;
    };
    std::vector<u32> xTexts = {M::QUIT_BOX_TEXT,
                               Orvan_GUIMenu_OnScreenKeyboard::TEXT_ELEMENT_ID,
                               M::PROFILE_DETAIL_NAME,
                               M::PROFILE_DETAIL_DATE,
                               M::PROFILE_DETAIL_DESCRIPTION,
                               M::CREDITS_TEXT_FRONTEND,
                               M::CREDITS_TEXT_GAME_END,
                               0x8B55DC84,
                               0xB55815C0,
                               0xD1E7C18D};
    for (u32 uLabel : M::PROFILE_SLOT_LABELS)
        xTexts.push_back(uLabel);
    // Cuts from the end of the list, so it must come right after the five profile labels and
    // before the save slots are added. The ten fixed ids and five labels make 15, and 13 remain.
    xTexts.resize(xTexts.size() - 2); // the demo has three slots of five
    // The save slots' texts are numbered from 1, so the names run from slot_text_1 up to and
    // including SLOTS.
    for (u32 u = 1; u <= W::SLOTS; ++u)
        xTexts.push_back(Orvan_GetHashID(("slot_text_" + std::to_string(u)).c_str()));
    for (u32 uID : xTexts)
        EXPECT_TRUE(IsText(uID)) << std::hex << uID;
    // The conversions give the braced list a single element type, without which the loop would not
    // compile. The three slot widgets have consecutive ids, matching the three labels kept above.
    for (u32 uID : {u32{M::QUIT_BOX_BUTTON_YES}, u32{M::QUIT_BOX_BUTTON_NO}, u32{M::PROFILE_SLOT_WIDGET_0},
                    M::PROFILE_SLOT_WIDGET_0 + 1u, M::PROFILE_SLOT_WIDGET_0 + 2u})
        EXPECT_NE(GUISys::FindWidgetObjectByID(uID), nullptr) << std::hex << uID;

    // The background's character and its twelve scan lines.
    EXPECT_NE(GUISys::FindRootObjectByID(M::BACKGROUND_CHARACTER), nullptr);
    for (int i = 0; i < 12; ++i)
    {
        char acName[64];
        // An item's id is the hash of its full path through the groups, so renaming any group on
        // the way breaks the lookup. The lines are numbered 0 to 11.
        std::snprintf(acName, sizeof acName, "VELA_MenuBackground/ScanLine_Group/scanline_%d", i);
        EXPECT_NE(GUISys::FindRootObjectByID(Orvan_GetHashID(acName)), nullptr) << acName;
    }
    // The menu sounds: the five kinds name events.
    for (u32 uKind = GUIAUDIO_FOCUS_MOVED; uKind <= GUIAUDIO_REFUSED; ++uKind)
        EXPECT_NE(Orvan_GUIMenu_Audio::s_uSoundEventHash[uKind], 0u) << uKind;
}

TEST_F(DemoFrontEnd, TheGamesTextsAreThereInBothLanguages)
{
    // The front end's language files, English and French.
    struct Case
    {
        int iLanguage;
        const char* pszQuitGame;
        const char* pszEnterName;
    };
    for (const Case& c : {Case{ORVAN_LANGUAGE_ENGLISH, "Leave the level and save your game?", "Enter your name"},
                          Case{ORVAN_LANGUAGE_FRENCH, "Quitter le niveau et sauvegarder ?", "Entrez votre nom"}})
    {
        // Starts the texts afresh for each language. Otherwise strings from the English round
        // could still answer in the French one and hide a missing text.
        Orvan_HashedLocalisedText::Shutdown();
        Orvan_HashedLocalisedText::Initialise();
        // Set after the texts are restarted and before the load, because the load is what picks
        // the language file.
        Orvan_LocalisedText::g_eCurrentLanguage = c.iLanguage;
        LoadFrontEnd();
        EXPECT_EQ(Text(DEMO_DISC_MENU_TEXT_PAGE, "MENU_QUITBOX_QUITGAME"), c.pszQuitGame);
        EXPECT_EQ(Text(DEMO_DISC_MENU_TEXT_PAGE, "PROFILE_ENTER_NAME"), c.pszEnterName);
        // These keys only have to give some text. The two exact comparisons above already show
        // that the right language was read.
        for (const char* pszKey : {"MENU_QUITBOX_QUITNOSAVE", "MENU_QUITBOX_QUITEPISODE", "MENU_QUITBOX_PLAYER_DROPOUT",
                                   "MENU_PROFILE_LABEL_EMPTY", "MENU_EPISODE_NAME_FAR", "MENU_EPISODE_NAME_TOW",
                                   "MENU_CREDITS_01"})
            EXPECT_FALSE(Text(DEMO_DISC_MENU_TEXT_PAGE, pszKey).empty()) << pszKey << " " << c.iLanguage;
        EXPECT_NE(Orvan_HashedLocalisedText::GetString(M::TEXT_PAGE_SYSTEM, M::TEXT_CORRUPT_DATA), nullptr);
        EXPECT_NE(Orvan_HashedLocalisedText::GetString(Orvan_GetHashID("Vela"), W::TEXT_BANNER_TITLE), nullptr);
        // The next round loads the same menu files again, so the pages of this one have to go
        // first.
        GUISys::DestroyAllMenuPages();
    }
    // The language is a global that other tests read, so it does not stay French.
    Orvan_LocalisedText::g_eCurrentLanguage = 0;
}

namespace
{
// Stand-ins for the game's commands that a box's page and entries run (the
// game's own are not registered here): each records its name and
// parameters, in the order run.
std::vector<std::string> g_axStandInNames;
// The names as the console keeps them: it holds on to the text it is given.
std::deque<std::u16string> g_axStandInNamesKept;
// The log that Press reads. It is cleared just before the key goes down, so commands run by
// opening a box do not count.
std::vector<std::string> g_axStandInsRun;
template <std::size_t N> bool StandIn(const char* pszParameters, bool, bool)
{
    g_axStandInsRun.push_back(g_axStandInNames[N] +
                              (pszParameters && *pszParameters ? std::string(" ") + pszParameters : std::string()));
    return true;
}
template <std::size_t... N> constexpr auto StandIns(std::index_sequence<N...>)
{
    return std::array<bool (*)(const char*, bool, bool), sizeof...(N)>{&StandIn<N>...};
}
// Sixteen is the most different commands that can be stood in for. StandInFor checks against this
// size before it indexes the array.
constexpr auto STAND_INS = StandIns(std::make_index_sequence<16>());

// Registers a stand-in for a command the console does not know.
void StandInFor(const Orvan_GUIMenu_ConsoleCmd& xCommand)
{
    const char* pszName = xCommand.m_xCommand.GetText();
    if (xCommand.IsEmpty() || !pszName || Orvan_CommandConsole::KnowsNameOf(Orvan_Widened(pszName).c_str()) ||
        g_axStandInNames.size() >= STAND_INS.size())
        return;
    // A deque, because adding at its end never moves the strings already there. In a growing
    // vector they would move, and short strings, which store their text inside themselves, would
    // leave the console with dangling pointers.
    const std::u16string& szName = g_axStandInNamesKept.emplace_back(Orvan_Widened(pszName));
    // The number of names so far is both the index of the function and the place its name takes,
    // which keeps function N and name N together. The name is added only when the console accepts
    // the command, so a refusal leaves the slot for the next one.
    if (Orvan_CommandConsole::AddCmd(szName.c_str(), STAND_INS[g_axStandInNames.size()],
                                     Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0))
        g_axStandInNames.push_back(pszName);
}
} // namespace

// Every box with an OK (the page's entry that says OK) takes B as well: B
// runs what OK runs, in the same order, and leaves the box closed as OK
// does (or open, where what OK runs closes it in the game).
TEST_F(DemoFrontEnd, EveryBoxWithAnOkTakesBAsWell)
{
    LoadFrontEnd();
    g_axStandInNames.clear();
    const u32 uOkText = Orvan_GetHashID("FE_OK");
    std::vector<std::pair<std::string, Orvan_GUIMenu_Menu_Page*>> axBoxes;
    for (u32 i = 0; i < GUISys::GetPageCount(); ++i)
    {
        Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetPage(i);
        bool bOk = false;
        std::vector<Orvan_GUIMenu_Widget_Button*> axButtons;
        // A null page gets no turns in this loop, so bOk stays false and the page is skipped
        // before anything below uses it.
        for (u32 uChild = 0; pxPage && uChild < pxPage->GetContainerCount(); ++uChild)
        {
            Orvan_GUIMenu_Root* pxChild = pxPage->GetContainerItem(uChild);
            if (pxChild->GetType() != Orvan_GUIMenu_Root::TYPE_WIDGET_BUTTON)
                continue;
            auto* pxButton = static_cast<Orvan_GUIMenu_Widget_Button*>(pxChild);
            // Every button is kept, not just the one that says OK, since the entry that answers to
            // B may be another one.
            axButtons.push_back(pxButton);
            for (u32 uLabel = 0; uLabel < pxButton->GetContainerCount(); ++uLabel)
            {
                const Orvan_GUIMenu_Root* pxLabel = pxButton->GetContainerItem(uLabel);
                // Compares the text's id and not its wording, so the search works in any language.
                // Once found, the answer stays true through the remaining labels and buttons.
                bOk = bOk || (pxLabel->GetType() == Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT &&
                              static_cast<const Orvan_GUIMenu_Element_Text*>(pxLabel)->GetTextID() == uOkText);
            }
        }
        if (!bOk)
            continue;
        // Covers every command the box can run: those of its buttons here, then those run when the
        // page opens and closes. One left out would be unknown to the console and missing from the
        // log.
        for (Orvan_GUIMenu_Widget_Button* pxButton : axButtons)
            for (u32 u = 0; u < pxButton->GetCommands().GetCount(); ++u)
                StandInFor(pxButton->GetCommands().GetActionButtonCommandData(u)->xCommand);
        StandInFor(pxPage->GetInitCommand());
        StandInFor(pxPage->GetDeInitCommand());
        axBoxes.emplace_back(pxPage->GetName().GetText(), pxPage);
    }
    // Pages come in the order they were loaded. Sorting by name makes the comparison below
    // independent of that order.
    std::sort(axBoxes.begin(), axBoxes.end());
    std::vector<std::string> axNames;
    for (const auto& [szName, pxPage] : axBoxes)
        axNames.push_back(szName);
    // The full list, so a box that loses its OK fails here instead of dropping out of the test
    // unnoticed. A new box with an OK has to be added in alphabetical order.
    EXPECT_EQ(axNames, (std::vector<std::string>{"Damaged", "EpisodeComplete", "LevelNotLoaded", "NameTaken",
                                                 "PageNotLoaded", "SaveFailed"}));

    // What a key on the box does: the commands run, and whether the box is
    // still up.
    const auto Press = [this](Orvan_GUIMenu_Menu_Page* pxPage, u32 uKey) {
        // Opens the box and gives it three frames to settle, then holds the key for one frame and
        // lets three more pass for its effects to finish.
        GUISys::OpenMenuPage(pxPage->GetID(), true, false);
        Frames(3);
        g_axStandInsRun.clear();
        Frame(uKey);
        Frames(3);
        // Copied before the box is closed below, so commands run by that closing are not taken for
        // the key's work.
        std::vector<std::string> axDone = g_axStandInsRun;
        // The box's state goes in as the last entry, so comparing two results checks the commands,
        // their order and the outcome in one step.
        axDone.push_back(GUISys::IsMenuPageHashActive(pxPage->GetID()) ? "(the box stays)" : "(the box closes)");
        // Closes the box even where the key left it up, so that the next press starts from the
        // same state.
        GUISys::CloseMenuPage(pxPage->GetID());
        Frames(3);
        return axDone;
    };
    for (const auto& [szName, pxPage] : axBoxes)
    {
        SCOPED_TRACE(szName);
        const std::vector<std::string> axOk = Press(pxPage, GUIINPUT_SELECT);
        // The state entry is always there, so a size of 2 means at least one command ran. Without
        // this check, OK and B both doing nothing would pass as equal.
        EXPECT_GE(axOk.size(), 2u) << "OK runs a command of the game's";
        // B is sent as pressed and held together, and must give exactly what OK gave for the same
        // box.
        EXPECT_EQ(Press(pxPage, GUIINPUT_BACK | GUIINPUT_BACK_HELD), axOk);
    }
}
