// Chunk files of fonts and kerning through LoadOrvanFile; then texts are
// measured, wrapped and laid out with every format flag, among them the
// input's own bytes read as 16-bit text. Refused chunks store no font; no
// read leaves its chunk, its glyph table or its kerning table, and every
// layout ends.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzDisc.h"

#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/render/Orvan_Font_System.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "tools/ChunkFileWriter.h"
#include "tools/FontWriter.h"

#include <cstring>
#include <vector>

namespace
{
// Every input is written over the same scratch file and loaded, then the layouts run on whatever
// fonts it left behind. The disc and the texture manager are started once and kept; fonts,
// textures and language are put back after each input, so that a result depends on that input
// alone. The bytes go to disc as they come, so the seeds are whole files with their header.
const char* const FILE_NAME = "fonts.orvBE";
float g_fSink = 0.0f;

// Runs one text through the layout and measuring calls under the current font and language. No
// length is passed, so the text must end in a zero unit.
void LayOut(const Orvan_WChar* pszText)
{
    typedef Orvan_Font_System OFS;
    const Orvan_Bounding_Rectangle xClip = {10.0f, 10.0f, 200.0f, 120.0f};
    for (unsigned int uFormat : {0x0u, 0x80u, 0x884u, 0x1A8u, 0x548u, 0xE0C0u, 0x2211u, 0x4290u})
    {
        OFS::PrintLongString(pszText, &xClip, 3.0f, 4.0f, 1.2f, 0.75f, 0xC0FFFFFF, uFormat | OFS::FORMAT_LAYOUT_ONLY);
        g_fSink += OFS::GetHeightOfText(pszText, &xClip, 1.1f, 1.0f, uFormat);
    }
    float fWidth = 0.0f;
    int iWords = 0;
    g_fSink += OFS::GetWidthOfString(pszText, 1.5f, 0xFFFFFFFF);
    g_fSink += static_cast<float>(OFS::FindSplitPoint(pszText, 37.0f, 1.0f, fWidth, iWords) - pszText) + fWidth;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = DoskFuzz_SetUpDisc(nullptr);
    static const bool s_bStarted = [] {
        Orvan_Texture_Management::Initialise();
        return true;
    }();
    (void)s_bStarted;
    if (size > (1u << 20))
        return 0;
    DoskFuzz_WriteDiscFile(s_xRoot, FILE_NAME, data, size);
    Orvan_ChunkLoading_System::LoadOrvanFile(FILE_NAME);

    static const Orvan_WChar* const s_apszTexts[] = {
        u"Hello world, a wrapped and justified line of text.",
        u"unbreakablewordthatistoolongforanyline-and-hyphens a b",
        u"\uE0002.5\uE000scaled  \n\n\r trailing   ",
        u"\u3042\u3044\u3002\u300Cab12\u300D\uFF21\uFF22!?",
        u"\uE900\uE955\uE800 specials",
    };
    // Starts at -1, below the first slot, and goes over every slot whether or not the input filled
    // it.
    for (int iFont = -1; iFont < Orvan_Font_System::MAX_FONTS; ++iFont)
    {
        Orvan_Font_System::SetFont(iFont);
        for (int iLanguage : {0, 7})
        {
            Orvan_LocalisedText::g_eCurrentLanguage = iLanguage;
            for (const Orvan_WChar* pszText : s_apszTexts)
                LayOut(pszText);
            // One unit more than is copied, so the text keeps a closing zero: 7 bytes give 4 units
            // with 6 bytes copied and the odd one dropped; 5000 bytes give 513 units with 1024
            // copied. An empty input gives an empty text.
            std::vector<Orvan_WChar> awText(size / 2 < 512 ? size / 2 + 1 : 513, 0);
            std::memcpy(awText.data(), data, (awText.size() - 1) * 2);
            LayOut(awText.data());
        }
    }
    // Otherwise the next input would load under language 7.
    Orvan_LocalisedText::g_eCurrentLanguage = 0;
    Orvan_Font_System::Shutdown();
    Orvan_Texture_Management::Reset();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> xSeeds;
    FontWriter::Page xDense = FontWriter::FixedPage("fonts\\fuzz.tga", 0x20, 0x7E, 8, 16, 128, 128);
    xDense.xGlyphs['A' - 0x20].uKerningIndex = 0;
    xDense.xGlyphs['V' - 0x20].uKerningIndex = 3;
    FontWriter::Page xSparse = FontWriter::FixedPage("fonts\\fuzz.tga", 0x3000, 0x30FF, 12, 16, 128, 128);
    // Keeps only U+3002, U+3042 and U+30FC, so a glyph's index no longer follows from its code.
    // The texts above ask for the first two and for U+3044, which falls in a gap.
    xSparse.xGlyphs = {xSparse.xGlyphs[2], xSparse.xGlyphs[0x42], xSparse.xGlyphs[0xFC]};
    {
        ChunkFileWriter w;
        FontWriter::Write(w, "fuzz.fnt", 16.0f, {xDense, xSparse});
        FontWriter::WriteKerning(w, {2, 'V', static_cast<u16>(-2), 'W', 1, 1, 'A', 3});
        FontWriter::Write(w, "second", 24.0f, {xDense});
        xSeeds.push_back(w.FinishPlainFile());
    }
    {
        // No '?' to fall back on, and an empty page.
        ChunkFileWriter w;
        FontWriter::Page xEmpty = FontWriter::FixedPage("fonts\\fuzz.tga", 'a', 'z', 8, 16, 64, 64);
        xEmpty.xGlyphs.clear();
        FontWriter::Write(w, "noquestion", 16.0f, {FontWriter::FixedPage("x", 'A', 'Z', 8, 16, 64, 64), xEmpty});
        xSeeds.push_back(w.FinishPlainFile());
    }
    return xSeeds;
}
