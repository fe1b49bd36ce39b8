#pragma once
// The timed subtitles of the movie that plays: records read from a SUBT
// chunk, each showing a text of the cutscene text page over a stretch of
// movie time. A long text is split into pages at the two characters
// backslash and "n"; each page gets a share of the time by its share of the
// characters and fades in and out over a quarter second.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

#include <vector>

class Orvan_Chunk_Stream;

class Orvan_FMVSubtitles
{
public:
    struct Record
    {
        float fStart;
        float fEnd;
        u32 uTextHash;
    };
    static constexpr u32 TEXT_PAGE = 0x25C2AF8A;
    static constexpr int BUFFER_LENGTH = 768;

    static void Initialise() {}
    static void Shutdown();
    // The page of text to show at movie time t, with its alpha; null for none.
    static const Orvan_WChar* GetSubtitleByTime(float t, float& rfAlpha);
    static void RenderSubtitleByTime(float t);
    // Draws the text unless subtitles are off; a text that begins with '}'
    // is drawn (without the '}') whatever the option.
    static void RenderSubtitle(const Orvan_WChar* pszText, float fAlpha);

    // The game's subtitles option; shown when no hook is installed.
    static bool (*Project_ShouldDisplaySubtitles)();

    static std::vector<Record> s_axSubtitles;
    static Orvan_WChar s_wszBuffer[BUFFER_LENGTH];
};

// Chunk "SUBT": the subtitle records of a movie, version 0.
class Orvan_Chunk_FMVSubtitles : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
