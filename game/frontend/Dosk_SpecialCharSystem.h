#pragma once
// Controller buttons inside texts: characters of the private-use area that
// the font system draws as a tile of the button sheet, or that make the
// player HUD show a remote gesture. Virtual characters name a game action's
// button and map to this console's special character.
#include "engine/core/Orvan_Types.h"

struct Orvan_Bounding_Rectangle;
struct Orvan_Font_Glyph;
class Orvan_Font_GlyphPage;

class Dosk_SpecialCharSystem
{
public:
    struct SpecialChar
    {
        u16 uCode;
        i32 iTileHandle;
        const char* pszTexture; // null for a gesture
        u32 uGestureIcon;       // 0 for a picture
    };
    struct VirtualChar
    {
        u16 uVirtual;
        u16 uSpecial;
    };
    static constexpr u32 NUM_SPECIAL = 20;
    static constexpr u32 NUM_VIRTUAL = 47;
    static constexpr u16 FIRST_SPECIAL = 0xE800;
    static constexpr u16 FIRST_VIRTUAL = 0xE900;
    static constexpr u16 LAST_VIRTUAL = 0xE955;

    // After each load of the button sheets: the tiles' handles by name.
    static void SetupTileHandles();
    // Gives the font system its hooks for the special characters.
    static void InstallFontHooks();
    // The record a character stands for (through its virtual pair); null for
    // an ordinary character or a code without a record.
    static const SpecialChar* Find(u16 uCharacter);

    // The font system's hooks: a special character's glyph (a gesture's has
    // no width and tells the HUD), and the tile drawn in its place.
    static const Orvan_Font_Glyph* GetGlyphData(Orvan_WChar c, unsigned int uFormat, const Orvan_Font_GlyphPage** ppxPage);
    static bool PrintChar(const Orvan_Bounding_Rectangle* pxClip, float fX, float fY, float fScale, unsigned int uColour,
                          Orvan_WChar c);

    static SpecialChar s_axSpecialChars[NUM_SPECIAL];
    static const VirtualChar s_axVirtualChars[NUM_VIRTUAL];
};
