/*
 * Turns private-use characters inside text into button pictures or remote-gesture prompts. The two
 * hooks given to the font system work in sequence: GetGlyphData supplies a width to lay the
 * character out by and flags it for project rendering, then PrintChar draws the tile as an overlay
 * quad. Both resolve the character through Find, which first swaps a virtual code for a special
 * one. They share the tile handles that SetupTileHandles stores, so a picture prints as an unknown
 * character until its handle leads to a tile with a sheet.
 */
#include "game/frontend/Dosk_SpecialCharSystem.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Font_System.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_TiledTextureManagement.h"
#include "game/frontend/Dosk_Player_HUD.h"

#include <atomic>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// A row is either a picture (texture name, icon 0) or a gesture (no texture, icon above 0), and
// the hooks branch on the icon. Rows are matched by code, so their order is free: 0xE806 stands
// after 0xE808.
Dosk_SpecialCharSystem::SpecialChar Dosk_SpecialCharSystem::s_axSpecialChars[NUM_SPECIAL] = {
    {0xE801, 0, "vela_button_a.tga", 0},
    {0xE802, 0, "vela_button_b.tga", 0},
    {0xE803, 0, "vela_button_c.tga", 0},
    {0xE804, 0, "vela_button_z.tga", 0},
    {0xE805, 0, "vela_con_dpad_up.tga", 0},
    {0xE807, 0, "vela_con_dpad_down.tga", 0},
    {0xE808, 0, "vela_con_dpad_left.tga", 0},
    {0xE806, 0, "vela_con_dpad_right.tga", 0},
    {0xE809, 0, "vela_button_plus.tga", 0},
    {0xE80A, 0, "vela_button_minus.tga", 0},
    {0xE80B, 0, "vela_button_1.tga", 0},
    {0xE80C, 0, "vela_button_2.tga", 0},
    {0xE80D, 0, "vela_con_pod_axis.tga", 0},
    {0xE80E, 0, "vela_con_pod_axis.tga", 0},
    {0xE80F, 0, "vela_con_dpad.tga", 0},
    {0xE810, 0, nullptr, 1},
    {0xE811, 0, nullptr, 2},
    {0xE812, 0, nullptr, 3},
    {0xE813, 0, nullptr, 4},
    {0xE814, 0, nullptr, 5},
};

// Each pair leads straight to a special code, so one replacement is enough. The range has gaps:
// 0xE919 and 0xE923, for instance, have no pair and end as null in Find.
const Dosk_SpecialCharSystem::VirtualChar Dosk_SpecialCharSystem::s_axVirtualChars[NUM_VIRTUAL] = {
    {0xE900, 0xE80E}, {0xE901, 0xE80E}, {0xE902, 0xE80E}, {0xE903, 0xE80E}, {0xE904, 0xE80E}, {0xE905, 0xE80F},
    {0xE906, 0xE80F}, {0xE907, 0xE804}, {0xE908, 0xE80F}, {0xE909, 0xE804}, {0xE90A, 0xE801}, {0xE90B, 0xE802},
    {0xE90C, 0xE801}, {0xE90D, 0xE802}, {0xE90E, 0xE802}, {0xE90F, 0xE813}, {0xE910, 0xE814}, {0xE911, 0xE803},
    {0xE912, 0xE80C}, {0xE913, 0xE80B}, {0xE914, 0xE805}, {0xE915, 0xE807}, {0xE916, 0xE802}, {0xE917, 0xE801},
    {0xE918, 0xE801}, {0xE91A, 0xE811}, {0xE91B, 0xE80A}, {0xE91C, 0xE810}, {0xE91D, 0xE809}, {0xE91E, 0xE801},
    {0xE91F, 0xE809}, {0xE920, 0xE802}, {0xE921, 0xE811}, {0xE922, 0xE801}, {0xE924, 0xE80E}, {0xE925, 0xE80E},
    {0xE926, 0xE80F}, {0xE927, 0xE802}, {0xE928, 0xE802}, {0xE92A, 0xE810}, {0xE92B, 0xE810}, {0xE92C, 0xE811},
    {0xE92D, 0xE811}, {0xE92E, 0xE811}, {0xE92F, 0xE801}, {0xE953, 0xE802}, {0xE955, 0xE80B},
};

namespace
{
// The glyph the font system measures a special character by.
thread_local Orvan_Font_Glyph t_xGlyph;

const InternalTiledTextureInfo* TileOf(const Dosk_SpecialCharSystem::SpecialChar& rx)
{
    // The acquire load pairs with the release store in SetupTileHandles: a thread that sees a new
    // handle also sees what the setup thread wrote before storing it. The cast is legal because
    // the table itself is not const.
    const int iHandle = std::atomic_ref<i32>(const_cast<i32&>(rx.iTileHandle)).load(std::memory_order_acquire);
    const InternalTiledTextureInfo* px = Orvan_TiledTextureManagement::GetTileInfo(iHandle);
    // A tile whose sheet index is negative counts as missing, so neither hook uses a picture
    // without a texture to draw from.
    return px && Orvan_TiledTextureManagement::GetSheet(*px) >= 0 ? px : nullptr;
}
} // namespace

void Dosk_SpecialCharSystem::SetupTileHandles()
{
    Orvan_TiledTextureManagement::SetTextureHandlesFromNames();
    for (SpecialChar& x : s_axSpecialChars)
    {
        // Gesture rows have no name and look up hash 0. What they get is not used, since both
        // hooks test the gesture icon before asking for a tile.
        const int iHandle = Orvan_TiledTextureManagement::GetHandleOfTile(x.pszTexture ? Orvan_GetHashID(x.pszTexture) : 0);
        // The font hooks read the handles on the main thread meanwhile.
        std::atomic_ref<i32>(x.iTileHandle).store(iHandle, std::memory_order_release);
    }
}

void Dosk_SpecialCharSystem::InstallFontHooks()
{
    Orvan_Font_System::s_pfnProjectGetGlyphData = &GetGlyphData;
    Orvan_Font_System::s_pfnProjectPrintChar = &PrintChar;
}

const Dosk_SpecialCharSystem::SpecialChar* Dosk_SpecialCharSystem::Find(u16 uCharacter)
{
    // Ordinary text leaves here without a search of either table, which matters because the hooks
    // ask for each character they are handed.
    if (uCharacter < FIRST_SPECIAL)
        return nullptr;
    if (uCharacter >= FIRST_VIRTUAL && uCharacter <= LAST_VIRTUAL)
    {
        for (const VirtualChar& x : s_axVirtualChars)
        {
            if (x.uVirtual == uCharacter)
            {
                // The replaced code goes on to the search below: 0xE90F becomes 0xE813, whose
                // record is the gesture with icon 4. An unpaired virtual code stays as it is and
                // matches no special record.
                uCharacter = x.uSpecial;
                break;
            }
        }
    }
    for (const SpecialChar& x : s_axSpecialChars)
        if (x.uCode == uCharacter)
            return &x;
    return nullptr;
}

// The glyph returned is this thread's single t_xGlyph, so it holds good only until the next
// special character is asked for on the same thread. Callers must not keep the pointer.
const Orvan_Font_Glyph* Dosk_SpecialCharSystem::GetGlyphData(Orvan_WChar c, unsigned int, const Orvan_Font_GlyphPage** ppxPage)
{
    const SpecialChar* pxSpecial = Find(static_cast<u16>(c));
    if (!pxSpecial)
        return nullptr;
    // Starting from a fresh glyph keeps the width of the previous special character from leaking
    // into a gesture, which sets none.
    t_xGlyph = Orvan_Font_Glyph();
    t_xGlyph.m_uCharacter = static_cast<u16>(c);
    if (pxSpecial->uGestureIcon != 0)
    {
        // The request for the glyph itself triggers the HUD, so merely measuring a text with a
        // gesture in it shows the icon too.
        Dosk_Player_HUD::ShowGestureIcon(static_cast<Dosk_Player_HUD::GESTURE_ICON>(pxSpecial->uGestureIcon));
    }
    else
    {
        const InternalTiledTextureInfo* pxTile = TileOf(*pxSpecial);
        // Without its tile the character prints as any unknown one.
        if (!pxTile)
            return nullptr;
        // This is the unscaled width. PrintChar uses the same formula times its scale, so the two
        // must change together or the picture no longer fits the space measured for it.
        t_xGlyph.m_fWidth = (pxTile->m_fRightU - pxTile->m_fLeftU) * pxTile->m_fWidthFactor;
    }
    if (ppxPage)
        *ppxPage = nullptr;
    // Set only once a glyph is certain: the null returns above leave the flag alone, so an unknown
    // character is not sent to PrintChar on their account.
    Orvan_Font_System::s_bNextGlyphRequiresProjectRender = true;
    return &t_xGlyph;
}

bool Dosk_SpecialCharSystem::PrintChar(const Orvan_Bounding_Rectangle* pxClip, float fX, float fY, float fScale,
                                       unsigned int uColour, Orvan_WChar c)
{
    const SpecialChar* pxSpecial = Find(static_cast<u16>(c));
    if (!pxSpecial || pxSpecial->uGestureIcon != 0)
        return false;
    const InternalTiledTextureInfo* pxTile = TileOf(*pxSpecial);
    if (!pxTile)
        return false;
    // Texture span times factor gives the size, then the text scale applies: a U span of 0.25 with
    // factor 128 and scale 0.5 is 16 wide.
    const float fWidth = (pxTile->m_fRightU - pxTile->m_fLeftU) * pxTile->m_fWidthFactor * fScale;
    const float fHeight = (pxTile->m_fLowerV - pxTile->m_fTopV) * pxTile->m_fHeightFactor * fScale;
    // Rejects a button wholly outside the clip rectangle, edges touching included. One that is
    // partly inside is drawn at its full size, as the quad is not trimmed here.
    if (pxClip && (fX >= pxClip->m_fRight || fY >= pxClip->m_fBottom || fX + fWidth <= pxClip->m_fLeft ||
                   fY + fHeight <= pxClip->m_fTop))
        return false;
    Orvan_Overlay_Quad& q = Orvan_Render::Overlay;
    q.SetTexture(Orvan_TiledTextureManagement::GetSheet(*pxTile));
    q.SetTranslucencyMode(1);
    // The button keeps its own colours; only the text's transparency applies.
    q.SetColour((uColour & 0xFF000000u) | 0x00FFFFFFu);
    q.SetRectXY(fX, fY, fWidth, fHeight);
    q.SetRectUV(pxTile->m_fLeftU, pxTile->m_fTopV, pxTile->m_fRightU - pxTile->m_fLeftU,
                pxTile->m_fLowerV - pxTile->m_fTopV);
    q.Render(true);
    // The overlay quad is shared, so the full texture range is put back for later users that set
    // no UVs of their own. Texture, colour and translucency mode stay as set here.
    q.SetRectUV(0.0f, 0.0f, 1.0f, 1.0f);
    return true;
}
