/*
 * Turns marked-up localised text into a scrolling roll. Start sets the text page and has
 * RefreshData measure, order and place the entries; after that Update moves the visible span and
 * Render draws the entries that touch it. Measuring and drawing both go through ForEachLine and
 * GetTextLine, so they agree on where lines break. Both also share the one buffer s_wszTextLine,
 * which the next parsed line overwrites.
 */
#include "game/cutscene/Dosk_Credits_System.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/input/Orvan_UserInput.h"
#include "engine/render/Orvan_Font_System.h"

#include <cstdio>

// Statics of one file are initialised from top to bottom, so this object has to stay above those
// below.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

const float Dosk_Credits_Line::s_afScale[TEXT_TYPES] = {0.6f, 0.8f, 1.0f};
const float Dosk_Credits_Line::s_afLineSpacing[TEXT_TYPES] = {0.0f, 20.0f, 40.0f};
const u32 Dosk_Credits_Line::s_aeLineFormat[TEXT_TYPES] = {0x2084, 0x2084, 0x2084};
const u32 Dosk_Credits_Line::s_auColour[TEXT_TYPES] = {0xFFD0D0D0, 0xFFD02020, 0xFFD02020};
u32 Dosk_Credits_Line::s_uTextPage = Orvan_GetHashID("Menu\\Menu");

std::vector<Dosk_Credits_Line> Dosk_Credits_System::s_axCreditsData;
float Dosk_Credits_System::s_fFirstPos = 0.0f;
float Dosk_Credits_System::s_fLastPos = 0.0f;
float Dosk_Credits_System::s_fEndPos = 0.0f;
bool Dosk_Credits_System::s_bBackwards = false;
bool Dosk_Credits_System::s_bInitialised = false;
bool Dosk_Credits_System::s_bSystemDisabled = false;
Orvan_WChar Dosk_Credits_System::s_wszTextLine[Dosk_Credits_Line::MAX_LINE + 1] = {};
// While this is null, lines with the console's tag count as wanted.
i32 (*Dosk_Credits_System::Project_GetPlatform)() = nullptr;

namespace
{
u32 EntryHash(u32 uNumber)
{
    char acName[32];
    // Two digits is a minimum, not a limit: 7 gives MENU_CREDITS_07 and 999 gives
    // MENU_CREDITS_999. Even ten digits need only 24 characters with the terminator.
    std::snprintf(acName, sizeof acName, "MENU_CREDITS_%02u", uNumber);
    return Orvan_GetHashID(acName);
}

const Orvan_WChar* EntryText(u32 uNumber)
{
    return Orvan_HashedLocalisedText::GetString(Dosk_Credits_Line::s_uTextPage, EntryHash(uNumber));
}

bool IsBreak(Orvan_WChar c)
{
    return c == u'\r' || c == u'\n';
}

// The console's tag, each letter in either case; stops at the first that
// differs, so never reads past the text's end.
bool IsConsoleTag(const Orvan_WChar* p)
{
    for (int i = 0; i < Dosk_Credits_System::CONSOLE_TAG_LENGTH; ++i)
    {
        const char16_t cUpper = Dosk_Credits_System::CONSOLE_TAG[i];
        // In ASCII a small letter lies 32 above its capital: 'V' is 86 and 'v' is 118.
        if (p[i] != cUpper && p[i] != cUpper + 32)
            return false;
    }
    return true;
}

// Steps over one line break: CR, LF, CR LF or LF CR.
void SkipBreak(const Orvan_WChar*& p)
{
    // Must be called on a break, as the first character is skipped unchecked. Two equal ones, such
    // as LF LF, are two breaks, and the second is left to make a blank line.
    const Orvan_WChar c = *p++;
    if (IsBreak(*p) && *p != c)
        ++p;
}

void ResetPositions()
{
    Dosk_Credits_System::s_fFirstPos = 0.0f;
    Dosk_Credits_System::s_fEndPos = 0.0f;
    Dosk_Credits_System::s_fLastPos = Dosk_Credits_System::WindowHeight();
    Dosk_Credits_System::s_bBackwards = false;
}
} // namespace

// Calls f for each wanted line. The text passed to f is the shared buffer, so f must use it before
// it returns. A missing text or a hash of 0 gives no calls.
template <class F> void Dosk_Credits_Line::ForEachLine(F f) const
{
    const Orvan_WChar* psz = Orvan_HashedLocalisedText::GetString(s_uTextPage, m_uTextHash);
    if (!psz || m_uTextHash == 0)
        return;
    // These carry over from line to line within an entry: after one '+' line, unmarked lines stay
    // medium until another mark. The next entry starts afresh as small and without an order.
    int iOrder = -1;
    TextType eType = TEXT_SMALL;
    bool bForPlatform = true;
    while (Dosk_Credits_System::GetTextLine(psz, iOrder, eType, bForPlatform))
        f(Dosk_Credits_System::s_wszTextLine, eType, iOrder);
}

void Dosk_Credits_Line::Render(float fFirst) const
{
    float y = m_fPosition - fFirst;
    const float V = Dosk_Credits_System::WindowHeight();
    const Orvan_Bounding_Rectangle xWindow = Dosk_Credits_System::Window();
    ForEachLine([&](const Orvan_WChar* pszLine, TextType eType, int) {
        const float h = Dosk_Credits_System::LineHeight(eType);
        // The credits are text, never a format.
        if (y + h >= 0.0f && y < V)
            Orvan_Font_System::Print(xWindow, 0.0f, y, 0.0f, s_afScale[eType], s_auColour[eType],
                                     s_aeLineFormat[eType] & ~static_cast<u32>(Orvan_Font_System::PRINT_FORMAT),
                                     pszLine);
        // Lines outside the window advance y too, or those after them would be drawn too high.
        y += h;
    });
}

Orvan_Bounding_Rectangle Dosk_Credits_System::Window()
{
    return {0.0f, 64.0f, static_cast<float>(Orvan_Viewport::Width) - 30.0f,
            static_cast<float>(Orvan_Viewport::Height) - 100.0f};
}

float Dosk_Credits_System::WindowHeight()
{
    const Orvan_Bounding_Rectangle xWindow = Window();
    return xWindow.m_fBottom - xWindow.m_fTop;
}

float Dosk_Credits_System::LineHeight(Dosk_Credits_Line::TextType eType)
{
    return Orvan_Font_System::GetFontHeight() * Dosk_Credits_Line::s_afScale[eType];
}

// --- The grammar ---------------------------------------------------------------------

bool Dosk_Credits_System::GetNumber(const Orvan_WChar*& rpsz, unsigned int& ruNumber)
{
    u64 uValue = 0;
    int iDigits = 0;
    // Eleven digits reach at most 99999999999, which u64 holds, so the value can be clamped after
    // the loop. A twelfth digit stays in the text.
    while (iDigits < 11 && *rpsz >= u'0' && *rpsz <= u'9')
    {
        uValue = uValue * 10 + static_cast<u64>(*rpsz - u'0');
        ++rpsz;
        ++iDigits;
    }
    ruNumber = uValue > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned int>(uValue);
    return iDigits > 0;
}

// A line is read as optional spaces, '#' with a tag or an order number, an optional closing '#',
// then '-' or '+' marks, then text. rpsz moves on past what was read, and the loop goes on until a
// line is worth showing or the text ends.
bool Dosk_Credits_System::GetTextLine(const Orvan_WChar*& rpsz, int& riOrder, Dosk_Credits_Line::TextType& reType,
                                      bool& rbForPlatform)
{
    const Orvan_WChar*& p = rpsz;
    for (;;)
    {
        s_wszTextLine[0] = 0;
        if (!p || !*p)
            return false;
        bool bWanted = true;
        while (*p == u' ')
            ++p;
        if (*p == u'#')
        {
            ++p;
            unsigned int uOrder = 0;
            if (IsConsoleTag(p))
            {
                p += CONSOLE_TAG_LENGTH;
                bWanted = (Project_GetPlatform ? Project_GetPlatform() : THIS_PLATFORM) == THIS_PLATFORM;
            }
            else if (GetNumber(p, uOrder))
            {
                // An order too large for an int becomes -1, which means no order.
                riOrder = uOrder > 0x7FFFFFFFu ? -1 : static_cast<int>(uOrder);
            }
            if (*p == u'#')
                ++p;
            while (*p == u' ')
                ++p;
        }
        while (*p == u'-')
        {
            reType = Dosk_Credits_Line::TEXT_SMALL;
            ++p;
        }
        int iPlus = 0;
        // Read after '-', so "-+" gives medium. One '+' is medium, and two or more are large.
        while (*p == u'+')
        {
            ++iPlus;
            ++p;
        }
        if (iPlus > 0)
            reType = iPlus == 1 ? Dosk_Credits_Line::TEXT_MEDIUM : Dosk_Credits_Line::TEXT_LARGE;
        int n = 0;
        while (*p && !IsBreak(*p) && n < Dosk_Credits_Line::MAX_LINE)
        {
            s_wszTextLine[n++] = *p == 0xA0 ? u' ' : *p;
            ++p;
        }
        bool bBreak = false;
        if (n == Dosk_Credits_Line::MAX_LINE && *p && !IsBreak(*p))
        {
            // Too long: cut at the last space, whose rest starts the next line.
            int iSpace = n - 1;
            while (iSpace > 0 && s_wszTextLine[iSpace] != u' ')
                --iSpace;
            if (iSpace > 0)
            {
                // Gives back what follows the cut. With n at 30 and the last space at 24, p goes
                // back 6 and the line keeps 24 characters; p then stands on the space. A line with
                // no space after its first character is cut at 30.
                p -= n - iSpace;
                n = iSpace;
            }
        }
        else if (IsBreak(*p))
        {
            bBreak = true;
            SkipBreak(p);
        }
        while (n > 0 && s_wszTextLine[n - 1] == u' ')
            --n;
        // A blank line becomes one space, so that it is returned and takes up height. This has to
        // follow the trimming above, which would remove it.
        if (n == 0 && bBreak)
            s_wszTextLine[n++] = u' ';
        s_wszTextLine[n] = 0;
        if (!bWanted)
        {
            // The mark lasts to the next line break: the rest of a line cut
            // at its length goes too, but not the line after the break.
            if (!bBreak)
            {
                while (*p && !IsBreak(*p))
                    ++p;
                if (IsBreak(*p))
                    SkipBreak(p);
            }
            continue;
        }
        rbForPlatform = bWanted;
        if (n > 0)
            return true;
    }
}

// --- The roll ---------------------------------------------------------------------------

void Dosk_Credits_System::Initialise()
{
    ResetPositions();
    s_bInitialised = true;
}

void Dosk_Credits_System::Shutdown()
{
    s_axCreditsData.clear();
    ResetPositions();
    s_bInitialised = false;
}

void Dosk_Credits_System::Start(unsigned int uTextPage)
{
    Dosk_Credits_Line::s_uTextPage = uTextPage;
    ResetPositions();
    RefreshData();
}

void Dosk_Credits_System::End()
{
    ResetPositions();
    s_axCreditsData.clear();
}

// Entry 0 may state the number of entries. If it has no number, entries are counted from 1 up to
// the first gap. Either count is held to MAX_ENTRIES.
void Dosk_Credits_System::RefreshData()
{
    s_axCreditsData.clear();
    s_fEndPos = 0.0f;
    u32 uCount = 0;
    const Orvan_WChar* pszCount = EntryText(0);
    unsigned int uStated = 0;
    if (pszCount && GetNumber(pszCount, uStated))
    {
        uCount = uStated;
    }
    else
    {
        while (uCount < MAX_ENTRIES && EntryText(uCount + 1))
            ++uCount;
    }
    uCount = uCount > MAX_ENTRIES ? MAX_ENTRIES : uCount;
    if (uCount == 0)
        return;
    s_axCreditsData.resize(uCount);
    std::vector<Dosk_Credits_Line::TextType> aeFirstType(uCount, Dosk_Credits_Line::TEXT_SMALL);
    for (u32 i = 0; i < uCount; ++i)
    {
        Dosk_Credits_Line& rxLine = s_axCreditsData[i];
        // A stated count may cover entries that do not exist; these keep a place with hash 0 and
        // no height.
        rxLine.m_uTextHash = EntryText(i + 1) ? EntryHash(i + 1) : 0;
        bool bFirst = true;
        rxLine.ForEachLine([&](const Orvan_WChar*, Dosk_Credits_Line::TextType eType, int iOrder) {
            rxLine.m_iOrder = iOrder;
            rxLine.m_fHeight += LineHeight(eType);
            if (bFirst)
                aeFirstType[i] = eType;
            bFirst = false;
        });
    }
    for (u32 i = 0; i < uCount; ++i)
    {
        const i32 iOrder = s_axCreditsData[i].m_iOrder;
        // Cleared before the move, so the loop does not move the entry again when it meets it at
        // its new index.
        s_axCreditsData[i].m_iOrder = -1;
        if (iOrder >= 0 && static_cast<u32>(iOrder) < uCount && static_cast<u32>(iOrder) != i)
        {
            const Dosk_Credits_Line xMoved = s_axCreditsData[i];
            const Dosk_Credits_Line::TextType eType = aeFirstType[i];
            s_axCreditsData.erase(s_axCreditsData.begin() + i);
            s_axCreditsData.insert(s_axCreditsData.begin() + iOrder, xMoved);
            // The first types are moved along with the lines, because the layout below uses one
            // index for both.
            aeFirstType.erase(aeFirstType.begin() + i);
            aeFirstType.insert(aeFirstType.begin() + iOrder, eType);
        }
    }
    const float V = WindowHeight();
    float fPosition = V;
    for (u32 i = 0; i < uCount; ++i)
    {
        // The gap depends on the entry's own first line. With V = 300, a small entry 20 high sits
        // at 300, and a medium one 30 high at 300 + 20 + 20 = 340. The end is then 340 + 30 + 300
        // = 670, the last V letting the roll scroll out of sight.
        if (i > 0)
            fPosition += Dosk_Credits_Line::s_afLineSpacing[aeFirstType[i]];
        s_axCreditsData[i].m_fPosition = fPosition;
        fPosition += s_axCreditsData[i].m_fHeight;
    }
    s_fEndPos = fPosition + V;
}

void Dosk_Credits_System::Update()
{
    if (s_axCreditsData.empty() || s_bSystemDisabled)
        return;
    const float a = Orvan_UserInput::AxisValue[ORVAN_AXISID_STICK_VERTICAL] +
                    Orvan_UserInput::AxisValue[ORVAN_AXISID_SECOND_VERTICAL];
    float fSpeed = s_bBackwards ? -1.0f : 1.0f;
    // The speed grows from 1 at the edge of the dead zone without a jump: a = 0.5 gives 4 * 0.75 -
    // 1 = 2, and a = -0.5 gives -2. Inside the zone the roll keeps its last direction at speed 1.
    if (a < -0.25f)
    {
        s_bBackwards = true;
        fSpeed = 1.0f + 4.0f * (a - 0.25f);
    }
    else if (a > 0.25f)
    {
        s_bBackwards = false;
        fSpeed = 4.0f * (0.25f + a) - 1.0f;
    }
    // Checked after the stick, so a change of direction during a pause is remembered although
    // nothing moves.
    if (Orvan_Timers::s_bSystemPause)
        return;
    const float V = WindowHeight();
    s_fFirstPos += fSpeed;
    s_fLastPos += fSpeed;
    // Both ends move together, so the span stays V high: rolling back past 0 jumps to the last V
    // of the roll, and passing the end returns to 0.
    if (s_fFirstPos < 0.0f)
    {
        s_fLastPos = s_fEndPos;
        s_fFirstPos = s_fEndPos - V;
    }
    else if (s_fLastPos > s_fEndPos)
    {
        s_fFirstPos = 0.0f;
        s_fLastPos = V;
    }
}

void Dosk_Credits_System::Render()
{
    if (s_bSystemDisabled)
        return;
    for (const Dosk_Credits_Line& rxLine : s_axCreditsData)
        if (rxLine.m_fPosition + rxLine.m_fHeight >= s_fFirstPos && rxLine.m_fPosition <= s_fLastPos)
            rxLine.Render(s_fFirstPos);
}
