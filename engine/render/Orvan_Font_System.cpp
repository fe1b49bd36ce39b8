/*
 * Loads bitmap fonts from chunks, measures text with them and draws it as textured quads. A font
 * chunk fills a free slot and makes that font current on the loading thread, and a kerning chunk
 * read next on that thread replaces it with a copy that has the table. Printing formats the text,
 * works out the clip rectangle and block height, splits off one line at a time, aligns it, and
 * looks up and draws each glyph. Measuring and drawing share the line splitter, so both wrap
 * alike. Slots are read and filled atomically, because loading and printing may overlap.
 */
#include "engine/render/Orvan_Font_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_DeferredFree.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_StringUtil.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Texture_Management.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

typedef Orvan_Font_System OFS;

Orvan_Font* OFS::s_apxFontStorage[OFS::MAX_FONTS] = {};
// One per thread, so a font loaded on another thread does not change the font the main thread
// prints with.
thread_local int OFS::s_iCurrentFontID = 0;
bool OFS::s_bAnyFontHasLoaded = false;
// The top byte is the alpha, which PrintChar also uses to fade shadows.
unsigned int OFS::s_uCharacterColour = 0xFFFFFFFF;
unsigned int OFS::s_uCharacterFormat = 0;
int OFS::s_eTranslucencyMode = 1;
float OFS::s_fShadowOffsetX = 1.5f;
float OFS::s_fShadowOffsetY = 1.5f;
bool OFS::s_bUsePlatformYScaleFactor = true;
// GetGlyphData clears this before it calls the project's hook, so a true value after a lookup
// comes from that lookup's hook and sends the glyph to s_pfnProjectPrintChar.
bool OFS::s_bNextGlyphRequiresProjectRender = false;
// Asked before the font's own pages; a null answer leaves the character to them.
const Orvan_Font_Glyph* (*OFS::s_pfnProjectGetGlyphData)(Orvan_WChar, unsigned int,
                                                         const Orvan_Font_GlyphPage**) = nullptr;
bool (*OFS::s_pfnProjectPrintChar)(const Orvan_Bounding_Rectangle*, float, float, float, unsigned int,
                                   Orvan_WChar) = nullptr;
// Sees each printed text after formatting and before any clipping or alignment.
void (*OFS::s_pfnPrintObserver)(float, float, float, unsigned int, unsigned int, const Orvan_WChar*) = nullptr;

namespace
{
constexpr Orvan_WChar NEWLINE = u'\n';
constexpr unsigned int TEXT_BUFFER = 256; // 255 characters and the terminator
constexpr i32 LANGUAGE_JAPANESE = 7;

// Halves away from zero, in floats (the values may be anything).
float RoundHalfAway(float f) { return std::trunc(f > 0.0f ? f + 0.5f : f - 0.5f); }

bool IsLatinLetterOrDigit(Orvan_WChar c)
{
    // The second row holds the full-width forms of the same letters and digits.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A) || (c >= 0xFF10 && c <= 0xFF19);
}

// Japanese: no line may start with these or end with the opening marks.
bool JapaneseNoBreakAfter(Orvan_WChar c, Orvan_WChar next)
{
    // What follows is tested first: a closing mark may not begin the next line, whatever stands
    // before it.
    switch (next)
    {
    case 0x3002:
    case u'!':
    case u'?':
    case 0x30FC:
    case 0x300D:
    case 0x300F:
    case u')':
        return true;
    default:
        break;
    }
    if (c == 0x300C || c == 0x300E || c == u'(')
        return true;
    // Keeps a Latin word or a number whole inside Japanese text.
    return IsLatinLetterOrDigit(c) && IsLatinLetterOrDigit(next);
}

Orvan_Bounding_Rectangle DisplayRectangle() { return Orvan_DisplayLimits::Platform_GetBoundingRectangle(); }
} // namespace

// ---- pages and fonts --------------------------------------------------------

Orvan_Font_GlyphPage::~Orvan_Font_GlyphPage() { delete[] m_pxGlyphs; }

// Deleting the pages frees their glyphs through the page destructor. Fonts that failed halfway
// through loading or copying end here too, so a pointer has to be null until its array exists.
Orvan_Font::~Orvan_Font()
{
    delete[] m_puKerning;
    delete[] m_pxPages;
}

// Searches the pages in order and takes the first that has the character. In a page that is not
// dense the glyphs must be in ascending character order, with the page's first and last characters
// at the two ends.
const Orvan_Font_Glyph* Orvan_Font::FindGlyph(Orvan_WChar c, const Orvan_Font_GlyphPage** ppxPage) const
{
    for (u32 i = 0; i < m_uNumPages; ++i)
    {
        const Orvan_Font_GlyphPage& rxPage = m_pxPages[i];
        if (c < rxPage.m_uFirstChar || c > rxPage.m_uLastChar || rxPage.m_uNumGlyphs == 0)
            continue;
        const Orvan_Font_Glyph* pxFound = nullptr;
        if (rxPage.IsDense() || c == rxPage.m_uFirstChar)
        {
            // A dense page is indexed directly: with a first character of 32, 'A' (65) is glyph
            // 33. The range in the page may be wider than its glyph count, hence the bound.
            const u32 uIndex = static_cast<u32>(c - rxPage.m_uFirstChar);
            pxFound = uIndex < rxPage.m_uNumGlyphs ? &rxPage.m_pxGlyphs[uIndex] : nullptr;
        }
        else if (c == rxPage.m_uLastChar)
        {
            pxFound = &rxPage.m_pxGlyphs[rxPage.m_uNumGlyphs - 1];
        }
        else
        {
            // Both ends were handled above, so the search may stop once low and high are
            // neighbours. With codes 10, 20, 30, 40, 50 and 40 wanted, it looks at index 2 (30),
            // moves low there, then finds index 3.
            u32 uLow = 0, uHigh = rxPage.m_uNumGlyphs - 1;
            do
            {
                const u32 uMid = (uLow + uHigh) / 2;
                const u16 uCode = rxPage.m_pxGlyphs[uMid].m_uCharacter;
                if (uCode == c)
                {
                    pxFound = &rxPage.m_pxGlyphs[uMid];
                    break;
                }
                if (uCode > c)
                    uHigh = uMid;
                else
                    uLow = uMid;
            } while (uHigh - uLow > 1);
        }
        // A gap in this page does not end the search, since a later page may cover the same range.
        if (pxFound)
        {
            if (ppxPage)
                *ppxPage = &rxPage;
            return pxFound;
        }
    }
    return nullptr;
}

// Finds the glyph to show for a character: the project's hook first, then the font, then the
// replacement character. The result is null for the terminator, for a carriage return the font
// lacks, and when the replacement is missing too.
const Orvan_Font_Glyph* Orvan_Font::GetGlyphData(Orvan_WChar c, unsigned int uFormat,
                                                 const Orvan_Font_GlyphPage** ppxPage) const
{
    if (c == 0)
        return nullptr;
    // Cleared on each lookup, or a flag left by an earlier glyph would send this one to the
    // project's printer.
    OFS::s_bNextGlyphRequiresProjectRender = false;
    if (OFS::s_pfnProjectGetGlyphData)
    {
        if (const Orvan_Font_Glyph* pxGlyph = OFS::s_pfnProjectGetGlyphData(c, uFormat, ppxPage))
            return pxGlyph;
    }
    // Done after the hook, which therefore sees the character as written. Only a to z are raised;
    // accented letters stay as they are.
    if ((uFormat & OFS::FORMAT_CAPITALS) && c >= u'a' && c <= u'z')
        c = static_cast<Orvan_WChar>(c - u'a' + u'A');
    if (const Orvan_Font_Glyph* pxGlyph = FindGlyph(c, ppxPage))
        return pxGlyph;
    // A carriage return from a text file would otherwise show as the replacement character.
    if (c == u'\r')
        return nullptr;
    // One replacement only: a font without '?' has no glyph for it either.
    return FindGlyph(OFS::Project_GetUnsupportedGlyphReplacementCharacter(), ppxPage);
}

// At a glyph's index the table holds a count, then that many pairs of following character and
// signed distance. The search through the pairs is linear, and a pair that is not listed has a
// distance of 0.
f32 Orvan_Font::GetKerning(const Orvan_Font_Glyph& rxGlyph, Orvan_WChar next) const
{
    const u32 k = rxGlyph.m_uKerningIndex;
    // 0xFFFF marks a glyph without kerning; any other index must lie within the table.
    if (m_puKerning == nullptr || k == 0xFFFF || k >= m_uKerningCount)
        return 0.0f;
    const u32 n = m_puKerning[k];
    // The whole entry must fit: index 10 with 2 pairs uses words 10 to 14, so the table needs at
    // least 15. The sum is made in 64 bits so that it cannot wrap.
    if (static_cast<u64>(k) + 1 + 2 * static_cast<u64>(n) > m_uKerningCount)
        return 0.0f;
    for (u32 i = 0; i < n; ++i)
    {
        // Distances are stored as unsigned words but read as signed ones, so 0xFFFE moves the next
        // character 2 units back.
        if (m_puKerning[k + 1 + 2 * i] == next)
            return static_cast<f32>(static_cast<i16>(m_puKerning[k + 2 + 2 * i]));
    }
    return 0.0f;
}

// ---- the system -------------------------------------------------------------

namespace
{
// Any thread may load a font file (the level-loading thread among them)
// while the main thread prints: a slot takes a font only once it is whole,
// and a font in a slot is never changed, only replaced.
Orvan_Font* SlotFont(int iSlot)
{
    // The acquire pairs with the release in the exchange that filled the slot, so a thread that
    // sees the pointer also sees the finished font behind it.
    return std::atomic_ref<Orvan_Font*>(OFS::s_apxFontStorage[iSlot]).load(std::memory_order_acquire);
}

bool AnyFontLoaded() { return std::atomic_ref<bool>(OFS::s_bAnyFontHasLoaded).load(); }

// A copy of the font without its kerning table; null when memory cannot be had.
Orvan_Font* CopyWithoutKerning(const Orvan_Font& rxFont)
{
    Orvan_Font* pxCopy = new (std::nothrow) Orvan_Font;
    if (pxCopy == nullptr)
        return nullptr;
    pxCopy->m_fHeight = rxFont.m_fHeight;
    pxCopy->m_fScale = rxFont.m_fScale;
    std::memcpy(pxCopy->m_acName, rxFont.m_acName, sizeof pxCopy->m_acName);
    if (rxFont.m_uNumPages != 0)
    {
        pxCopy->m_pxPages = new (std::nothrow) Orvan_Font_GlyphPage[rxFont.m_uNumPages];
        if (pxCopy->m_pxPages == nullptr)
        {
            delete pxCopy;
            return nullptr;
        }
        // The count is set only once the array exists, so a font with pages always has them to
        // walk.
        pxCopy->m_uNumPages = rxFont.m_uNumPages;
    }
    for (u32 i = 0; i < rxFont.m_uNumPages; ++i)
    {
        const Orvan_Font_GlyphPage& rxFrom = rxFont.m_pxPages[i];
        Orvan_Font_GlyphPage& rxTo = pxCopy->m_pxPages[i];
        std::memcpy(rxTo.m_acTextureName, rxFrom.m_acTextureName, sizeof rxTo.m_acTextureName);
        // The texture is already resolved, so the copy takes the slot number and does not look it
        // up again.
        rxTo.m_iTextureSlot = rxFrom.m_iTextureSlot;
        rxTo.m_uFirstChar = rxFrom.m_uFirstChar;
        rxTo.m_uLastChar = rxFrom.m_uLastChar;
        rxTo.m_uTextureWidth = rxFrom.m_uTextureWidth;
        rxTo.m_uTextureHeight = rxFrom.m_uTextureHeight;
        if (rxFrom.m_uNumGlyphs == 0)
            continue;
        rxTo.m_pxGlyphs = new (std::nothrow) Orvan_Font_Glyph[rxFrom.m_uNumGlyphs];
        if (rxTo.m_pxGlyphs == nullptr)
        {
            delete pxCopy;
            return nullptr;
        }
        // The glyphs keep their kerning indices, which refer to the table StoreKerningData
        // attaches to this copy.
        std::copy(rxFrom.m_pxGlyphs, rxFrom.m_pxGlyphs + rxFrom.m_uNumGlyphs, rxTo.m_pxGlyphs);
        rxTo.m_uNumGlyphs = rxFrom.m_uNumGlyphs;
    }
    return pxCopy;
}
} // namespace

void OFS::Initialise() {}

// Deletes the fonts in their slots directly, so no other thread may be loading or printing by now.
void OFS::Shutdown()
{
    for (Orvan_Font*& rpxFont : s_apxFontStorage)
    {
        delete rpxFont;
        rpxFont = nullptr;
    }
    std::atomic_ref<bool>(s_bAnyFontHasLoaded).store(false);
    // Resets the calling thread's choice only; the variable is per thread.
    s_iCurrentFontID = 0;
    // Fonts replaced by StoreKerningData are no longer in a slot; they were handed to the deferred
    // list instead.
    Orvan_DeferredFree::FreeAll();
}

// Null for an empty slot as well as for a handle out of range, so callers need only one test.
Orvan_Font* OFS::GetFont(int iHandle) { return iHandle >= 0 && iHandle < MAX_FONTS ? SlotFont(iHandle) : nullptr; }

Orvan_Font* OFS::Current() { return GetFont(s_iCurrentFontID); }

// Puts a finished font in the first empty slot. When every slot is taken it returns false and the
// font still belongs to the caller.
bool OFS::StoreFontDetails(Orvan_Font* pxFont)
{
    for (int i = 0; i < MAX_FONTS; ++i)
    {
        Orvan_Font* pxEmpty = nullptr;
        // Succeeds only while the slot is still null, so two threads loading at once cannot take
        // the same one.
        if (std::atomic_ref<Orvan_Font*>(s_apxFontStorage[i])
                .compare_exchange_strong(pxEmpty, pxFont, std::memory_order_acq_rel))
        {
            std::atomic_ref<bool>(s_bAnyFontHasLoaded).store(true);
            // Makes the font current on this thread, which is how the kerning chunk that follows
            // finds it.
            s_iCurrentFontID = i;
            return true;
        }
    }
    return false;
}

// Takes over puTable whatever happens: it ends up in the new font or is freed here. False means
// the font stays as it was.
bool OFS::StoreKerningData(u16* puTable, unsigned int uCount)
{
    Orvan_Font* pxFont = Current();
    if (pxFont == nullptr)
    {
        delete[] puTable;
        return true;
    }
    // Another thread may be printing with the font: a copy with the table
    // takes its slot, and the font it replaces goes at the main thread's
    // frame boundary.
    Orvan_Font* pxCopy = CopyWithoutKerning(*pxFont);
    // Without a copy the current font is left alone and goes on working with the kerning it had.
    if (pxCopy == nullptr)
    {
        delete[] puTable;
        return false;
    }
    pxCopy->m_puKerning = puTable;
    pxCopy->m_uKerningCount = uCount;
    // The slot is swapped only if it still holds the font copied, so a font
    // is never retired twice.
    Orvan_Font* pxExpected = pxFont;
    if (!std::atomic_ref<Orvan_Font*>(s_apxFontStorage[s_iCurrentFontID])
             .compare_exchange_strong(pxExpected, pxCopy, std::memory_order_acq_rel))
    {
        // Frees the kerning table as well, as the copy owns it by now.
        delete pxCopy;
        return false;
    }
    // Only after the exchange, when new lookups get the copy; a thread that fetched the old font
    // earlier may still be reading it.
    Orvan_DeferredFree::Delete(pxFont);
    return true;
}

// Compares with the stored name, which Orvan_Chunk_Font::Process makes from "\fonts\" and the
// file's name without its extension. Case is ignored, the first match wins, and -1 means none.
int OFS::GetFontHandle(const char* szName)
{
    if (szName == nullptr)
        return -1;
    for (int i = 0; i < MAX_FONTS; ++i)
    {
        const Orvan_Font* pxFont = SlotFont(i);
        if (pxFont && Orvan_StringUtil::CompareNoCase(pxFont->m_acName, szName) == 0)
            return i;
    }
    return -1;
}

// A bad or empty handle selects slot 0. That slot may be empty too; measuring then gives 0 and
// printing draws nothing.
void OFS::SetFont(int iHandle)
{
    if (GetFont(iHandle) == nullptr)
        iHandle = 0;
    s_iCurrentFontID = iHandle;
}

// Returns the mode it replaces, so a caller can put it back afterwards.
int OFS::SetTranslucencyMode(int iMode)
{
    const int iOld = s_eTranslucencyMode;
    s_eTranslucencyMode = iMode;
    return iOld;
}

// ---- measuring --------------------------------------------------------------

namespace
{
// Width of a character at a scale that already holds the font's.
float WidthAt(const Orvan_Font* pxFont, Orvan_WChar c, float fScale)
{
    if (pxFont == nullptr)
        return 0.0f;
    // Goes through the full lookup, so a character the font lacks is as wide as its replacement.
    const Orvan_Font_Glyph* pxGlyph = pxFont->GetGlyphData(c, 0, nullptr);
    return pxGlyph ? pxGlyph->m_fWidth * fScale : 0.0f;
}
} // namespace

// The height of a line at scale 1; printing multiplies the same three values by its own scale.
float OFS::GetFontHeight()
{
    const Orvan_Font* pxFont = Current();
    return pxFont ? VerticalFactor() * pxFont->m_fScale * pxFont->m_fHeight : 0.0f;
}

float OFS::GetWidthOfChar(Orvan_WChar c, float fScale)
{
    const Orvan_Font* pxFont = Current();
    return pxFont ? WidthAt(pxFont, c, fScale * pxFont->m_fScale) : 0.0f;
}

float OFS::GetCharSpacing(Orvan_WChar c, Orvan_WChar next, float fScale)
{
    const Orvan_Font* pxFont = Current();
    if (pxFont == nullptr || pxFont->m_puKerning == nullptr)
        return 0.0f;
    const Orvan_Font_Glyph* pxGlyph = pxFont->GetGlyphData(c, 0, nullptr);
    return pxGlyph ? pxFont->GetKerning(*pxGlyph, next) * fScale : 0.0f;
}

// Gives the width of the widest line, reading at most uCount characters or up to the terminator.
// It breaks at newlines only and never wraps.
float OFS::GetWidthOfString(const Orvan_WChar* pszText, float fScale, unsigned int uCount)
{
    if (pszText == nullptr || Current() == nullptr)
        return 0.0f;
    float fWidest = 0.0f, fLine = 0.0f;
    Orvan_WChar previous = 0;
    for (unsigned int i = 0; i < uCount && pszText[i] != 0; ++i)
    {
        const Orvan_WChar c = pszText[i];
        if (c == NEWLINE)
        {
            fWidest = fLine > fWidest ? fLine : fWidest;
            fLine = 0.0f;
        }
        else
        {
            // Spacing belongs to a pair of neighbours, so the first character of a line gets none.
            if (i > 0 && previous != NEWLINE)
                fLine += GetCharSpacing(previous, c, fScale);
            fLine += GetWidthOfChar(c, fScale);
        }
        previous = c;
    }
    // The last line has no newline to close it, so it is compared here.
    return fLine > fWidest ? fLine : fWidest;
}

// Finds how much of the text fits on one line and returns where the next line starts. It walks
// forward, remembering the best break so far, until the text ends, a newline comes or the width is
// exceeded. fScale must already include the font's own scale, pszText must not be null, and the
// three result pointers may be.
const Orvan_WChar* OFS::FindSplitPoint_Unscaled(const Orvan_WChar* pszText, float fMaxWidth, float fScale,
                                                float* pfUsedWidth, int* piWords, bool* pbHyphen)
{
    const Orvan_Font* pxFont = Current();
    const bool bJapanese = Orvan_LocalisedText::GetCurrentLanguage() == LANGUAGE_JAPANESE;
    const float fHyphen = WidthAt(pxFont, u'-', fScale);
    const Orvan_WChar* pSplit = nullptr;
    // The kind of break remembered: 0 a newline, 1 a space, 2 a hyphen in the text, 3 inside a
    // word or between Japanese characters, 4 a single character forced onto the line.
    int iKind = 3;
    float fLine = 0.0f, fCarried = 0.0f, fSplitWidth = 0.0f;
    bool bWordOpen = false;
    int iWords = 0;
    const Orvan_WChar* p = pszText;
    for (; *p != 0; ++p)
    {
        const Orvan_WChar c = *p;
        if (c == NEWLINE)
        {
            pSplit = p + 1;
            iKind = 0;
            fSplitWidth = fLine;
            break;
        }
        const float w = WidthAt(pxFont, c, fScale);
        const float fBefore = fLine + fCarried;
        const float fAfter = fBefore + w;
        if (fAfter > fMaxWidth)
        {
            if (pSplit)
                break;
            // Nothing fits, not even with a break, so the line takes one character all the same;
            // callers walking the text would otherwise make no progress.
            pSplit = pszText + 1;
            iKind = 4;
            fSplitWidth = WidthAt(pxFont, pszText[0], fScale);
            // The word state is set from that one character, since the others read so far go to
            // the next line.
            bWordOpen = pszText[0] != u' ';
            break;
        }
        if (bJapanese)
        {
            // A break after this character must be allowed and the character itself must fit.
            if (!JapaneseNoBreakAfter(c, p[1]) && fLine + w <= fMaxWidth)
            {
                if (bWordOpen)
                {
                    ++iWords;
                    bWordOpen = false;
                }
                pSplit = p + 1;
                iKind = 3;
                fSplitWidth = fLine;
            }
        }
        else
        {
            if (c == u' ')
            {
                // The width is taken before the space, so a space at the line's end does not shift
                // centred or right-aligned text.
                fSplitWidth = fLine;
                if (bWordOpen)
                {
                    ++iWords;
                    bWordOpen = false;
                }
                pSplit = p + 1;
                iKind = 1;
            }
            else if (c == u'-')
            {
                // Unlike a space, the hyphen stays visible on this line, so its width counts.
                fSplitWidth = fAfter;
                pSplit = p + 1;
                iKind = 2;
            }
            // Only while no space or hyphen has offered a break: the first word may be cut before
            // this character if a hyphen still fits. With characters and hyphen 10 wide and a
            // limit of 35, "abcdef" is cut before the c, giving "ab-" with a width of 30.
            if (fLine != 0.0f && iKind == 3 && fBefore + fHyphen <= fMaxWidth)
            {
                pSplit = p;
                fSplitWidth = fLine;
            }
        }
        if (c != u' ')
            bWordOpen = true;
        fLine = fAfter;
        // Held back until another character is placed, so the spacing after the last one never
        // counts towards the width.
        fCarried = GetCharSpacing(c, p[1], fScale);
    }

    // If the terminator was reached, the rest fits: the result then points at the terminator and
    // the width is the whole line's.
    const bool bStopped = *p != 0;
    const Orvan_WChar* pNext = p;
    float fWidth = fLine;
    bool bHyphen = false;
    if (bStopped)
    {
        fWidth = fSplitWidth;
        pNext = pSplit;
        // The next line does not begin with the spaces around the break.
        while (*pNext == u' ')
            ++pNext;
        // Only a cut inside a word gets a hyphen. It is not in the text, so the caller must draw
        // it; its width is included here.
        if (!bJapanese && iKind == 3 && pSplit > pszText)
        {
            bHyphen = true;
            fWidth += GetCharSpacing(pSplit[-1], u'-', fScale) + fHyphen;
        }
    }
    // Counts a word still open at the line's end. After a break at a space, the open word is the
    // one that moved to the next line, so it is left out.
    if (bWordOpen && !(bStopped && iKind == 1))
        ++iWords;
    if (pfUsedWidth)
        *pfUsedWidth = fWidth;
    if (piWords)
        *piWords = iWords;
    if (pbHyphen)
        *pbHyphen = bHyphen;
    return pNext;
}

// The form for callers whose scale does not include the font's. The results are cleared first, so
// null text gives null, width 0 and 0 words.
const Orvan_WChar* OFS::FindSplitPoint(const Orvan_WChar* pszText, float fWidth, float fScale, float& rfUsedWidth,
                                       int& riCount)
{
    rfUsedWidth = 0.0f;
    riCount = 0;
    if (pszText == nullptr)
        return nullptr;
    const Orvan_Font* pxFont = Current();
    const float fFontScale = pxFont ? pxFont->m_fScale : 1.0f;
    return FindSplitPoint_Unscaled(pszText, fWidth, fScale * fFontScale, &rfUsedWidth, &riCount, nullptr);
}

// The first line has its full height and each further one adds the line step: three lines of 20
// with a step of 24 make 68. Wrapped text is counted with the splitter that printing uses, so the
// two agree.
float OFS::GetTextHeight(const Orvan_WChar* pszText, unsigned int uFormat, float fFirstLine, float fWrapWidth,
                         float fScale, float fLineStep)
{
    // Leaves early because the wrapped count would be 0, and subtracting 1 from it would wrap
    // around to a huge number.
    if (pszText == nullptr || *pszText == 0)
        return (uFormat & FORMAT_WRAP) ? 0.0f : fFirstLine;
    unsigned int uLines = 0;
    if (uFormat & FORMAT_WRAP)
    {
        for (const Orvan_WChar* p = pszText; *p != 0; ++uLines)
        {
            const Orvan_WChar* pNext = FindSplitPoint_Unscaled(p, fWrapWidth, fScale, nullptr, nullptr, nullptr);
            p = pNext > p ? pNext : p + 1;
        }
    }
    else
    {
        uLines = 1;
        for (const Orvan_WChar* p = pszText; *p != 0; ++p)
            uLines += *p == NEWLINE ? 1 : 0;
    }
    return fFirstLine + fLineStep * static_cast<float>(uLines - 1);
}

// Reads a scale written at the start of the text between two markers: marker, 1.5, marker gives
// 1.5. Text without a leading marker scales by 1.
float OFS::GetInlinedScaleFactor(const Orvan_WChar* pszText)
{
    if (pszText == nullptr || pszText[0] != INLINE_SCALE_MARKER)
        return 1.0f;
    char acNumber[10];
    unsigned int n = 0;
    // Stops after 9 characters to leave room for the terminator, even if the closing marker is
    // missing.
    for (const Orvan_WChar* p = pszText + 1; n < 9 && *p != 0 && *p != INLINE_SCALE_MARKER; ++p)
        acNumber[n++] = static_cast<char>(*p < 0x80 ? *p : '?');
    acNumber[n] = 0;
    // A marker that is no number scales by 1.
    float fFactor = 1.0f;
    if (!Orvan_StringUtil::GetFloatValue(acNumber, &fFactor))
        fFactor = 1.0f;
    return fFactor;
}

// Gives the clip rectangle in pixels, and converts the offsets where the format asks for it.
// Without a clip the display rectangle is used.
void OFS::GetPixelClipRectAndScaleOffsets(Orvan_Bounding_Rectangle& rxRect, float& rfX, float& rfY,
                                          const Orvan_Bounding_Rectangle* pxClip, unsigned int uFormat)
{
    rxRect = pxClip ? *pxClip : DisplayRectangle();
    const float fWidth = static_cast<float>(Orvan_Viewport::Width);
    const float fHeight = static_cast<float>(Orvan_Viewport::Height);
    if (uFormat & FORMAT_VIEWPORT_FRACTIONS)
    {
        // Only the caller's rectangle is in fractions; the display rectangle is left as it is.
        if (pxClip)
        {
            rxRect.m_fLeft *= fWidth;
            rxRect.m_fRight *= fWidth;
            rxRect.m_fTop *= fHeight;
            rxRect.m_fBottom *= fHeight;
        }
        rfX *= fWidth;
        rfY *= fHeight;
    }
    if ((uFormat & FORMAT_CAMERA_WINDOW) && Orvan_Camera::s_pxCurrentCamera)
    {
        const Orvan_ViewingArea& a = Orvan_Camera::s_pxCurrentCamera->m_xViewingArea;
        // Maps a fraction of the camera's area to pixels: 0.5 in an area of width 0.5 and left
        // 0.5, on a 640-pixel viewport, gives 160 + 320 = 480.
        const auto X = [&](float f) { return f * a.m_fWidth * fWidth + a.m_fLeft * fWidth; };
        const auto Y = [&](float f) { return f * a.m_fHeight * fHeight + a.m_fTop * fHeight; };
        if (pxClip)
        {
            rxRect.m_fLeft = X(rxRect.m_fLeft);
            rxRect.m_fRight = X(rxRect.m_fRight);
            rxRect.m_fTop = Y(rxRect.m_fTop);
            rxRect.m_fBottom = Y(rxRect.m_fBottom);
        }
        else
        {
            // Without a clip the offsets are the only coordinates from the caller, so they are
            // mapped instead.
            rfX = X(rfX);
            rfY = Y(rfY);
        }
    }
}

float OFS::GetHeightOfText(const Orvan_WChar* pszText, const Orvan_Bounding_Rectangle* pxClip, float fLineSpacing,
                           float fScale, unsigned int uFormat)
{
    const Orvan_Font* pxFont = Current();
    if (!AnyFontLoaded() || pxFont == nullptr || pszText == nullptr)
        return 0.0f;
    // The same product of three scales as in PrintLongString; if the two differed, a measured text
    // would wrap differently when drawn.
    const float fTextScale = fScale * GetInlinedScaleFactor(pszText) * pxFont->m_fScale;
    const float fLineHeight = VerticalFactor() * fTextScale * pxFont->m_fHeight;
    Orvan_Bounding_Rectangle xRect;
    float fX = 0.0f, fY = 0.0f;
    GetPixelClipRectAndScaleOffsets(xRect, fX, fY, pxClip, uFormat);
    const float fW = xRect.m_fRight - xRect.m_fLeft;
    // Written as a negated test so that a NaN size is refused along with an empty or inverted
    // rectangle.
    if (!(fW > 0.0f) || !(xRect.m_fBottom - xRect.m_fTop > 0.0f))
        return 0.0f;
    float h = GetTextHeight(pszText, uFormat, fLineHeight, fW, fTextScale, fLineHeight * fLineSpacing);
    const float fHeight = static_cast<float>(Orvan_Viewport::Height);
    if ((uFormat & FORMAT_CAMERA_WINDOW) && Orvan_Camera::s_pxCurrentCamera)
    {
        const Orvan_ViewingArea& a = Orvan_Camera::s_pxCurrentCamera->m_xViewingArea;
        h = (h - a.m_fTop * fHeight) / (a.m_fHeight * fHeight);
    }
    // Returns the height in the caller's units: 48 pixels on a 480-pixel viewport become 0.1.
    if (uFormat & FORMAT_VIEWPORT_FRACTIONS)
        h /= fHeight;
    return h;
}

// ---- drawing ----------------------------------------------------------------

void OFS::DrawGlyphQuad(float fLeft, float fTop, float fRight, float fLower, float fU0, float fV0, float fU1,
                        float fV1, int iSlot, unsigned int uColour)
{
    // The overlay quad is shared, so texture, mode and colour are set again for each glyph.
    Orvan_Overlay_Quad& q = Orvan_Render::Overlay;
    q.SetTexture(iSlot);
    q.SetTranslucencyMode(s_eTranslucencyMode);
    q.SetColour(uColour);
    // The corners run from top left to top right, bottom right and bottom left; all four arrays
    // must keep that order.
    const float afX[4] = {fLeft, fRight, fRight, fLeft};
    const float afY[4] = {fTop, fTop, fLower, fLower};
    const float afU[4] = {fU0, fU1, fU1, fU0};
    const float afV[4] = {fV0, fV0, fV1, fV1};
    std::memcpy(q.m_afX, afX, sizeof afX);
    std::memcpy(q.m_afY, afY, sizeof afY);
    std::memcpy(q.m_afU, afU, sizeof afU);
    std::memcpy(q.m_afV, afV, sizeof afV);
    q.Render(true);
}

// Draws one glyph cut to the clip rectangle, with its shadow or outline first. Colour and format
// come from the statics PrintLongString sets, not from the parameter. False means nothing was
// drawn.
bool OFS::PrintChar(const Orvan_Bounding_Rectangle* pxClip, float fX, float fY, float fScale, unsigned int,
                    const Orvan_Font_Glyph* pxGlyph, const Orvan_Font_GlyphPage* pxPage)
{
    const Orvan_Font* pxFont = Current();
    if (pxGlyph == nullptr || pxPage == nullptr || pxFont == nullptr)
        return false;
    float u0 = pxGlyph->m_fU;
    // Glyph widths are in texels and U is a fraction of the texture, so the width is divided by
    // the texture's.
    float u1 = u0 + pxGlyph->m_fWidth / static_cast<float>(pxPage->m_uTextureWidth);
    float v0 = pxGlyph->m_fV;
    float v1 = v0 + pxFont->m_fHeight / static_cast<float>(pxPage->m_uTextureHeight);
    float x0 = fX, x1 = fX + pxGlyph->m_fWidth * fScale;
    float y0 = fY, y1 = fY + VerticalFactor() * pxFont->m_fHeight * fScale;
    const Orvan_Bounding_Rectangle c = pxClip ? *pxClip : DisplayRectangle();
    // Drops a glyph that lies wholly outside. It also ensures that whenever an edge is cut below,
    // the glyph has some extent there and the division is not by 0.
    if (x0 >= c.m_fRight || y0 >= c.m_fBottom || x1 <= c.m_fLeft || y1 <= c.m_fTop)
        return false;
    // The texture coordinate moves by the same share as the edge: a glyph from 0 to 20 cut at 4
    // loses a fifth of its U range. Without this the glyph would be squeezed instead of cut.
    if (x0 < c.m_fLeft)
    {
        u0 += (c.m_fLeft - x0) / (x1 - x0) * (u1 - u0);
        x0 = c.m_fLeft;
    }
    if (x1 > c.m_fRight)
    {
        // Uses the left edge and U as already moved; their ratio is unchanged, so cutting both
        // sides works out right.
        u1 -= (x1 - c.m_fRight) / (x1 - x0) * (u1 - u0);
        x1 = c.m_fRight;
    }
    if (y0 < c.m_fTop)
    {
        v0 += (c.m_fTop - y0) / (y1 - y0) * (v1 - v0);
        y0 = c.m_fTop;
    }
    if (y1 > c.m_fBottom)
    {
        v1 -= (y1 - c.m_fBottom) / (y1 - y0) * (v1 - v0);
        y1 = c.m_fBottom;
    }

    const unsigned int uFormat = s_uCharacterFormat;
    if (uFormat & (FORMAT_SHADOW | FORMAT_LIGHT_SHADOW | FORMAT_OUTLINE))
    {
        const float a = static_cast<float>(s_uCharacterColour >> 24) * (1.0f / 255.0f);
        // Shadow strength follows the text's alpha: opaque text gives 160, or 64 for the light
        // one, out of 255.
        float s = ((uFormat & FORMAT_LIGHT_SHADOW) ? 64.0f : 160.0f) * a;
        // An outline takes the alpha twice, so it fades faster than the text: at alpha 128 the
        // strength is about 40 rather than 80.
        if (uFormat & FORMAT_OUTLINE)
            s *= a;
        // Only the alpha byte is filled, so the shadow's colour is black.
        const unsigned int uShadow = static_cast<unsigned int>(RoundHalfAway(s)) << 24;
        const float dx = s_fShadowOffsetX, dy = s_fShadowOffsetY;
        if (uFormat & FORMAT_OUTLINE)
        {
            // The outline is the same glyph drawn four times, moved down, up, left and right.
            const float afOffsets[4][2] = {{0.0f, dy}, {0.0f, -dy}, {-dx, 0.0f}, {dx, 0.0f}};
            for (const auto& o : afOffsets)
                DrawGlyphQuad(x0 + o[0], y0 + o[1], x1 + o[0], y1 + o[1], u0, v0, u1, v1, pxPage->m_iTextureSlot,
                              uShadow);
        }
        else
        {
            DrawGlyphQuad(x0 + dx, y0 + dy, x1 + dx, y1 + dy, u0, v0, u1, v1, pxPage->m_iTextureSlot, uShadow);
        }
    }
    // Drawn last so that the glyph covers its own shadow.
    DrawGlyphQuad(x0, y0, x1, y1, u0, v0, u1, v1, pxPage->m_iTextureSlot, s_uCharacterColour);
    return true;
}

// Lays out and draws the text line by line. True means at least one glyph was drawn, so text that
// is clipped away or only laid out gives false.
bool OFS::PrintLongString(const Orvan_WChar* pszText, const Orvan_Bounding_Rectangle* pxClip, float fX, float fY,
                          float fLineSpacing, float fScale, unsigned int uColour, unsigned int uFormat)
{
    // PrintChar reads these two, so they must be set before the first glyph.
    s_uCharacterColour = uColour;
    s_uCharacterFormat = uFormat;
    const Orvan_Font* pxFont = Current();
    if (!AnyFontLoaded() || pxFont == nullptr || pszText == nullptr)
        return false;
    // The project's printer gets the scale without the font's own, which applies only to this
    // font's glyphs.
    const float fProjectScale = fScale * GetInlinedScaleFactor(pszText);
    const float fTextScale = fProjectScale * pxFont->m_fScale;
    const float fLineHeight = VerticalFactor() * fTextScale * pxFont->m_fHeight;
    const float fLineStep = fLineHeight * fLineSpacing;

    Orvan_Bounding_Rectangle xClip;
    GetPixelClipRectAndScaleOffsets(xClip, fX, fY, pxClip, uFormat);
    const float W = xClip.m_fRight - xClip.m_fLeft;
    const float H = xClip.m_fBottom - xClip.m_fTop;
    if (!(W > 0.0f) || !(H > 0.0f))
        return false;
    // Needed before the first line is placed, because vertical centring and bottom alignment move
    // the whole block.
    const float fBlock = GetTextHeight(pszText, uFormat, fLineHeight, W, fTextScale, fLineStep);
    const bool bInClip = (uFormat & FORMAT_CLIP_RELATIVE) != 0;
    if (bInClip)
    {
        // Wrapped text fills the clip from its left edge, so the given X is not used.
        fX = (uFormat & FORMAT_WRAP) ? xClip.m_fLeft : xClip.m_fLeft + fX;
        fY = xClip.m_fTop + fY;
    }
    // Relative to a clip, the block is centred in its height: 100 high with a block of 40 moves it
    // down 30. Otherwise the block is centred on the given Y and moves up 20.
    if (uFormat & FORMAT_CENTRE_VERTICALLY)
        fY += bInClip ? 0.5f * (H - fBlock) : -0.5f * fBlock;
    if (uFormat & FORMAT_ALIGN_BOTTOM)
        fY += bInClip ? H - fBlock : -fBlock;

    // Without wrapping the limit is too large for text to reach, so only newlines end a line.
    const float fWrap = (uFormat & FORMAT_WRAP) ? W : 1.0e30f;
    bool bDrawnAny = false;
    for (const Orvan_WChar* p = pszText; *p != 0;)
    {
        float fLineWidth = 0.0f;
        int iWords = 0;
        bool bHyphen = false;
        const Orvan_WChar* pNext = FindSplitPoint_Unscaled(p, fWrap, fTextScale, &fLineWidth, &iWords, &bHyphen);
        if (pNext <= p)
            pNext = p + 1;
        float fPen = fX;
        // In a clip of 200, a line of 120 starts 40 in; without one, it starts 60 left of the
        // given X.
        if (uFormat & FORMAT_CENTRE)
            fPen += bInClip ? 0.5f * (W - fLineWidth) : -0.5f * fLineWidth;
        if (uFormat & FORMAT_RIGHT)
            fPen += bInClip ? W - fLineWidth : -fLineWidth;
        const bool bLastLine = *pNext == 0;
        const bool bEndsWithNewline = pNext[-1] == NEWLINE;
        float fSpare = 0.0f;
        // Justifying needs a gap between words. The text's last line, and a line whose final
        // character is a newline, keep their natural width.
        if ((uFormat & FORMAT_JUSTIFY) && iWords > 1 && !bLastLine && !bEndsWithNewline)
            fSpare = W - fLineWidth;

        // Lines wholly above or below the clip are skipped, but the position and the text pointer
        // still advance past them.
        if (fY <= xClip.m_fBottom && fY + fLineHeight >= xClip.m_fTop)
        {
            float fCarried = 0.0f;
            Orvan_WChar last = 0;
            for (const Orvan_WChar* q = p; q < pNext && fPen <= xClip.m_fRight; ++q)
            {
                const Orvan_WChar c = *q;
                if (c == NEWLINE)
                    continue;
                const Orvan_Font_GlyphPage* pxPage = nullptr;
                const Orvan_Font_Glyph* pxGlyph = pxFont->GetGlyphData(c, uFormat, &pxPage);
                if (pxGlyph == nullptr)
                    continue;
                // Saved straight after the lookup, because the width and spacing calls below look
                // up glyphs too and clear the flag.
                const bool bProjectGlyph = s_bNextGlyphRequiresProjectRender;
                fPen += fCarried;
                // Only the first space of a run is widened, so double spaces do not take two
                // shares.
                if (c == u' ' && q > p && q[-1] != u' ' && fSpare > 0.0f)
                {
                    --iWords;
                    // Shares are whole pixels and the last gap takes what is left: 15 spare pixels
                    // over three words give 8, then 7.
                    const float fGap = iWords > 1 ? RoundHalfAway(fSpare / static_cast<float>(iWords))
                                                  : std::trunc(fSpare);
                    fPen += fGap;
                    fSpare -= fGap;
                }
                // Layout only: the pen moves as usual but no glyph is drawn.
                if ((uFormat & FORMAT_LAYOUT_ONLY) == 0)
                {
                    const bool bDrawn = bProjectGlyph
                                            ? (s_pfnProjectPrintChar &&
                                               s_pfnProjectPrintChar(&xClip, fPen, fY, fProjectScale, uColour, c))
                                            : PrintChar(&xClip, fPen, fY, fTextScale, uColour, pxGlyph, pxPage);
                    bDrawnAny = bDrawnAny || bDrawn;
                }
                fPen += WidthAt(pxFont, c, fTextScale);
                // Reading q[1] stays inside the text, since q is before pNext and at worst the
                // next character is the terminator.
                fCarried = GetCharSpacing(c, q[1], fTextScale);
                last = c;
            }
            // Adds the hyphen of a cut word, which the loop above could not reach because it is
            // not in the text.
            if (bHyphen)
            {
                const Orvan_Font_GlyphPage* pxPage = nullptr;
                const Orvan_Font_Glyph* pxGlyph = pxFont->GetGlyphData(u'-', uFormat, &pxPage);
                const float fHyphenX = fPen + GetCharSpacing(last, u'-', fTextScale);
                // PrintChar stands first in the expression, or an earlier drawn glyph would
                // short-circuit it and the hyphen would be missing.
                if (pxGlyph && (uFormat & FORMAT_LAYOUT_ONLY) == 0)
                    bDrawnAny = PrintChar(&xClip, fHyphenX, fY, fTextScale, uColour, pxGlyph, pxPage) || bDrawnAny;
            }
        }
        fY += fLineStep;
        p = pNext;
    }
    return bDrawnAny;
}

// The common end of the wide Print calls. Without PRINT_FORMAT the text goes through untouched, so
// percent signs in it are harmless and the arguments are not read.
bool OFS::PrintArguments(const Orvan_Bounding_Rectangle* pxClip, float fX, float fY, float fLineSpacing, float fScale,
                         unsigned int uColour, unsigned int uFormat, const Orvan_WChar* pszText, va_list xArgs)
{
    Orvan_WChar awText[TEXT_BUFFER];
    if (uFormat & PRINT_FORMAT)
    {
        Orvan_PrintfToBfr(awText, pszText, xArgs, TEXT_BUFFER, true);
        pszText = awText;
    }
    // Called before drawing and whatever the clip, so the observer also sees text that turns out
    // not to be visible.
    if (s_pfnPrintObserver)
        s_pfnPrintObserver(fX, fY, fScale, uColour, uFormat, pszText);
    return PrintLongString(pszText, pxClip, fX, fY, fLineSpacing, fScale, uColour, uFormat);
}

// Prints against the whole display rectangle with a line spacing of 1.
void OFS::Print(float fX, float fY, float fScale, unsigned int uColour, unsigned int uFormat,
                const Orvan_WChar* pszText, ...)
{
    if (pszText == nullptr)
        return;
    va_list xArgs;
    va_start(xArgs, pszText);
    PrintArguments(nullptr, fX, fY, 1.0f, fScale, uColour, uFormat, pszText, xArgs);
    va_end(xArgs);
}

void OFS::Print(float fX, float fY, float fScale, unsigned int uColour, unsigned int uFormat, const char* pszText,
                ...)
{
    if (pszText == nullptr)
        return;
    char acText[TEXT_BUFFER];
    // Formats while the text is still narrow, so that a narrow format string is read with its own
    // kind of arguments.
    if (uFormat & PRINT_FORMAT)
    {
        va_list xArgs;
        va_start(xArgs, pszText);
        Orvan_PrintfToBfr(acText, pszText, xArgs, TEXT_BUFFER, true);
        va_end(xArgs);
        pszText = acText;
    }
    Orvan_WChar awText[TEXT_BUFFER];
    Orvan_PrintfToBfr(awText, u"%S", TEXT_BUFFER, true, pszText);
    // The flag is taken off because the text is already formatted: "50%%" has become "50%", and a
    // second pass would read that percent sign as a new directive.
    Print(fX, fY, fScale, uColour, uFormat & ~PRINT_FORMAT, awText);
}

// Prints inside a rectangle: offsets and alignment count from its edges, because the clip-relative
// flag is always added.
bool OFS::Print(const Orvan_Bounding_Rectangle& rxClip, float fX, float fY, float fLineSpacing, float fScale,
                unsigned int uColour, unsigned int uFormat, const Orvan_WChar* pszText, ...)
{
    if (pszText == nullptr || !AnyFontLoaded())
        return false;
    va_list xArgs;
    va_start(xArgs, pszText);
    const bool bDrawn = PrintArguments(&rxClip, fX, fY, fLineSpacing, fScale, uColour,
                                       uFormat | FORMAT_CLIP_RELATIVE, pszText, xArgs);
    va_end(xArgs);
    return bDrawn;
}

// ---- chunks -----------------------------------------------------------------

namespace
{
constexpr u32 FONT_VERSION = 3;
constexpr u32 NAME_BYTES = 100;
// What one page takes in the file without its glyphs, 124 bytes; it must match the fields ReadPage
// reads.
constexpr u32 PAGE_BYTES = NAME_BYTES + 4 + 4 + 2 + 2 + 4 + 4 + 4;
// Three floats and two 16-bit words, as the glyph loop in ReadPage reads them.
constexpr u32 GLYPH_BYTES = 16;

// A 100-byte name field, terminated whatever the file holds.
bool ReadName(Orvan_Chunk_Bounded_Stream& rxBody, char (&acName)[NAME_BYTES])
{
    if (rxBody.Read(NAME_BYTES, acName) != NAME_BYTES)
        return false;
    // The file may fill all 100 bytes, so the last one is given up for the terminator.
    acName[NAME_BYTES - 1] = 0;
    return true;
}

// Reads one page with its glyphs and finds its texture. On failure the page may be half filled;
// Process then deletes the whole font, which frees it.
bool ReadPage(Orvan_Chunk_Bounded_Stream& rxBody, Orvan_Font_GlyphPage& rxPage)
{
    if (!ReadName(rxBody, rxPage.m_acTextureName))
        return false;
    // These two are read only to move past them; the texture slot is looked up by name below.
    i32 iStoredSlot = 0, iDropped = 0;
    rxBody >> iStoredSlot >> iDropped >> rxPage.m_uFirstChar >> rxPage.m_uLastChar >> rxPage.m_uTextureWidth >>
        rxPage.m_uTextureHeight >> rxPage.m_uNumGlyphs;
    if (rxBody.HasFailed())
        return false;
    // PrintChar divides by the texture size, so 0 is refused. The glyph count is checked against
    // the bytes left before it is used for an allocation.
    if (rxPage.m_uTextureWidth == 0 || rxPage.m_uTextureHeight == 0 || !rxBody.Fits(rxPage.m_uNumGlyphs, GLYPH_BYTES))
    {
        Orvan_CommandConsole::Printf("FONT: page \"%s\" (%u glyphs, %ux%u) does not fit the chunk",
                                     rxPage.m_acTextureName, rxPage.m_uNumGlyphs, rxPage.m_uTextureWidth,
                                     rxPage.m_uTextureHeight);
        return false;
    }
    if (rxPage.m_uNumGlyphs != 0)
    {
        rxPage.m_pxGlyphs = new (std::nothrow) Orvan_Font_Glyph[rxPage.m_uNumGlyphs];
        if (rxPage.m_pxGlyphs == nullptr)
            return false;
    }
    for (u32 i = 0; i < rxPage.m_uNumGlyphs; ++i)
    {
        Orvan_Font_Glyph& g = rxPage.m_pxGlyphs[i];
        rxBody >> g.m_fU >> g.m_fV >> g.m_fWidth >> g.m_uCharacter >> g.m_uKerningIndex;
    }
    if (rxBody.HasFailed())
        return false;
    const int iSlot = Orvan_Texture_Management::GetIndexFromHashID(Orvan_GetHashID_IgnoreExtension(rxPage.m_acTextureName));
    // A texture that is already loaded is shared; otherwise it is added to the current reset
    // group.
    rxPage.m_iTextureSlot =
        iSlot >= 0 ? iSlot
                   : Orvan_Texture_Management::AddTextureWithResetGroup(
                         rxPage.m_acTextureName, Orvan_Texture_Management::s_uCurResetGroup, nullptr);
    return true;
}
} // namespace

// Builds the whole font privately and stores it only when complete, so no other thread sees a
// partial one. Returns 0 for a chunk it refuses and 1 for one it has dealt with.
int Orvan_Chunk_Font::Process(int iFile) const
{
    if (m_uVersion != FONT_VERSION)
        return 0;
    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xBody(xFile, GetBodyLength(BASE_LENGTH));
    Orvan_Font* pxFont = new (std::nothrow) Orvan_Font;
    if (pxFont == nullptr)
        return 0;
    char acName[NAME_BYTES];
    u32 uPages = 0;
    bool bRead = ReadName(xBody, acName);
    xBody >> pxFont->m_fHeight >> uPages;
    bRead = bRead && !xBody.HasFailed();
    // Each page needs at least 124 bytes, so a count the chunk cannot hold is refused before
    // anything is allocated.
    if (bRead && !xBody.Fits(uPages, PAGE_BYTES))
    {
        Orvan_CommandConsole::Printf("FONT: %u pages do not fit the chunk", uPages);
        bRead = false;
    }
    if (bRead && uPages != 0)
    {
        pxFont->m_pxPages = new (std::nothrow) Orvan_Font_GlyphPage[uPages];
        bRead = pxFont->m_pxPages != nullptr;
        pxFont->m_uNumPages = bRead ? uPages : 0;
    }
    for (u32 i = 0; bRead && i < uPages; ++i)
        bRead = ReadPage(xBody, pxFont->m_pxPages[i]);
    // The one exit for a failed read: deleting the font also frees the pages and glyphs read so
    // far.
    if (!bRead)
    {
        delete pxFont;
        return 0;
    }
    // The stored name is the file's name under "\fonts\", cut to fit.
    constexpr int NAME_ROOM = int(sizeof pxFont->m_acName) - int(sizeof "\\fonts\\");
    // The precision limits how much of the name is taken, so prefix, name and terminator fit
    // together. "menu.fnt" is stored as "\fonts\menu".
    std::snprintf(pxFont->m_acName, sizeof pxFont->m_acName, "\\fonts\\%.*s", NAME_ROOM, acName);
    // Cuts at the first dot, not the last: "menu.big.fnt" also becomes "\fonts\menu".
    if (char* pDot = std::strchr(pxFont->m_acName, '.'))
        *pDot = 0;
    // With every slot taken the font is dropped, yet the chunk still counts as handled.
    if (!Orvan_Font_System::StoreFontDetails(pxFont))
        delete pxFont;
    return 1;
}

// Reads the table for the font current on this thread, so this chunk must follow its font's chunk
// on the same thread.
int Orvan_Chunk_Font_Kerning::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    Orvan_Chunk_Bounded_Stream xBody(xFile, GetBodyLength(BASE_LENGTH));
    u32 uCount = 0;
    xBody >> uCount;
    // Each word takes 2 bytes; a count beyond the chunk's end is refused before the allocation.
    if (xBody.HasFailed() || !xBody.Fits(uCount, 2))
    {
        Orvan_CommandConsole::Printf("FNTK: %u kerning words do not fit the chunk", uCount);
        return 0;
    }
    // An empty table still gets one word; its count stays 0, and GetKerning then finds no entry in
    // it.
    u16* puTable = new (std::nothrow) u16[uCount ? uCount : 1];
    if (puTable == nullptr)
        return 0;
    for (u32 i = 0; i < uCount; ++i)
        xBody >> puTable[i];
    if (xBody.HasFailed())
    {
        delete[] puTable;
        return 0;
    }
    // The table belongs to the font system from here on and must not be freed here, even if
    // storing it fails.
    Orvan_Font_System::StoreKerningData(puTable, uCount);
    return 1;
}
