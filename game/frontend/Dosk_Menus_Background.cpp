// The animated television background of the front end and the pause menu.
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/gui/Orvan_GUIMenu_Root.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "game/frontend/Dosk_Menus.h"

#include <cstdio>

// Animates a character that slides in and out of view and a set of scan lines that drift towards y
// 0 on the background page. The layout has to be measured first: InitBackgroundInfo records the
// character's two end positions, the scan line elements and the height at which a line wraps, all
// in shared statics. UpdateBackgrounds then advances the blink timer, the character's four-state
// cycle and the lines by the frame time. Measuring and updating both hold the GUI lock, because
// they touch the same elements. ResetBackground clears the timers and pointers, so the lines stay
// still until the layout is measured again.
Orvan_Vector_2 Dosk_Menus::s_xCharFinalPos = {0.0f, 0.0f};
Orvan_Vector_2 Dosk_Menus::s_xCharOrgPos = {0.0f, 0.0f};
u32 Dosk_Menus::s_eCharState = 0;
f32 Dosk_Menus::s_fCharCountdown = 0.0f;
f32 Dosk_Menus::s_fCharMoveVal = 0.0f;
bool Dosk_Menus::s_bCharEyeBlink = false;
f32 Dosk_Menus::s_fCharEyeBlinkDelay = 0.0f;
Orvan_GUIMenu_Root* Dosk_Menus::s_apxScanLines[SCAN_LINES] = {};
u32 Dosk_Menus::s_uScanLineCount = 0;
u32 Dosk_Menus::s_uScanLineWrapY = 0;
Orvan_GUIMenu_Menu_Page* Dosk_Menus::s_pxMeasuredBackground = nullptr;

namespace
{
using GUISys = Orvan_GUIMenu_System;

constexpr const char* SCAN_LINE_NAME = "VELA_MenuBackground/ScanLine_Group/scanline_%d";
constexpr f32 HIDDEN_OFFSET = 130.0f;
// The move value runs from 0 to 1, so at 5 per second a slide takes 0.2 seconds.
constexpr f32 RISE_SPEED = 5.0f;
constexpr f32 SHOWN_TIME = 4.0f;
constexpr f32 HIDDEN_TIME = 5.0f;
constexpr f32 HIDDEN_TIME_RANDOM = 15.0f;
constexpr f32 EYES_SHUT_TIME = 0.05f;
constexpr f32 EYES_OPEN_TIME = 0.05f;
constexpr f32 EYES_OPEN_TIME_RANDOM = 1.45f;
constexpr f32 SCAN_LINE_SPEED = 10.0f;

f32 Random01() { return Orvan_Random::s_xSharedGenerator.GetFloat01(); }

// Half away from zero, as the page's layout values are meant.
i32 Rounded(f32 f) { return static_cast<i32>(f > 0.0f ? f + 0.5f : f - 0.5f); }

// Looks the element up on each call instead of keeping a pointer, so a replaced page needs no care
// here. The move value may be slightly outside 0 to 1, since the interpolation clamps it.
void PlaceCharacter()
{
    Orvan_GUIMenu_Root* pxCharacter = GUISys::FindRootObjectByID(Dosk_Menus::BACKGROUND_CHARACTER);
    if (!pxCharacter)
        return;
    Orvan_Vector_3 xPosition;
    Dosk_Menus::PositionLinearInterpolate(&xPosition, &Dosk_Menus::s_xCharOrgPos, &Dosk_Menus::s_xCharFinalPos,
                                          Dosk_Menus::s_fCharMoveVal);
    pxCharacter->SetLocalPos(xPosition);
}
} // namespace

void Dosk_Menus::LoadBackgroundLayouts()
{
    if (!GUISys::DoesMenuPageExist(PAGE_BACKGROUND))
        Orvan_ChunkLoading_System::LoadOrvanFile("GUIMenu\\FRLayout.guiBE");
    InitBackgroundInfo();
}

void Dosk_Menus::InitBackgroundInfo()
{
    // The loading thread measures while the main thread draws the pages.
    GUISys::GuiLock xLock;
    s_pxMeasuredBackground = GUISys::GetMenuPageByID(PAGE_BACKGROUND);
    if (Orvan_GUIMenu_Root* pxCharacter = GUISys::FindRootObjectByID(BACKGROUND_CHARACTER))
    {
        const Orvan_Vector_3 p = pxCharacter->GetLocalPos();
        s_xCharFinalPos = {p.x, p.y};
        s_xCharOrgPos = {p.x, p.y + HIDDEN_OFFSET};
        pxCharacter->SetLocalPos(p.x, p.y + HIDDEN_OFFSET, p.z);
    }
    // With lines at 0, 20 and 40 the farthest is 40 and the spacing 20, which gives a wrap height
    // of 60. A line that reaches -0.5 then returns at 59.5, still 20 beyond the one now at 39.5.
    i32 iWrap = 0;
    s_uScanLineCount = 0;
    for (u32 i = 0; i < SCAN_LINES; ++i)
    {
        char acName[64];
        std::snprintf(acName, sizeof(acName), SCAN_LINE_NAME, static_cast<int>(i));
        s_apxScanLines[i] = GUISys::FindRootObjectByID(Orvan_GetHashID(acName));
        if (!s_apxScanLines[i])
            continue;
        const i32 iY = Rounded(s_apxScanLines[i]->GetLocalPos().y);
        if (iY >= iWrap)
            iWrap = iY;
        ++s_uScanLineCount;
    }
    // One spacing beyond the farthest line, so that a line leaving at 0
    // comes back in step with the others.
    if (s_apxScanLines[0] && s_apxScanLines[1])
        iWrap += Rounded(s_apxScanLines[1]->GetLocalPos().y - s_apxScanLines[0]->GetLocalPos().y);
    // Lines laid out upside down could make it negative; held at 0.
    s_uScanLineWrapY = iWrap > 0 ? static_cast<u32>(iWrap) : 0u;
}

void Dosk_Menus::UpdateBackgrounds()
{
    GUISys::GuiLock xLock;
    // While the page is inactive nothing advances, so the blink and the character resume where
    // they stopped.
    if (!GUISys::IsMenuPageHashActive(PAGE_BACKGROUND))
        return;
    const f32 fTime = Orvan_Timers::s_fFrameTime;

    s_fCharEyeBlinkDelay -= fTime;
    if (s_fCharEyeBlinkDelay <= 0.0f)
    {
        // The flag is true while the eyes are shut. They stay shut for 0.05 seconds and then open
        // for 0.05 to 1.5 seconds.
        s_bCharEyeBlink = !s_bCharEyeBlink;
        s_fCharEyeBlinkDelay = s_bCharEyeBlink ? EYES_SHUT_TIME : EYES_OPEN_TIME + EYES_OPEN_TIME_RANDOM * Random01();
    }

    // State 0 waits hidden, 1 slides in, 2 waits in view and the default case slides out. After a
    // reset the countdown is 0, so the first update already leaves state 0.
    switch (s_eCharState)
    {
    case 0:
        s_fCharCountdown -= fTime;
        if (s_fCharCountdown <= 0.0f)
            s_eCharState = 1;
        break;
    case 1:
        s_fCharMoveVal += RISE_SPEED * fTime;
        // Placed before the move value is cut back to 1. A long frame may overshoot, but the
        // character still lands exactly on its final position.
        PlaceCharacter();
        if (s_fCharMoveVal >= 1.0f)
        {
            s_fCharMoveVal = 1.0f;
            s_eCharState = 2;
            s_fCharCountdown = SHOWN_TIME;
        }
        break;
    case 2:
        s_fCharCountdown -= fTime;
        if (s_fCharCountdown <= 0.0f)
            s_eCharState = 3;
        break;
    default:
        s_fCharMoveVal -= RISE_SPEED * fTime;
        PlaceCharacter();
        if (s_fCharMoveVal <= 0.0f)
        {
            s_fCharMoveVal = 0.0f;
            s_eCharState = 0;
            // Hidden for 5 to 20 seconds, so the appearances don't fall into a fixed rhythm.
            s_fCharCountdown = HIDDEN_TIME + HIDDEN_TIME_RANDOM * Random01();
        }
        break;
    }

    // Lines found in a page that has since been replaced are not touched.
    if (GUISys::GetMenuPageByID(PAGE_BACKGROUND) != s_pxMeasuredBackground)
        return;
    // Every slot: a missing line 0 would otherwise leave line 11 still.
    for (u32 i = 0; i < SCAN_LINES; ++i)
    {
        Orvan_GUIMenu_Root* pxLine = s_apxScanLines[i];
        if (!pxLine)
            continue;
        const Orvan_Vector_3 p = pxLine->GetLocalPos();
        f32 y = p.y - SCAN_LINE_SPEED * fTime;
        // The wrap height is added to y rather than assigned, which keeps the overshoot and with
        // it the even spacing.
        if (y < 0.0f)
            y += static_cast<f32>(s_uScanLineWrapY);
        pxLine->SetLocalPos(p.x, y, p.z);
    }
}

void Dosk_Menus::ResetBackground()
{
    s_eCharState = 0;
    s_fCharCountdown = 0.0f;
    s_fCharMoveVal = 0.0f;
    s_bCharEyeBlink = false;
    s_fCharEyeBlinkDelay = 0.0f;
    s_xCharOrgPos = {0.0f, 0.0f};
    s_xCharFinalPos = {0.0f, 0.0f};
    for (Orvan_GUIMenu_Root*& px : s_apxScanLines)
        px = nullptr;
    s_uScanLineCount = 0;
    s_uScanLineWrapY = 0;
    s_pxMeasuredBackground = nullptr;
}

void Dosk_Menus::PositionLinearInterpolate(Orvan_Vector_3* pxOut, const Orvan_Vector_2* pxFrom,
                                           const Orvan_Vector_2* pxTo, f32 t)
{
    if (!pxOut || !pxFrom || !pxTo)
        return;
    // Written so that a t that is not a number fails the first test and gives 0, the starting
    // point.
    const f32 f = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    *pxOut = Orvan_Vector_3(pxFrom->x + (pxTo->x - pxFrom->x) * f, pxFrom->y + (pxTo->y - pxFrom->y) * f, 0.0f);
}
