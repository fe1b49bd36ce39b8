// The front end's pictures, clips and sounds, drawn and synthesised here:
// the menus' backdrop and the character that rises into it, the warning
// screen's two pages, the three logo clips of the start-up and the menu
// sounds.
#include "tools/DemoDiscFrontEndParts.h"

#include "console/tpl/Console_TPL.h"
#include "engine/core/Orvan_GetHashID.h"
#include "tools/MovieWriter.h"
#include "tools/SoundChunkWriter.h"
#include "tools/TPLWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace DemoDiscFrontEnd
{
// The order matters: AddMenuSounds pairs entry i with its sound i, and passes the events on in
// this order.
const char* const MENU_SOUND_EVENTS[5] = {"menu_move", "menu_accept", "menu_back", "menu_toggle", "menu_refused"};
}

namespace
{
constexpr double TAU = 6.283185307179586;
// The same path as the menu font's face in DemoDiscFrontEnd.cpp, where its absence is an error.
// DrawText reports nothing and leaves the picture without words.
constexpr const char* BOLD_FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* PLAIN_FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An RGB picture drawn on by the functions below.
struct Canvas
{
    u32 uWidth;
    u32 uHeight;
    // Three floats a pixel, row after row from the top. Values are meant to lie between 0 and 1,
    // and are clamped only when At reads them.
    std::vector<float> xRGB;

    // The width is widened to size_t first, so that the product is not computed in 32 bits. A new
    // canvas is black.
    Canvas(u32 w, u32 h) : uWidth(w), uHeight(h), xRGB(size_t(w) * h * 3, 0.0f) {}

    // Moves each channel the fraction a of the way to the new colour: 0.4 towards 1.0 with a of
    // 0.25 gives 0.55. Pixels outside the canvas are dropped here, which lets shapes and text run
    // over the edges without clipping of their own.
    void Blend(int x, int y, float r, float g, float b, float a)
    {
        if (x < 0 || y < 0 || x >= static_cast<int>(uWidth) || y >= static_cast<int>(uHeight) || a <= 0.0f)
            return;
        float* p = &xRGB[(size_t(y) * uWidth + size_t(x)) * 3];
        a = std::min(a, 1.0f);
        p[0] += (r - p[0]) * a;
        p[1] += (g - p[1]) * a;
        p[2] += (b - p[2]) * a;
    }
    void Fill(float r, float g, float b)
    {
        for (u32 y = 0; y < uHeight; ++y)
            for (u32 x = 0; x < uWidth; ++x)
                Blend(static_cast<int>(x), static_cast<int>(y), r, g, b, 1.0f);
    }
    // Corners are cut to whole pixels and the far ones are left out: 10 to 12 paints columns 10
    // and 11. There is no soft edge, and a rectangle narrower than a pixel may paint nothing.
    void Rect(float x0, float y0, float x1, float y1, float r, float g, float b, float a = 1.0f)
    {
        for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
            for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x)
                Blend(x, y, r, g, b, a);
    }
    // A disc with a soft edge one pixel wide.
    void Disc(float cx, float cy, float fRadius, float r, float g, float b, float a = 1.0f)
    {
        // The box reaches one pixel beyond the radius so that the soft rim is not cut off.
        for (int y = static_cast<int>(cy - fRadius - 1); y <= static_cast<int>(cy + fRadius + 1); ++y)
            for (int x = static_cast<int>(cx - fRadius - 1); x <= static_cast<int>(cx + fRadius + 1); ++x)
            {
                // Measured from the pixel's centre, hence the half.
                const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
                // Coverage falls from 1 to 0 across the rim. For a radius of 9, a pixel at
                // distance 8.5 is fully painted, one at 9 half, and one at 9.5 not at all.
                Blend(x, y, r, g, b, a * std::clamp(fRadius - d + 0.5f, 0.0f, 1.0f));
            }
    }
    // Packs a pixel as 0xRRGGBB, rounding to the nearest step, so 0.5 becomes 128. Unlike Blend it
    // does not check the position, so x and y must lie inside the canvas.
    u32 At(u32 x, u32 y) const
    {
        const float* p = &xRGB[(size_t(y) * uWidth + x) * 3];
        const auto C = [](float f) { return static_cast<u32>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
        return C(p[0]) << 16 | C(p[1]) << 8 | C(p[2]);
    }
};

// Text in a face of DejaVu, centred on cx at the baseline y; lines break at
// '\n'. Nothing is drawn when the face cannot be read.
void DrawText(Canvas& rx, const char* pszFace, u32 uPixels, float cx, float fBaseline, const std::u16string& xText,
              float r, float g, float b, float fLineStep = 0.0f)
{
    FT_Library pLibrary = nullptr;
    if (FT_Init_FreeType(&pLibrary) != 0)
        return;
    FT_Face pFace = nullptr;
    if (FT_New_Face(pLibrary, pszFace, 0, &pFace) == 0 && FT_Set_Pixel_Sizes(pFace, 0, uPixels) == 0)
    {
        // Without a step of its own the text advances 1.3 times the pixel size, 33.8 pixels for a
        // size of 26.
        const float fStep = fLineStep > 0.0f ? fLineStep : static_cast<float>(uPixels) * 1.3f;
        size_t uStart = 0;
        float y = fBaseline;
        // The comparison includes the end, so that the last line is handled like the others. For
        // "A\nB", of length 3, lines start at 0 and 2; the next start is 4, which ends the loop.
        while (uStart <= xText.size())
        {
            const size_t uEnd = std::min(xText.find(u'\n', uStart), xText.size());
            const std::u16string xLine = xText.substr(uStart, uEnd - uStart);
            float fWidth = 0.0f;
            // A first pass measures the line, since centring needs its width before the first
            // glyph is placed. FreeType gives advances in 1/64 pixel.
            for (char16_t c : xLine)
                if (FT_Load_Char(pFace, c, FT_LOAD_DEFAULT) == 0)
                    fWidth += static_cast<float>(pFace->glyph->advance.x) / 64.0f;
            float x = cx - 0.5f * fWidth;
            for (char16_t c : xLine)
            {
                if (FT_Load_Char(pFace, c, FT_LOAD_RENDER) != 0)
                    continue;
                // FreeType reuses this slot for each character loaded, so the bitmap has to be
                // blended before the next load.
                const FT_GlyphSlot s = pFace->glyph;
                // The bitmap's top is counted upwards from the baseline while y grows downwards,
                // hence the subtraction. Rows are found by the pitch, which can exceed the width,
                // and each byte is a coverage from 0 to 255 used as the blend's strength.
                for (u32 row = 0; row < s->bitmap.rows; ++row)
                    for (u32 col = 0; col < s->bitmap.width; ++col)
                        rx.Blend(static_cast<int>(x) + s->bitmap_left + static_cast<int>(col),
                                 static_cast<int>(y) - s->bitmap_top + static_cast<int>(row), r, g, b,
                                 s->bitmap.buffer[row * static_cast<u32>(s->bitmap.pitch) + col] / 255.0f);
                // The pen keeps its fraction and is cut to whole pixels only where a glyph is
                // placed, so the rounding does not add up along the line.
                x += static_cast<float>(s->advance.x) / 64.0f;
            }
            y += fStep;
            uStart = uEnd + 1;
        }
    }
    // The face is null when opening it failed, but is open when only setting the size did. It is
    // released before the library that owns it.
    if (pFace)
        FT_Done_Face(pFace);
    FT_Done_FreeType(pLibrary);
}

// The callback packs 5, 6 and 5 bits whatever uFormat says, so callers must pass the RGB565
// format.
std::vector<u8> Texture(const Canvas& rx, u32 uFormat)
{
    TPLWriterImage xImage;
    xImage.width = static_cast<u16>(rx.uWidth);
    xImage.height = static_cast<u16>(rx.uHeight);
    xImage.format = uFormat;
    // The callback takes its data as a void pointer, so the const is cast away to pass the canvas
    // and put back inside. The canvas is only read.
    xImage.texels = TPLWriter_Tile(
        uFormat, xImage.width, xImage.height,
        [](u32 x, u32 y, void* pv) -> u64 {
            // Keeps the top bits of each channel and drops the rest without rounding: 0xFF8040
            // becomes 31, 32 and 8, packed as 0xFC08.
            const u32 c = static_cast<const Canvas*>(pv)->At(x, y);
            return (c >> 19 & 0x1F) << 11 | (c >> 10 & 0x3F) << 5 | (c >> 3 & 0x1F);
        },
        const_cast<Canvas*>(&rx));
    return TPLWriter_Write({xImage});
}

// ---- sounds ------------------------------------------------------------------

// A tone sweeping from one frequency to another under a quick envelope.
std::vector<i16> Blip(double fFrom, double fTo, double fSeconds, double fLoudness)
{
    const u32 uRate = 32000;
    std::vector<i16> x(static_cast<size_t>(fSeconds * uRate));
    double fPhase = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double>(i) / uRate;
        const double f = fFrom + (fTo - fFrom) * t / fSeconds;
        // The phase is summed sample by sample, so the wave stays continuous while the pitch
        // moves. Using the sine of f times t instead would sweep twice as far: 2000 to 1800 would
        // end at 1600.
        fPhase += TAU * f / uRate;
        // A rise of 4 ms from silence avoids a click at the start. The decay leaves about 2
        // percent of the level at the end, which also lets Join put two blips together without a
        // break that is heard.
        const double fEnvelope = std::min(1.0, t / 0.004) * std::exp(-4.0 * t / fSeconds);
        // The peak is 12000 times the loudness, so the loudest sound here, at 0.8, stays within
        // 9600 and well inside 16 bits.
        x[i] = static_cast<i16>(std::lround(fLoudness * 12000.0 * fEnvelope * std::sin(fPhase)));
    }
    return x;
}

// The first part is taken by value, as it becomes the result.
std::vector<i16> Join(std::vector<i16> a, const std::vector<i16>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

namespace DemoDiscFrontEnd
{
void AddMenuSounds(ChunkFileWriter& rxWriter)
{
    using namespace SoundChunkWriter;
    // In the order of MENU_SOUND_EVENTS. The two made of a pair of notes mirror each other: accept
    // rises, back falls.
    const std::vector<i16> axSounds[5] = {
        Blip(1400.0, 1500.0, 0.05, 0.5), Join(Blip(880.0, 880.0, 0.06, 0.7), Blip(1320.0, 1320.0, 0.1, 0.7)),
        Join(Blip(990.0, 990.0, 0.06, 0.6), Blip(660.0, 660.0, 0.1, 0.6)), Blip(2000.0, 1800.0, 0.03, 0.6),
        Blip(220.0, 180.0, 0.18, 0.8)};
    std::vector<u32> xEvents;
    for (u32 i = 0; i < 5; ++i)
    {
        // One name ties the three chunks together: the sample refers to the sound by the hash of
        // its path, and the event to the sample by the hash of its "_sample" name. A changed name
        // must reach both the definition and the hash.
        const std::string xEvent = MENU_SOUND_EVENTS[i];
        const std::string xSound = "sounds\\menu\\" + xEvent;
        Sound xResource;
        xResource.xAdpcm = EncodeAdpcm(axSounds[i]);
        AddSound(rxWriter, xSound, 0x7FFFFFFF, xResource);
        Sample xSample;
        xSample.xName = xEvent + "_sample";
        xSample.uSoundHash = Orvan_GetHashID(xSound.c_str());
        AddSample(rxWriter, xSample);
        Event x;
        x.xName = xEvent;
        x.iPlaybackType = 4;
        x.iSpatialMode = 3;
        x.xChannel = "SFX";
        x.xChildren = {{Orvan_GetHashID(xSample.xName.c_str()), 0}};
        AddEvent(rxWriter, x);
        xEvents.push_back(Orvan_GetHashID(xEvent.c_str()));
    }
    // Pointer focus sounds like a move.
    xEvents.push_back(xEvents[0]);
    // Six hashes go out: the five events in table order, then the first one again.
    GuiChunkWriter::AddAudio(rxWriter, xEvents);
}

// What the television shows in the front end: a sky over green hills, a
// sun and a few clouds.
std::vector<u8> MakeBackdrop()
{
    // Painted from back to front, as later shapes cover earlier ones: sky, sun, clouds, far hills,
    // near hills.
    Canvas x(640, 480);
    for (u32 y = 0; y < 480; ++y)
    {
        // Runs from 0 at the top row to just under 1 at the bottom one, lightening the blue
        // towards the horizon.
        const float t = static_cast<float>(y) / 480.0f;
        x.Rect(0, static_cast<float>(y), 640, static_cast<float>(y) + 1, 0.18f + 0.35f * t, 0.42f + 0.4f * t,
               0.78f + 0.15f * t);
    }
    x.Disc(470, 120, 46, 1.0f, 0.86f, 0.35f);
    // A wider, faint disc over the sun makes its glow; it tints the sun itself slightly too.
    x.Disc(470, 120, 60, 1.0f, 0.9f, 0.5f, 0.25f);
    // Three overlapping discs form the first cloud and two the second. They let a little sky
    // through, less where they overlap.
    for (const auto& c : {std::array<float, 3>{120, 90, 26}, {160, 84, 32}, {200, 94, 22}, {300, 150, 18}, {336, 144, 24}})
        x.Disc(c[0], c[1], c[2], 1.0f, 1.0f, 1.0f, 0.85f);
    // The far ridge comes first so that the near one covers its foot. Each is filled column by
    // column from its wavy top down to the bottom edge.
    for (int k = 0; k < 2; ++k)
        for (u32 xx = 0; xx < 640; ++xx)
        {
            const double fx = static_cast<double>(xx);
            // Two sines of different lengths make the far ridge uneven, its top between rows 258
            // and 342. The near ridge lies lower, between 336 and 384, and is a shade darker.
            const float fTop = k == 0 ? static_cast<float>(300.0 + 30.0 * std::sin(fx / 90.0) + 12.0 * std::sin(fx / 37.0))
                                      : static_cast<float>(360.0 + 24.0 * std::sin(fx / 70.0 + 2.0));
            const float fShade = k == 0 ? 0.0f : 0.08f;
            x.Rect(static_cast<float>(xx), fTop, static_cast<float>(xx) + 1, 480, 0.30f - fShade, 0.62f - fShade,
                   0.26f - fShade);
        }
    return Texture(x, Console::TPL::Format_RGB565);
}

// The television's frame: dark wood round a screen with rounded corners,
// which is see-through (the front end's picture or the paused game shows
// in it).
std::vector<u8> MakeFrame()
{
    TPLWriterImage xImage;
    xImage.width = 640;
    xImage.height = 480;
    xImage.format = Console::TPL::Format_RGB5A3;
    // The picture depends on the position alone, so no data is passed to the callback.
    xImage.texels = TPLWriter_Tile(
        xImage.format, 640, 480,
        [](u32 x, u32 y, void*) -> u64 {
            // Distance from an inner box of 540 by 380 pixels, zero inside it. The edge of the
            // screen lies where this distance is 26, which rounds the corners with that radius and
            // opens the frame from 24 to 616 across and 24 to 456 down.
            const float dx = std::max(0.0f, std::abs(static_cast<float>(x) + 0.5f - 320.0f) - 270.0f);
            const float dy = std::max(0.0f, std::abs(static_cast<float>(y) + 0.5f - 240.0f) - 190.0f);
            const float d = std::hypot(dx, dy);
            // Wood with a lighter rim next to the screen.
            const float fRim = std::clamp(1.0f - (d - 26.0f) / 6.0f, 0.0f, 1.0f);
            // Colours are made in 4 bits, the depth of the see-through texels. Red goes from 6 at
            // the screen's edge down to 3 in the plain wood, which begins 6 pixels further out.
            const u32 r = static_cast<u32>(std::lround((0.22f + 0.2f * fRim) * 15.0f));
            const u32 g = static_cast<u32>(std::lround((0.13f + 0.12f * fRim) * 15.0f));
            const u32 b = static_cast<u32>(std::lround((0.08f + 0.06f * fRim) * 15.0f));
            // Three bits of alpha, going from clear to opaque within one pixel.
            const u32 a = static_cast<u32>(std::lround(std::clamp(d - 26.0f, 0.0f, 1.0f) * 7.0f));
            // RGB5A3 has two layouts. With the top bit set a texel is opaque with 5 bits a colour,
            // so the 4-bit values are widened, 3 becoming 7; with it clear, 3 bits of alpha come
            // before 4-bit colours.
            return a == 7 ? (0x8000u | (r * 2 + 1) << 10 | (g * 2 + 1) << 5 | (b * 2 + 1)) : (a << 12 | r << 8 | g << 4 | b);
        },
        nullptr);
    return TPLWriter_Write({xImage});
}

// The character: a round orange head with its eyes open or shut, on a
// transparent ground.
std::vector<u8> MakeCharacter(bool bBlink)
{
    // The canvas has no alpha, so the outline is kept beside it.
    std::vector<float> xAlpha(96 * 96, 0.0f);
    Canvas x(96, 96);
    x.Disc(48, 52, 40, 0.95f, 0.55f, 0.15f);
    // Repeats the coverage that Disc gives a radius of 40 about the same centre, so the mask fits
    // the head. Moving or resizing the head means changing both. Eyes and mouth lie inside it and
    // need no mask.
    for (int y = 0; y < 96; ++y)
        for (int xx = 0; xx < 96; ++xx)
            xAlpha[size_t(y) * 96 + size_t(xx)] =
                std::clamp(40.5f - std::hypot(static_cast<float>(xx) + 0.5f - 48.0f, static_cast<float>(y) + 0.5f - 52.0f),
                           0.0f, 1.0f);
    for (float cx : {34.0f, 62.0f})
    {
        // The two pictures differ in the eyes alone, so one can replace the other without the head
        // moving.
        if (bBlink)
            x.Rect(cx - 9, 44, cx + 9, 47, 0.2f, 0.1f, 0.05f);
        else
        {
            x.Disc(cx, 44, 9, 1.0f, 1.0f, 1.0f);
            x.Disc(cx + 2, 46, 4, 0.1f, 0.1f, 0.15f);
        }
    }
    x.Rect(38, 68, 58, 71, 0.45f, 0.15f, 0.05f);
    // The callback gets a single pointer, so this bundles the colours with the mask. It points at
    // locals and must not outlive the function.
    struct Picture
    {
        const Canvas* px;
        const std::vector<float>* pxAlpha;
    } xPicture{&x, &xAlpha};
    TPLWriterImage xImage;
    xImage.width = 96;
    xImage.height = 96;
    xImage.format = Console::TPL::Format_RGBA8;
    xImage.texels = TPLWriter_Tile(
        xImage.format, 96, 96,
        [](u32 px, u32 py, void* pv) -> u64 {
            const Picture& p = *static_cast<const Picture*>(pv);
            const u32 a = static_cast<u32>(std::lround((*p.pxAlpha)[py * 96 + px] * 255.0f));
            // Alpha sits above the colours, as 0xAARRGGBB: the plain orange of the head is
            // 0xFFF28C26.
            return u64{a} << 24 | p.px->At(px, py);
        },
        &xPicture);
    return TPLWriter_Write({xImage});
}

// The warning screen's pages: a reminder to read the health notes, then one
// to wear the remote's strap.
std::vector<u8> MakeWarningScreen(bool bSecond, const std::string& xLanguage)
{
    // In the paired fields, entry 0 belongs to the first page and entry 1 to the second.
    struct Words
    {
        const char* pszLanguage;
        const char16_t* pwszTitle[2];
        const char16_t* pwszText[2];
        const char16_t* pwszSkip;
    };
    static const Words s_axWords[] = {
        {"English",
         {u"WARNING - HEALTH AND SAFETY", u"USE THE WRIST STRAP"},
         {u"Before you play, read the health and\nsafety notes of your console's manual.\nThey hold important information\nabout your health and safety.",
          u"Put the strap of the remote round your\nwrist, and make sure there is room\naround you before you play."},
         u"Press any button to go on."},
        {"French",
         {u"ATTENTION - SANT\u00c9 ET S\u00c9CURIT\u00c9", u"UTILISEZ LA DRAGONNE"},
         {u"Avant de jouer, lisez les consignes de\nsant\u00e9 et de s\u00e9curit\u00e9 du mode d'emploi\nde votre console.",
          u"Passez la dragonne de la t\u00e9l\u00e9commande\n\u00e0 votre poignet et laissez assez de\nplace autour de vous avant de jouer."},
         u"Appuyez sur un bouton pour continuer."},
        {"Spanish_US",
         {u"ADVERTENCIA - SALUD Y SEGURIDAD", u"USA LA CORREA"},
         {u"Antes de jugar, lee las notas de salud\ny seguridad del manual de tu consola.",
          u"Ponte la correa del mando en la mu\u00f1eca\ny deja espacio a tu alrededor\nantes de jugar."},
         u"Pulsa un bot\u00f3n para continuar."},
    };
    // A language without an entry falls back to English.
    const Words* px = &s_axWords[0];
    for (const Words& w : s_axWords)
        if (xLanguage == w.pszLanguage)
            px = &w;
    const int i = bSecond ? 1 : 0;
    Canvas x(640, 480);
    x.Fill(0.02f, 0.02f, 0.05f);
    x.Rect(60, 60, 580, 64, 0.9f, 0.75f, 0.2f);
    x.Rect(60, 416, 580, 420, 0.9f, 0.75f, 0.2f);
    if (bSecond)
    {
        // A remote on its strap, the cord's loop ending well above the line
        // at the foot of the page.
        x.Rect(296, 226, 344, 316, 0.92f, 0.92f, 0.95f);
        x.Disc(320, 244, 8, 0.6f, 0.6f, 0.7f);
        // Forty discs set close enough to merge into a cord. They follow about one full sine wave,
        // 18 pixels to either side, from the remote's foot at row 316 down to about 363.
        for (int k = 0; k < 40; ++k)
            x.Disc(320.0f + 18.0f * static_cast<float>(std::sin(k * 0.16)), 316.0f + 1.2f * static_cast<float>(k), 2.5f,
                   0.3f, 0.5f, 0.9f);
    }
    else
    {
        // A warning sign.
        for (int y = 0; y < 90; ++y)
            x.Rect(320.0f - 0.55f * static_cast<float>(y), 220.0f + static_cast<float>(y),
                   320.0f + 0.55f * static_cast<float>(y), 221.0f + static_cast<float>(y), 0.95f, 0.78f, 0.15f);
        // The bar and dot of an exclamation mark. The triangle is already about 12 pixels wide to
        // either side of its middle where the bar starts, so the bar stays inside it.
        x.Rect(315, 242, 325, 290, 0.05f, 0.05f, 0.05f);
        x.Rect(315, 296, 325, 304, 0.05f, 0.05f, 0.05f);
    }
    DrawText(x, BOLD_FACE, 26, 320, 110, px->pwszTitle[i], 0.95f, 0.8f, 0.25f);
    // With a step of 22, four lines have their baselines at 150 to 216, just above the drawing. A
    // fifth would run into it.
    DrawText(x, PLAIN_FACE, 17, 320, 150, px->pwszText[i], 0.92f, 0.92f, 0.92f, 22.0f);
    DrawText(x, PLAIN_FACE, 15, 320, 400, px->pwszSkip, 0.6f, 0.6f, 0.7f);
    return Texture(x, Console::TPL::Format_RGB565);
}

// A logo clip: a mark grows out of the dark, the name comes up under it,
// and a short jingle plays; a second and a half long.
std::vector<u8> MakeLogoClip(const std::string& xName)
{
    // The name selects the clip; the colour paints the mark, and the notes are frequencies in
    // hertz.
    struct Logo
    {
        const char* pszName;
        const char16_t* pwszText;
        float afColour[3];
        double afNotes[3];
    };
    static const Logo s_axLogos[] = {
        {"logo_pub", u"ORVAN GAMES", {0.35f, 0.7f, 1.0f}, {523.25, 659.25, 783.99}},
        {"logo_rights", u"THE DOSKINS\n\u00a9 the Dosk team", {1.0f, 0.55f, 0.2f}, {392.0, 493.88, 587.33}},
        {"lumbra", u"LUMBRA STUDIO", {0.7f, 1.0f, 0.45f}, {659.25, 783.99, 1046.5}},
    };
    // Stays null for an unknown name, which gives an empty result rather than a default clip.
    const Logo* pxLogo = nullptr;
    for (const Logo& l : s_axLogos)
        if (xName == l.pszName)
            pxLogo = &l;
    if (!pxLogo)
        return {};
    // The name, drawn once.
    Canvas xText(320, 240);
    // White on black, so that a colour channel can serve as the text's mask in each frame. This
    // spares loading the face for every frame.
    DrawText(xText, BOLD_FACE, 24, 160, 186, pxLogo->pwszText, 1.0f, 1.0f, 1.0f, 26.0f);
    MovieWriter::Contents c;
    c.uWidth = 320;
    c.uHeight = 240;
    c.uRate = 15;
    // At 15 frames a second this is about 1.47 seconds, just short of the sound's 1.5.
    c.uFrames = 22;
    const Logo& l = *pxLogo;
    // Holds references to the logo and the drawn text, so the movie has to be written before this
    // function returns.
    c.xDraw = [&l, &xText](u32 uFrame, u8* pucRGB, u32 uStride) {
        const float t = static_cast<float>(uFrame) / 15.0f;
        // The mark reaches full size at 0.6 seconds, frame 9.
        const float fGrow = std::min(1.0f, t / 0.6f);
        // Full until 1.15 seconds, then falling to nothing at 1.45. The last frame, at 1.4
        // seconds, still shows about a sixth.
        const float fFade = std::clamp((1.45f - t) / 0.3f, 0.0f, 1.0f);
        Canvas x(320, 240);
        x.Fill(0.03f, 0.03f, 0.06f);
        x.Disc(160, 100, 10.0f + 46.0f * fGrow, l.afColour[0], l.afColour[1], l.afColour[2], fFade);
        // A smaller disc in the background's colour turns the mark into a ring.
        x.Disc(160, 100, 4.0f + 26.0f * fGrow, 0.03f, 0.03f, 0.06f, fFade);
        // The name appears between 0.4 and 0.7 seconds, and the fade takes it away together with
        // the mark.
        const float fTextAlpha = std::clamp((t - 0.4f) / 0.3f, 0.0f, 1.0f) * fFade;
        for (u32 y = 0; y < 240; ++y)
            for (u32 xx = 0; xx < 320; ++xx)
            {
                const float* p = &xText.xRGB[(size_t(y) * 320 + xx) * 3];
                x.Blend(static_cast<int>(xx), static_cast<int>(y), 1.0f, 1.0f, 1.0f, p[0] * fTextAlpha);
            }
        for (u32 y = 0; y < 240; ++y)
            for (u32 xx = 0; xx < 320; ++xx)
            {
                const u32 rgb = x.At(xx, y);
                // Rows are found by the caller's stride, counted in bytes, with red, green and
                // blue in that order.
                u8* p = pucRGB + y * uStride + xx * 3;
                p[0] = static_cast<u8>(rgb >> 16), p[1] = static_cast<u8>(rgb >> 8), p[2] = static_cast<u8>(rgb);
            }
    };
    // Three notes rising, the last held.
    const u32 uRate = 32000;
    c.uSoundRate = uRate;
    // Starts as silence because the notes are added into it.
    c.aiSound.assign(uRate * 3 / 2, 0);
    for (int n = 0; n < 3; ++n)
    {
        // Notes start 0.12 seconds apart but last at least 0.3, so they overlap.
        const double fStart = 0.12 * n;
        const double fLength = n == 2 ? 1.0 : 0.3;
        for (size_t i = 0; i < static_cast<size_t>(fLength * uRate); ++i)
        {
            // The last note ends at 1.24 seconds, within the buffer. The check below matters once
            // starts or lengths are changed.
            const size_t k = static_cast<size_t>(fStart * uRate) + i;
            if (k >= c.aiSound.size())
                break;
            const double t = static_cast<double>(i) / uRate;
            // A decaying tone with a 10 ms rise against clicks, and a weaker octave above it for
            // colour.
            const double v = std::exp(-3.0 * t) * std::min(1.0, t / 0.01) *
                             (std::sin(TAU * l.afNotes[n] * t) + 0.3 * std::sin(2.0 * TAU * l.afNotes[n] * t));
            // Adds to what earlier notes left there. Each note stays below 7800, so three together
            // stay under 23400 and the clamp takes effect only if they are made louder or more
            // numerous.
            c.aiSound[k] = static_cast<i16>(std::clamp<long>(c.aiSound[k] + std::lround(6000.0 * v), -32767, 32767));
        }
    }
    return MovieWriter::Write(c);
}
} // namespace DemoDiscFrontEnd
