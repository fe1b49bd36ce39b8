/*
 * Runs one text entry at a time on a keyboard page whose buttons act through console commands.
 * Initialise copies the caller's text into an internal buffer, registers the commands and
 * variables, and opens the page; the commands edit that buffer; Shutdown closes the page, writes
 * the text back and removes the commands. All state is static and s_bOSKSetup guards it, so each
 * Initialise that succeeds needs a Shutdown before the next can start. The end of an entry is
 * signalled through s_eExitType and does not itself close the page.
 */
#include "engine/gui/Orvan_GUIMenu_OnScreenKeyboard.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_System.h"

#include <new>
#include <string_view>

bool Orvan_GUIMenu_OnScreenKeyboard::s_bUpperCaseOSK = false;
bool Orvan_GUIMenu_OnScreenKeyboard::s_bEnableEnd = false;
bool Orvan_GUIMenu_OnScreenKeyboard::s_bEndRefused = false;
bool Orvan_GUIMenu_OnScreenKeyboard::s_bOSKSetup = false;
u32 Orvan_GUIMenu_OnScreenKeyboard::s_eExitType = 0;
u32 Orvan_GUIMenu_OnScreenKeyboard::s_uLastFocusedMenu = 0;
Orvan_WChar* Orvan_GUIMenu_OnScreenKeyboard::s_pwszInternalTextBuffer = nullptr;
u32 Orvan_GUIMenu_OnScreenKeyboard::s_uNumInternalTextBufferChars = 0;
Orvan_WChar* Orvan_GUIMenu_OnScreenKeyboard::s_pwszOutputTextBuffer = nullptr;
u32 Orvan_GUIMenu_OnScreenKeyboard::s_uCursorPos = 0;
u32 Orvan_GUIMenu_OnScreenKeyboard::s_uTextInputFrameNumber = 0;

namespace
{
using OSK = Orvan_GUIMenu_OnScreenKeyboard;
using GUISys = Orvan_GUIMenu_System;

// Counts characters before the terminator; a null text counts as 0.
u32 Length(const Orvan_WChar* psz)
{
    u32 n = 0;
    while (psz && psz[n])
        ++n;
    return n;
}
} // namespace

void Orvan_GUIMenu_OnScreenKeyboard::ShowText()
{
    Orvan_GUIMenu_Menu_Page* pxPage = GUISys::FindMenuPageByID(PAGE_ID);
    Orvan_GUIMenu_Root* px = pxPage ? pxPage->FindContainerItemByID(TEXT_ELEMENT_ID) : nullptr;
    // The item found by ID is a plain root pointer, so its type is checked before the cast to a
    // text element.
    if (px && px->GetType() == Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT && s_pwszInternalTextBuffer)
        static_cast<Orvan_GUIMenu_Element_Text*>(px)->SetText(s_pwszInternalTextBuffer);
}

// uSize counts characters without the terminator. Shutdown writes back up to uSize of them and
// then a zero, so pszBuffer must have room for uSize + 1 and stay alive until then.
void Orvan_GUIMenu_OnScreenKeyboard::Initialise(Orvan_WChar* pszBuffer, u32 uSize)
{
    if (s_bOSKSetup || !pszBuffer || uSize == 0)
        return;
    // Zero-filled, so the copy below stays terminated even when all uSize characters are used.
    Orvan_WChar* pszInternal = new (std::nothrow) Orvan_WChar[uSize + 1]();
    if (!pszInternal)
        return;
    s_bUpperCaseOSK = false;
    s_eExitType = EXIT_RUNNING;
    s_uCursorPos = 0;
    using OCC = Orvan_CommandConsole;
    OCC::AddCmd(u"Menu.OSK.ButtonClick", &ConsoleCmd_OSKButtonClick, OCC::REMOVE_AT_SHUTDOWN, 0);
    OCC::AddCmd(u"Menu.OSK.DeleteChar", &ConsoleCmd_OSKDeleteChar, OCC::REMOVE_AT_SHUTDOWN, 0);
    OCC::AddCmd(u"Menu.OSK.ToggleCase", &ConsoleCmd_OSKToggleCase, OCC::REMOVE_AT_SHUTDOWN, 0);
    OCC::AddVar(u"Menu.OSK.UpperCaseMode", &s_bUpperCaseOSK, OCC::REMOVE_AT_SHUTDOWN, 0);
    OCC::AddVar(u"Menu.OSK.EnableEnd", &s_bEnableEnd, OCC::REMOVE_AT_SHUTDOWN, 0);
    OCC::AddVar(u"Menu.OSK.EndRefused", &s_bEndRefused, OCC::REMOVE_AT_SHUTDOWN, 0);
    s_bEndRefused = false;
    // Has to be set before the page is opened: if opening fails, Shutdown is called to undo the
    // work so far, and it returns at once when this is false.
    s_bOSKSetup = true;
    if (!GUISys::DoesMenuPageExist(PAGE_ID))
        Orvan_ChunkLoading_System::LoadOrvanFile(FILE_NAME);
    s_pwszOutputTextBuffer = pszBuffer;
    s_pwszInternalTextBuffer = pszInternal;
    for (u32 i = 0; i < uSize && pszBuffer[i]; ++i)
        pszInternal[i] = pszBuffer[i];
    s_uNumInternalTextBufferChars = uSize;
    // Taken before the page is opened but stored only once that has worked, so the Shutdown on the
    // failure path has no menu to give the focus back to.
    const u32 uFocused = GUISys::GetFocusedMenuByID();
    // Without its page (the opener says so) nothing could be typed nor the
    // entry ended: it ends at once, cancelled, the focus left as it is.
    if (GUISys::OpenMenuPage(PAGE_ID, true, false) != 1)
    {
        Shutdown();
        s_eExitType = EXIT_CANCELLED;
        return;
    }
    s_uLastFocusedMenu = uFocused;
    UpdateEnableEnd();
    ShowText();
    if (Orvan_GUIMenu_Menu_Page* pxPage = GUISys::FindMenuPageByID(PAGE_ID))
        pxPage->Update(0.05f);
    // Starts the wait that AcceptEvent checks, so presses in the five frames after opening are
    // ignored.
    s_uTextInputFrameNumber = Orvan_Timers::s_uFrameNumber;
}

// Strips leading spaces in place, then derives the cursor position and whether the entry may end
// from what is left. "  ab" has two to skip and becomes "ab" with the cursor at 2; a text of
// spaces alone becomes empty and cannot end. A space typed first therefore disappears at once.
void Orvan_GUIMenu_OnScreenKeyboard::UpdateEnableEnd()
{
    if (!s_pwszInternalTextBuffer)
    {
        s_bEnableEnd = false;
        s_uCursorPos = 0;
        return;
    }
    u32 uSkip = 0;
    while (s_pwszInternalTextBuffer[uSkip] == u' ')
        ++uSkip;
    if (uSkip)
    {
        u32 i = 0;
        for (; s_pwszInternalTextBuffer[i + uSkip]; ++i)
            s_pwszInternalTextBuffer[i] = s_pwszInternalTextBuffer[i + uSkip];
        s_pwszInternalTextBuffer[i] = 0;
    }
    s_uCursorPos = Length(s_pwszInternalTextBuffer);
    s_bEnableEnd = s_uCursorPos != 0;
    // Once there is text again, an earlier refusal no longer applies.
    if (s_bEnableEnd)
        s_bEndRefused = false;
}

void Orvan_GUIMenu_OnScreenKeyboard::Update()
{
    if (GUISys::IsMenuPageHashActive(PAGE_ID))
        UpdateEnableEnd();
}

void Orvan_GUIMenu_OnScreenKeyboard::Shutdown()
{
    if (!s_bOSKSetup)
        return;
    GUISys::CloseMenuPage(PAGE_ID);
    GUISys::DestroyMenuPage(PAGE_ID, false);
    // The earlier menu may have closed in the meantime, so the focus returns to it only while it
    // is still active.
    if (s_uLastFocusedMenu != 0 && GUISys::IsMenuPageHashActive(s_uLastFocusedMenu))
        GUISys::SetFocusedMenuByID(s_uLastFocusedMenu);
    s_uLastFocusedMenu = 0;
    using OCC = Orvan_CommandConsole;
    OCC::RemoveCmd(u"Menu.OSK.ButtonClick");
    OCC::RemoveCmd(u"Menu.OSK.DeleteChar");
    OCC::RemoveCmd(u"Menu.OSK.ToggleCase");
    OCC::RemoveVar(u"Menu.OSK.UpperCaseMode");
    OCC::RemoveVar(u"Menu.OSK.EnableEnd");
    OCC::RemoveVar(u"Menu.OSK.EndRefused");
    // The write-back must come before the internal buffer is freed; afterwards the caller's
    // pointer is dropped, so the buffer is not touched again.
    if (s_pwszOutputTextBuffer && s_pwszInternalTextBuffer)
    {
        u32 i = 0;
        for (; i < s_uNumInternalTextBufferChars && s_pwszInternalTextBuffer[i]; ++i)
            s_pwszOutputTextBuffer[i] = s_pwszInternalTextBuffer[i];
        s_pwszOutputTextBuffer[i] = 0;
    }
    s_pwszOutputTextBuffer = nullptr;
    delete[] s_pwszInternalTextBuffer;
    s_pwszInternalTextBuffer = nullptr;
    s_bOSKSetup = false;
}

// Limits the three commands together to one accepted press in six frames: after one at frame 100,
// frames 101 to 105 are refused and 106 is accepted. An accepted call restarts the wait, which is
// why the commands test it last, after their other conditions.
bool Orvan_GUIMenu_OnScreenKeyboard::AcceptEvent()
{
    if (Orvan_Timers::s_uFrameNumber <= s_uTextInputFrameNumber + 5)
        return false;
    s_uTextInputFrameNumber = Orvan_Timers::s_uFrameNumber;
    return true;
}

bool Orvan_GUIMenu_OnScreenKeyboard::ConsoleCmd_OSKButtonClick(const Orvan_WChar* pszText, bool bNoParameter,
                                                               bool bHelp)
{
    using OCC = Orvan_CommandConsole;
    if (bHelp || bNoParameter)
    {
        static const char* const s_apszLines[] = {
            "    Notifies about a OSK button click.",
            "    value passed is the 1 or 2 characters.",
            "    the two chars are the characters for lower then upper case.",
            "    If only 1 char exists it will use that regardless.",
            "    END = close menu.",
            "    SPACE = Space character."};
        OCC::Printf("Menu.OSK.ButtonClick");
        // Help prints all six lines; a call without a parameter prints just the first.
        for (u32 i = 0; i < (bHelp ? 6u : 1u); ++i)
            OCC::Printf("%s", s_apszLines[i]);
        return true;
    }
    if (!s_bOSKSetup || !s_pwszInternalTextBuffer || !AcceptEvent())
        return true;
    const u32 uLength = Length(pszText);
    if (uLength == 0)
        return true;
    const std::u16string_view xText(pszText, uLength);
    // END and SPACE are matched as whole words before the text is treated as a pair of characters.
    if (xText == u"END")
    {
        // Without a name the entry cannot end: the page says so.
        s_bEndRefused = !s_bEnableEnd;
        if (s_bEnableEnd)
        {
            // Trailing spaces are kept while typing, since more letters may follow, and are
            // removed only when the entry ends.
            u32 n = Length(s_pwszInternalTextBuffer);
            while (n > 0 && s_pwszInternalTextBuffer[n - 1] == u' ')
                s_pwszInternalTextBuffer[--n] = 0;
            s_eExitType = EXIT_FINISHED;
        }
        return true;
    }
    // "aA" types a, or A in upper case mode; a single "a" types a in both modes.
    Orvan_WChar c = pszText[0];
    if (xText == u"SPACE")
        c = u' ';
    else if (uLength >= 2 && s_bUpperCaseOSK)
        c = pszText[1];
    const u32 uCursor = Length(s_pwszInternalTextBuffer);
    // With room for 8 characters the buffer has 9 slots: at length 7 the character goes to slot 7
    // and the zero to slot 8. At length 8 the press is ignored.
    if (uCursor < s_uNumInternalTextBufferChars)
    {
        s_pwszInternalTextBuffer[uCursor] = c;
        s_pwszInternalTextBuffer[uCursor + 1] = 0;
        UpdateEnableEnd();
        ShowText();
    }
    return true;
}

bool Orvan_GUIMenu_OnScreenKeyboard::ConsoleCmd_OSKDeleteChar(bool bHelp)
{
    if (bHelp)
    {
        Orvan_CommandConsole::Printf("Menu.OSK.DeleteChar");
        Orvan_CommandConsole::Printf("    Does the equivalent of a backspace (deletes a character).");
        return true;
    }
    if (!s_bOSKSetup || !s_pwszInternalTextBuffer || !AcceptEvent())
        return true;
    const u32 n = Length(s_pwszInternalTextBuffer);
    if (n != 0)
    {
        s_pwszInternalTextBuffer[n - 1] = 0;
        // Deleting the last remaining character also turns off ending the entry.
        UpdateEnableEnd();
        ShowText();
    }
    return true;
}

bool Orvan_GUIMenu_OnScreenKeyboard::ConsoleCmd_OSKToggleCase(bool bHelp)
{
    if (bHelp)
    {
        Orvan_CommandConsole::Printf("Menu.OSK.ToggleCase");
        Orvan_CommandConsole::Printf("    Toggles between upper/lower case.");
        return true;
    }
    if (!s_bOSKSetup || !AcceptEvent())
        return true;
    // Changes which character later presses pick; text already typed keeps its case.
    s_bUpperCaseOSK = !s_bUpperCaseOSK;
    return true;
}
