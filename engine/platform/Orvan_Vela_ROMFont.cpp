/*
 * Draws text with the console's built-in font as textured quads, one per character. The font must
 * be loaded once before anything is drawn; drawing then walks a string, asks the font library for
 * each character's sheet and cell, and moves a pen by the scaled character width. Size, spacing
 * and pen positions are held in sixteenths of a unit, shared between the size setter and the
 * drawing code. The sheet last bound is remembered so that texture state is set up again only when
 * a character lies on another sheet.
 */
#include "engine/platform/Orvan_Vela_ROMFont.h"

#include "console/font/Console_Font.h"
#include "console/gx/Console_GX.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Types.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"

#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;
namespace Font = Console::Font;

// Null until Initialise() has loaded the font; RenderString() draws nothing while it is null.
unsigned char* Orvan_Vela_ROMFont::s_pxFontData = nullptr;
short Orvan_Vela_ROMFont::s_sFontSize = 0;
short Orvan_Vela_ROMFont::s_sFontSpace = -16;
const void* Orvan_Vela_ROMFont::s_pvLastSheet = nullptr;

namespace
{
constexpr u32 ROM_FONT_VERTEX_FORMAT = 7;
constexpr u32 SJIS_FONT_BYTES = 0x120F00;

// Needs s_pxFontData to be loaded: it copies the header from the start of that buffer on each
// call.
const Font::Header& Header()
{
    static Font::Header s_xHeader;
    std::memcpy(&s_xHeader, Orvan_Vela_ROMFont::s_pxFontData, sizeof s_xHeader);
    return s_xHeader;
}
} // namespace

void Orvan_Vela_ROMFont::Initialise()
{
    if (s_pxFontData != nullptr)
        return; // loaded once, kept for the program's life
    const u32 uBytes = Font::GetFontEncode() == Font::ENCODE_SJIS ? SJIS_FONT_BYTES : Font::kAnsiFontSize;
    // The nothrow form returns null on failure, which is what lets the check below report it.
    s_pxFontData = new (std::align_val_t(32), std::nothrow) unsigned char[uBytes];
    if (s_pxFontData == nullptr)
        Console::OS::Fatal("Ins. memory to load ROM font.");
    if (!Font::InitFont(s_pxFontData, uBytes))
        Console::OS::Fatal("ROM font is available in boot ROM ver 0.8 or later.");
    // Starts at the font's own cell width, so glyphs are unscaled. This replaces any size set
    // before the first Initialise().
    s_sFontSize = static_cast<short>(Header().uCellWidth * 16);
    s_sFontSpace = -16;
}

// Takes whole units. Values must stay within -2048 to 2047, since sixteen times more has to fit a
// short.
void Orvan_Vela_ROMFont::SetSize(short sSize, short sSpace)
{
    s_sFontSize = static_cast<short>(sSize * 16);
    s_sFontSpace = static_cast<short>(sSpace * 16);
}

// iY is the baseline, and the quad is always one full cell wide. Heights scale by size over cell
// width: at size 12 (192 sixteenths) with a cell width of 24, an ascent of 20 becomes 20 * 192 /
// 24 = 160, or 10 units.
void Orvan_Vela_ROMFont::DrawFontChar(int iX, int iY, int iZ, int iS, int iT)
{
    const Font::Header& h = Header();
    const int iSize = s_sFontSize;
    const int a = h.uAscent * iSize / h.uCellWidth;
    const int d = h.uDescent * iSize / h.uCellWidth;
    // Pins far-off coordinates to the 16-bit range instead of letting them wrap: x = 2048 gives
    // 32768, stored as 32767.
    const auto S16 = [](int v) { return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); };
    GX::Begin(GX::PRIM_QUADS, ROM_FONT_VERTEX_FORMAT, 4);
    GX::Position3s16(S16(iX), S16(iY - a), S16(iZ));
    GX::TexCoord2s16(S16(iS), S16(iT));
    GX::Position3s16(S16(iX + iSize), S16(iY - a), S16(iZ));
    GX::TexCoord2s16(S16(iS + h.uCellWidth), S16(iT));
    GX::Position3s16(S16(iX + iSize), S16(iY + d), S16(iZ));
    GX::TexCoord2s16(S16(iS + h.uCellWidth), S16(iT + h.uCellHeight));
    GX::Position3s16(S16(iX), S16(iY + d), S16(iZ));
    GX::TexCoord2s16(S16(iS), S16(iT + h.uCellHeight));
    GX::End();
}

int Orvan_Vela_ROMFont::RenderString(short sX, short sY, short sZ, const char* pszText)
{
    if (!Orvan_GX::ReadyToDraw() || s_pxFontData == nullptr || pszText == nullptr)
        return 0;
    const Font::Header& h = Header();
    Orvan_GX::Set3DProjection(false, false);
    // Forces the first character to bind its sheet and set the stage, whatever was drawn before.
    s_pvLastSheet = nullptr;

    GX::ClearVtxDesc();
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_TEX0, GX::ATTR_DIRECT);
    // Four fractional bits match the sixteenths used for positions; texture coordinates are whole
    // texels.
    GX::SetVtxAttrFmt(ROM_FONT_VERTEX_FORMAT, GX::VA_POS, GX::POS_XYZ, GX::TYPE_S16, 4);
    GX::SetVtxAttrFmt(ROM_FONT_VERTEX_FORMAT, GX::VA_TEX0, GX::TEX_ST, GX::TYPE_S16, 0);
    GX::SetNumChans(0);
    GX::SetNumTexGens(1);
    GX::SetNumIndStages(0);
    GX::SetNumTevStages(1);
    GX::SetTevDirect(0);
    GX::SetTevOrder(0, 0, 0, GX::CH_COLOR_NULL);
    GX::SetTevSwapMode(0, 0, 0);
    GX::SetTevSwapModeTable(0, GX::CHAN_RED, GX::CHAN_GREEN, GX::CHAN_BLUE, GX::CHAN_ALPHA);

    // iPenX is relative to sX, so a newline resets it to 0, while iPenY already includes sY.
    int iPenX = 0, iPenY = sY * 16;
    const int iTab = 8 * (s_sFontSize + s_sFontSpace);
    for (const char* p = pszText; *p != 0;)
    {
        if (*p == '\n')
        {
            iPenX = 0;
            iPenY += h.uLeading * s_sFontSize / h.uCellWidth;
            ++p;
            continue;
        }
        if (*p == '\t')
        {
            // Moves to the next tab stop, even from exactly on one: with stops every 2944, both
            // 2944 and 3000 go to 5888. A spacing that cancels the size leaves the pen in place
            // and avoids dividing by zero.
            iPenX = iTab > 0 ? (iPenX / iTab + 1) * iTab : iPenX;
            ++p;
            continue;
        }
        const void* pvSheet = nullptr;
        int32_t iS = 0, iT = 0, iWidth = 0;
        p = Font::GetFontTexture(s_pxFontData, p, &pvSheet, &iS, &iT, &iWidth);
        if (pvSheet != s_pvLastSheet)
        {
            GX::TexObj xSheet;
            GX::InitTexObj(xSheet, pvSheet, h.uSheetWidth, h.uSheetHeight, h.uSheetFormat, GX::CLAMP, GX::CLAMP,
                           false);
            GX::InitTexObjLOD(xSheet, GX::LINEAR, GX::LINEAR, 0.0f, 0.0f, 0.0f, false, false, 0);
            GX::LoadTexObj(xSheet, 0);
            // Turns texels into the 0 to 1 range: texel 128 on a sheet 512 wide becomes 0.25.
            const float afScale[3][4] = {{1.0f / h.uSheetWidth, 0, 0, 0}, {0, 1.0f / h.uSheetHeight, 0, 0}, {0, 0, 1, 0}};
            GX::LoadTexMtxImm(afScale, GX::TEXMTX0, GX::MTX_2x4);
            GX::SetTexCoordGen(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::TEXMTX0);
            // The stage replaces the colour with the texture.
            GX::SetTevColorIn(0, GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_TEXC);
            GX::SetTevColorOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
            GX::SetTevAlphaIn(0, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_TEXA);
            GX::SetTevAlphaOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
            s_pvLastSheet = pvSheet;
        }
        DrawFontChar(sX * 16 + iPenX, iPenY, sZ * 16, iS, iT);
        // Advances by the character's own width, not the cell's: size 384, width 12 and cell 24
        // give 192, less 16 spacing, so 176.
        iPenX += s_sFontSize * iWidth / h.uCellWidth + s_sFontSpace;
    }

    // Without this, later draws through TEXMTX0 would still be scaled by the last sheet's size.
    const float afIdentity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GX::LoadTexMtxImm(afIdentity, GX::TEXMTX0, GX::MTX_2x4);
    GX::SetTexCoordGen(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::IDENTITY);
    Orvan_GX_Texture_Management::SetTextureIndex(0, -1);
    // The width of the last line only, with a partial unit rounded up: 33 sixteenths give 3.
    return (iPenX + 15) / 16;
}
