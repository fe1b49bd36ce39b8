// The gallery screens' carousel, the cliche screen, the movie screen and the
// trophy room.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/gui/Orvan_GUIMenu_Audio.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_Menu_Page.h"
#include "engine/gui/Orvan_GUIMenu_System.h"
#include "game/core/Dosk_Settings.h"
#include "game/core/Dosk_Episodes.h"
#include "game/cutscene/Dosk_FMV.h"
#include "game/frontend/Dosk_Episode_Descriptions.h"
#include "game/frontend/Dosk_Character_HUD.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_Menus_Registry.h"
#include "game/frontend/Dosk_PlayerProfile.h"

#include <cstdio>
#include <cstring>
#include <string>

// Drives three gallery screens (cliches, movies and trophies) through one shared sliding carousel,
// and fills in the text that goes with the current entry. A screen's Init command finds the page's
// elements, lays out five slots, works out what is unlocked and puts the carousel at rest. The
// matching update method then hands its entries to UpdateCarousel once per call, and the DeInit
// command restores sizes and clears the screen's active flag. The scroll value and its direction
// are shared by the three carousels, so one screen is expected to slide at a time. The console
// registration methods connect the commands, the unlock flags and the displayed indices to the
// menu pages.
f32 Dosk_Menus::s_fScroll = 0.0f;
// Zero means at rest. Negative is a slide towards the next entry, with s_fScroll running from 1
// down to 0; positive is one towards the previous entry, running from 0 up to 1.
f32 Dosk_Menus::s_fScrollDir = 0.0f;
Orvan_List<Dosk_Menus::Dosk_Movie_Item> Dosk_Menus::g_xMoviesUnlocked;
Dosk_Menus::Carousel Dosk_Menus::s_xMovies;
bool Dosk_Menus::s_bMoviesUpdate = false;
bool Dosk_Menus::s_bTrophyRoomActive = false;
// Holds the flags of the character the room was last opened for, not of all characters; the trophy
// Init command refills it from IsTrophyWon.
bool Dosk_Menus::s_bTrophyUnlocked[MAX_TROPHIES] = {};
Dosk_Menus::Carousel Dosk_Menus::s_xTrophies;
// Holds hashed text keys of places or episode titles, not level numbers. PlaceKey fills it when
// the cliche screen opens, and 0 stands for no key.
u32 Dosk_Menus::g_auClicheLevelList[NUM_CLICHES] = {};
bool Dosk_Menus::s_abClicheUnlocked[NUM_CLICHES] = {};
Dosk_Menus::Carousel Dosk_Menus::s_xCliches;
bool Dosk_Menus::s_bClicheUpdate = false;

namespace
{
using GUISys = Orvan_GUIMenu_System;
using M = Dosk_Menus;

// The x given to entries outside the visible window. It is also the starting value of the scroll
// positions, so a slot that a slide does not tween stays here until the slide ends.
constexpr f32 PARKED = -512.0f;
// Scroll units per unit of frame time. A slide covers a range of 1, so it lasts 1 / 5 = 0.2; at a
// frame time of 1/60 the scroll changes by about 0.083 a frame, roughly a dozen frames.
constexpr f32 SLIDE_SPEED = 5.0f;
constexpr f32 MOVIE_FADE_BAND = 20.0f;
constexpr f32 TROPHY_FADE_BAND = 50.0f;
constexpr f32 CLICHE_FADE_BAND = 50.0f;
constexpr u32 MOVIE_FIRST_ELEMENT = 0xD6FDC72B;
enum : u32
{
    BUTTON_PREVIOUS = 0x4,
    BUTTON_NEXT = 0x8,
    BUTTON_PAUSE = 0x20,
    SOUND_PLAY = 1,
    SOUND_PAUSE = 2,
    SOUND_MOVED = 3,
    SOUND_END = 4,
};

// --- Elements ---------------------------------------------------------------------------

Orvan_GUIMenu_Element_Base* AsElement(Orvan_GUIMenu_Root* px)
{
    // The type tag has to be checked before the downcast, since FindContainerObject can return
    // objects that are not elements. Those give null here, which makes SetSize skip them and
    // Measure report no size for them.
    if (!px)
        return nullptr;
    switch (px->GetType())
    {
    case Orvan_GUIMenu_Root::TYPE_ELEMENT_IMAGE:
    case Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT:
    case Orvan_GUIMenu_Root::TYPE_ELEMENT_PATH:
    case Orvan_GUIMenu_Root::TYPE_ELEMENT_STATUS_TEXT: return static_cast<Orvan_GUIMenu_Element_Base*>(px);
    default: return nullptr;
    }
}

Orvan_GUIMenu_Element_Text* AsText(Orvan_GUIMenu_Root* px)
{
    return px && px->GetType() == Orvan_GUIMenu_Root::TYPE_ELEMENT_TEXT ? static_cast<Orvan_GUIMenu_Element_Text*>(px)
                                                                        : nullptr;
}

Orvan_GUIMenu_Root* FindIn(Orvan_GUIMenu_Menu_Page* pxPage, u32 uID)
{
    return pxPage ? pxPage->FindContainerObject(uID) : nullptr;
}

void SetSize(Orvan_GUIMenu_Root* px, f32 fWidth, f32 fHeight)
{
    if (Orvan_GUIMenu_Element_Base* pxElement = AsElement(px))
        pxElement->SetDims(fWidth, fHeight);
}

void SetAlpha(Orvan_GUIMenu_Root* px, f32 fAlpha)
{
    if (px)
        px->SetColour(Orvan_RGBA(1.0f, 1.0f, 1.0f, fAlpha));
}

void Park(Orvan_GUIMenu_Root* px)
{
    if (px)
        px->SetLocalPos(PARKED, 0.0f, 0.0f);
}

// The entry's images at its base size times a scale.
void Resize(const M::Carousel_Entry& x, f32 fScale)
{
    for (Orvan_GUIMenu_Root* px : x.apxImages)
        SetSize(px, x.fBaseWidth * fScale, x.fBaseHeight * fScale);
}

// A movie is a single element, so the same object is both moved as the container and faded and
// resized as the image.
M::Carousel_Entry EntryOf(M::Dosk_Movie_Item& x)
{
    M::Carousel_Entry xEntry;
    xEntry.pxContainer = x.pxElement;
    xEntry.apxImages[0] = x.pxElement;
    xEntry.fBaseWidth = x.fBaseWidth;
    xEntry.fBaseHeight = x.fBaseHeight;
    return xEntry;
}

// Object 0 is the container that gets moved, while objects 1 and 2 are the images that get faded
// and resized. The ids in auID follow the same order.
M::Carousel_Entry EntryOf(M::Dosk_Gallery_Item& x)
{
    M::Carousel_Entry xEntry;
    xEntry.pxContainer = x.apxObject[0];
    xEntry.apxImages[0] = x.apxObject[1];
    xEntry.apxImages[1] = x.apxObject[2];
    xEntry.fBaseWidth = x.fBaseWidth;
    xEntry.fBaseHeight = x.fBaseHeight;
    return xEntry;
}

// --- The carousel -----------------------------------------------------------------------

struct Reference
{
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    f32 fWidth = 0.0f;
    f32 fHeight = 0.0f;
};

// A missing object measures as zero in position and size. An object that is no element keeps its
// position but has zero size, which Lay then treats as a side of no width.
Reference Measure(Orvan_GUIMenu_Root* px, bool bWorld)
{
    Reference x;
    if (!px)
        return x;
    x.xPosition = bWorld ? px->GetWorldPos() : px->GetLocalPos();
    if (const Orvan_GUIMenu_Element_Base* pxElement = AsElement(px))
    {
        x.fWidth = pxElement->GetDims().fWidth;
        x.fHeight = pxElement->GetDims().fHeight;
    }
    return x;
}

// Slots 1 to 3 from the reference objects, slot 0 one side width left of
// the screen and the scale of the centre; returns the side size. Slot 4 is
// the caller's. A side of no width enlarges nothing.
Reference Lay(M::Carousel& c, Orvan_GUIMenu_Menu_Page* pxPage, const u32 (&auRefs)[3], bool bWorld)
{
    const Reference xLeft = Measure(FindIn(pxPage, auRefs[0]), bWorld);
    const Reference xCentre = Measure(FindIn(pxPage, auRefs[1]), bWorld);
    const Reference xRight = Measure(FindIn(pxPage, auRefs[2]), bWorld);
    c.axPos[1] = xLeft.xPosition;
    c.axPos[2] = xCentre.xPosition;
    c.axPos[3] = xRight.xPosition;
    c.axPos[0] = Orvan_Vector_3(-xLeft.fWidth, c.axPos[1].y, 0.0f);
    // The extra scale that brings a side entry up to the centre's width. With a side 128 wide and
    // a centre 192 wide this is 192 / 128 - 1 = 0.5, and an entry drawn at 1 + 0.5 is 192 wide.
    // Heights use the same factor, so the centre object's own height plays no part.
    c.fScaleMax = xLeft.fWidth > 0.0f ? xCentre.fWidth / xLeft.fWidth - 1.0f : 0.0f;
    return xLeft;
}

// Slot 4 at the screen's right edge.
void PlaceRightOfTheScreen(M::Carousel& c)
{
    const f32 fScreenWidth = M::s_ePlatform == 0 ? 640.0f : static_cast<f32>(Orvan_Viewport::Width);
    c.axPos[4] = Orvan_Vector_3(fScreenWidth, c.axPos[3].y, 0.0f);
}

// Current 0, the first entry enlarged, nothing sliding.
void Rest(M::Carousel& c)
{
    c.iCurrent = 0;
    c.fOutgoingScaleAdd = 1.0f;
    c.fIncommingScaleAdd = 1.0f + c.fScaleMax;
    // These two are shared by the three carousels. Clearing them stops a slide left unfinished by
    // another screen from carrying on in this one.
    M::s_fScroll = 0.0f;
    M::s_fScrollDir = 0.0f;
}

// Opaque between slots 1 and 3, falling linearly to nothing over fBand on either side. With the
// left edge at 100 and a band of 20, x = 90 gives 0.5 and x = 80 gives 0. The band must not be
// zero, because it is the divisor.
f32 FadeAlpha(const M::Carousel& c, f32 x, f32 fBand)
{
    const f32 fLeftEdge = c.axPos[1].x;
    const f32 fRightEdge = c.axPos[3].x;
    const f32 fLeft = fLeftEdge - fBand;
    const f32 fRight = fRightEdge + fBand;
    if (x < fLeft || x > fRight)
        return 0.0f;
    if (x <= fLeftEdge)
        return (x - fLeft) / fBand;
    if (x >= fRightEdge)
        return (fRight - x) / fBand;
    return 1.0f;
}

// What differs between the screens. Either callback may be null, and both run inside
// UpdateCarousel before the entries are placed for that frame.
struct CarouselRules
{
    f32 fFadeBand;
    // After a press of next or previous, moved or not.
    void (*pfnMoved)(i32 iCurrent);
    // At rest with neither pressed: the other buttons.
    void (*pfnOtherButtons)(u32 uButtons);
};

// One frame of a carousel of iCount entries; forEach(f) hands f the entries
// in order until f returns false.
template <class ForEach> void UpdateCarousel(M::Carousel& c, i32 iCount, const CarouselRules& xRules, ForEach forEach)
{
    // Buttons are read only at rest, so a press during a slide is ignored and iCurrent cannot run
    // ahead of what is on screen. If next and previous are held together, next wins.
    if (M::s_fScrollDir == 0.0f)
    {
        const u32 uButtons = GUISys::s_uButtonInput;
        if (uButtons & (BUTTON_NEXT | BUTTON_PREVIOUS))
        {
            const bool bNext = (uButtons & BUTTON_NEXT) != 0;
            // The index changes at the start of the slide, not at its end. From here on slot 2
            // belongs to the new entry, and the slide draws each tweened slot starting from its
            // neighbour's position.
            c.iCurrent += bNext ? 1 : -1;
            M::s_fScrollDir = bNext ? -1.0f : 1.0f;
            M::s_fScroll = bNext ? 1.0f : 0.0f;
            // A press past either end puts the index back and cancels the slide, so nothing moves
            // and the end sound plays. With 5 entries and entry 4 current, next makes 5, which is
            // clamped to 4. iCount must be at least 1: with 0 the clamp would leave -1.
            const bool bBumped = bNext ? c.iCurrent >= iCount : c.iCurrent < 0;
            if (bBumped)
            {
                c.iCurrent = bNext ? iCount - 1 : 0;
                M::s_fScrollDir = 0.0f;
                M::s_fScroll = 0.0f;
            }
            Orvan_GUIMenu_Audio::Play(bBumped ? SOUND_END : SOUND_MOVED);
            if (xRules.pfnMoved)
                xRules.pfnMoved(c.iCurrent);
        }
        else if (xRules.pfnOtherButtons)
        {
            xRules.pfnOtherButtons(uButtons);
        }
    }

    // The window round the current entry.
    const i32 iFirst = c.iCurrent - 2 > 0 ? c.iCurrent - 2 : 0;
    // The current entry always lands in slot 2. For entry 0, iFirst is 0 and filling starts at
    // slot 2, leaving slots 0 and 1 unused. For entry 5, iFirst is 3 and filling starts at slot 0,
    // so entries 3 to 7 take slots 0 to 4.
    u32 uSlot = static_cast<u32>(2 - c.iCurrent > 0 ? 2 - c.iCurrent : 0);
    for (u32 k = 0; k < M::CAROUSEL_SLOTS; ++k)
    {
        // axItems is not cleared, so this flag is what keeps last frame's entry from being used
        // again in a slot that stays empty near either end of the list.
        c.abItemUsed[k] = false;
        c.axScrollPos[k].x = PARKED;
        c.axScrollPos[k].y = PARKED;
    }
    i32 iIndex = 0;
    // Each visited entry is parked and made transparent first; the ones in the window are given
    // their place and alpha again further down. The walk ends once slot 4 is filled, so entries
    // after that are not touched this frame and keep what they had.
    forEach([&](const M::Carousel_Entry& x) {
        Park(x.pxContainer);
        for (Orvan_GUIMenu_Root* px : x.apxImages)
            SetAlpha(px, 0.0f);
        // The increment has to happen for skipped entries too, as it counts the position in the
        // list. Returning true asks for the next entry.
        if (iIndex++ < iFirst)
            return true;
        if (uSlot < M::CAROUSEL_SLOTS)
        {
            c.axItems[uSlot] = x;
            c.abItemUsed[uSlot] = true;
            ++uSlot;
        }
        return uSlot < M::CAROUSEL_SLOTS;
    });

    // The slide.
    bool bEndedNext = false;
    // Remember that a slide finished in this frame. The direction is already zero by the time
    // sizes are set, and without these flags the last resize to the exact final scales would be
    // missed.
    bool bEndedPrevious = false;
    const f32 fOld = M::s_fScroll;
    if (M::s_fScrollDir < 0.0f)
    {
        // At a scroll of 1 slot k is drawn at slot k + 1, where its entry rested before the press,
        // and at 0 it is at its own place. At 0.25 it is a quarter of the way back towards k + 1.
        // Slot 4 has no neighbour to the right and stays parked during the slide.
        for (u32 k = 0; k + 1 < M::CAROUSEL_SLOTS; ++k)
            M::Movies_PosTween(&c.axScrollPos[k], &c.axPos[k + 1], &c.axPos[k], fOld);
        // The tween and the scales use the value from before this step, so the first frame of a
        // slide is drawn exactly where the entries were resting and there is no jump.
        M::s_fScroll += SLIDE_SPEED * M::s_fScrollDir * Orvan_Timers::s_fFrameTime;
        c.fOutgoingScaleAdd = fOld * c.fScaleMax;
        c.fIncommingScaleAdd = (1.0f - fOld) * c.fScaleMax;
        // An overshoot is cut off and the slide ends in the same frame. Landing exactly on 0 takes
        // one more frame, whose tween already gives the resting positions.
        if (M::s_fScroll < 0.0f)
        {
            M::s_fScroll = 0.0f;
            M::s_fScrollDir = 0.0f;
            c.fIncommingScaleAdd = c.fScaleMax;
            c.fOutgoingScaleAdd = 0.0f;
            bEndedNext = true;
        }
    }
    else if (M::s_fScrollDir > 0.0f)
    {
        // The mirror case: at 0 slot k is drawn at slot k - 1 and at 1 it is at its own place.
        // Slot 0 has no neighbour to the left and stays parked until the slide ends.
        for (u32 k = 1; k < M::CAROUSEL_SLOTS; ++k)
            M::Movies_PosTween(&c.axScrollPos[k], &c.axPos[k], &c.axPos[k - 1], fOld);
        M::s_fScroll += SLIDE_SPEED * M::s_fScrollDir * Orvan_Timers::s_fFrameTime;
        c.fIncommingScaleAdd = fOld * c.fScaleMax;
        c.fOutgoingScaleAdd = (1.0f - fOld) * c.fScaleMax;
        if (M::s_fScroll > 1.0f)
        {
            M::s_fScroll = 1.0f;
            M::s_fScrollDir = 0.0f;
            c.fIncommingScaleAdd = c.fScaleMax;
            c.fOutgoingScaleAdd = 0.0f;
            bEndedPrevious = true;
        }
    }

    // Place, fade and size.
    const Orvan_Vector_3* axAt = M::s_fScrollDir != 0.0f ? c.axScrollPos : c.axPos;
    // With the direction at zero the entries take the fixed slot positions, and this includes the
    // frame in which a slide ends. Overshoot in the scroll therefore never reaches the screen.
    for (u32 k = 0; k < M::CAROUSEL_SLOTS; ++k)
    {
        if (!c.abItemUsed[k])
            continue;
        if (c.axItems[k].pxContainer)
            c.axItems[k].pxContainer->SetLocalPos(axAt[k]);
        const f32 fAlpha = FadeAlpha(c, axAt[k].x, xRules.fFadeBand);
        for (Orvan_GUIMenu_Root* px : c.axItems[k].apxImages)
            SetAlpha(px, fAlpha);
    }
    // Sizes are touched only while sliding or in the frame a slide ends. At rest the entries keep
    // their last size, which is why the Init commands must enlarge the first entry themselves.
    const bool bTowardsNext = M::s_fScrollDir < 0.0f || bEndedNext;
    const bool bTowardsPrevious = M::s_fScrollDir > 0.0f || bEndedPrevious;
    if (bTowardsNext || bTowardsPrevious)
    {
        if (c.abItemUsed[2])
            Resize(c.axItems[2], 1.0f + c.fIncommingScaleAdd);
        // The entry that was current has moved one slot over: to slot 1 after next, to slot 3
        // after previous. With fScaleMax at 0.5 and the scroll at 0.4 on the way to next, it is
        // sized at 1.2 while slot 2 is at 1.3.
        const u32 uOutgoing = bTowardsNext ? 1 : 3;
        if (c.abItemUsed[uOutgoing])
            Resize(c.axItems[uOutgoing], 1.0f + c.fOutgoingScaleAdd);
    }
}

bool Help(bool bHelp, const char* pszText) { return M::PrintHelp(bHelp, nullptr, pszText); }

// Flags "<name>_1" to "<name>_<count>" for the pages.
void RegisterNumberedFlags(const char* pszFormat, bool* pbFlags, u32 uCount)
{
    for (u32 i = 0; i < uCount; ++i)
    {
        char acName[32];
        std::snprintf(acName, sizeof(acName), pszFormat, static_cast<unsigned int>(i + 1));
        // Widens the name character by character, which is right for plain ASCII names. The string
        // lives for one pass of the loop, while pbFlags[i] is registered by address and must
        // outlive the registration.
        const std::u16string xName(acName, acName + std::char_traits<char>::length(acName));
        Dosk_Menus_Registry::Var(xName.c_str(), &pbFlags[i]);
    }
}

// --- Text -------------------------------------------------------------------------------

const Orvan_WChar* String(u32 uPage, const char* pszKey)
{
    return Orvan_HashedLocalisedText::GetString(uPage, Orvan_GetHashID(pszKey));
}

void AppendText(std::u16string& rx, const Orvan_WChar* psz)
{
    // A missing string appends nothing, so callers can pass the result of a text lookup without
    // checking it.
    while (psz && *psz)
        rx.push_back(*psz++);
}

void AppendNumber(std::u16string& rx, int i)
{
    char ac[16];
    std::snprintf(ac, sizeof(ac), "%d", i);
    for (const char* p = ac; *p; ++p)
        rx.push_back(static_cast<Orvan_WChar>(*p));
}

// --- Cliches ----------------------------------------------------------------------------

constexpr u32 CLICHE_FIRST_IDS[3] = {0x263074F6, 0xD0894AA4, 0xE2B2EA7D};
// Where each cliche is found: an episode's number, or a place.
enum : i8
{
    // Negative values let places share one i8 with episode numbers, which start at 1. Zero belongs
    // to neither, and PlaceKey answers it with no key.
    PLACE_HOUSE = -1,
    PLACE_GARDEN = -2,
    PLACE_GAMEHUB = -3,
    PLACE_GLOBAL = -4,
};
constexpr i8 CLICHE_PLACES[M::NUM_CLICHES] = {
    1,  1,  PLACE_HOUSE, 2,  2,  3,  4,  5,  5,  6,  6,  PLACE_GARDEN, 7,  8,  9,  10,
    PLACE_GAMEHUB, PLACE_GAMEHUB, PLACE_HOUSE, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, PLACE_GLOBAL,
};

// The text key of a place, or of an episode's title: "MENU_EPISODE_NAME_"
// and its level code after the underscore (none while the code is unknown).
u32 PlaceKey(i8 iPlace)
{
    switch (iPlace)
    {
    case PLACE_HOUSE: return Orvan_GetHashID("DOSK_LOCATION_HOUSE");
    case PLACE_GARDEN: return Orvan_GetHashID("DOSK_LOCATION_GARDEN");
    case PLACE_GAMEHUB: return Orvan_GetHashID("DOSK_LOCATION_GAMEHUB");
    case PLACE_GLOBAL: return Orvan_GetHashID("DOSK_GLOBAL");
    default: break;
    }
    // Episode numbers start at 1 but the episode tables are indexed from 0, hence the subtraction.
    // The range test has to come first so that 0 or an unlisted negative value is not turned into
    // a huge unsigned index.
    if (iPlace < 1 || !Dosk_Episodes::GetCode(static_cast<u32>(iPlace - 1))[0])
        return 0;
    char acKey[64];
    Dosk_Episode_Descriptions::GetEpisodeTitleKey(static_cast<u32>(iPlace - 1), acKey, sizeof(acKey));
    return Orvan_GetHashID(acKey);
}

// "FE_Clich\xE9_%02d" and the like: single-byte keys with e-acute, hashed as
// they stand.
u32 ClicheKey(const char* pszFormat, unsigned int uNumber)
{
    char acKey[32];
    std::snprintf(acKey, sizeof(acKey), pszFormat, uNumber);
    return Orvan_GetHashID(acKey);
}

void ClicheMoved(i32 iCurrent) { M::Cliche_UpdateTextDetails(static_cast<unsigned int>(iCurrent)); }

bool Cmd_InitClicheScreen(bool bHelp)
{
    if (Help(bHelp, "Sets up the data for the Cliche Screen."))
        return true;
    M::s_eTitleType = 0;
    M::s_eCalloutType = 7;
    M::s_bClicheUpdate = true;
    M::Carousel& c = M::s_xCliches;
    Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(M::PAGE_CLICHES);
    // The layout comes first because the entries below take their base size from the left
    // reference object, and the enlarged first entry needs fScaleMax.
    const Reference xSide = Lay(c, pxPage, {M::CLICHE_LEFT, M::CLICHE_CENTRE, M::CLICHE_RIGHT}, false);
    PlaceRightOfTheScreen(c);

    const Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    int iUnlocked = 0;
    for (u32 i = 0; i < M::NUM_CLICHES; ++i)
    {
        M::Dosk_Gallery_Item& x = M::g_axClicheList[i];
        for (u32 k = 0; k < 3; ++k)
            x.apxObject[k] = FindIn(pxPage, x.auID[k]);
        x.fBaseWidth = xSide.fWidth;
        x.fBaseHeight = xSide.fHeight;
        Resize(EntryOf(x), 1.0f);
        M::g_auClicheLevelList[i] = PlaceKey(CLICHE_PLACES[i]);
        // Collected bits are numbered from 1, so cliche 0 is bit 1. The cheat is tested first and
        // unlocks the cliche even when there is no profile.
        M::s_abClicheUnlocked[i] =
            M::IsCheatEnabled(1) || (pxProfile && Dosk_PlayerProfile::IsBitSet(pxProfile->GetClichesCollectedBitField(),
                                                                               i + 1, Dosk_PlayerProfile::CLICHES));
        iUnlocked += M::s_abClicheUnlocked[i] ? 1 : 0;
    }
    Rest(c);
    // This must follow the loop, which has just put the entries back to scale 1. No slide runs on
    // opening, so UpdateCarousel would not enlarge the first entry.
    Resize(EntryOf(M::g_axClicheList[0]), 1.0f + c.fScaleMax);
    for (M::Dosk_Gallery_Item& x : M::g_axClicheList)
        Park(x.apxObject[0]);
    // Reads the unlock flags and place keys, so it can run only after the loop above has filled
    // them.
    M::Cliche_UpdateTextDetails(0);

    if (Orvan_GUIMenu_Element_Text* pxCounter = AsText(FindIn(pxPage, M::CLICHE_COUNTER)))
    {
        std::u16string xCounter;
        AppendText(xCounter, Orvan_HashedLocalisedText::GetString(pxCounter->GetTextPage(), M::CLICHE_COUNTER_LABEL));
        AppendNumber(xCounter, iUnlocked);
        if (xCounter.size() > 128)
            xCounter.resize(128);
        pxCounter->SetText(xCounter.c_str());
    }
    return true;
}

bool Cmd_DeInitClicheScreen(bool bHelp)
{
    if (Help(bHelp, "shutdown the Cliche Screen."))
        return true;
    // The object pointers were looked up when the screen opened, so they are used only while the
    // flag says it is still open. A second DeInit therefore changes no sizes.
    if (M::s_bClicheUpdate)
        for (M::Dosk_Gallery_Item& x : M::g_axClicheList)
            Resize(EntryOf(x), 1.0f);
    M::s_bClicheUpdate = false;
    return true;
}

// --- Movies -----------------------------------------------------------------------------

M::Dosk_Movie_Item* UnlockedMovie(i32 iIndex)
{
    i32 i = 0;
    for (auto* pxNode = M::g_xMoviesUnlocked.GetHead(); pxNode; pxNode = pxNode->pxNext, ++i)
        if (i == iIndex)
            return pxNode->pxData;
    return nullptr;
}

void MovieMoved(i32 iCurrent) { M::Movies_UpdateTextDetails(static_cast<unsigned int>(iCurrent)); }

bool Cmd_InitMoviesScreen(bool bHelp)
{
    if (Help(bHelp, "Sets up the data for the Movies Screen."))
        return true;
    M::Carousel& c = M::s_xMovies;
    Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(M::PAGE_MOVIES);
    const Reference xSide = Lay(c, pxPage, {M::MOVIE_LEFT, M::MOVIE_CENTRE, M::MOVIE_RIGHT}, false);
    PlaceRightOfTheScreen(c);
    M::s_eTitleType = 0;
    M::s_eCalloutType = 0;
    M::s_bMoviesUpdate = true;

    M::g_xMoviesUnlocked.Clear();
    const Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0);
    // The table is walked backwards because PushHead puts each movie in front of the earlier ones.
    // If rows 0, 2 and 5 are unlocked they are pushed as 5, 2, 0, and the list reads 0, 2, 5 in
    // table order.
    for (i32 i = M::NUM_MOVIES - 1; i >= 0; --i)
    {
        M::Dosk_Movie_Item& x = M::g_axMoviesList[i];
        // Without the page an element found at an earlier opening may be gone.
        x.pxElement = FindIn(pxPage, x.uElementID);
        if (pxPage)
        {
            SetSize(x.pxElement, xSide.fWidth, xSide.fHeight);
            x.fBaseWidth = xSide.fWidth;
            x.fBaseHeight = xSide.fHeight;
        }
        // iEpisode counts from 1 while IsLevelComplete takes an index from 0. One finished episode
        // unlocks every movie row carrying its number.
        const bool bDone = pxProfile && pxProfile->IsLevelComplete(static_cast<unsigned int>(x.iEpisode - 1));
        if (bDone || M::IsCheatEnabled(0))
            M::g_xMoviesUnlocked.PushHead(&x);
    }
    M::s_eCalloutType = M::g_xMoviesUnlocked.GetCount() == 0 ? 7 : 10;

    Rest(c);
    if (M::Dosk_Movie_Item* pxFirst = UnlockedMovie(0))
        SetSize(pxFirst->pxElement, pxFirst->fBaseWidth * (1.0f + c.fScaleMax),
                pxFirst->fBaseHeight * (1.0f + c.fScaleMax));
    else
        c.iDisplayCurrent = 0;
    for (M::Dosk_Movie_Item& x : M::g_axMoviesList)
        Park(x.pxElement);
    M::Movies_UpdateTextDetails(0);
    return true;
}

bool Cmd_DeInitMoviesScreen(bool bHelp)
{
    if (Help(bHelp, "shutdown the Movies Screen."))
        return true;
    // Elements are only those of a screen still open: after a level change
    // the ones found at its opening are gone.
    if (M::s_bMoviesUpdate)
        for (M::Dosk_Movie_Item& x : M::g_axMoviesList)
            SetSize(x.pxElement, x.fBaseWidth, x.fBaseHeight);
    M::s_bMoviesUpdate = false;
    // Once the list is empty, Movies_Update and PlayCurrentMovie return without doing anything.
    M::g_xMoviesUnlocked.Clear();
    return true;
}

bool Cmd_PlayFMV(bool bHelp)
{
    if (M::PrintHelp(bHelp, "Menu.PlayFMV", "    Plays a movie selected in the movie frontend menu."))
        return true;
    M::PlayCurrentMovie();
    return true;
}

// --- Trophies ---------------------------------------------------------------------------

u32 ID(const char* pszFormat, const char* pszCharacter, u32 uRow)
{
    char ac[64];
    std::snprintf(ac, sizeof(ac), pszFormat, pszCharacter, static_cast<unsigned int>(uRow));
    return Orvan_GetHashID(ac);
}

// The rows of a character's table: ids of the trophy page's elements
// "<character>Trophy<n>", "<character>TrophyImage<n>" and
// "<character>TrophyShine<n>" (n from 1), and the level index.
template <u32 N> struct TrophyTable
{
    M::Dosk_Gallery_Item axItems[N];
    u32 auDescriptions[N];
};

template <class HUD, u32 N> TrophyTable<N> MakeTrophies(const char* pszCharacter)
{
    // Runs during static initialisation of the global tables below, so the collectible rows and
    // episode titles it reads must not depend on dynamic initialisers in other source files, whose
    // order is not fixed.
    TrophyTable<N> x{};
    for (u32 t = 0; t < N; ++t)
    {
        M::Dosk_Gallery_Item& r = x.axItems[t];
        r.auID[0] = ID("%sTrophy%u", pszCharacter, t + 1);
        r.auID[1] = ID("%sTrophyImage%u", pszCharacter, t + 1);
        r.auID[2] = ID("%sTrophyShine%u", pszCharacter, t + 1);
        r.iLevel = static_cast<i32>(t);
        // A negative episode leaves the title part of the key empty instead of indexing the
        // episode table with it.
        const i32 iEpisode = HUD::s_axCollectibles[t].iEpisode;
        char acKey[96];
        std::snprintf(acKey, sizeof(acKey), "FE_Trophy_%s_%s_XEN", pszCharacter,
                      iEpisode >= 0 ? Dosk_Episodes::GetTitle(static_cast<u32>(iEpisode)) : "");
        x.auDescriptions[t] = Orvan_GetHashID(acKey);
    }
    return x;
}

TrophyTable<11> g_xPimmTrophies = MakeTrophies<Dosk_Pimm_HUD, 11>("Pimm");
TrophyTable<7> g_xYelaTrophies = MakeTrophies<Dosk_Yela_HUD, 7>("Yela");
TrophyTable<10> g_xDorbTrophies = [] {
    TrophyTable<10> x = MakeTrophies<Dosk_Dorb_HUD, 10>("Dorb");
    // Dorb's page names its first trophy's elements differently.
    constexpr u32 DORB_FIRST[3] = {0x483AC214, 0xCE386113, 0x2A7BCCA7};
    // The container ids of all ten rows are consecutive numbers from the first one, replacing the
    // hashes of the names. For images and shines only row 0 is replaced; rows 1 to 9 keep their
    // hashed ids.
    for (u32 t = 0; t < 10; ++t)
        x.axItems[t].auID[0] = DORB_FIRST[0] + t;
    x.axItems[0].auID[1] = DORB_FIRST[1];
    x.axItems[0].auID[2] = DORB_FIRST[2];
    return x;
}();
TrophyTable<3> g_xTruneTrophies = MakeTrophies<Dosk_Trune_HUD, 3>("Trune");

// Whether every collectible of a character's level (its table row) is in the
// profile's field; a level without any is won.
template <class HUD> bool AllCollected(i32 iRow, const u8* pucBits, u32 uBitCount)
{
    // The bit list ends at the first -1. If a row gives bits 4, 5 and then -1, both 4 and 5 must
    // be set; if its first answer is -1 the result is true at once. At most 16 collectibles are
    // looked at.
    for (int n = 0; n < 16; ++n)
    {
        const int iBit = HUD::GetCollectibleBitIndex(iRow, n);
        if (iBit == -1)
            return true;
        if (!Dosk_PlayerProfile::IsBitSet(pucBits, static_cast<unsigned int>(iBit), uBitCount))
            return false;
    }
    return true;
}

// The character the room was opened for: the rows found then are the ones
// used until it closes, whatever "Trophy.CharIndex" becomes meanwhile.
u32 g_uRoomCharacter = 0;

// Null when the stored character is out of range. The callers test for that before touching the
// table.
const M::Dosk_Trophy_Info* RoomInfo()
{
    return g_uRoomCharacter < M::TROPHY_CHARACTERS ? &M::g_axTrophyInfo[g_uRoomCharacter] : nullptr;
}

void UpdateTrophyDescription(i32 iCurrent)
{
    const M::Dosk_Trophy_Info* pxInfo = RoomInfo();
    Orvan_GUIMenu_Element_Text* pxText = AsText(FindIn(GUISys::GetMenuPageByID(M::PAGE_TROPHY_ROOM), M::TROPHY_DESCRIPTION));
    // The unlock flags and descriptions are indexed with iCurrent, so it is checked against the
    // character's own count first, which can be as low as 3.
    if (!pxInfo || !pxText || iCurrent < 0 || static_cast<u32>(iCurrent) >= pxInfo->uCount)
        return;
    const bool bWon = static_cast<u32>(iCurrent) < M::MAX_TROPHIES && M::s_bTrophyUnlocked[iCurrent];
    pxText->SetTextID(bWon ? pxInfo->puDescriptions[iCurrent] : 0);
}

// Called by UpdateCarousel, and only at rest, so the room cannot be paused in the middle of a
// slide. After this returns the same UpdateCarousel call still goes on to place the entries for
// the frame.
void TrophyPause(u32 uButtons)
{
    if (!(uButtons & BUTTON_PAUSE))
        return;
    // The flag is raised before the page is closed and stays up only if the pause really begins.
    // The pause sound waits for that as well.
    M::s_bPausedWhileTrophyScreenOn = true;
    GUISys::CloseMenuPage(M::PAGE_TROPHY_ROOM);
    if (!M::BeginPauseSequence(GUISys::s_uControlMapIndexInUse))
    {
        // A refused pause would leave neither the room nor the pause menu.
        M::s_bPausedWhileTrophyScreenOn = false;
        GUISys::OpenMenuPageIfPresent(M::PAGE_TROPHY_ROOM, true, false);
        return;
    }
    Orvan_GUIMenu_Audio::Play(SOUND_PAUSE);
}

// Acts whatever the help flag says: the page runs it on opening.
bool Cmd_InitTrophyScreen(bool)
{
    M::s_bTrophyRoomActive = true;
    // Copied once here, because the console variable can change while the room is open. Closing
    // must restore the same rows that opening found.
    g_uRoomCharacter = M::s_eTrophyCharacter;
    const M::Dosk_Trophy_Info* pxInfo = RoomInfo();
    if (!pxInfo)
        return true;
    M::Carousel& c = M::s_xTrophies;
    Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(M::PAGE_TROPHY_ROOM);
    const bool bPimm = g_uRoomCharacter == 0;
    const u32 auPimm[3] = {M::TROPHY_PIMM_LEFT, M::TROPHY_PIMM_CENTRE, M::TROPHY_PIMM_RIGHT};
    const u32 auOthers[3] = {M::TROPHY_LEFT, M::TROPHY_CENTRE, M::TROPHY_RIGHT};
    // The trophy room measures its reference objects in world coordinates, unlike the other two
    // screens, and Pimm's page objects have their own set of reference ids.
    const Reference xSide = Lay(c, pxPage, bPimm ? auPimm : auOthers, true);
    // Mirrored: as far right of slot 3 as slot 0 is left of slot 1.
    const f32 fGap = c.axPos[1].x - c.axPos[0].x;
    // With slot 1 at x = 100 and a side width of 128, slot 0 is at -128 and the gap is 228, so
    // slot 4 lies 228 to the right of slot 3. The absolute value keeps it on the right whatever
    // the sign of the gap.
    c.axPos[4] = Orvan_Vector_3(c.axPos[3].x + (fGap < 0.0f ? -fGap : fGap), c.axPos[3].y, 0.0f);

    // The second limit protects s_bTrophyUnlocked, which has MAX_TROPHIES entries, should a
    // character's table ever be longer.
    for (u32 t = 0; t < pxInfo->uCount && t < M::MAX_TROPHIES; ++t)
    {
        M::Dosk_Gallery_Item& x = pxInfo->pxTrophies[t];
        for (u32 i = 0; i < 3; ++i)
            x.apxObject[i] = FindIn(pxPage, x.auID[i]);
        if (pxPage)
        {
            SetSize(x.apxObject[1], xSide.fWidth, xSide.fHeight);
            SetSize(x.apxObject[2], xSide.fWidth, xSide.fHeight);
            x.fBaseWidth = xSide.fWidth;
            x.fBaseHeight = xSide.fHeight;
        }
        M::s_bTrophyUnlocked[t] = M::IsTrophyWon(g_uRoomCharacter, t);
    }
    Rest(c);
    // Needs at least one trophy in the character's table; the shortest one has 3.
    Resize(EntryOf(pxInfo->pxTrophies[0]), 1.0f + c.fScaleMax);
    for (u32 t = 0; t < pxInfo->uCount; ++t)
        Park(pxInfo->pxTrophies[t].apxObject[0]);
    UpdateTrophyDescription(0);
    return true;
}

bool Cmd_DeInitTrophyScreen(bool bHelp)
{
    if (Help(bHelp, "Shutdown the trophy screen."))
        return true;
    // The table must be fetched before the flag is cleared, because the flag decides whether the
    // pointers found at opening may be used. If the room is not open this is null and the loop
    // does nothing.
    const M::Dosk_Trophy_Info* pxInfo = M::s_bTrophyRoomActive ? RoomInfo() : nullptr;
    M::s_bTrophyRoomActive = false;
    for (u32 t = 0; pxInfo && t < pxInfo->uCount; ++t)
        Resize(EntryOf(pxInfo->pxTrophies[t]), 1.0f);
    return true;
}

} // namespace

M::Dosk_Trophy_Info Dosk_Menus::g_axTrophyInfo[TROPHY_CHARACTERS] = {
    {0, 11, g_xPimmTrophies.axItems, g_xPimmTrophies.auDescriptions},
    {1, 7, g_xYelaTrophies.axItems, g_xYelaTrophies.auDescriptions},
    {2, 10, g_xDorbTrophies.axItems, g_xDorbTrophies.auDescriptions},
    {3, 3, g_xTruneTrophies.axItems, g_xTruneTrophies.auDescriptions},
};

namespace
{
// Movie names: the episode's level code, "_" and these numbers.
constexpr const char* MOVIE_NUMBERS[M::NUM_MOVIES] = {
    "01", "02", "01", "02", "03", "01", "02", "01", "02", "01", "02", "03", "01", "02", "03", "01", "02", "01", "02",
    "01", "02", "01", "02", "03", "01", "02", "01", "02", "01", "02", "01", "01c", "01", "02", "03", "01", "02",
};
// The number n of each row's title key "MENU_MOVIE_<n>" and its episode.
constexpr u8 MOVIE_KEYS[M::NUM_MOVIES][2] = {
    {1, 1},   {2, 1},   {31, 2},  {3, 2},   {4, 2},   {5, 3},   {6, 3},   {7, 4},   {8, 4},   {9, 5},
    {10, 5},  {32, 5},  {11, 6},  {12, 6},  {33, 6},  {13, 7},  {14, 7},  {15, 8},  {16, 8},  {17, 9},
    {18, 9},  {19, 10}, {34, 10}, {35, 10}, {20, 11}, {21, 11}, {22, 12}, {23, 12}, {24, 13}, {25, 13},
    {26, 14}, {27, 14}, {36, 15}, {28, 15}, {29, 15}, {30, 16}, {37, 16},
};
} // namespace

// Starts empty and is filled by the initialiser below, which has to stay after this definition in
// the same source file.
M::Dosk_Movie_Item Dosk_Menus::g_axMoviesList[NUM_MOVIES] = {};

namespace
{
// The movie table's keys are name hashes, made once at start-up.
char g_aacMovieFiles[M::NUM_MOVIES][16];
// The value is never the point: defining this constant runs the function once at start-up. Row i
// of both tables describes one movie, so they must be kept in step when a movie is added or moved.
const bool g_bMoviesListMade = [] {
    for (u32 i = 0; i < M::NUM_MOVIES; ++i)
    {
        // The third row has number 01, key 31 and episode 2, so its file is episode 2's level code
        // followed by "_01" and its title key is MENU_MOVIE_31. The level code is looked up with
        // the episode number less one.
        std::snprintf(g_aacMovieFiles[i], sizeof(g_aacMovieFiles[i]), "%s_%s",
                      Dosk_Episodes::GetCode(MOVIE_KEYS[i][1] - 1u), MOVIE_NUMBERS[i]);
        char acKey[32];
        std::snprintf(acKey, sizeof(acKey), "MENU_MOVIE_%u", static_cast<unsigned int>(MOVIE_KEYS[i][0]));
        // Element ids are consecutive from the first one, so the row order must match the page's
        // numbering. The file name is stored as a pointer into g_aacMovieFiles, which lives as
        // long as the program.
        M::g_axMoviesList[i] = {MOVIE_FIRST_ELEMENT + i, nullptr, Orvan_GetHashID(acKey), 0.0f, 0.0f, g_aacMovieFiles[i],
                                MOVIE_KEYS[i][1]};
    }
    return true;
}();
} // namespace

// The three ids in each row are filled at start-up by the initialiser below; the objects and base
// sizes stay empty until the cliche screen is opened.
M::Dosk_Gallery_Item Dosk_Menus::g_axClicheList[NUM_CLICHES] = {};

namespace
{
// Numbered elements of the cliche page, from the first row's ids.
const bool g_bClicheListMade = [] {
    for (u32 i = 0; i < M::NUM_CLICHES; ++i)
        M::g_axClicheList[i] = {{CLICHE_FIRST_IDS[0] + i, CLICHE_FIRST_IDS[1] + i, CLICHE_FIRST_IDS[2] + i},
                                {nullptr, nullptr, nullptr},
                                0.0f,
                                0.0f,
                                0};
    return true;
}();
} // namespace

void Dosk_Menus::Cliche_Update()
{
    if (!s_bClicheUpdate)
        return;
    // Shown counting from 1. It is taken before the buttons are handled, so a press shows in this
    // number on the next update.
    s_xCliches.iDisplayCurrent = s_xCliches.iCurrent + 1;
    const CarouselRules xRules = {CLICHE_FADE_BAND, ClicheMoved, nullptr};
    UpdateCarousel(s_xCliches, static_cast<i32>(NUM_CLICHES), xRules, [](auto f) {
        // The visitor returns false once the window is full, and the loop must obey it and stop.
        // The other two screens follow the same contract.
        for (Dosk_Gallery_Item& x : g_axClicheList)
            if (!f(EntryOf(x)))
                return;
    });
}

void Dosk_Menus::Cliche_UpdateTextDetails(unsigned int uIndex)
{
    Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(PAGE_CLICHES);
    Orvan_GUIMenu_Element_Text* pxTitle = AsText(FindIn(pxPage, CLICHE_TITLE));
    Orvan_GUIMenu_Element_Text* pxDescription = AsText(FindIn(pxPage, CLICHE_DESCRIPTION));
    if (!pxTitle || uIndex >= NUM_CLICHES)
        return;
    const u32 uTextPage = pxTitle->GetTextPage();
    // A locked cliche shows the prefix and the place where it can be found, and its description is
    // cleared so that the previous entry's text does not remain.
    if (!s_abClicheUnlocked[uIndex])
    {
        std::u16string xTitle;
        AppendText(xTitle, Orvan_HashedLocalisedText::GetString(uTextPage, CLICHE_LOCKED_PREFIX));
        AppendText(xTitle, Orvan_HashedLocalisedText::GetString(uTextPage, g_auClicheLevelList[uIndex]));
        if (xTitle.size() > 256)
            xTitle.resize(256);
        pxTitle->SetText(xTitle.c_str());
        if (pxDescription)
            pxDescription->ClearText();
        return;
    }
    // Text keys count from 01, so index 0 reads the key ending in 01. A title that is not found is
    // shown as empty text.
    const Orvan_WChar* pszTitle = Orvan_HashedLocalisedText::GetString(uTextPage, ClicheKey("FE_Clich\xE9_%02u", uIndex + 1));
    pxTitle->SetText(pszTitle ? pszTitle : u"");
    if (pxDescription)
    {
        // The literal is split on purpose. A hex escape takes in every hex digit that follows, so
        // without the break the D and e of "Desc" would become part of the character code.
        const Orvan_WChar* pszText =
            Orvan_HashedLocalisedText::GetString(uTextPage, ClicheKey("FE_Clich\xE9" "Desc_%02u", uIndex + 1));
        pxDescription->SetText(pszText ? pszText : u"");
    }
}

// Linear from pxFrom at 0 to pxTo at 1, with t clamped and z set to 0. From x = 100 to x = 200 at
// 0.25 gives 125. The target comes before the start in the parameter list, which is easy to swap
// by mistake.
void Dosk_Menus::Movies_PosTween(Orvan_Vector_3* pxOut, const Orvan_Vector_3* pxTo, const Orvan_Vector_3* pxFrom, f32 t)
{
    if (!pxOut || !pxTo || !pxFrom)
        return;
    if (t <= 0.0f)
        *pxOut = Orvan_Vector_3(pxFrom->x, pxFrom->y, 0.0f);
    else if (t >= 1.0f)
        *pxOut = Orvan_Vector_3(pxTo->x, pxTo->y, 0.0f);
    else
        *pxOut = Orvan_Vector_3(pxFrom->x * (1.0f - t) + pxTo->x * t, pxFrom->y * (1.0f - t) + pxTo->y * t, 0.0f);
}

// Forgets the state of all three screens without touching any element. With the three active flags
// cleared, a DeInit command that runs later skips its resizing and so does not use pointers from
// the old pages.
void Dosk_Menus::ResetCarousels()
{
    s_xMovies = Carousel();
    s_xTrophies = Carousel();
    s_xCliches = Carousel();
    s_bClicheUpdate = false;
    s_fScroll = 0.0f;
    s_fScrollDir = 0.0f;
    s_bMoviesUpdate = false;
    s_bTrophyRoomActive = false;
    g_xMoviesUnlocked.Clear();
}

void Dosk_Menus::Movies_Update()
{
    // An empty list must stop here, since UpdateCarousel's clamping needs at least one entry.
    if (!s_bMoviesUpdate || g_xMoviesUnlocked.GetCount() == 0)
        return;
    // Unlike the other two screens, the displayed index here is the episode number of the current
    // movie, so it can stay the same from one movie to the next.
    if (const Dosk_Movie_Item* pxCurrent = UnlockedMovie(s_xMovies.iCurrent))
        s_xMovies.iDisplayCurrent = pxCurrent->iEpisode;
    const CarouselRules xRules = {MOVIE_FADE_BAND, MovieMoved, nullptr};
    UpdateCarousel(s_xMovies, static_cast<i32>(g_xMoviesUnlocked.GetCount()), xRules, [](auto f) {
        for (auto* pxNode = g_xMoviesUnlocked.GetHead(); pxNode; pxNode = pxNode->pxNext)
            if (!f(EntryOf(*pxNode->pxData)))
                return;
    });
}

void Dosk_Menus::Movies_UpdateTextDetails(unsigned int uIndex)
{
    Orvan_GUIMenu_Menu_Page* pxPage = GUISys::GetMenuPageByID(PAGE_MOVIES);
    if (!pxPage)
        return;
    Orvan_GUIMenu_Element_Text* pxCounter = AsText(FindIn(pxPage, MOVIE_COUNTER));
    Orvan_GUIMenu_Element_Text* pxTitle = AsText(FindIn(pxPage, MOVIE_TITLE));
    // The text page comes from the counter element when there is one, and the title lookup below
    // uses the same page, so a missing counter still leaves the title with a usable page.
    const u32 uTextPage = pxCounter ? pxCounter->GetTextPage() : static_cast<u32>(TEXT_PAGE_FRONTEND);
    const u32 uCount = g_xMoviesUnlocked.GetCount();
    if (uCount == 0)
    {
        if (pxCounter)
            pxCounter->SetText(String(uTextPage, "MENU_NO_MOVIE") ? String(uTextPage, "MENU_NO_MOVIE") : u"");
        if (pxTitle)
            pxTitle->ClearText();
        return;
    }
    if (pxCounter)
    {
        std::u16string xCounter;
        // Builds text of the form "2 of 7": the index counted from 1, the localised middle word,
        // and the number of unlocked movies, not the size of the whole table.
        AppendNumber(xCounter, static_cast<int>(uIndex) + 1);
        xCounter.push_back(u' ');
        AppendText(xCounter, String(uTextPage, "HUD_COLLECTIBLE_OF"));
        xCounter.push_back(u' ');
        AppendNumber(xCounter, static_cast<int>(uCount));
        if (xCounter.size() > 256)
            xCounter.resize(256);
        pxCounter->SetText(xCounter.c_str());
    }
    const Dosk_Movie_Item* pxMovie = UnlockedMovie(static_cast<i32>(uIndex));
    if (pxTitle && pxMovie)
    {
        const Orvan_WChar* pszTitle = Orvan_HashedLocalisedText::GetString(uTextPage, pxMovie->uTextKey);
        pxTitle->SetText(pszTitle ? pszTitle : u"");
    }
}

void Dosk_Menus::PlayCurrentMovie()
{
    if (g_xMoviesUnlocked.GetCount() == 0)
        return;
    // The index refers to the list of unlocked movies, not to the full table, so it has to be
    // resolved through UnlockedMovie.
    const Dosk_Movie_Item* pxMovie = UnlockedMovie(s_xMovies.iCurrent);
    if (!pxMovie)
        return;
    Orvan_GUIMenu_Audio::Play(SOUND_PLAY);
    Dosk_FMV::PlayFMV(pxMovie->pszFile, nullptr, true, true);
}

bool Dosk_Menus::IsTrophyWon(u32 uCharacter, u32 uTrophy)
{
    // The cheat comes before the profile and range checks, so with it on every trophy counts as
    // won even without a profile.
    if (IsCheatEnabled(2))
        return true;
    const Dosk_PlayerProfile* p = Dosk_Settings::GetPlayerProfile(0);
    if (!p || uTrophy >= MAX_TROPHIES)
        return false;
    // The trophy number doubles as the row of the character's collectible table, which works
    // because MakeTrophies builds its rows in that same order.
    const i32 t = static_cast<i32>(uTrophy);
    switch (uCharacter)
    {
    case 0: return AllCollected<Dosk_Pimm_HUD>(t, p->GetPimmCollectedBitField(), Dosk_PlayerProfile::PIMM_COLLECTIBLES);
    case 1: return AllCollected<Dosk_Yela_HUD>(t, p->GetYelaCollectedBitField(), Dosk_PlayerProfile::YELA_COLLECTIBLES);
    case 2: return AllCollected<Dosk_Dorb_HUD>(t, p->GetDorbCollectedBitField(), Dosk_PlayerProfile::DORB_COLLECTIBLES);
    case 3: return AllCollected<Dosk_Trune_HUD>(t, p->GetTruneCollectedBitField(), Dosk_PlayerProfile::TRUNE_COLLECTIBLES);
    default: return false;
    }
}

void Dosk_Menus::Trophy_Update()
{
    const Dosk_Trophy_Info* pxInfo = RoomInfo();
    // The room can be marked active with a character that has no table, because the Init command
    // sets the flag before it checks, so both conditions are needed.
    if (!s_bTrophyRoomActive || !pxInfo)
        return;
    s_xTrophies.iDisplayCurrent = s_xTrophies.iCurrent + 1;
    const CarouselRules xRules = {TROPHY_FADE_BAND, UpdateTrophyDescription, TrophyPause};
    UpdateCarousel(s_xTrophies, static_cast<i32>(pxInfo->uCount), xRules, [pxInfo](auto f) {
        for (u32 t = 0; t < pxInfo->uCount; ++t)
            if (!f(EntryOf(pxInfo->pxTrophies[t])))
                return;
    });
}

void Dosk_Menus::Trophy_RegisterConsoleVars()
{
    using namespace Dosk_Menus_Registry;
    RegisterNumberedFlags("Trophy.Got_%u", s_bTrophyUnlocked, MAX_TROPHIES);
    // Bound to the index counted from 1 that Trophy_Update writes, so setting this variable does
    // not move the carousel, which follows iCurrent.
    Var(u"Trophy.Index", &s_xTrophies.iDisplayCurrent, 1, 12);
    // The limits match the four rows of g_axTrophyInfo. A new value takes effect the next time
    // Trophy.Init runs, because the open room works from its own copy.
    Var(u"Trophy.CharIndex", &s_eTrophyCharacter, 0u, 3u);
    Cmd(u"Trophy.Init", Cmd_InitTrophyScreen);
    Cmd(u"Trophy.DeInit", Cmd_DeInitTrophyScreen);
}

void Dosk_Menus::Gallery_RegisterConsoleVars()
{
    using namespace Dosk_Menus_Registry;
    Cmd(u"Cliche.Init", Cmd_InitClicheScreen);
    Cmd(u"Cliche.DeInit", Cmd_DeInitClicheScreen);
    RegisterNumberedFlags("Cliche.Got_%u", s_abClicheUnlocked, NUM_CLICHES);
    Var(u"Cliche.Index", &s_xCliches.iDisplayCurrent, 1, 40);
    Cmd(u"Menu.PlayFMV", Cmd_PlayFMV);
    Cmd(u"Mov.Init", Cmd_InitMoviesScreen);
    Cmd(u"Mov.DeInit", Cmd_DeInitMoviesScreen);
    // The lower limit is 0 here, unlike the other two indices, because the movie screen stores 0
    // when no movie is unlocked.
    Var(u"Mov.Index", &s_xMovies.iDisplayCurrent, 0, 40);
}
