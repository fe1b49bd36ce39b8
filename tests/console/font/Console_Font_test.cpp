/*
 * Checks that the console font is built into a caller's buffer with a header, widths and a glyph
 * sheet that agree. The sheet is decoded to four bytes per pixel, and each sample character's cell
 * is then summed to see whether anything is drawn in it. This needs the font to be installed, or
 * the test stops at its initialisation.
 */
#include "console/font/Console_Font.h"

#include <gtest/gtest.h>
#include <vector>

#include "console/tpl/Console_TPL.h"

using namespace Console::Font;

namespace
{
// Ink (sum of intensities) in a glyph's cell of the decoded sheet.
int Ink(const std::vector<uint8_t>& xSheet, int x0, int y0)
{
    int iInk = 0;
    for (int y = 0; y < 24; ++y)
    {
        for (int x = 0; x < 24; ++x)
        {
            // Takes the first byte of each four-byte pixel; a row of the sheet is 512 pixels wide.
            iInk += xSheet[size_t(4 * ((y0 + y) * 512 + x0 + x))];
        }
    }
    return iInk;
}
} // namespace

TEST(ConsoleFont, AnswersTheMetricsOfWindows1252InTheConsolesBuffer)
{
    EXPECT_EQ(GetFontEncode(), ENCODE_ANSI);
    std::vector<uint8_t> xShort(kAnsiFontSize - 1);
    EXPECT_FALSE(InitFont(xShort.data(), uint32_t(xShort.size())));
    std::vector<uint8_t> xFont(kAnsiFontSize);
    ASSERT_TRUE(InitFont(xFont.data(), uint32_t(xFont.size()))) << "the free font must be installed";
    const Header& h = *reinterpret_cast<const Header*>(xFont.data());
    EXPECT_EQ(h.uCellWidth, 24);
    EXPECT_EQ(h.uCellHeight, 24);
    EXPECT_EQ(h.uSheetWidth, 512);
    EXPECT_EQ(h.uSheetHeight, 512);
    EXPECT_EQ(h.uSheetFormat, Console::TPL::Format_I4);
    EXPECT_LE(h.uAscent + h.uDescent, h.uCellHeight);
    EXPECT_GT(h.uAscent, h.uDescent);
    EXPECT_GE(h.uLeading, h.uAscent + h.uDescent - 1);
    EXPECT_LE(h.uWidth, h.uCellWidth);
    // The sheet is the last thing in the buffer and ends exactly at its end.
    EXPECT_EQ(h.uSheetImage + h.uSheetSize, kAnsiFontSize);

    std::vector<uint8_t> xSheet(512 * 512 * 4);
    ASSERT_TRUE(Console::TPL::Decode(Console::TPL::Format_I4, xFont.data() + h.uSheetImage, h.uSheetSize, 512, 512,
                                     Console::TPL::Tlut{}, xSheet.data()));
    const struct
    {
        const char* szText;
        bool bInk;
    } cases[] = {
        {"A", true}, {"W", true}, {"i", true}, {"\x80", true}, /* euro */ {"\xE9", true}, /* e acute */
        {"\xFF", true}, {" ", false},
    };
    int32_t iWidthW = 0, iWidthI = 0;
    GetFontWidth(xFont.data(), "W", &iWidthW);
    GetFontWidth(xFont.data(), "i", &iWidthI);
    EXPECT_GT(iWidthW, iWidthI);
    for (const auto& c : cases)
    {
        const void* pSheet = nullptr;
        int32_t x = -1, y = -1, w = -1;
        const char* szNext = GetFontTexture(xFont.data(), c.szText, &pSheet, &x, &y, &w);
        // Each character is one byte, so the returned pointer moves on by one.
        EXPECT_EQ(szNext, c.szText + 1);
        EXPECT_EQ(pSheet, xFont.data() + h.uSheetImage);
        EXPECT_GT(w, 0) << int(uint8_t(c.szText[0]));
        // These two bounds stop the test before Ink could read past the decoded sheet.
        ASSERT_LE(x + 24, 512);
        ASSERT_LE(y + 24, 512);
        EXPECT_EQ(Ink(xSheet, x, y) > 0, c.bInk) << int(uint8_t(c.szText[0]));
    }
    // A character Windows-1252 leaves out is drawn as '?'.
    int32_t xq = 0, yq = 0, xu = 0, yu = 0;
    GetFontTexture(xFont.data(), "?", nullptr, &xq, &yq, nullptr);
    GetFontTexture(xFont.data(), "\x81", nullptr, &xu, &yu, nullptr);
    EXPECT_EQ(xu, xq);
    EXPECT_EQ(yu, yq);
    // The end of the text stays where it is.
    const char* szEmpty = "";
    // A loop that follows the returned pointer thus can't step over the terminator.
    EXPECT_EQ(GetFontWidth(xFont.data(), szEmpty, &iWidthW), szEmpty);
}
