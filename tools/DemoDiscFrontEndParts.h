#pragma once
// The pieces of the demo disc's front end, one source each: texts, menu
// pages, pictures and sounds.
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"
#include "tools/GuiChunkWriter.h"

#include <string>
#include <vector>

namespace DemoDiscFrontEnd
{
constexpr u32 TEXT_PAGE_MENUS = 0x0033155F;
constexpr u32 TEXT_PAGE_SYSTEM = 0x0001CBD7;
// The page of a level's objectives and tutorials.
constexpr u32 TEXT_PAGE_OBJECTIVES = 0x05DF63C0;
// The menu font: its FONT chunk's name, the name the font system knows it
// by once loaded ("\fonts\" and the chunk's name to its first '.'), which
// texts ask for, and its sheet's texture name.
constexpr const char* FONT = "doskfont.fnt";
constexpr const char* TEXT_FONT = "\\fonts\\doskfont";
constexpr const char* FONT_TEXTURE = "fonts\\doskfont.tga";
// The background's picture and the character that rises into it.
constexpr const char* BACKDROP_TEXTURE = "menus\\fe_backdrop.tga";
constexpr const char* FRAME_TEXTURE = "menus\\fe_frame.tga";
constexpr const char* CHARACTER_TEXTURE = "menus\\fe_character.tga";
constexpr const char* CHARACTER_BLINK_TEXTURE = "menus\\fe_character_blink.tga";
// The menu sounds' events: focus moved, accept, back, toggle, refused.
extern const char* const MENU_SOUND_EVENTS[5];

// What the pages share: the object flags (the states in which a widget is
// drawn, and elements drawn in every state), the text flags (wrapped and
// centred in the rectangle, centred vertically; left; shadowed), colours,
// and the pieces pages are made of.
constexpr u32 WIDGET_DRAWN = 0x43F;
constexpr u32 ELEMENT_DRAWN = 0x443F;
constexpr u32 TEXT_CENTRED = 0x80 | 0x4 | 0x40;
constexpr u32 TEXT_LEFT = 0x80 | 0x40;
constexpr u32 TEXT_SHADOW = 0x2000;
constexpr float WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float GOLD[4] = {1.0f, 0.83f, 0.25f, 1.0f};
constexpr float INK[4] = {0.10f, 0.08f, 0.20f, 1.0f};
constexpr float PANEL[4] = {0.08f, 0.10f, 0.28f, 0.82f};
constexpr float SHADE[4] = {0.0f, 0.0f, 0.0f, 0.55f};
constexpr float GREY[4] = {0.75f, 0.78f, 0.85f, 1.0f};
// A text's key as the pages look it up.
u32 Key(const char* psz);
void SetColour(GuiChunkWriter::Object& rx, const float (&af)[4]);
// A text of the menus' page (the key's text, none for null) in the menu font.
GuiChunkWriter::Object Label(const std::string& xName, const char* pszKey, float x, float y, float w, float h,
                             float fScale = 1.0f, const float (&afColour)[4] = WHITE, u32 uFlags = TEXT_CENTRED);
// A flat rectangle of colour, and a picture.
GuiChunkWriter::Object Panel(const std::string& xName, float x, float y, float w, float h,
                             const float (&afColour)[4] = PANEL);
GuiChunkWriter::Object Picture(const std::string& xName, const char* pszTexture, float x, float y, float w, float h);
// The condition that a console variable holds a value.
GuiChunkWriter::Condition Is(const std::string& xVariable, const std::string& xValue);

// The menus' texts in one language, as the pages look them up.
void AddTexts(ChunkFileWriter& rxWriter, bool bFrench);

// The pages of each GUI file, by the file's name on the disc.
void AddFrontEndPages(ChunkFileWriter& rxWriter);   // the front-end level's
void AddBackgroundPages(ChunkFileWriter& rxWriter); // "GUIMenu\\FRLayout.guiBE"
void AddPausePages(ChunkFileWriter& rxWriter);      // "GUIMenu\\gamemenu.guiBE"
void AddPageNotLoadedPages(ChunkFileWriter& rxWriter); // "GUIMenu\\NotLoaded.guiBE"
void AddSavePages(ChunkFileWriter& rxWriter);       // "GUIMenu\\vela.guiBE"
void AddKeyboardPages(ChunkFileWriter& rxWriter);   // "GUIMenu\\OSK.guiBE"
void AddCreditsPages(ChunkFileWriter& rxWriter);    // "GUIMenu\\Credits.guiBE"
void AddEpisodeCompletePages(ChunkFileWriter& rxWriter); // "GUIMenu\\epi_comp.guiBE"
void AddLoadPages(ChunkFileWriter& rxWriter, u32 uPage, const char* pszName); // the load pages
// The in-game HUD (tools/DemoDiscHUD.cpp).
void AddGlobalHUDPages(ChunkFileWriter& rxWriter); // "GUIMenu\\GloblHUD.guiBE"
void AddDorbHUDPages(ChunkFileWriter& rxWriter);   // "GUIMenu\\DorbHUD.guiBE"
void AddPimmHUDPages(ChunkFileWriter& rxWriter);   // "GUIMenu\\PimmHUD.guiBE"
// "graphics\\buttons.orvBE": the sheet of controller button faces, with the
// tiles that texts' button characters are drawn as.
std::vector<u8> MakeButtonSheetFile();

// The menu sounds: their sound resources, samples and events, and the GUI
// audio chunk naming them.
void AddMenuSounds(ChunkFileWriter& rxWriter);

// Pictures, as TPL files: the backdrop, the rising character (eyes open or
// shut), and the warning screen's two pages in a language ("English",
// "French", "Spanish_US").
std::vector<u8> MakeBackdrop();
std::vector<u8> MakeFrame();
std::vector<u8> MakeCharacter(bool bBlink);
std::vector<u8> MakeWarningScreen(bool bSecond, const std::string& xLanguage);
// The start-up's logo clips by name ("logo_pub", "logo_rights", "lumbra").
std::vector<u8> MakeLogoClip(const std::string& xName);
} // namespace DemoDiscFrontEnd
