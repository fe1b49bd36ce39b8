/*
 * Keeps a list of timed text records and turns a movie time into the page of text to draw. Process
 * fills the list from a chunk; RenderSubtitleByTime then asks GetSubtitleByTime for the page and
 * its alpha and hands both to RenderSubtitle. The page is built in one static buffer, so the
 * returned pointer holds good only until the next lookup that builds a page.
 */
#include "engine/cutscene/Orvan_FMVSubtitles.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "engine/render/Orvan_Font_System.h"
#include "engine/render/Orvan_Render.h"

#include <algorithm>
#include <cmath>

// Declared ahead of the vector, so within this file it is constructed before it and destroyed
// after it.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

std::vector<Orvan_FMVSubtitles::Record> Orvan_FMVSubtitles::s_axSubtitles;
Orvan_WChar Orvan_FMVSubtitles::s_wszBuffer[BUFFER_LENGTH] = {};
bool (*Orvan_FMVSubtitles::Project_ShouldDisplaySubtitles)() = nullptr;

void Orvan_FMVSubtitles::Shutdown()
{
    s_axSubtitles.clear();
    // clear() alone would keep the vector's capacity.
    s_axSubtitles.shrink_to_fit();
}

namespace
{
bool IsPageBreak(const Orvan_WChar* pszText, int i, int iLength)
{
    return i + 1 < iLength && pszText[i] == u'\\' && pszText[i + 1] == u'n';
}

int RoundHalfAway(float f)
{
    const float r = f > 0.0f ? std::trunc(f + 0.5f) : std::trunc(f - 0.5f);
    // Far beyond any text length either way.
    return static_cast<int>(std::clamp(r, -1.0e9f, 1.0e9f));
}
} // namespace

const Orvan_WChar* Orvan_FMVSubtitles::GetSubtitleByTime(float t, float& rfAlpha)
{
    const Record* pxRecord = nullptr;
    // The first match wins where records overlap, even if its hash is 0 and nothing shows. The end
    // is exclusive, so a match also guarantees the duration divided by below is above zero.
    for (const Record& r : s_axSubtitles)
        if (r.fStart <= t && t < r.fEnd)
        {
            pxRecord = &r;
            break;
        }
    if (!pxRecord || pxRecord->uTextHash == 0)
        return nullptr;
    const Orvan_WChar* pszText = Orvan_HashedLocalisedText::GetString(TEXT_PAGE, pxRecord->uTextHash);
    if (!pszText || !pszText[0])
        return nullptr;
    int L = 0;
    while (pszText[L] && L < 0x7FFFFFFF)
        ++L;
    const float d = pxRecord->fEnd - pxRecord->fStart;
    const float e = t - pxRecord->fStart;
    // Time maps linearly to a character: with 40 characters over 4 seconds, 1.9 seconds in gives
    // character 19. Rounding reaches 40 at 3.95 seconds, and from there nothing shows.
    const int p = RoundHalfAway(e * static_cast<float>(L) / d);
    if (p >= L || p < 0)
        return nullptr;
    int s = p;
    while (s > 0 && !IsPageBreak(pszText, s, L))
        --s;
    const int b = s > 1 ? s - 2 : s;
    while (IsPageBreak(pszText, s, L))
        s += 2;
    const int c = s;
    int n = 0;
    while (s < L && !IsPageBreak(pszText, s, L) && n < BUFFER_LENGTH - 1)
        s_wszBuffer[n++] = pszText[s++];
    s_wszBuffer[n] = 0;
    const float fSincePageStart = e - d * static_cast<float>(b) / static_cast<float>(L);
    const float fToPageEnd = d * static_cast<float>(c + n) / static_cast<float>(L) - e;
    // The nearer page edge sets the alpha. In the same example, a first page of 20 characters ends
    // at 2.0 seconds, so at 1.9 the 0.1 seconds left give 0.4.
    rfAlpha = std::min(1.0f, std::min(fSincePageStart, fToPageEnd) / 0.25f);
    return s_wszBuffer;
}

void Orvan_FMVSubtitles::RenderSubtitleByTime(float t)
{
    float fAlpha = 1.0f;
    if (const Orvan_WChar* pszText = GetSubtitleByTime(t, fAlpha))
        RenderSubtitle(pszText, fAlpha);
}

void Orvan_FMVSubtitles::RenderSubtitle(const Orvan_WChar* pszText, float fAlpha)
{
    if (!pszText)
        return;
    if (pszText[0] == u'}')
        ++pszText;
    else if (Project_ShouldDisplaySubtitles && !Project_ShouldDisplaySubtitles())
        return;
    Orvan_Font_System::SetFont(0);
    // The clamp keeps the alpha within its byte: 0.4 gives 102, or 0x66 in the top eight bits.
    const int iAlpha = std::clamp(RoundHalfAway(255.0f * fAlpha), 0, 255);
    const unsigned int uColour = (static_cast<unsigned int>(iAlpha) << 24) | 0x00FFFFFFu;
    // Wrapped, centred and set on the lower edge of the picture's area. Data
    // text: drawn as it stands, never used as a format.
    const Orvan_Bounding_Rectangle xArea{0.075f, 0.0f, 0.914f, 0.905f};
    Orvan_Font_System::Print(xArea, 0.0f, 0.0f, 0.8f, 0.75f, uColour, (4u | 0x20u | 0x8181u) & ~0x1000u, pszText);
    Orvan_Render::Platform_FlushDisplay();
}

int Orvan_Chunk_FMVSubtitles::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_FMVSubtitles::Process(Orvan_Chunk_Stream& rxStream) const
{
    if (m_uVersion > 0)
        return 0;
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(BASE_LENGTH));
    u32 uCount = 0;
    xBody >> uCount;
    // A record takes 12 bytes in the stream. Checking the count first keeps a corrupt one from
    // sizing the vector.
    if (xBody.HasFailed() || !xBody.Fits(uCount, 12))
    {
        Orvan_CommandConsole::Printf("SUBT: %u subtitles do not fit the chunk", uCount);
        return 0;
    }
    std::vector<Orvan_FMVSubtitles::Record> axRecords(uCount);
    for (Orvan_FMVSubtitles::Record& r : axRecords)
        xBody >> r.fStart >> r.fEnd >> r.uTextHash;
    if (xBody.HasFailed())
        return 0;
    // Replaced only after a complete read, so a rejected chunk leaves the earlier subtitles in
    // place.
    Orvan_FMVSubtitles::s_axSubtitles = std::move(axRecords);
    return 1;
}
