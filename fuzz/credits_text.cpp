// The credits grammar over arbitrary text: the input's bytes, two at a time,
// are the 16-bit units of one credits entry (ended where the input ends).
// Every line is read on this console and on another, and each line must fit
// the line buffer with its terminator.
#include "fuzz/driver/DoskFuzz.h"
#include "game/cutscene/Dosk_Credits_System.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void ReadAll(const std::vector<Orvan_WChar>& xText)
{
    const Orvan_WChar* p = xText.data();
    int iOrder = -1;
    Dosk_Credits_Line::TextType eType = Dosk_Credits_Line::TEXT_SMALL;
    bool bForPlatform = true;
    size_t uLines = 0;
    while (Dosk_Credits_System::GetTextLine(p, iOrder, eType, bForPlatform))
    {
        int n = 0;
        while (Dosk_Credits_System::s_wszTextLine[n])
            ++n;
        if (n == 0 || n > Dosk_Credits_Line::MAX_LINE || eType < 0 || eType >= Dosk_Credits_Line::TEXT_TYPES ||
            ++uLines > xText.size())
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<Orvan_WChar> xText(size / 2 + 1, 0);
    for (size_t i = 0; i + 1 < size; i += 2)
        xText[i / 2] = static_cast<Orvan_WChar>((data[i] << 8) | data[i + 1]);
    // A unit 0 ends the text early, as the page's terminator would.
    Dosk_Credits_System::Project_GetPlatform = nullptr;
    ReadAll(xText);
    Dosk_Credits_System::Project_GetPlatform = [] { return 0; };
    ReadAll(xText);
    Dosk_Credits_System::Project_GetPlatform = nullptr;
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    const std::u16string axTexts[] = {
        u"  #3# ++Director  \r\nAlice\n\n-Bob\u00A0Smith\n\r+Crew",
        u"#VELA " + std::u16string(40, u'y') + u"\nboth\n#12345678901234 x",
        u"aaaaaaaaaa bbbbbbbbbb cccccccccc dddd eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee",
    };
    std::vector<std::vector<uint8_t>> xSeeds;
    for (const std::u16string& x : axTexts)
    {
        std::vector<uint8_t> b;
        for (char16_t c : x)
        {
            b.push_back(static_cast<uint8_t>(c >> 8));
            b.push_back(static_cast<uint8_t>(c));
        }
        xSeeds.push_back(b);
    }
    return xSeeds;
}
