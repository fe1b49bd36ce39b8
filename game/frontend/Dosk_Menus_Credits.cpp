// The credits screens, which drive the credits roll, and the cheat
// sequences typed on the front end's cheat page.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "engine/input/Orvan_Input.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/cutscene/Dosk_Credits_System.h"
#include "game/frontend/Dosk_LoadAndSave.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_Menus_Registry.h"

// Runs the credits from console commands and recognises cheat key sequences. A command notes
// whether the credits belong to the front end or to the end of the game, and that flag later
// decides which text is rolled and whether closing the screen also saves and continues the game.
// Credits_Render draws only while the running flag is set. Apart from that, UpdateCheatSequences
// follows one candidate sequence at a time through the current sequence, its stage and the time of
// the last accepted key, and marks a cheat active once its last key arrives.
bool Dosk_Menus::s_bCreditsFrontend = false;
i32 Dosk_Menus::s_iCurCheatSequence = -1;
i32 Dosk_Menus::s_iCurCheatSequenceStage = 0;
f32 Dosk_Menus::s_fLastSequenceStageTimestamp = 0.0f;
bool Dosk_Menus::s_abCheatActive[NUM_CHEATS] = {};

namespace
{
using GUISys = Orvan_GUIMenu_System;
using M = Dosk_Menus;

constexpr f32 CHEAT_KEY_TIMEOUT = 1.0f;

// The remote's and pod's keys as the input reports them.
enum : i16
{
    KEY_A = 0,
    KEY_B = 1,
    KEY_UP = 4,
    KEY_DOWN = 5,
    KEY_ONE = 10,
    KEY_TWO = 11,
};

// Cheats 0 to 3: every movie, every cliche, every trophy, full power.
constexpr M::Dosk_Cheat_Sequence CHEAT_SEQUENCES[M::NUM_CHEATS] = {
    {{KEY_UP, KEY_A, KEY_DOWN, KEY_TWO, KEY_B, KEY_ONE}, 6},
    {{KEY_ONE, KEY_UP, KEY_TWO, KEY_A, KEY_DOWN, KEY_B}, 6},
    {{KEY_B, KEY_DOWN, KEY_ONE, KEY_UP, KEY_A, KEY_TWO}, 6},
    {{KEY_TWO, KEY_B, KEY_UP, KEY_ONE, KEY_DOWN, KEY_A}, 6},
};

// A negative entry in a sequence never counts as pressed. Without the test the cast would turn it
// into a huge key number.
bool Pressed(i16 iKey) { return iKey >= 0 && Orvan_Input::IsDebouncedKeyPressed(0, static_cast<unsigned int>(iKey)); }

bool Help(bool bHelp, const char* pszText) { return M::PrintHelp(bHelp, nullptr, pszText); }

// Reached from the page's start-up command and directly from the front end command; the flag must
// be set before either. If the text element is missing, the background page is open but the roll
// is not marked as running.
void InitCredits()
{
    GUISys::OpenMenuPage(M::PAGE_BACKGROUND, false, false);
    Orvan_GUIMenu_Root* pxText =
        GUISys::FindRootObjectByID(M::s_bCreditsFrontend ? M::CREDITS_TEXT_FRONTEND : M::CREDITS_TEXT_GAME_END);
    // The roll's lines are in the text page of the credits text.
    if (!pxText || pxText->GetType() != Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT)
        return;
    Dosk_Credits_System::Start(static_cast<Orvan_GUIMenu_Element_Text*>(pxText)->GetTextPage());
    M::s_eTitleType = 0;
    M::s_eCalloutType = 7;
    M::s_bCreditsRunning = true;
}

bool Cmd_RollCredits(bool bHelp)
{
    if (Help(bHelp, "load and run the credits screen"))
        return true;
    // Set before the page opens, because the page's start-up reads it to choose the text.
    M::s_bCreditsFrontend = false;
    // The page's own start-up runs "Menu.InitCredits".
    GUISys::OpenMenuPage(M::PAGE_CREDITS_ROLL, true, true);
    return true;
}

bool Cmd_RollCreditsFrontend(bool bHelp)
{
    if (Help(bHelp, "load and run the credits screen"))
        return true;
    M::s_bCreditsFrontend = true;
    InitCredits();
    return true;
}

bool Cmd_InitCreditsScreen(bool bHelp)
{
    if (Help(bHelp, "initialises the credits screen"))
        return true;
    InitCredits();
    return true;
}

bool Cmd_DeInitCreditsScreen(bool bHelp)
{
    if (Help(bHelp, "deinitialises the credits screen"))
        return true;
    // Cleared before the roll ends, so Credits_Render no longer draws it.
    M::s_bCreditsRunning = false;
    Dosk_Credits_System::End();
    if (M::s_bCreditsFrontend)
        return true;
    // At the end of the game the game is saved and goes on.
    GUISys::CloseMenuPage(M::PAGE_BACKGROUND);
    Dosk_LoadAndSave::DoSave(true, false, false);
    Dosk_LoadAndSave::DoMemCardAutosave();
    Dosk_Game_Core::s_bRequestContinue = true;
    return true;
}

} // namespace

void Dosk_Menus_RegisterCreditsConsoleVars()
{
    using namespace Dosk_Menus_Registry;
    Cmd(u"Menu.RollCredits", Cmd_RollCredits);
    Cmd(u"Menu.RollCreditsFromFrontend", Cmd_RollCreditsFrontend);
    Cmd(u"Menu.InitCredits", Cmd_InitCreditsScreen);
    Cmd(u"Menu.DeInitCredits", Cmd_DeInitCreditsScreen);
}

void Dosk_Menus::LoadCreditsMenus()
{
    // Loads the file only if the page doesn't exist yet, so repeated calls cost nothing.
    if (!GUISys::DoesMenuPageExist(PAGE_CREDITS_ROLL))
        Orvan_ChunkLoading_System::LoadOrvanFile("GUIMenu\\Credits.guiBE", nullptr);
}

void Dosk_Menus::Credits_Render()
{
    if (s_bCreditsRunning)
        Dosk_Credits_System::Render();
}

const Dosk_Menus::Dosk_Cheat_Sequence* Dosk_Menus::Platform_GetCheatKeySequenceInfo() { return CHEAT_SEQUENCES; }

bool Dosk_Menus::IsCheatEnabled(unsigned int uIndex) { return uIndex < NUM_CHEATS && s_abCheatActive[uIndex]; }

// Forgets only the sequence in progress. Cheats already switched on stay on.
void Dosk_Menus::ResetCheatSequence()
{
    s_iCurCheatSequence = -1;
    s_iCurCheatSequenceStage = 0;
    s_fLastSequenceStageTimestamp = 0.0f;
}

void Dosk_Menus::UpdateCheatSequences()
{
    const f32 fNow = Orvan_Timers::s_fLocalUnscaledTime;
    // The time is renewed with each accepted key, so the limit of one second applies to each gap
    // and not to the whole sequence.
    if (s_iCurCheatSequence != -1 && fNow - s_fLastSequenceStageTimestamp > CHEAT_KEY_TIMEOUT)
        s_iCurCheatSequence = -1;
    if (!Orvan_Input::DebouncedHasAnyKeyBeenPressed())
        return;
    const Dosk_Cheat_Sequence* pxTable = Platform_GetCheatKeySequenceInfo();
    if (!pxTable)
        return;
    if (s_iCurCheatSequence != -1)
    {
        const Dosk_Cheat_Sequence& x = pxTable[s_iCurCheatSequence];
        // The stage is the index of the next key expected, so it is checked before it indexes the
        // key array.
        const bool bInRange = s_iCurCheatSequenceStage >= 0 && s_iCurCheatSequenceStage < static_cast<i32>(CHEAT_KEYS);
        if (bInRange && Pressed(x.aiKeys[s_iCurCheatSequenceStage]))
            ++s_iCurCheatSequenceStage;
        else
            s_iCurCheatSequence = -1;
    }
    // The key that broke a sequence may start another.
    if (s_iCurCheatSequence == -1)
    {
        // The four sequences begin with different keys, so one press starts at most one unless two
        // keys arrive together; then the lower index wins. For example Up, A, One breaks cheat 0,
        // which expects Down third, and starts cheat 1 at stage 1.
        for (i32 i = 0; i < static_cast<i32>(NUM_CHEATS); ++i)
        {
            if (Pressed(pxTable[i].aiKeys[0]))
            {
                s_iCurCheatSequence = i;
                s_iCurCheatSequenceStage = 1;
                break;
            }
        }
    }
    if (s_iCurCheatSequence == -1)
        return;
    s_fLastSequenceStageTimestamp = fNow;
    const u32 uLength = pxTable[s_iCurCheatSequence].uLength;
    // The stage equals the number of keys matched, so a sequence of six completes when it reaches
    // 6. The length is capped at the array size, beyond which no key could match.
    if (static_cast<u32>(s_iCurCheatSequenceStage) < (uLength < CHEAT_KEYS ? uLength : u32{CHEAT_KEYS}))
        return;
    // Entering an active cheat again plays no sound and changes nothing; it doesn't switch the
    // cheat off.
    if (!s_abCheatActive[s_iCurCheatSequence])
    {
        if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SOUND_CHEAT_ON, false))
            Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, nullptr, 1.0f);
        s_abCheatActive[s_iCurCheatSequence] = true;
        // Cheat 3 also sets a flag on the player. The others are only recorded here, to be asked
        // for through IsCheatEnabled.
        if (s_iCurCheatSequence == 3)
            Dosk_ServerEntity_Player::s_bFullPower = true;
    }
    s_iCurCheatSequence = -1;
}
