// The in-game HUD's pages and the controller buttons that texts show: the
// global page (the collectible count after a pick-up, the checkpoint notice,
// the tutorial notice, the subtitle of a line spoken in play), Dorb's and
// Pimm's pages (health and power bars) and the sheet of button faces. The
// pages and elements carry the ids the HUD code finds them
// by, and show or hide by the HUD's console variables.
#include "tools/DemoDiscFrontEndParts.h"

#include "console/tpl/Console_TPL.h"
#include "engine/core/Orvan_String.h"
#include "tools/LevelChunkWriter.h"
#include "tools/TPLWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using namespace GuiChunkWriter;
using namespace DemoDiscFrontEnd;

constexpr u32 PAGE_GLOBAL_HUD = 0x8816A3BD;
constexpr u32 PAGE_DORB_HUD = 0xBEBCDDBC;
// Elements the HUD posts values to or writes.
constexpr u32 COLLECTIBLES_FOUND = 0xE11168C8;
constexpr u32 COLLECTIBLES_IN_LEVEL = 0x74B140E5;
constexpr u32 TUTORIAL_TEXT = 0x317F653C;
constexpr u32 SUBTITLE_TEXT = 0x0BA8EE2A;
constexpr u32 DORB_HEALTH = 0x1C6A627C;
constexpr u32 DORB_POWER = 0x1A46D885;
constexpr u32 PAGE_PIMM_HUD = 0xF2BF4AAE;
constexpr u32 PIMM_HEALTH = 0xF28ABEE4;
constexpr u32 PIMM_POWER = 0x9358A5A3;
// A character page's heart and bars, and the anchor they move to in a
// right-hand split-screen view.
constexpr u32 DORB_BARS = 0x29913DD3, DORB_BARS_SPLIT = 0x4F9341A7;
constexpr u32 PIMM_BARS = 0xA20A5D31, PIMM_BARS_SPLIT = 0xC15D0D09;

constexpr float HEALTH_GREEN[4] = {0.35f, 0.85f, 0.30f, 1.0f};
constexpr float POWER_VIOLET[4] = {0.62f, 0.35f, 0.95f, 1.0f};
constexpr float FRAME_DARK[4] = {0.05f, 0.05f, 0.10f, 0.75f};
constexpr float NOTICE[4] = {0.08f, 0.10f, 0.28f, 0.70f};

// A page the HUD draws itself (never opened as a menu).
Object HUDPage(const std::string& xName, u32 uID)
{
    Object x = Page(xName);
    x.uID = uID;
    x.uPageFlags = 0;
    return x;
}

// A bar of 0 to 100 (the HUD posts percentages): a dark frame, and the fill
// that the bar shortens from the right.
Object Bar(const std::string& xPage, const std::string& xName, u32 uID, float x, float y, float w, float h,
           const float (&afFill)[4])
{
    Object xBar = ProgressBar(xName, 0.0f, 100.0f, 1.0f);
    xBar.uID = uID;
    xBar.uFlags = WIDGET_DRAWN;
    xBar.bSelectable = false;
    xBar.afPosition[0] = x;
    xBar.afPosition[1] = y;
    Object xFrame = Panel("Frame", -2, -2, w + 4, h + 4, FRAME_DARK);
    Object xFill = Panel("Fill", 0, 0, w, h, afFill);
    xBar.xChildren = {xFrame, xFill};
    xBar.auOverlays[0][0] = IdOf(xPage + "/" + xName + "/Fill");
    xBar.auOverlays[0][1] = 2; // shown from the left, to the right
    return xBar;
}

// A whole number the HUD posts, drawn in the menu font.
Object Number(const std::string& xPage, const std::string& xName, u32 uID, float x, float y, float w, float h)
{
    Object xField = Button(xName, x, y, 3);
    xField.uType = 2009;
    xField.uID = uID;
    xField.uFlags = WIDGET_DRAWN;
    xField.bSelectable = false;
    Object xText = Label("Digits", nullptr, 0, 0, w, h, 0.8f, WHITE, TEXT_CENTRED | TEXT_SHADOW);
    xField.xChildren = {xText};
    xField.afNumeric[0] = 0.0f;
    xField.afNumeric[1] = 999.0f;
    xField.afNumeric[2] = 1.0f;
    xField.uIntegerDisplay = 1;
    xField.uDecimals = 0;
    xField.auNumericParts[2] = IdOf(xPage + "/" + xName + "/Digits");
    xField.uNumericFlags = 0;
    return xField;
}

// The global page: the collectible count after a pick-up (top right), the
// checkpoint notice (top middle), the tutorial notice (bottom) and the
// subtitle of a line spoken in play (above it).
Object GlobalHUDPage()
{
    Object x = HUDPage("GlobalHUD", PAGE_GLOBAL_HUD);
    Object xCount = Group("Collectibles");
    xCount.uFlags = WIDGET_DRAWN;
    xCount.afPosition[0] = 480;
    xCount.afPosition[1] = 28;
    xCount.xConditions = {Is("HUD.Global.CollectibleHUDActive", "true")};
    Object xGem = Panel("Gem", 0, 6, 24, 24, GOLD);
    Object xSlash = Label("Slash", nullptr, 66, 0, 20, 36, 0.8f, WHITE, TEXT_CENTRED | TEXT_SHADOW);
    // Built, then moved in: GCC 12 takes assigning the one-character
    // literal for an overlapping copy (-Wrestrict).
    xSlash.xText = std::u16string(u"/");
    xSlash.uVersion = 5;
    xCount.xChildren = {xGem, Number("GlobalHUD/Collectibles", "Found", COLLECTIBLES_FOUND, 30, 0, 36, 36), xSlash,
                        Number("GlobalHUD/Collectibles", "InLevel", COLLECTIBLES_IN_LEVEL, 86, 0, 36, 36)};

    Object xCheckpoint = Group("Checkpoint");
    xCheckpoint.uFlags = WIDGET_DRAWN;
    xCheckpoint.afPosition[0] = 200;
    xCheckpoint.afPosition[1] = 60;
    xCheckpoint.xConditions = {Is("HUD.Global.CheckpointMessageVisible", "true")};
    xCheckpoint.xChildren = {Panel("Back", 0, 0, 240, 40, NOTICE),
                             Label("Text", "HUD_CHECKPOINT", 0, 0, 240, 40, 0.8f, GOLD, TEXT_CENTRED | TEXT_SHADOW)};

    Object xTutorial = Group("Tutorial");
    xTutorial.uFlags = WIDGET_DRAWN;
    xTutorial.afPosition[0] = 80;
    xTutorial.afPosition[1] = 380;
    xTutorial.xConditions = {Is("HUD.Global.DisplayTutorialText", "true")};
    Object xText = Label("Text", nullptr, 10, 0, 460, 60, 0.75f, WHITE, TEXT_CENTRED | TEXT_SHADOW);
    xText.uID = TUTORIAL_TEXT;
    xText.uTextPage = TEXT_PAGE_OBJECTIVES;
    xTutorial.xChildren = {Panel("Back", 0, 0, 480, 60, NOTICE), xText};

    // A line of dialogue spoken in play, while subtitles are on.
    Object xSubtitle = Group("Subtitle");
    xSubtitle.uFlags = WIDGET_DRAWN;
    xSubtitle.afPosition[0] = 40;
    xSubtitle.afPosition[1] = 390;
    xSubtitle.xConditions = {Is("HUD.Global.SubtitlesVisible", "true")};
    Object xLine = Label("Text", nullptr, 0, 0, 560, 60, 0.75f, WHITE, TEXT_CENTRED | TEXT_SHADOW);
    xLine.uID = SUBTITLE_TEXT;
    xSubtitle.xChildren = {xLine};

    x.xChildren = {xCount, xCheckpoint, xTutorial, xSubtitle};
    return x;
}

// A character's page: its heart, the health bar and, while there is power,
// the power bar, top left. Each character's heart has its colour.
struct CharacterPage
{
    const char* pszName;
    u32 uPage, uHealth, uPower, uBars, uBarsSplit;
    const char* pszVisible;
    const char* pszPowerVisible;
    float afHeart[4];
};
constexpr CharacterPage DORB_PAGE = {"DorbHUD", PAGE_DORB_HUD, DORB_HEALTH, DORB_POWER, DORB_BARS, DORB_BARS_SPLIT,
                                     "HUD.Dorb.Visible", "HUD.Dorb.PowerBarVisible", {0.90f, 0.20f, 0.25f, 1.0f}};
constexpr CharacterPage PIMM_PAGE = {"PimmHUD", PAGE_PIMM_HUD, PIMM_HEALTH, PIMM_POWER, PIMM_BARS, PIMM_BARS_SPLIT,
                                     "HUD.Pimm.Visible", "HUD.Pimm.PowerBarVisible", {0.25f, 0.75f, 0.30f, 1.0f}};
// Where the heart and bars stand: 40 pixels in from the screen's left, and
// in a right-hand view as far in from its right; the page of a right-hand
// view stands 95 pixels right of the view's left edge, on a 640-pixel screen.
constexpr float BARS_X = 40.0f, BARS_Y = 30.0f, BARS_WIDTH = 188.0f;
constexpr float BARS_SPLIT_X = 640.0f - 40.0f - BARS_WIDTH - (320.0f + 95.0f);

Object CharacterHUDPage(const CharacterPage& c)
{
    Object x = HUDPage(c.pszName, c.uPage);
    Object xBars = Group("Bars");
    xBars.uID = c.uBars;
    xBars.uFlags = WIDGET_DRAWN;
    xBars.afPosition[0] = BARS_X;
    xBars.afPosition[1] = BARS_Y;
    xBars.xConditions = {Is(c.pszVisible, "true")};
    const std::string xPage = std::string(c.pszName) + "/Bars";
    Object xHeart = Panel("Heart", 0, 0, 18, 18, c.afHeart);
    Object xPower = Bar(xPage, "Power", c.uPower, 26, 26, 120, 8, POWER_VIOLET);
    xPower.xConditions = {Is(c.pszPowerVisible, "true")};
    xBars.xChildren = {xHeart, Bar(xPage, "Health", c.uHealth, 26, 3, 160, 12, HEALTH_GREEN), xPower};
    // Only a place: nothing of it is drawn.
    Object xSplit = Group("SplitBars");
    xSplit.uID = c.uBarsSplit;
    xSplit.uFlags = 0;
    xSplit.afPosition[0] = BARS_SPLIT_X;
    xSplit.afPosition[1] = BARS_Y;
    x.xChildren = {xBars, xSplit};
    return x;
}

// ---------------------------------------------------------------------------
// Button faces

// Rows of 5 by 7 dots of the letters and signs on the buttons.
struct Letter
{
    char c;
    const char* apszRows[7];
};
const Letter LETTERS[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
};

// The tiles: the name the special characters use, the face's colour and
// shape (a disc with a letter, a rounded key, the pad with one arm lit, the
// stick), on a sheet of 32-texel tiles.
struct Face
{
    const char* pszName;
    u32 uColour;     // 0xRRGGBB
    char cLetter;    // 0 for none
    int iShape;      // 0 disc, 1 key, 2 pad, 3 stick
    int iArm;        // the pad's lit arm: 0 up, 1 right, 2 down, 3 left, -1 none
};
const Face FACES[] = {
    {"vela_button_a.tga", 0x3A9A3A, 'A', 0, -1},        {"vela_button_b.tga", 0xC83030, 'B', 0, -1},
    {"vela_button_c.tga", 0x707888, 'C', 0, -1},        {"vela_button_z.tga", 0x707888, 'Z', 1, -1},
    {"vela_con_dpad_up.tga", 0x505560, 0, 2, 0},        {"vela_con_dpad_right.tga", 0x505560, 0, 2, 1},
    {"vela_con_dpad_down.tga", 0x505560, 0, 2, 2},      {"vela_con_dpad_left.tga", 0x505560, 0, 2, 3},
    {"vela_button_plus.tga", 0x8890A0, '+', 0, -1},     {"vela_button_minus.tga", 0x8890A0, '-', 0, -1},
    {"vela_button_1.tga", 0xD8D8E0, '1', 0, -1},        {"vela_button_2.tga", 0xD8D8E0, '2', 0, -1},
    {"vela_con_pod_axis.tga", 0x606878, 0, 3, -1}, {"vela_con_dpad.tga", 0x505560, 0, 2, -1},
};
constexpr u32 TILE = 32, SHEET_W = 256, SHEET_H = 64;
const char* const SHEET = "buttons.bmp";

// A texel of a face, 0xAARRGGBB, at (x, y) within its tile.
u32 FaceTexel(const Face& f, u32 x, u32 y)
{
    const float fx = static_cast<float>(x) + 0.5f - 16.0f, fy = static_cast<float>(y) + 0.5f - 16.0f;
    const u32 uRim = 0xFF202028u, uInk = f.uColour == 0xD8D8E0 ? 0xFF202028u : 0xFFFFFFFFu;
    const u32 uFace = 0xFF000000u | f.uColour;
    bool bInside = false, bRim = false;
    switch (f.iShape)
    {
    case 0:
    {
        const float r = std::sqrt(fx * fx + fy * fy);
        bInside = r <= 14.5f;
        bRim = r > 12.5f;
        break;
    }
    case 1:
        bInside = std::fabs(fx) <= 14.5f && std::fabs(fy) <= 10.5f;
        bRim = std::fabs(fx) > 12.5f || std::fabs(fy) > 8.5f;
        break;
    case 2:
    {
        const bool bAcross = std::fabs(fy) <= 5.5f && std::fabs(fx) <= 14.5f;
        const bool bDown = std::fabs(fx) <= 5.5f && std::fabs(fy) <= 14.5f;
        bInside = bAcross || bDown;
        bRim = bInside && !((std::fabs(fy) <= 3.5f && std::fabs(fx) <= 12.5f) ||
                            (std::fabs(fx) <= 3.5f && std::fabs(fy) <= 12.5f));
        const bool abArm[4] = {fy < -6.0f, fx > 6.0f, fy > 6.0f, fx < -6.0f};
        if (bInside && !bRim && f.iArm >= 0 && abArm[f.iArm])
            return 0xFFFFFFFFu;
        break;
    }
    default:
    {
        const float r = std::sqrt(fx * fx + fy * fy);
        bInside = r <= 14.5f;
        bRim = r > 12.5f;
        if (bInside && !bRim && std::sqrt(fx * fx + (fy + 2.0f) * (fy + 2.0f)) <= 5.5f)
            return 0xFFE8E8F0u;
        break;
    }
    }
    if (!bInside)
        return 0x00000000u;
    if (bRim)
        return uRim;
    if (f.cLetter != 0)
    {
        // The letter three texels a dot, centred.
        const int iCol = (static_cast<int>(x) - 9) / 3, iRow = (static_cast<int>(y) - 6) / 3;
        if (static_cast<int>(x) >= 9 && static_cast<int>(y) >= 6 && iCol < 5 && iRow < 7)
            for (const Letter& l : LETTERS)
                if (l.c == f.cLetter && l.apszRows[iRow][iCol] == '#')
                    return uInk;
    }
    return uFace;
}
} // namespace

namespace DemoDiscFrontEnd
{
void AddGlobalHUDPages(ChunkFileWriter& rxWriter) { AddPage(rxWriter, GlobalHUDPage()); }

void AddDorbHUDPages(ChunkFileWriter& rxWriter) { AddPage(rxWriter, CharacterHUDPage(DORB_PAGE)); }

void AddPimmHUDPages(ChunkFileWriter& rxWriter) { AddPage(rxWriter, CharacterHUDPage(PIMM_PAGE)); }

std::vector<u8> MakeButtonSheetFile()
{
    ChunkFileWriter x;
    std::vector<u8> xName(SHEET, SHEET + std::strlen(SHEET) + 1);
    xName.resize((xName.size() + 3) & ~size_t(3), 0);
    x.AddChunk(Orvan_ChunkID("TEXT"), 2, 0, {1}, xName);
    TPLWriterImage xImage;
    xImage.width = SHEET_W;
    xImage.height = SHEET_H;
    xImage.format = Console::TPL::Format_RGBA8;
    xImage.texels = TPLWriter_Tile(
        xImage.format, SHEET_W, SHEET_H,
        [](u32 px, u32 py, void*) -> u64 {
            const u32 uTile = (py / TILE) * (SHEET_W / TILE) + px / TILE;
            return uTile < std::size(FACES) ? FaceTexel(FACES[uTile], px % TILE, py % TILE) : 0u;
        },
        nullptr);
    LevelChunkWriter::AddResource(x, 2, 0, std::string("graphics\\") + SHEET, TPLWriter_Write({xImage}));
    Orvan_Chunk_Stream& s =
        x.BeginChunk(Orvan_ChunkID("TTXT"), 0, 0, {static_cast<u32>(std::size(FACES))});
    s << Orvan_String(SHEET);
    for (u32 i = 0; i < std::size(FACES); ++i)
    {
        const float u = static_cast<float>((i % (SHEET_W / TILE)) * TILE) / SHEET_W;
        const float v = static_cast<float>((i / (SHEET_W / TILE)) * TILE) / SHEET_H;
        s << u << v << u + static_cast<float>(TILE) / SHEET_W << v + static_cast<float>(TILE) / SHEET_H
          << static_cast<float>(SHEET_W) << static_cast<float>(SHEET_H) << Orvan_String(FACES[i].pszName);
    }
    x.EndChunk();
    return x.FinishPlainFile();
}
} // namespace DemoDiscFrontEnd
