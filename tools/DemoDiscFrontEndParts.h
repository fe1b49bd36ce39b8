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
// The menu font: its FONT chunk's name and its sheet's texture name.
constexpr const char* FONT = "doskfont.fnt";
constexpr const char* FONT_TEXTURE = "fonts\\doskfont.tga";
// The background's picture and the character that rises into it.
constexpr const char* BACKDROP_TEXTURE = "menus\\fe_backdrop.tga";
constexpr const char* FRAME_TEXTURE = "menus\\fe_frame.tga";
constexpr const char* CHARACTER_TEXTURE = "menus\\fe_character.tga";
constexpr const char* CHARACTER_BLINK_TEXTURE = "menus\\fe_character_blink.tga";
// The menu sounds' events: focus moved, accept, back, toggle, refused.
extern const char* const MENU_SOUND_EVENTS[5];

// The menus' texts in one language, as the pages look them up.
void AddTexts(ChunkFileWriter& rxWriter, bool bFrench);

// The pages of each GUI file, by the file's name on the disc.
void AddFrontEndPages(ChunkFileWriter& rxWriter);   // the front-end level's
void AddBackgroundPages(ChunkFileWriter& rxWriter); // "GUIMenu\\FRLayout.guiBE"
void AddPausePages(ChunkFileWriter& rxWriter);      // "GUIMenu\\gamemenu.guiBE"
void AddSavePages(ChunkFileWriter& rxWriter);       // "GUIMenu\\wii.guiBE"
void AddKeyboardPages(ChunkFileWriter& rxWriter);   // "GUIMenu\\OSK.guiBE"
void AddCreditsPages(ChunkFileWriter& rxWriter);    // "GUIMenu\\Credits.guiBE"
void AddEpisodeCompletePages(ChunkFileWriter& rxWriter); // "GUIMenu\\epi_comp.guiBE"
void AddLoadPages(ChunkFileWriter& rxWriter, u32 uPage, const char* pszName); // the load pages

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
