#pragma once
// The console's built-in font, for text that must show when nothing can be
// read from the disc (the disc-error screen). Drawn glyph by glyph from the
// font's sheets in screen pixels.

class Orvan_Vela_ROMFont
{
public:
    // Loads the font; a console without it stops with a fatal message.
    static void Initialise();
    // Glyph size and extra spacing in whole pixels.
    static void SetSize(short sSize, short sSpace);
    // Draws the text with its first glyph's origin at (x, y) and answers the
    // width drawn in pixels; 0 and nothing drawn while the screen is not
    // ready for drawing.
    static int RenderString(short sX, short sY, short sZ, const char* pszText);
    // One glyph cell at (x, y, z) in 1/16 pixel, from texel (s, t).
    static void DrawFontChar(int iX, int iY, int iZ, int iS, int iT);

    static unsigned char* s_pxFontData;
    static short s_sFontSize;  // 1/16 pixel
    static short s_sFontSpace; // 1/16 pixel
    static const void* s_pvLastSheet;
};
