// Dialogue and movie-subtitle chunks (DLLT, DLLN, DLEV, SUBT) as a whole
// file loaded through LoadOrvanFile, then the same bytes as the body of a
// checkpoint's DLIG chunk. Every event's entries are walked, the subtitle
// pages are asked for over the first minute of movie time, the store takes
// its reset point, loads the file again, resets and shuts down.
#include "engine/cutscene/Orvan_Dialogue.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/cutscene/Orvan_FMVSubtitles.h"
#include "engine/files/Orvan_HashedLocalisedText.h"
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzDisc.h"
#include "tools/DialogueWriter.h"
#include "tools/LocalisedTextWriter.h"

#include <vector>

using namespace DialogueWriter;

namespace
{
// Drives the dialogue store and the movie subtitles through two loads of one input, with a reset
// between load and shutdown. The store and the text system are global, so the order of calls is
// the test: what the first load leaves behind is what the chunk body, the reset point and the
// second load build on. Walk adds what it reads to a volatile sink, which keeps the optimiser from
// dropping the reads.
volatile u32 g_uSink = 0;

void Walk()
{
    Orvan_Dialogue_System::s_xStorageHandler.m_xEvents.Traverse([](unsigned int, Orvan_Dialogue_Event** pp) {
        // The bound is inclusive, so GetPlayable is also asked for one index past the last entry:
        // three entries give 0 to 3, and an empty event still gets one call. A null result is
        // skipped.
        for (u32 i = 0; i <= (*pp)->m_axEntries.size(); ++i)
            if (const Orvan_Dialogue_Playable* p = (*pp)->GetPlayable(i))
                g_uSink = g_uSink + p->GetNameHash() + (p->IsLine() ? 1u : 0u);
    });
    // Lines are visited on their own as well, which reaches those that no event names.
    Orvan_Dialogue_System::s_xStorageHandler.m_xLines.Traverse([](unsigned int, Orvan_Dialogue_Line** pp) {
        g_uSink = g_uSink + (*pp)->GetSubtitleLength();
    });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both statics are set on the first call only, the disc before the texts.
    static const std::string s_xRoot = DoskFuzz_SetUpDisc(nullptr);
    static const bool s_bText = (Orvan_HashedLocalisedText::Initialise(), true);
    (void)s_bText;
    if (size > (1u << 18))
        return 0;
    DoskFuzz_WriteDiscFile(s_xRoot, "dlg.orvBE", data, size);
    Orvan_ChunkLoading_System::LoadOrvanFile("dlg.orvBE");
    Walk();
    // 240 steps of a quarter second run from 0 to 59.75 seconds.
    for (int i = 0; i < 240; ++i)
    {
        float fAlpha = 0.0f;
        if (const Orvan_WChar* psz = Orvan_FMVSubtitles::GetSubtitleByTime(0.25f * static_cast<float>(i), fAlpha))
            g_uSink = g_uSink + psz[0];
    }
    Orvan_Chunk_Dialogue_InGame xChunk;
    // The size counts 16 bytes of header that the body passed to Process does not hold: 100 bytes
    // of input give 116.
    xChunk.m_uSize = static_cast<u32>(size) + 16;
    xChunk.Process(reinterpret_cast<const char*>(data));
    Orvan_Dialogue_System::s_xStorageHandler.SetResetPoint();
    Orvan_ChunkLoading_System::LoadOrvanFile("dlg.orvBE");
    Orvan_Dialogue_System::Reset();
    Walk();
    Orvan_Dialogue_System::Shutdown();
    Orvan_FMVSubtitles::Shutdown();
    Orvan_HashedLocalisedText::Shutdown();
    // The static above starts the texts only once, so they are started again here for the next
    // input.
    Orvan_HashedLocalisedText::Initialise();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> xSeeds;
    for (u32 v = 0; v <= 4; ++v)
    {
        ChunkFileWriter w;
        Template t;
        // Templates and lines stop at version 2 while events go on to 4: v = 3 writes a version 3
        // event over version 2 lines.
        t.uVersion = v > 2 ? 2 : v;
        t.xName = "tpl";
        t.xChannel = "Voices";
        AddTemplate(w, t);
        Line l;
        l.uVersion = t.uVersion;
        l.xName = "hello";
        l.uTemplateHash = 0;
        l.xSubtitle = u"Hello\\nthere";
        AddLine(w, l);
        l.xName = "bye";
        l.xSubtitle.clear();
        AddLine(w, l);
        Event e;
        e.uVersion = v;
        e.xName = "inner";
        e.iMode = 3;
        // No line called "missing" is added, so this entry's name has nothing behind it.
        e.xEntries = {{"hello"}, {"bye"}, {"missing"}};
        AddEvent(w, e);
        EntityChunkWriter::Message m;
        m.uType = 90;
        m.uDestination = 12;
        e.xName = "outer";
        e.iMode = static_cast<i32>(v % 3);
        e.xBlocks = {{1, {m}}, {2, {m, m}}};
        e.xEntries = {{"inner", true, 0.5f, 2, 1, 2}, {"hello"}};
        AddEvent(w, e);
        LocalisedTextWriter_AddPage(w, 1, Orvan_FMVSubtitles::TEXT_PAGE, {{1, u"ab\\nc"}, {2, u"}always"}});
        Orvan_Chunk_Stream& s = w.BeginChunk(Orvan_ChunkID("SUBT"), 0);
        // Three rows follow the count, and the last runs from 8 to 8, a span of no length.
        s << 3u << 0.0f << 4.0f << 1u << 4.0f << 8.0f << 2u << 8.0f << 8.0f << 1u;
        w.EndChunk();
        xSeeds.push_back(w.FinishPlainFile());
    }
    const std::vector<u8> xInGame = InGameBody({{1, 2}, {0x12345678, -1}});
    xSeeds.push_back(std::vector<uint8_t>(xInGame.begin(), xInGame.end()));
    return xSeeds;
}
