#pragma once
// The outline pass on the console: the frame cleared to the background tag,
// then one post-pass that copies the tagged frame, colours it through the
// game's palette, draws black lines where neighbouring tags differ and lays
// the glow over it. The game's frame runs it once world geometry and models
// draw tags; until then the frame stays in true colours.
#include "console/gx/Console_GX.h"
#include "engine/core/Orvan_Types.h"

class Dosk_Wii_SpecialFX
{
public:
    static constexpr u32 PALETTE_SIZE = 256;
    static constexpr u32 DEPTH_TABLE_SIZE = 65536;
    // Background tag: an outlined surface with tag id 254.
    static constexpr u8 BACKGROUND_G = 254;
    static constexpr u8 BACKGROUND_B = 0x74;

    // Tag colour (RGBA8, red in the top byte) of an id: green the id, blue
    // 0x0F with no lines around the surface, else 0x04 (outlined).
    static u32 GetEncodedTagColour(int iId, bool bNoLines)
    {
        return (static_cast<u32>(iId & 0xFF) << 16) | (bNoLines ? 0x0F00u : 0x0400u);
    }

    // Buffers, textures, palette, depth table, blur matrices, descriptors
    // and the pass's console variables; once.
    static void InitialiseOutlinePass();
    static void ShutdownOutlinePass();
    // The frame cleared to the background tag.
    static void ClearToBackgroundTag();
    // The post-pass over the tagged frame.
    static void RenderOutlinePass();

    // The game's palette (0xAARRGGBB) and its RGB565 form as loaded.
    static const u32 s_auPalette[PALETTE_SIZE];
    static u16 PaletteEntry565(u32 uIndex);
    // Fade of a line at a 16-bit depth: 0 near, 255 far.
    static u8 DepthFade(u32 uDepth16);
    static Console::GX::TlutObj g_xDoskinsPaletteTlutObj;
    // A model with the glow flag was drawn since the frame was cleared.
    static bool g_bRequireGlowPass;
    // True while the pass draws the late translucent list itself.
    static bool s_bEarlyTranslucentObjectRender;
    static bool IsInitialised();
};
