/*
 * Follows one text entry from a text box through the on-screen keyboard to a console string
 * variable and back to the screen. Three boxes share a page: a plain one, a password one and one
 * without a variable. Selecting the plain box starts the entry, which loads the keyboard's page
 * from the test disc; console commands then stand for key clicks, and the next frame ends the
 * entry with the variable changed. The variable's storage is a global buffer that the tests read
 * directly.
 */
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_OnScreenKeyboard.h"
#include "engine/gui/Orvan_GUIMenu_Widget_TextBox.h"
#include "tests/engine/gui/GuiTestSupport.h"
#include "tools/LocalisedTextWriter.h"

namespace
{
using namespace GuiChunkWriter;
using GUISys = Orvan_GUIMenu_System;
using Repo = Orvan_CommandConsole_VarRepository;

// Eight characters and the terminating zero. The variable holds a pointer to this buffer, so it
// has to outlive the registration.
Orvan_WChar g_awcName[9];

void AddNameVariable()
{
    Repo::Var::Data xData = {};
    xData.pValue = g_awcName;
    // The limit counts the terminator too, which is why the box later reports a maximum length of
    // 9 - 1 = 8.
    xData.xMax.u = 9;
    Repo::Add(u"Test.Name", Repo::Var::TYPE_STRING, xData, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, false);
}

// Builds on a button record and changes its type to a text box. The child Shown displays the
// value, and its id is hashed from the path under "P", so the box works only on a page of that
// name.
Object Box(const std::string& xName, bool bPassword, bool bKeepEmpty)
{
    Object x = Button(xName, 0, 0, 4);
    x.uType = 2004;
    Object xShown = Text("Shown", u"", 0, 0, 100, 10);
    xShown.uVersion = 6;
    // The default text, drawn when the box has nothing to show. It must match the entry id 5
    // written to the localised text page.
    xShown.uTextID = 5;
    xShown.uFlags = 2;
    x.xChildren = {xShown};
    x.uActiveText = IdOf("P/" + xName + "/Shown");
    // Differs from the variable's size on purpose of the check below: the box must report 8, not
    // this 4.
    x.uMaximumLength = 4;
    x.bPassword = bPassword;
    x.bKeepEmpty = bKeepEmpty;
    x.xVariable = "Test.Name";
    return x;
}
} // namespace

using GuiTextBox = GuiTestBase;

TEST_F(GuiTextBox, TheTypedTextReachesTheVariableAndShowsAsAsked)
{
    // The buffer is global, so it is zeroed first; this also terminates the "ab" written next.
    for (Orvan_WChar& c : g_awcName)
        c = 0;
    g_awcName[0] = u'a';
    g_awcName[1] = u'b';
    AddNameVariable();
    ChunkFileWriter x;
    LocalisedTextWriter_AddPage(x, 1, Orvan_GUIMenu_Element_Text::MENU_TEXT_PAGE, {{5, u"Your name"}});
    Object xPage = Page("P");
    Object xBlank = Box("Blank", false, false);
    // With no variable there is no value to read, which leaves this box with its default text.
    xBlank.xVariable = "";
    xPage.xChildren = {Box("Plain", false, false), Box("Secret", true, false), xBlank};
    xPage.uStartupWidget = IdOf("P/Plain");
    AddPage(x, xPage);
    ASSERT_TRUE(Load(x));
    // The keyboard's page, which the box's entry opens.
    ChunkFileWriter xKeyboard;
    Object xKeys = Page("OSK");
    // The system finds the keyboard by this fixed id, not by the hash of the page's name.
    xKeys.uID = Orvan_GUIMenu_OnScreenKeyboard::PAGE_ID;
    xKeys.xChildren = {Button("Key", 0, 0)};
    AddPage(xKeyboard, xKeys);
    // Has to be on the disc before the select below, since starting the entry is what loads it.
    m_xDisc.Write("GUIMenu/OSK.guiBE", xKeyboard.FinishPlainFile());
    GUISys::OpenMenuPage(Id("P"), true, false);
    Frames(2);
    auto* pxPlain = static_cast<Orvan_GUIMenu_Widget_TextBox*>(Widget("P/Plain"));
    EXPECT_EQ(pxPlain->GetMaximumLength(), 8u) << "sized by the variable";
    auto Shown = [this](const char* pszBox) {
        return GuiTest::Narrow(
            static_cast<Orvan_GUIMenu_Element_Text*>(Find(std::string("P/") + pszBox + "/Shown"))->GetText());
    };
    EXPECT_TRUE(Find("P/Plain/Shown")->IsActionEnabled(32)) << "shown in every state";
    GUISys::Render();
    EXPECT_EQ(Shown("Plain"), "ab");
    // Two characters are shown as eight stars, so the length of the password cannot be read off
    // the screen.
    EXPECT_EQ(Shown("Secret"), "********");
    EXPECT_EQ(Shown("Blank"), "") << "empty: the default text by its id";
    GuiTest::g_xTexts.clear();
    GUISys::Render();
    ASSERT_EQ(GuiTest::g_xTexts.size(), 3u);
    // The third text drawn is Blank's, in the order of the children. The default text reaches the
    // screen although the element's own text stays empty.
    EXPECT_EQ(GuiTest::Narrow(GuiTest::g_xTexts[2].pszText), "Your name");

    GuiTest::g_xSounds.clear();
    Frame(GUIINPUT_SELECT);
    EXPECT_EQ(GUISys::s_uTextInputID, pxPlain->GetID());
    EXPECT_EQ(GuiTest::g_xSounds.front(), GUIAUDIO_ACCEPT);
    for (const char16_t* psz : {u"Menu.OSK.ButtonClick cC", u"Menu.OSK.ButtonClick END"})
    {
        // The keyboard ignores a click that follows too soon, so the frame counter is moved on
        // before each one. The key "cC" types its first form, a small c.
        Orvan_Timers::s_uFrameNumber += 6;
        Orvan_CommandConsole::Execute(psz, nullptr, nullptr);
    }
    // END only finishes the keyboard; the system notices it in this frame and clears the entry's
    // id.
    Frame();
    EXPECT_EQ(GUISys::s_uTextInputID, 0u);
    EXPECT_EQ(GuiTest::Narrow(g_awcName), "abc");
    GUISys::Render();
    EXPECT_EQ(Shown("Plain"), "abc");
}
