// The front end's menu pages: what each page shows, where its entries lead
// and which of the game's commands and variables they run and show. Pages
// are found by the ids the game opens them by.
#include "tools/DemoDiscFrontEndParts.h"

#include "engine/core/Orvan_GetHashID.h"

#include <cstdio>
#include <utility>

namespace DemoDiscFrontEnd
{
using namespace GuiChunkWriter;

u32 Key(const char* psz) { return Orvan_GetHashID(psz); }

void SetColour(Object& rx, const float (&af)[4])
{
    for (int i = 0; i < 4; ++i)
        rx.afColour[i] = af[i];
}

// A text of the menus' page in the menu font.
Object Label(const std::string& xName, const char* pszKey, float x, float y, float w, float h, float fScale,
             const float (&afColour)[4], u32 uFlags)
{
    Object o = Text(xName, u"", x, y, w, h);
    o.uVersion = 7;
    o.uTextID = pszKey ? Key(pszKey) : 0;
    o.uTextPage = TEXT_PAGE_MENUS;
    o.xFont = DemoDiscFrontEnd::TEXT_FONT;
    o.fScale = fScale;
    o.uTextFlags = uFlags;
    o.uFlags = ELEMENT_DRAWN;
    SetColour(o, afColour);
    return o;
}

// A flat rectangle of colour.
Object Panel(const std::string& xName, float x, float y, float w, float h, const float (&afColour)[4])
{
    Object o = Image(xName, x, y, w, h);
    SetColour(o, afColour);
    return o;
}

Object Picture(const std::string& xName, const char* pszTexture, float x, float y, float w, float h)
{
    Object o = Image(xName, x, y, w, h);
    o.xTexture = pszTexture;
    return o;
}

Condition Is(const std::string& xVariable, const std::string& xValue) { return Condition{xVariable, xValue, 1}; }

} // namespace DemoDiscFrontEnd

namespace
{
using namespace GuiChunkWriter;
using namespace DemoDiscFrontEnd;
using DemoDiscFrontEnd::TEXT_PAGE_MENUS;

// A widget's states while it has the focus.
constexpr u32 FOCUS_STATES = 4 | 8 | 32 | 1024;
// Page flags: a page returned to by back, one left by back, closed on back,
// and pages that pause the game.
constexpr u32 PAGE_BACK_TARGET = 1;
constexpr u32 PAGE_CAN_BACK_OUT = 2;
constexpr u32 PAGE_CLOSE_ON_BACK = 4;
constexpr u32 PAGE_PAUSES = 64;
constexpr u32 PAGE_MENU = PAGE_BACK_TARGET | PAGE_CAN_BACK_OUT | PAGE_CLOSE_ON_BACK;
// Button flags.
constexpr u32 BUTTON_CLOSE = 1;
constexpr u32 BUTTON_AUTO = 2;
constexpr u32 BUTTON_NO_BACK_LINK = 4;
constexpr u32 BUTTON_BACK = 8;
// The select button's bit in a command's mask.
constexpr u32 SELECT = 16;

// A panel nothing shows through.
constexpr float SOLID_PANEL[4] = {PANEL[0], PANEL[1], PANEL[2], 1.0f};

// Pages the game opens by id.
constexpr u32 PAGE_BACKGROUND = 0xA3501935;
constexpr u32 PAGE_BOOT = 0x03805925;
constexpr u32 PAGE_AFTER_LOGOS = 0xB2FB88B2;
constexpr u32 PAGE_MAIN_MENU = 0xDC705E00;
constexpr u32 PAGE_TITLE = 0xDE1052E6;
constexpr u32 PAGE_TITLE_TO_MAIN = 0x5026F187;
constexpr u32 PAGE_OPTIONS = 0x7A963236;
constexpr u32 PAGE_EPISODE_SELECT = 0xB74325C7;
constexpr u32 PAGE_PROFILE_SELECT = 0x48EFE635;
constexpr u32 PAGE_DUPLICATE_NAME = 0x6D2B60CE;
constexpr u32 PAGE_PAUSE_INTRO = 0x1844A09D;
constexpr u32 PAGE_PAUSE_MENU = 0xFD2CF208;
constexpr u32 PAGE_PAUSE_OUTRO = 0x1844865D;
constexpr u32 PAGE_QUIT_BOX = 0x69ECC54F;
constexpr u32 PAGE_EPISODE_COMPLETE = 0xD95F2EFD;
constexpr u32 PAGE_CREDITS = 0x933CE958;
constexpr u32 PAGE_CREDITS_ROLL = 0x3D4FB49A;
constexpr u32 PAGE_KEYBOARD = 0x685963FA;
constexpr u32 PAGE_SAVING = 0x64CBF462;
constexpr u32 PAGE_STARTUP = 0xA30775BB;
constexpr u32 PAGE_LOAD_LIST = 0xD99DDCF7;
constexpr u32 PAGE_LOADING = 0xD9208CD4;
constexpr u32 PAGE_DAMAGED = 0x527319B2;
constexpr u32 PAGE_NEW_GAME = 0xEA18AE9E;
constexpr u32 PAGE_CONFIRM_OVERWRITE = 0xC7A4B400;
constexpr u32 PAGE_BACK_LIST = 0xE2D435FD;
constexpr u32 PAGE_CONTROLLER_DISCONNECTED = 0x8A0D81A3;
constexpr u32 PAGE_POD_MISSING = 0xF9814F05;

Object MenuPage(const std::string& xName, u32 uID, u32 uFlags = PAGE_MENU)
{
    Object x = Page(xName);
    x.uID = uID;
    x.uPageFlags = uFlags;
    return x;
}

Command Run(const std::string& xName, const std::string& xParameters = "")
{
    return Command{SELECT, xName, xParameters};
}

// A menu entry: a bar that lights up while it has the focus, and its label.
Object Entry(const std::string& xName, const char* pszKey, float x, float y, float w = 300.0f, float h = 34.0f)
{
    Object o = Button(xName, x, y);
    o.uFlags = WIDGET_DRAWN;
    o.uButtonFlags = 0;
    Object xBar = Panel("Bar", 0, 0, w, h, {1.0f, 1.0f, 1.0f, 0.0f});
    xBar.xModifiers = {ColourModifier(FOCUS_STATES, GOLD[0], GOLD[1], GOLD[2], 0.95f)};
    Object xLabel = Label("Label", pszKey, 0, 0, w, h);
    xLabel.xModifiers = {ColourModifier(FOCUS_STATES, INK[0], INK[1], INK[2], 1.0f)};
    o.xChildren = {xBar, xLabel};
    return o;
}

// Entries of a page linked up and down in order, the first one focused
// when the page opens.
void LinkColumn(Object& rxPage, const std::vector<std::string>& xNames)
{
    std::vector<Object*> xEntries;
    for (const std::string& x : xNames)
        for (Object& o : rxPage.xChildren)
            if (o.xName == x)
                xEntries.push_back(&o);
    const size_t n = xEntries.size();
    for (size_t i = 0; i < n; ++i)
    {
        xEntries[i]->auExits[2] = IdOf(rxPage.xName + "/" + xEntries[(i + n - 1) % n]->xName);
        xEntries[i]->auExits[3] = IdOf(rxPage.xName + "/" + xEntries[(i + 1) % n]->xName);
    }
    if (n)
        rxPage.uStartupWidget = IdOf(rxPage.xName + "/" + xEntries[0]->xName);
}

// A button that presses itself as soon as (and each time that) its
// conditions hold while its page has the focus.
Object Watcher(const std::string& xName, std::vector<Condition> xConditions, std::vector<Command> xCommands,
               u32 uFlags = 0)
{
    // Selectable, as only an available button presses itself; nothing
    // leads to it.
    Object o = Button(xName, 0, 0);
    o.uFlags = WIDGET_DRAWN;
    o.uButtonFlags = BUTTON_AUTO | uFlags;
    o.xConditions = std::move(xConditions);
    o.xCommands = std::move(xCommands);
    return o;
}

// The frame every menu page stands in: a panel, the page's title and the
// keys at the bottom (without B's on a page nothing comes before).
void AddFrame(Object& rxPage, const char* pszTitle, float fTop = 110.0f, float fHeight = 300.0f, float fWidth = 340.0f,
              const char* pszKeys = "FE_KEYS")
{
    rxPage.xChildren.push_back(Panel("Frame", 320.0f - 0.5f * fWidth, fTop, fWidth, fHeight));
    rxPage.xChildren.push_back(Label("Title", pszTitle, 40, fTop - 46.0f, 560, 40, 1.25f, GOLD, TEXT_CENTRED | TEXT_SHADOW));
    rxPage.xChildren.push_back(Label("Keys", pszKeys, 20, 440, 600, 24, 0.6f, GREY));
}

// A slider of a float variable from 0 to 1, edited with left and right: its
// label on the left, its rail to the right of it.
Object Slider(const std::string& xPage, const std::string& xName, const char* pszKey, const std::string& xVariable,
              float y, float fLabelWidth = 180.0f, float fRailWidth = 130.0f)
{
    Object o = Button(xName, 140, y, 2);
    o.uType = 2003;
    o.uFlags = WIDGET_DRAWN;
    Object xBar = Panel("Bar", 0, 0, 360, 34, {1.0f, 1.0f, 1.0f, 0.0f});
    xBar.xModifiers = {ColourModifier(FOCUS_STATES, GOLD[0], GOLD[1], GOLD[2], 0.95f)};
    Object xLabel = Label("Label", pszKey, 10, 0, fLabelWidth, 34, 0.7f, WHITE, TEXT_LEFT);
    xLabel.xModifiers = {ColourModifier(FOCUS_STATES, INK[0], INK[1], INK[2], 1.0f)};
    const float fRail = fLabelWidth + 20.0f;
    Object xRail = Panel("Rail", fRail, 15, fRailWidth, 4, GREY);
    Object xTrack = Panel("Track", fRail, 17, fRailWidth, 0, {1, 1, 1, 0});
    xTrack.uType = 1003;
    xTrack.xPathSamples = {{0, 0, 0}, {fRailWidth, 0, 0}};
    Object xKnob = Panel("Knob", -5, -7, 10, 18, WHITE);
    xKnob.xModifiers = {ColourModifier(FOCUS_STATES, INK[0], INK[1], INK[2], 1.0f)};
    xTrack.xChildren = {xKnob};
    o.xChildren = {xBar, xLabel, xRail, xTrack};
    o.uTrack = IdOf(xPage + "/" + xName + "/Track");
    o.fStep = 0.1f;
    o.uSliderFlags = 4; // edited while it has the focus
    o.xVariable = xVariable;
    return o;
}

// A check box of a bool variable, turned on and off with left and right (as
// the menus' A press also counts as "any button", only a directional check
// box changes), showing On or Off between arrows.
Object Switch(const std::string& xName, const char* pszKey, const std::string& xVariable, float y)
{
    constexpr u32 CHECKBOX_DIRECTIONAL = 1;
    Object o = CheckBox(xName, xVariable, CHECKBOX_DIRECTIONAL);
    o.afPosition[0] = 140;
    o.afPosition[1] = y;
    o.uFlags = WIDGET_DRAWN;
    Object xBar = Panel("Bar", 0, 0, 360, 34, {1.0f, 1.0f, 1.0f, 0.0f});
    xBar.xModifiers = {ColourModifier(FOCUS_STATES, GOLD[0], GOLD[1], GOLD[2], 0.95f)};
    Object xLabel = Label("Label", pszKey, 10, 0, 270, 34, 0.7f, WHITE, TEXT_LEFT);
    xLabel.xModifiers = {ColourModifier(FOCUS_STATES, INK[0], INK[1], INK[2], 1.0f)};
    Object xOn = Label("On", "FE_ON", 280, 0, 70, 34, 0.8f);
    xOn.xDisplayConditions = {{1, 1}};
    xOn.xModifiers = xLabel.xModifiers;
    Object xOff = Label("Off", "FE_OFF", 280, 0, 70, 34, 0.8f);
    xOff.xDisplayConditions = {{0, 1}};
    xOff.xModifiers = xLabel.xModifiers;
    Object xLess = Label("Less", nullptr, 270, 0, 20, 34, 0.8f);
    xLess.xText = u"<";
    Object xMore = Label("More", nullptr, 340, 0, 20, 34, 0.8f);
    xMore.xText = u">";
    xLess.uVersion = xMore.uVersion = 5;
    xLess.xModifiers = xMore.xModifiers = xLabel.xModifiers;
    o.xChildren = {xBar, xLabel, xLess, xOn, xOff, xMore};
    return o;
}

// Leaves its page for the page it returns to, also on B.
Object BackEntry(const std::string& xName, const char* pszKey, float x, float y, u32 uReturnTo,
                 std::vector<Command> xCommands = {})
{
    Object o = Entry(xName, pszKey, x, y);
    o.uButtonFlags = BUTTON_CLOSE | BUTTON_BACK | BUTTON_NO_BACK_LINK;
    o.uHotLink = uReturnTo;
    o.xCommands = std::move(xCommands);
    return o;
}

// Goes on to another page, leaving this one; with bBackLink the page
// opened records this one as the page it goes back to.
void LeadsTo(Object& rxEntry, u32 uPage, bool bBackLink = false)
{
    rxEntry.uHotLink = uPage;
    rxEntry.uButtonFlags = BUTTON_CLOSE | (bBackLink ? 0 : BUTTON_NO_BACK_LINK);
}

// B leaves the page for the page it returns to. The back control presses
// only an available (selectable) back button that links somewhere; nothing
// leads to this one, and it has no size for the pointer to find. A button
// linked to its own page opens nothing: B only runs its commands.
Object BackOut(u32 uReturnTo, std::vector<Command> xCommands = {}, u32 uFlags = BUTTON_CLOSE)
{
    Object o = Button("BackOut", 0, 0);
    o.uFlags = WIDGET_DRAWN;
    o.uButtonFlags = uFlags | BUTTON_BACK | BUTTON_NO_BACK_LINK;
    o.uHotLink = uReturnTo;
    o.xCommands = std::move(xCommands);
    return o;
}

// B on a box does what its OK does: the back control presses only a back
// button, so the box gets one that runs OK's commands and, where OK closes
// the box, closes it after them as OK does.
void TakesBAsOk(Object& rxPage, const Object& xOk)
{
    std::vector<Command> xCommands = xOk.xCommands;
    if (xOk.uButtonFlags & BUTTON_CLOSE)
    {
        char acID[16];
        std::snprintf(acID, sizeof(acID), "0x%08X", static_cast<unsigned>(rxPage.uID));
        xCommands.push_back(Run("GUIMenu.ClosePage", acID));
    }
    rxPage.xChildren.push_back(BackOut(rxPage.uID, std::move(xCommands), 0));
}

// ---- the front-end level's pages --------------------------------------------

// Shown while the logo clips are asked for: plain black.
Object BootPage()
{
    Object x = MenuPage("Boot", PAGE_BOOT, 0);
    x.xChildren = {Panel("Black", 0, 0, 640, 480, {0, 0, 0, 1})};
    x.xInit = Run("Menu.Profile.MemCardBootCheck");
    return x;
}

// The title after the logos: A reads the save data.
Object PressStartPage()
{
    Object x = MenuPage("PressStart", PAGE_AFTER_LOGOS, PAGE_BACK_TARGET);
    Object xStart = Button("Start", 0, 0);
    xStart.uFlags = WIDGET_DRAWN;
    xStart.uButtonFlags = BUTTON_CLOSE;
    xStart.xCommands = {Run("Menu.Profile.GameStartupCheck")};
    Object xPrompt = Label("Prompt", "FE_PRESS_A", 40, 330, 560, 40, 1.0f, WHITE, TEXT_CENTRED | TEXT_SHADOW);
    x.xChildren = {Picture("Backdrop", DemoDiscFrontEnd::BACKDROP_TEXTURE, 0, 0, 640, 480),
                   Picture("Frame", DemoDiscFrontEnd::FRAME_TEXTURE, 0, 0, 640, 480),
                   Label("Name", "FE_TITLE", 70, 120, 500, 90, 2.6f, GOLD, TEXT_CENTRED | TEXT_SHADOW),
                   Label("Demo", "FE_SUBTITLE", 70, 205, 500, 40, 1.1f, WHITE, TEXT_CENTRED | TEXT_SHADOW),
                   xPrompt, Label("Keys", "FE_KEYS_NO_BACK", 20, 440, 600, 24, 0.6f, GREY), xStart};
    x.uStartupWidget = IdOf("PressStart/Start");
    return x;
}

// The title page returned to when the name of a new profile is not
// entered: A goes on to the main menu.
Object TitlePage()
{
    Object x = MenuPage("Title", PAGE_TITLE, PAGE_BACK_TARGET);
    Object xStart = Button("Start", 0, 0);
    xStart.uFlags = WIDGET_DRAWN;
    xStart.xCommands = {Run("Menu.OpenStart2MainTrans")};
    x.xChildren = {Label("Name", "FE_TITLE", 70, 120, 500, 90, 2.6f, GOLD, TEXT_CENTRED | TEXT_SHADOW),
                   Label("Prompt", "FE_PRESS_A", 40, 330, 560, 40, 1.0f, WHITE, TEXT_CENTRED | TEXT_SHADOW), xStart};
    x.uStartupWidget = IdOf("Title/Start");
    x.xInit = Run("Menu.Start.DeInit");
    return x;
}

// The title's way to the main menu: it opens it at once and closes.
Object TitleToMainPage()
{
    Object x = MenuPage("TitleToMain", PAGE_TITLE_TO_MAIN, 0);
    x.xChildren = {Watcher("Go", {}, {Run("Menu.OpenMainMenu")}, BUTTON_CLOSE)};
    return x;
}

Object MainMenuPage()
{
    Object x = MenuPage("MainMenu", PAGE_MAIN_MENU, PAGE_BACK_TARGET);
    AddFrame(x, "FE_MAIN_MENU", 110, 290, 340, "FE_KEYS_NO_BACK");
    Object xPlay = Entry("Play", "FE_PLAY", 170, 125);
    xPlay.xCommands = {Run("Menu.ContinueGame")};
    Object xEpisodes = Entry("Episodes", "FE_EPISODES", 170, 170);
    xEpisodes.xCommands = {Run("Menu.OpenLevelReplay")};
    Object xProfiles = Entry("Profiles", "FE_PROFILES", 170, 215);
    xProfiles.xCommands = {Run("Menu.Profile.MenuType", "0")};
    LeadsTo(xProfiles, PAGE_PROFILE_SELECT);
    Object xOptions = Entry("Options", "FE_OPTIONS", 170, 260);
    xOptions.xCommands = {Run("Menu.OpenOptionsMenu")};
    xOptions.uButtonFlags = BUTTON_CLOSE;
    Object xCredits = Entry("Credits", "FE_CREDITS", 170, 305);
    xCredits.xCommands = {Run("Menu.RollCreditsFromFrontend")};
    LeadsTo(xCredits, PAGE_CREDITS);
    Object xQuit = Entry("Quit", "FE_QUIT", 170, 350);
    LeadsTo(xQuit, IdOf("QuitGame"));
    x.xChildren.insert(x.xChildren.end(), {xPlay, xEpisodes, xProfiles, xOptions, xCredits, xQuit});
    LinkColumn(x, {"Play", "Episodes", "Profiles", "Options", "Credits", "Quit"});
    x.xInit = Run("Menu.Main.Init");
    return x;
}

// Asks before the program ends.
Object QuitGamePage()
{
    Object x = MenuPage("QuitGame", IdOf("QuitGame"));
    x.xChildren = {Panel("Shade", 0, 0, 640, 480, SHADE), Panel("Frame", 150, 170, 340, 150),
                   Label("Ask", "FE_QUIT_ASK", 160, 180, 320, 50, 1.0f)};
    Object xYes = Entry("Yes", "FE_YES", 190, 240, 120);
    xYes.xCommands = {Run("Quit")};
    Object xNo = BackEntry("No", "FE_NO", 330, 240, PAGE_MAIN_MENU);
    xNo.xChildren[0].fWidth = xNo.xChildren[1].fWidth = 120;
    xYes.auExits[0] = xYes.auExits[1] = IdOf("QuitGame/No");
    xNo.auExits[0] = xNo.auExits[1] = IdOf("QuitGame/Yes");
    x.xChildren.insert(x.xChildren.end(), {xNo, xYes});
    x.uStartupWidget = IdOf("QuitGame/No");
    return x;
}

Object OptionsPage()
{
    Object x = MenuPage("Options", PAGE_OPTIONS);
    AddFrame(x, "FE_OPTIONS", 150, 180);
    // The pages opened from here remember it, so that their Accept comes
    // back to the entry that led there.
    Object xAudio = Entry("Audio", "FE_AUDIO", 170, 170);
    LeadsTo(xAudio, IdOf("OptionsAudio"), true);
    Object xControls = Entry("Controls", "FE_CONTROLS", 170, 215);
    LeadsTo(xControls, IdOf("OptionsControls"), true);
    x.xChildren.insert(x.xChildren.end(), {xAudio, xControls, BackEntry("Back", "FE_BACK", 170, 270, PAGE_MAIN_MENU)});
    LinkColumn(x, {"Audio", "Controls", "Back"});
    return x;
}

Object AudioPage()
{
    const std::string xName = "OptionsAudio";
    Object x = MenuPage(xName, IdOf(xName));
    AddFrame(x, "FE_AUDIO", 110, 290, 400);
    Object xAccept = Entry("Accept", "FE_ACCEPT", 170, 305);
    LeadsTo(xAccept, PAGE_OPTIONS);
    xAccept.xCommands = {Run("Menu.Audio.Accept")};
    x.xChildren.insert(x.xChildren.end(),
                       {Slider(xName, "Sfx", "FE_SFX_VOLUME", "Menu.Audio.SfxVolume", 125),
                        Slider(xName, "Music", "FE_MUSIC_VOLUME", "Menu.Audio.MusicVolume", 170),
                        Slider(xName, "Voices", "FE_SPEECH_VOLUME", "Menu.Audio.VoiceVolume", 215),
                        Switch("Subtitles", "FE_SUBTITLES", "Menu.Audio.SubsOn", 260), xAccept,
                        BackEntry("Cancel", "FE_CANCEL", 170, 350, PAGE_OPTIONS, {Run("Menu.Audio.Cancel")})});
    LinkColumn(x, {"Sfx", "Music", "Voices", "Subtitles", "Accept", "Cancel"});
    x.xInit = Run("Menu.Audio.Init");
    x.xDeInit = Run("Menu.Audio.DeInit");
    return x;
}

Object ControlsPage()
{
    const std::string xName = "OptionsControls";
    Object x = MenuPage(xName, IdOf(xName));
    AddFrame(x, "FE_CONTROLS", 95, 320, 400);
    Object xAccept = Entry("Accept", "FE_ACCEPT", 170, 335);
    LeadsTo(xAccept, PAGE_OPTIONS);
    xAccept.xCommands = {Run("Menu.Controls.Accept")};
    // The camera speeds' labels take one line: their rails are shorter.
    constexpr float SPEED_LABEL = 230.0f;
    constexpr float SPEED_RAIL = 95.0f;
    x.xChildren.insert(x.xChildren.end(),
                       {Switch("Vibration", "FE_VIBRATION", "Menu.Control.VibrateOn", 110),
                        Switch("InvertX", "FE_INVERT_X", "Menu.Control.InvertX", 155),
                        Switch("InvertY", "FE_INVERT_Y", "Menu.Control.InvertY", 200),
                        Slider(xName, "SpeedX", "FE_SPEED_X", "Menu.Control.SensiX", 245, SPEED_LABEL, SPEED_RAIL),
                        Slider(xName, "SpeedY", "FE_SPEED_Y", "Menu.Control.SensiY", 290, SPEED_LABEL, SPEED_RAIL),
                        xAccept,
                        BackEntry("Cancel", "FE_CANCEL", 170, 375, PAGE_OPTIONS, {Run("Menu.Controls.Cancel")})});
    LinkColumn(x, {"Vibration", "InvertX", "InvertY", "SpeedX", "SpeedY", "Accept", "Cancel"});
    x.xInit = Run("Menu.Controls.Init");
    x.xDeInit = Run("Menu.Controls.DeInit");
    return x;
}

// The demo's episodes: left and right browse, A plays an episode once it
// has been finished (the game's own rule).
Object EpisodePage()
{
    Object x = MenuPage("Episodes", PAGE_EPISODE_SELECT);
    AddFrame(x, "FE_EPISODES", 150, 200);
    Object xField = Button("Browse", 170, 175, 3);
    xField.uType = 2009;
    xField.uFlags = WIDGET_DRAWN;
    Object xName = StatusText("Name", "Menu.Episode.Index", 0, 0, 300, 50);
    xName.xFont = DemoDiscFrontEnd::TEXT_FONT;
    xName.fScale = 1.0f;
    xName.uTextFlags = TEXT_CENTRED;
    xName.uFlags = ELEMENT_DRAWN;
    for (const auto& xEpisode : {std::pair<int, const char*>{1, "MENU_EPISODE_NAME_FAR"}, {2, "MENU_EPISODE_NAME_TOW"}})
    {
        Object::StatusEntry e;
        e.iValue = xEpisode.first;
        e.uTextPage = TEXT_PAGE_MENUS;
        e.uTextID = Key(xEpisode.second);
        e.afColour[0] = GOLD[0], e.afColour[1] = GOLD[1], e.afColour[2] = GOLD[2];
        xName.xStatusEntries.push_back(e);
    }
    Object xLess = Label("Less", nullptr, -30, 0, 30, 50, 1.0f);
    xLess.xText = u"<";
    Object xMore = Label("More", nullptr, 300, 0, 30, 50, 1.0f);
    xMore.xText = u">";
    xLess.uVersion = xMore.uVersion = 5;
    xField.xChildren = {xName, xLess, xMore};
    xField.afNumeric[0] = 1.0f;
    xField.afNumeric[1] = 2.0f;
    xField.afNumeric[2] = 1.0f;
    xField.uIntegerDisplay = 1;
    xField.uDecimals = 0;
    xField.auNumericParts[0] = IdOf("Episodes/Browse/Less");
    xField.auNumericParts[1] = IdOf("Episodes/Browse/More");
    xField.xVariable = "Menu.Episode.Index";
    xField.uNumericFlags = 1 | 2; // live, always editing
    Object xLocked = Label("Locked", "FE_LOCKED", 160, 240, 320, 60, 0.65f, GREY);
    xLocked.xConditions = {Is("Menu.Episode.IsLocked", "true")};
    Object xHint = Label("Hint", "FE_CHOOSE_EPISODE", 160, 300, 320, 40, 0.6f, GREY);
    xHint.xConditions = {Is("Menu.Episode.IsLocked", "false")};
    x.xChildren.insert(x.xChildren.end(),
                       {xField, xLocked, xHint, Watcher("Choose", {Is("Menu.Episode.IsSel", "true")}, {Run("Menu.Episode.Choose")})});
    x.uStartupWidget = IdOf("Episodes/Browse");
    x.xInit = Run("Menu.Episode.Setup", "2");
    // Back from here leads to the main menu, which opening this page closed.
    x.xDeInit = Run("Menu.OpenMainMenu");
    return x;
}

// Saved games: the three slots with what each holds, the highlighted one's
// details below; A loads (or, as the game asks, saves into) a slot.
Object ProfilePage()
{
    Object x = MenuPage("Profiles", PAGE_PROFILE_SELECT);
    AddFrame(x, "FE_PROFILES", 100, 320);
    static const char* const s_apszSlots[3] = {"FE_SLOT_1", "FE_SLOT_2", "FE_SLOT_3"};
    constexpr u32 SLOT_WIDGET = 0x13AFFBC0;
    constexpr u32 SLOT_LABELS[3] = {0x5F933E4B, 0x4E1644CC, 0x3C994B4D};
    std::vector<std::string> xNames;
    for (u32 i = 0; i < 3; ++i)
    {
        Object xSlot = Entry("Slot" + std::to_string(i + 1), s_apszSlots[i], 170, 115.0f + 45.0f * static_cast<float>(i));
        xSlot.uID = SLOT_WIDGET + i;
        xSlot.xChildren[1].uID = SLOT_LABELS[i];
        xSlot.xCommands = {Run("Menu.Profile.CreateOrLoadProfile", std::to_string(i))};
        x.xChildren.push_back(xSlot);
        xNames.push_back(xSlot.xName);
    }
    // Slot widgets have ids of their own: link them by those.
    for (u32 i = 0; i < 3; ++i)
    {
        Object& rxSlot = x.xChildren[x.xChildren.size() - 3 + i];
        rxSlot.auExits[2] = SLOT_WIDGET + (i + 2) % 3;
        rxSlot.auExits[3] = SLOT_WIDGET + (i + 1) % 3;
    }
    x.uStartupWidget = SLOT_WIDGET;
    Object xName = Label("Name", nullptr, 160, 255, 320, 40, 1.0f, GOLD);
    xName.uID = 0xBBC432C6;
    Object xDate = Label("Date", nullptr, 160, 295, 320, 30, 0.75f);
    xDate.uID = 0x60F84285;
    Object xDescription = Label("Description", nullptr, 160, 325, 320, 60, 0.7f, GREY);
    xDescription.uID = 0xBBBFB6CC;
    x.xChildren.insert(x.xChildren.end(), {xName, xDate, xDescription, BackOut(PAGE_MAIN_MENU)});
    x.xInit = Run("Menu.Profile.SetupProfileSelection");
    x.xDeInit = Run("Menu.Profile.ShutdownProfileSelection");
    return x;
}

Object DuplicateNamePage()
{
    Object x = MenuPage("NameTaken", PAGE_DUPLICATE_NAME, PAGE_BACK_TARGET);
    x.xChildren = {Panel("Shade", 0, 0, 640, 480, SHADE), Panel("Frame", 150, 170, 340, 150),
                   Label("Text", "FE_NAME_TAKEN", 160, 180, 320, 60, 0.9f)};
    Object xOk = Entry("Ok", "FE_OK", 170, 260);
    xOk.uButtonFlags = BUTTON_CLOSE;
    xOk.xCommands = {Run("Menu.Profile.RestartOSK")};
    x.xChildren.push_back(xOk);
    TakesBAsOk(x, xOk);
    x.uStartupWidget = IdOf("NameTaken/Ok");
    return x;
}

// ---- the pause pages ---------------------------------------------------------

Object PauseIntroPage()
{
    // Opens the menu at once.
    Object x = MenuPage("PauseIntro", PAGE_PAUSE_INTRO, PAGE_PAUSES);
    x.xChildren = {Watcher("Open", {}, {Run("Menu.Pause.Open")}, BUTTON_CLOSE)};
    x.xInit = Run("Menu.Pause.Init");
    return x;
}

Object PauseMenuPage()
{
    Object x = MenuPage("PauseMenu", PAGE_PAUSE_MENU, PAGE_BACK_TARGET | PAGE_PAUSES);
    AddFrame(x, "FE_PAUSED", 150, 185);
    Object xResume = Entry("Resume", "FE_RESUME", 170, 165);
    xResume.xCommands = {Run("Menu.Pause.CloseMenu")};
    Object xSave = Entry("Save", "FE_SAVE_GAME", 170, 210);
    xSave.xCommands = {Run("Menu.Pause.SaveProfile")};
    xSave.xConditions = {Is("Menu.SaveAllowed", "true")};
    Object xLeave = Entry("Leave", "FE_LEAVE_LEVEL", 170, 255);
    xLeave.xCommands = {Run("Menu.Pause.ExitGameOrDropOut")};
    // Once a save asked for here has been written, the page says so.
    Object xSaved = Label("Saved", "FE_SAVED", 170, 298, 300, 30, 0.7f, GOLD);
    xSaved.xConditions = {Is("Menu.Pause.Saved", "true"), Is("Menu.Vela.NANDError", "false")};
    x.xChildren.insert(x.xChildren.end(), {xResume, xSave, xLeave, xSaved});
    LinkColumn(x, {"Resume", "Save", "Leave"});
    // B resumes too (as the pause button pressed again does).
    x.xChildren.push_back(BackOut(PAGE_PAUSE_MENU, {Run("Menu.Pause.CloseMenu")}, 0));
    return x;
}

Object PauseOutroPage()
{
    // Ends the pause at once.
    Object x = MenuPage("PauseOutro", PAGE_PAUSE_OUTRO, PAGE_PAUSES);
    x.xChildren = {Watcher("End", {}, {}, BUTTON_CLOSE)};
    x.xDeInit = Run("Menu.Pause.DeInitOutro");
    return x;
}

// The game's yes/no box: the game fills in the question.
Object QuitBoxPage()
{
    Object x = MenuPage("QuitBox", PAGE_QUIT_BOX, PAGE_BACK_TARGET | PAGE_PAUSES);
    Object xText = Label("Question", nullptr, 160, 180, 320, 60, 0.9f);
    xText.uID = 0x8ADAF89A;
    Object xYes = Entry("Yes", "FE_YES", 190, 255, 120);
    xYes.uID = 0x52238450;
    xYes.xCommands = {Run("QuitBox.SetResult", "1")};
    Object xNo = Entry("No", "FE_NO", 330, 255, 120);
    xNo.uID = 0xE19E0B38;
    xNo.xCommands = {Run("QuitBox.SetResult", "2")};
    xYes.auExits[0] = xYes.auExits[1] = xNo.uID;
    xNo.auExits[0] = xNo.auExits[1] = xYes.uID;
    // The box is opaque: the page under it must not show through its question.
    // B takes the question back: the pause menu it was asked from again.
    x.xChildren = {Panel("Shade", 0, 0, 640, 480, SHADE), Panel("Frame", 150, 170, 340, 140, SOLID_PANEL), xText,
                   xYes, xNo, BackOut(PAGE_PAUSE_MENU)};
    x.uStartupWidget = xNo.uID;
    return x;
}

// ---- the save pages ----------------------------------------------------------

// A list of the three slots; each runs the command with its slot number and
// shows the name of the game it holds.
Object SlotList(const std::string& xName, u32 uID, const char* pszTitle, const char* pszCommand, bool bShowNames)
{
    Object x = MenuPage(xName, uID);
    AddFrame(x, pszTitle, 110, 240);
    static const char* const s_apszSlots[3] = {"FE_SLOT_1", "FE_SLOT_2", "FE_SLOT_3"};
    std::vector<std::string> xNames;
    for (u32 i = 0; i < 3; ++i)
    {
        const std::string xSlot = "Slot" + std::to_string(i + 1);
        Object xEntry = Entry(xSlot, s_apszSlots[i], 170, 130.0f + 55.0f * static_cast<float>(i), 300, 46);
        // The slot's name in the bar's upper part, a line high; what the
        // slot holds below it.
        xEntry.xChildren[1].afPosition[1] = -2;
        xEntry.xChildren[1].fHeight = 30;
        Object xHolds = Label("Holds", bShowNames ? nullptr : "FE_IN_USE", 0, 24, 300, 22, 0.65f, GREY);
        if (bShowNames)
            xHolds.uID = Orvan_GetHashID(("slot_text_" + std::to_string(i + 1)).c_str());
        else
            xHolds.xConditions = {Is("Menu.Vela.SaveExists." + std::to_string(i), "true")};
        xHolds.xModifiers = {ColourModifier(FOCUS_STATES, INK[0], INK[1], INK[2], 1.0f)};
        xEntry.xChildren.push_back(xHolds);
        // The load list stays while its slot holds nothing to load: the
        // game closes it when the load begins.
        xEntry.uButtonFlags = bShowNames ? 0 : BUTTON_CLOSE;
        xEntry.xCommands = {Run(pszCommand, std::to_string(i))};
        x.xChildren.push_back(xEntry);
        xNames.push_back(xSlot);
    }
    LinkColumn(x, xNames);
    // The load list goes back where the load was chosen: the game knows
    // which page that was.
    x.xChildren.push_back(bShowNames ? BackOut(uID, {Run("Menu.Vela.CancelLoad")}, 0) : BackOut(PAGE_STARTUP));
    return x;
}

// The save data check at start-up: a new game in a slot, or a saved one.
Object StartupPage()
{
    Object x = MenuPage("SaveData", PAGE_STARTUP, PAGE_BACK_TARGET);
    AddFrame(x, "FE_SAVE_DATA", 150, 200);
    Object xNew = Entry("New", "FE_NEW_GAME", 170, 170);
    xNew.xCommands = {Run("Menu.Vela.ChooseNewGame")};
    xNew.uButtonFlags = BUTTON_CLOSE;
    Object xLoad = Entry("Load", "FE_LOAD_GAME", 170, 215);
    xLoad.uHotLink = PAGE_LOAD_LIST;
    xLoad.uButtonFlags = BUTTON_CLOSE;
    xLoad.uCombination = 1;
    xLoad.xConditions = {Is("Menu.Vela.SaveExists.0", "true"), Is("Menu.Vela.SaveExists.1", "true"),
                         Is("Menu.Vela.SaveExists.2", "true")};
    Object xNoRoom = Label("NoRoom", "FE_NO_ROOM", 160, 265, 320, 70, 0.65f, GREY);
    xNoRoom.xConditions = {Condition{"Menu.Vela.NANDCheckResult", "0", 2}};
    // B goes back to the title, where A begins the check again.
    x.xChildren.insert(x.xChildren.end(),
                       {xNew, xLoad, xNoRoom,
                        Watcher("Check", {}, {Run("Menu.Vela.CheckNAND"), Run("Menu.Vela.CheckExisting")}),
                        BackOut(PAGE_AFTER_LOGOS)});
    LinkColumn(x, {"New", "Load"});
    return x;
}

// A box with its text and OK, which B does too. OK closes the box unless
// its commands do (bOkCloses false).
Object MessagePage(const std::string& xName, u32 uID, const char* pszText, std::vector<Command> xOk,
                   u32 uFlags = PAGE_BACK_TARGET, bool bOkCloses = true)
{
    Object x = MenuPage(xName, uID, uFlags);
    x.xChildren = {Panel("Shade", 0, 0, 640, 480, SHADE), Panel("Frame", 150, 170, 340, 150),
                   Label("Text", pszText, 160, 175, 320, 80, 0.8f)};
    Object xOkEntry = Entry("Ok", "FE_OK", 170, 265);
    xOkEntry.uButtonFlags = bOkCloses ? BUTTON_CLOSE : 0;
    xOkEntry.xCommands = std::move(xOk);
    x.xChildren.push_back(xOkEntry);
    TakesBAsOk(x, xOkEntry);
    x.uStartupWidget = IdOf(xName + "/Ok");
    return x;
}

// A save that could not be written says so, and the game goes on (or
// back to the page that saved) once the player has read it.
Object SaveFailedPage()
{
    return MessagePage("SaveFailed", IdOf("SaveFailed"), "FE_SAVE_FAILED",
                       {Run("Menu.Vela.SaveSuccess"), Run("Menu.Vela.Finish")}, PAGE_BACK_TARGET | PAGE_PAUSES);
}

// A page a move led to could not be loaded: the box says so over the page
// the player stays on, which OK and B go back to. In a file of its own,
// which every level loads.
Object PageNotLoadedPage()
{
    return MessagePage("PageNotLoaded", IdOf("PageNotLoaded"), "FE_PAGE_NOT_LOADED", {Run("Menu.PageNotLoaded.Ok")},
                       PAGE_BACK_TARGET | PAGE_PAUSES, false);
}

// A level that could not be loaded: the box names it, and OK and B lead on
// where the game goes instead (back to the level before, or the main menu;
// on the front end, back to the page under it). In the file of the page's
// box.
Object LevelNotLoadedPage()
{
    Object x = MessagePage("LevelNotLoaded", IdOf("LevelNotLoaded"), "FE_LEVEL_NOT_LOADED",
                           {Run("Menu.LevelNotLoaded.Ok")}, PAGE_BACK_TARGET | PAGE_PAUSES, false);
    x.xChildren[2].fHeight = 50;
    // The game writes the level's name here, above OK.
    Object xName = Label("Level", nullptr, 160, 222, 320, 34, 0.7f, GOLD);
    xName.uID = IdOf("LevelNotLoaded/Level");
    xName.uVersion = 5;
    x.xChildren.insert(x.xChildren.begin() + 3, xName);
    return x;
}

Object SaveFailedWatcher()
{
    Object x = Watcher("Failed", {Is("Menu.Vela.NANDBusy", "false"), Is("Menu.Vela.NANDError", "true")}, {});
    LeadsTo(x, IdOf("SaveFailed"));
    x.uButtonFlags |= BUTTON_AUTO;
    return x;
}

Object SavingPage()
{
    Object x = MenuPage("Saving", PAGE_SAVING, PAGE_BACK_TARGET | PAGE_PAUSES);
    // Once the save is written, the empty slots get their placeholders and
    // the banner is written, one file at a time: at most three steps, each
    // a watcher of its own (a watcher presses once), the later ones waiting
    // a little longer so that they come in turn.
    std::vector<Object> xSteps;
    for (int i = 0; i < 3; ++i)
    {
        Object xStep = Watcher("Next" + std::to_string(i),
                               {Is("Menu.Vela.NANDBusy", "false"), Is("Menu.Vela.CreatedBanner", "false"),
                                Is("Menu.Vela.NANDError", "false")},
                               {Run("Menu.Vela.CreateNextFile")});
        xStep.fAppearDelay = 0.1f * static_cast<float>(i);
        xSteps.push_back(xStep);
    }
    x.xChildren = {Panel("Shade", 0, 0, 640, 480, SHADE), Panel("Frame", 150, 190, 340, 100),
                   Label("Text", "FE_SAVING", 160, 200, 320, 80, 0.8f),

                   Watcher("Done", {Is("Menu.Vela.NANDBusy", "false"), Is("Menu.Vela.CreatedBanner", "true")},
                           {Run("Menu.Vela.SaveSuccess"), Run("Menu.Vela.Finish")}, BUTTON_CLOSE),
                   SaveFailedWatcher()};
    x.xChildren.insert(x.xChildren.end(), xSteps.begin(), xSteps.end());
    return x;
}

Object LoadingPage()
{
    Object x = MenuPage("Loading", PAGE_LOADING, PAGE_BACK_TARGET);
    x.xChildren = {Panel("Frame", 150, 190, 340, 100), Label("Text", "FE_LOADING", 160, 200, 320, 80, 0.9f),
                   Watcher("Done", {Is("Menu.Vela.NANDBusy", "false")},
                           {Run("Menu.Vela.LoadSuccess"), Run("Menu.Vela.Finish")}, BUTTON_CLOSE)};
    return x;
}

Object ConfirmOverwritePage()
{
    // B takes the question back: the slot list it was asked from, its slot lit.
    Object x = MenuPage("Overwrite", PAGE_CONFIRM_OVERWRITE);
    x.xChildren = {Panel("Shade", 0, 0, 640, 480, SHADE), Panel("Frame", 150, 170, 340, 150),
                   Label("Text", "FE_OVERWRITE", 160, 180, 320, 60, 0.8f)};
    Object xYes = Entry("Yes", "FE_YES", 190, 255, 120);
    xYes.uButtonFlags = BUTTON_CLOSE;
    xYes.xCommands = {Run("Menu.Vela.OverwriteGame")};
    Object xNo = Entry("No", "FE_NO", 330, 255, 120);
    xNo.uButtonFlags = BUTTON_CLOSE;
    xNo.xCommands = {Run("Menu.Vela.CancelOverwrite")};
    xYes.auExits[0] = xYes.auExits[1] = IdOf("Overwrite/No");
    xNo.auExits[0] = xNo.auExits[1] = IdOf("Overwrite/Yes");
    x.xChildren.insert(x.xChildren.end(), {xYes, xNo});
    x.uStartupWidget = IdOf("Overwrite/No");
    return x;
}

// A controller page: its text, shown until the game closes it.
Object ControllerPage(const std::string& xName, u32 uID, const char* pszText)
{
    Object x = MenuPage(xName, uID, PAGE_PAUSES);
    x.xChildren = {Panel("Shade", 0, 0, 640, 480, SHADE), Panel("Frame", 110, 180, 420, 120),
                   Label("Text", pszText, 120, 190, 400, 100, 0.9f)};
    return x;
}

// ---- the on-screen keyboard --------------------------------------------------

Object KeyboardPage()
{
    const std::string xPage = "Keyboard";
    Object x = MenuPage(xPage, PAGE_KEYBOARD, PAGE_BACK_TARGET);
    // Done with no name typed ends nothing: the prompt then says why.
    Object xPrompt = Label("Prompt", "PROFILE_ENTER_NAME", 80, 70, 480, 40, 1.0f, GOLD);
    xPrompt.xConditions = {Is("Menu.OSK.EndRefused", "false")};
    Object xNameFirst = Label("NameFirst", "FE_NAME_FIRST", 80, 70, 480, 40, 0.8f, WHITE);
    xNameFirst.xConditions = {Is("Menu.OSK.EndRefused", "true")};
    x.xChildren = {Panel("Shade", 0, 0, 640, 480, SHADE), Panel("Frame", 70, 60, 500, 360), xPrompt, xNameFirst,
                   Panel("Field", 170, 115, 300, 44, {0.0f, 0.0f, 0.0f, 0.6f})};
    Object xName = Label("Name", nullptr, 170, 115, 300, 44, 1.1f);
    xName.uID = 0x01BE3EE8;
    xName.uVersion = 5;
    x.xChildren.push_back(xName);
    // Letters in four rows of eight, then the row of space, delete, case and done.
    const std::string xLetters = "abcdefghijklmnopqrstuvwxyz-.0123";
    constexpr int COLUMNS = 8;
    constexpr int ROWS = 4;
    std::vector<std::vector<std::string>> xGrid(ROWS + 1);
    for (int i = 0; i < COLUMNS * ROWS; ++i)
    {
        const char c = xLetters[static_cast<size_t>(i)];
        const std::string xKey = "Key" + std::to_string(i);
        Object xButton = Entry(xKey, nullptr, 100.0f + 56.0f * static_cast<float>(i % COLUMNS),
                               175.0f + 46.0f * static_cast<float>(i / COLUMNS), 50, 40);
        // The key shows the letter it types: small, or capital once the
        // case key has been pressed.
        const char cUpper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        Object& rxSmall = xButton.xChildren[1];
        rxSmall.uVersion = 5;
        rxSmall.xText = std::u16string(1, static_cast<char16_t>(c));
        Object xCapital = rxSmall;
        xCapital.xName = "Capital";
        xCapital.xText = std::u16string(1, static_cast<char16_t>(cUpper));
        rxSmall.xConditions = {Is("Menu.OSK.UpperCaseMode", "false")};
        xCapital.xConditions = {Is("Menu.OSK.UpperCaseMode", "true")};
        xButton.xChildren.push_back(xCapital);
        xButton.xCommands = {Run("Menu.OSK.ButtonClick", std::string{c, cUpper})};
        x.xChildren.push_back(xButton);
        xGrid[static_cast<size_t>(i / COLUMNS)].push_back(xKey);
    }
    struct Special
    {
        const char* pszName;
        const char* pszKey;
        const char* pszCommand;
        const char* pszParameters;
        float x, w;
    };
    const Special axSpecial[] = {{"Space", "FE_SPACE", "Menu.OSK.ButtonClick", "SPACE", 100, 106},
                                 {"Delete", "FE_DELETE", "Menu.OSK.DeleteChar", "", 212, 106},
                                 {"Case", "FE_CAPITALS", "Menu.OSK.ToggleCase", "", 324, 50},
                                 {"Done", "FE_DONE", "Menu.OSK.ButtonClick", "END", 380, 162}};
    for (const Special& s : axSpecial)
    {
        Object xButton = Entry(s.pszName, s.pszKey, s.x, 175.0f + 46.0f * ROWS, s.w, 40);
        xButton.xChildren[1].fScale = 0.7f;
        // Done is grey while there is no name to end with.
        if (std::string(s.pszName) == "Done")
        {
            constexpr float DIM[4] = {0.50f, 0.52f, 0.58f, 1.0f};
            Object xGrey = xButton.xChildren[1];
            xGrey.xName = "Grey";
            SetColour(xGrey, DIM);
            xButton.xChildren[1].xConditions = {Is("Menu.OSK.EnableEnd", "true")};
            xGrey.xConditions = {Is("Menu.OSK.EnableEnd", "false")};
            xButton.xChildren.push_back(xGrey);
        }
        xButton.xCommands = {Run(s.pszCommand, s.pszParameters)};
        x.xChildren.push_back(xButton);
        xGrid[ROWS].push_back(s.pszName);
    }
    // Left and right along a row, up and down to the nearest key of the next row.
    auto Find = [&x](const std::string& xName) -> Object& {
        for (Object& o : x.xChildren)
            if (o.xName == xName)
                return o;
        return x.xChildren[0];
    };
    for (size_t r = 0; r < xGrid.size(); ++r)
    {
        const std::vector<std::string>& xRow = xGrid[r];
        for (size_t c = 0; c < xRow.size(); ++c)
        {
            Object& o = Find(xRow[c]);
            o.auExits[0] = IdOf(xPage + "/" + xRow[(c + xRow.size() - 1) % xRow.size()]);
            o.auExits[1] = IdOf(xPage + "/" + xRow[(c + 1) % xRow.size()]);
            const auto Nearest = [&](size_t uOther) {
                const std::vector<std::string>& xTo = xGrid[uOther];
                const float fX = o.afPosition[0];
                size_t uBest = 0;
                for (size_t k = 1; k < xTo.size(); ++k)
                    if (std::abs(Find(xTo[k]).afPosition[0] - fX) < std::abs(Find(xTo[uBest]).afPosition[0] - fX))
                        uBest = k;
                return IdOf(xPage + "/" + xTo[uBest]);
            };
            o.auExits[2] = Nearest((r + xGrid.size() - 1) % xGrid.size());
            o.auExits[3] = Nearest((r + 1) % xGrid.size());
        }
    }
    // B abandons the name: the game goes back to the page the keyboard
    // was opened from.
    x.xChildren.push_back(BackOut(PAGE_KEYBOARD, {Run("Menu.Profile.CancelCreation")}, 0));
    x.uStartupWidget = IdOf(xPage + "/Key0");
    return x;
}

// ---- the background ----------------------------------------------------------

Object BackgroundPage()
{
    Object x = MenuPage("VELA_MenuBackground", PAGE_BACKGROUND, 0);
    Object xCharacter = Group("Character");
    xCharacter.uID = 0xC4C120E8;
    xCharacter.afPosition[0] = 500;
    xCharacter.afPosition[1] = 300;
    xCharacter.uFlags = WIDGET_DRAWN;
    Object xOpen = Picture("Open", DemoDiscFrontEnd::CHARACTER_TEXTURE, 0, 0, 96, 96);
    xOpen.xConditions = {Is("Menu.Char.EyeBlink", "false")};
    Object xShut = Picture("Shut", DemoDiscFrontEnd::CHARACTER_BLINK_TEXTURE, 0, 0, 96, 96);
    xShut.xConditions = {Is("Menu.Char.EyeBlink", "true")};
    xCharacter.xChildren = {xOpen, xShut};
    Object xLines = Group("ScanLine_Group");
    xLines.uFlags = WIDGET_DRAWN;
    for (int i = 0; i < 12; ++i)
        xLines.xChildren.push_back(
            Panel("scanline_" + std::to_string(i), 40, 24.0f + 36.0f * static_cast<float>(i), 560, 2, {1, 1, 1, 0.06f}));
    // The front end's picture on the screen; while the game is paused (the
    // pause's title) the game shows through, darkened.
    Object xScreen = Picture("Screen", DemoDiscFrontEnd::BACKDROP_TEXTURE, 0, 0, 640, 480);
    xScreen.xConditions = {Condition{"Menu.Title.Index", "9", 4}};
    Object xDim = Panel("Dim", 0, 0, 640, 480, SHADE);
    xDim.xConditions = {Is("Menu.Title.Index", "9")};
    x.xChildren = {xScreen, xDim, xCharacter, xLines, Picture("Frame", DemoDiscFrontEnd::FRAME_TEXTURE, 0, 0, 640, 480)};
    return x;
}

// ---- credits -----------------------------------------------------------------

Object CreditsPage()
{
    Object x = MenuPage("Credits", PAGE_CREDITS);
    Object xTitle = Label("Title", "FE_CREDITS_TITLE", 150, 16, 340, 44, 1.2f, GOLD, TEXT_CENTRED | TEXT_SHADOW);
    // The roll reads its lines from this text's page.
    Object xText = Label("Lines", nullptr, 0, 0, 1, 1);
    xText.uID = 0x9D97E8B7;
    Object xBack = BackOut(PAGE_MAIN_MENU);
    x.xChildren = {Panel("Frame", 0, 56, 640, 332, {0.0f, 0.0f, 0.0f, 0.45f}), xTitle, xText,
                   Label("Keys", "FE_KEYS", 20, 440, 600, 24, 0.6f, GREY), xBack};
    x.uStartupWidget = IdOf("Credits/BackOut");
    x.xDeInit = Run("Menu.DeInitCredits");
    return x;
}

Object CreditsRollPage()
{
    // The roll at the end of the game: the same, from the game's end.
    Object x = MenuPage("CreditsRoll", PAGE_CREDITS_ROLL);
    Object xText = Label("Lines", nullptr, 0, 0, 1, 1);
    xText.uID = 0x7D96526D;
    Object xBack = Button("BackOut", 0, 0);
    xBack.uFlags = WIDGET_DRAWN;
    xBack.uButtonFlags = BUTTON_BACK | BUTTON_CLOSE;
    x.xChildren = {xText, xBack};
    x.uStartupWidget = IdOf("CreditsRoll/BackOut");
    x.xInit = Run("Menu.InitCredits");
    x.xDeInit = Run("Menu.DeInitCredits");
    return x;
}

Object EpisodeCompletePage()
{
    // OK and B leave the page alike: the game goes on as the page closes.
    Object x = MenuPage("EpisodeComplete", PAGE_EPISODE_COMPLETE, PAGE_MENU | PAGE_PAUSES);
    x.xChildren = {Panel("Shade", 0, 0, 640, 480, SHADE)};
    AddFrame(x, "FE_EPISODE_DONE", 150, 200);
    // Each time the game writes beside its caption.
    struct Time
    {
        const char* pszName;
        const char* pszCaption;
        u32 uID;
        float y;
    };
    for (const Time& t : {Time{"Time", "FE_TIME_YOURS", 0x8B55DC84, 165}, Time{"Target", "FE_TIME_TARGET", 0xB55815C0, 200},
                          Time{"Best", "FE_TIME_BEST", 0xD1E7C18D, 235}})
    {
        x.xChildren.push_back(Label(std::string(t.pszName) + "Caption", t.pszCaption, 170, t.y, 160, 30, 0.7f, GREY,
                                    TEXT_LEFT));
        Object xText = Label(t.pszName, nullptr, 330, t.y, 140, 30, 0.8f);
        xText.uID = t.uID;
        xText.uVersion = 5;
        x.xChildren.push_back(xText);
    }
    Object xContinue = Entry("Continue", "FE_OK", 170, 290);
    xContinue.uButtonFlags = BUTTON_CLOSE;
    x.xChildren.push_back(xContinue);
    x.uStartupWidget = IdOf("EpisodeComplete/Continue");
    x.xDeInit = Run("Menu.EpisodeComplete.Continue");
    return x;
}
} // namespace

namespace DemoDiscFrontEnd
{
void AddFrontEndPages(ChunkFileWriter& rxWriter)
{
    for (const Object& x : {BootPage(), PressStartPage(), TitlePage(), TitleToMainPage(), MainMenuPage(), QuitGamePage(),
                            OptionsPage(), AudioPage(), ControlsPage(), EpisodePage(), ProfilePage(), DuplicateNamePage()})
        AddPage(rxWriter, x);
}

void AddBackgroundPages(ChunkFileWriter& rxWriter) { AddPage(rxWriter, BackgroundPage()); }

void AddPausePages(ChunkFileWriter& rxWriter)
{
    for (const Object& x : {PauseIntroPage(), PauseMenuPage(), PauseOutroPage(), QuitBoxPage()})
        AddPage(rxWriter, x);
}

void AddPageNotLoadedPages(ChunkFileWriter& rxWriter)
{
    AddPage(rxWriter, PageNotLoadedPage());
    AddPage(rxWriter, LevelNotLoadedPage());
}

void AddSavePages(ChunkFileWriter& rxWriter)
{
    for (const Object& x :
         {StartupPage(), SlotList("NewGame", PAGE_NEW_GAME, "FE_CHOOSE_SLOT", "Menu.Vela.NewGame", false),
          SlotList("SlotsAgain", PAGE_BACK_LIST, "FE_CHOOSE_SLOT", "Menu.Vela.NewGame", false),
          SlotList("LoadList", PAGE_LOAD_LIST, "FE_CHOOSE_LOAD", "Menu.Vela.LoadGame", true), SavingPage(), LoadingPage(),
          // The load has failed when this opens: OK goes back to where it
          // was chosen, as the list's B does.
          MessagePage("Damaged", PAGE_DAMAGED, "FE_DAMAGED", {Run("Menu.Vela.CancelLoad")}),
          SaveFailedPage(),
          ConfirmOverwritePage(),
          ControllerPage("RemoteMissing", PAGE_CONTROLLER_DISCONNECTED, "FE_CONNECT_REMOTE"),
          ControllerPage("PodMissing", PAGE_POD_MISSING, "FE_CONNECT_POD")})
        AddPage(rxWriter, x);
}

void AddKeyboardPages(ChunkFileWriter& rxWriter) { AddPage(rxWriter, KeyboardPage()); }

void AddCreditsPages(ChunkFileWriter& rxWriter)
{
    AddPage(rxWriter, CreditsPage());
    AddPage(rxWriter, CreditsRollPage());
}

void AddEpisodeCompletePages(ChunkFileWriter& rxWriter) { AddPage(rxWriter, EpisodeCompletePage()); }

void AddLoadPages(ChunkFileWriter& rxWriter, u32 uPage, const char* pszName)
{
    Object x = MenuPage(pszName, uPage, 0);
    x.xChildren = {Panel("Black", 0, 0, 640, 480, {0.02f, 0.02f, 0.06f, 1.0f}),
                   Label("Text", "FE_LOADING_LEVEL", 320, 400, 300, 40, 0.9f, GREY)};
    AddPage(rxWriter, x);
}
} // namespace DemoDiscFrontEnd
