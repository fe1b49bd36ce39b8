// The first level's movie: stepping on the viewpoint in the yard's right
// corner behind the start plays "demo_town", a clip of a few seconds drawn
// and scored here: dusk over the town beyond the wall, its windows lighting
// up one by one while a tune rises, with two subtitles in the level's
// languages. A skips it.
#include "tools/DemoDiscMovie.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_String.h"
#include "engine/cutscene/Orvan_ChunkString.h"
#include "engine/cutscene/Orvan_FMVSubtitles.h"
#include "engine/cutscene/Orvan_ServerEntity_FMVTrigger.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/objects/Dosk_ServerEntity_AdvancedVolumeTrigger.h"
#include "tools/DemoDisc.h"
#include "tools/DemoDiscSound.h"
#include "tools/LocalisedTextWriter.h"
#include "tools/MovieWriter.h"
#include "tools/ObjectChunkWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr u32 WIDTH = 320, HEIGHT = 240, RATE = 15;
constexpr float SECONDS = 3.0f;

struct Subtitle
{
    float fStart, fEnd;
    const char* pszId;
    const char16_t* pwszEnglish;
    const char16_t* pwszFrench;
};
const Subtitle SUBTITLES[] = {
    {0.2f, 1.4f, "demo_town_1", u"Beyond the yard lies the town.", u"Derri\u00e8re la cour, il y a la ville."},
    {1.5f, 2.9f, "demo_town_2", u"Its lights are waiting for you.", u"Ses lumi\u00e8res t'attendent."},
};

// The houses: left edge, width, roof height (pixels from the bottom).
struct House
{
    int x, w, h;
};
const House HOUSES[] = {{10, 50, 70}, {66, 40, 95}, {112, 60, 60}, {180, 36, 110}, {222, 54, 80}, {282, 34, 65}};

void Put(u8* p, float r, float g, float b)
{
    const auto C = [](float f) { return static_cast<u8>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    p[0] = C(r), p[1] = C(g), p[2] = C(b);
}

// Frame k: the sky darkens from orange to blue, the sun sinks behind the
// houses, and each house's window lights up in turn.
void Draw(u32 uFrame, u8* pucRGB, u32 uStride)
{
    const float t = static_cast<float>(uFrame) / (RATE * SECONDS);
    const float fSunY = 120.0f + 90.0f * t;
    for (u32 y = 0; y < HEIGHT; ++y)
        for (u32 x = 0; x < WIDTH; ++x)
        {
            const float v = static_cast<float>(y) / HEIGHT;
            float r = (1.0f - t) * (0.95f - 0.3f * v) + t * 0.08f;
            float g = (1.0f - t) * (0.55f - 0.2f * v) + t * 0.1f;
            float b = (1.0f - t) * (0.3f + 0.2f * v) + t * (0.3f - 0.1f * v);
            const float d = std::hypot(static_cast<float>(x) - 160.0f, static_cast<float>(y) - fSunY);
            if (d < 28.0f)
                r = 1.0f, g = 0.85f - 0.3f * t, b = 0.4f;
            Put(pucRGB + y * uStride + x * 3, r, g, b);
        }
    const int iGround = static_cast<int>(HEIGHT) - 30;
    for (size_t i = 0; i < std::size(HOUSES); ++i)
    {
        const House& h = HOUSES[i];
        const bool bLit = t * std::size(HOUSES) > static_cast<float>(i) + 0.3f;
        for (int y = iGround - h.h; y < static_cast<int>(HEIGHT); ++y)
            for (int x = h.x; x < h.x + h.w; ++x)
            {
                // A window in the middle of each house, three quarters up.
                const bool bWindow = std::abs(x - (h.x + h.w / 2)) < 6 && std::abs(y - (iGround - 3 * h.h / 4)) < 7;
                u8* p = pucRGB + y * uStride + x * 3;
                if (bWindow)
                    Put(p, bLit ? 1.0f : 0.1f, bLit ? 0.9f : 0.1f, bLit ? 0.5f : 0.15f);
                else
                    Put(p, 0.12f, 0.08f, 0.14f);
            }
    }
    for (int y = iGround; y < static_cast<int>(HEIGHT); ++y)
        for (u32 x = 0; x < WIDTH; ++x)
            Put(pucRGB + y * uStride + x * 3, 0.1f, 0.16f, 0.08f);
}

// The tune: a plucked line rising over the A minor and F chords, then C.
std::vector<i16> Tune()
{
    std::vector<float> x(static_cast<size_t>(SECONDS * DEMO_SOUND_RATE), 0.0f);
    const int aiNotes[] = {69, 72, 76, 72, 77, 76, 72, 79, 84};
    for (size_t k = 0; k < std::size(aiNotes); ++k)
        DemoDiscSynth::Pluck(x, static_cast<size_t>((0.1 + 0.3 * k) * DEMO_SOUND_RATE),
                             DemoDiscSynth::Hertz(aiNotes[k]), k + 1 == std::size(aiNotes) ? 0.3 : 0.6, 0.25);
    return DemoDiscSynth::ToPcm(x, true);
}

std::vector<u8> SubtitleFile(bool bFrench)
{
    ChunkFileWriter w;
    std::vector<LocalisedTextWriter_String> xTexts;
    for (const Subtitle& s : SUBTITLES)
        xTexts.push_back({Orvan_GetHashID(s.pszId), bFrench ? s.pwszFrench : s.pwszEnglish});
    LocalisedTextWriter_AddPage(w, 1, Orvan_FMVSubtitles::TEXT_PAGE, xTexts);
    Orvan_Chunk_Stream& c = w.BeginChunk(Orvan_ChunkID("SUBT"), 0);
    c << static_cast<u32>(std::size(SUBTITLES));
    for (const Subtitle& s : SUBTITLES)
        c << s.fStart << s.fEnd << Orvan_GetHashID(s.pszId);
    w.EndChunk();
    return w.FinishPlainFile();
}

EntityChunkWriter::Message Send(u16 uType, u32 uGUID)
{
    EntityChunkWriter::Message x;
    x.uType = uType;
    x.uDestination = uGUID;
    return x;
}
} // namespace

void DemoDiscMovie_AddToLevel1(ChunkFileWriter& rxWriter, DemoLevelSet1& rxSet)
{
    // The movie trigger plays the clip when fired; the viewpoint fires it, once.
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_MOVIE_TRIGGER, Orvan_ServerEntity_FMVTrigger::CLASS_ID,
                                 Orvan_EntityRecord::Build([](Orvan_RecordCodec& c) {
                                     EntityChunkWriter::DescribeTrigger(c, true, {});
                                     u32 uSkipped = 0, uFlags = Orvan_ServerEntity_FMVTrigger::FLAG_PLAY;
                                     c.U32(uSkipped).U32(uFlags);
                                     Orvan_String xName(DEMO_MOVIE_NAME);
                                     Orvan_DescribeChunkString(c, xName);
                                 }));
    ObjectChunkWriter::AdvancedVolumeTrigger xView;
    xView.xBlocks.uTrigger = rxSet.Block({Send(Orvan_ServerEntity_Activatable::MSG_TRIGGER, DEMO_MOVIE_TRIGGER),
                                          Send(Orvan_ServerEntity_Activatable::MSG_DESTROY, DEMO_MOVIE_VIEWPOINT)});
    xView.uMode = Dosk_ServerEntity_AdvancedVolumeTrigger::MODE_PLAYERS;
    const float* b = DEMO_MOVIE_VIEWPOINT_BOX;
    xView.xVolumes = {{{b[0], b[1], -4.0f, 0.5f, b[2], b[3]}, {0, 0, 0, 1}}};
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_MOVIE_VIEWPOINT, Dosk_ServerEntity_AdvancedVolumeTrigger::CLASS_ID,
                                 ObjectChunkWriter::AdvancedVolumeTriggerBuffer(xView));
}

bool DemoDiscMovie_WriteFiles(const std::string& xRoot)
{
    MovieWriter::Contents c;
    c.uWidth = WIDTH;
    c.uHeight = HEIGHT;
    c.uRate = RATE;
    c.uFrames = static_cast<u32>(RATE * SECONDS);
    c.xDraw = Draw;
    c.aiSound = Tune();
    c.uSoundRate = DEMO_SOUND_RATE;
    return DemoDisc_WriteFile(xRoot, std::string("FMV/ntsc/en/") + DEMO_MOVIE_NAME + ".bik", MovieWriter::Write(c)) &&
           DemoDisc_WriteFile(xRoot, std::string("subtitle/en/") + DEMO_MOVIE_NAME + ".orvBE", SubtitleFile(false)) &&
           DemoDisc_WriteFile(xRoot, std::string("subtitle/fr/") + DEMO_MOVIE_NAME + ".orvBE", SubtitleFile(true));
}
