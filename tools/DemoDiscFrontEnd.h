#pragma once
// The demo game's front end on the demo disc: the start-up's warning screen
// pictures and logo clips, the front-end level with the menus over their
// animated background, the in-game pause pages, the save pages over the
// three NAND slots, the on-screen keyboard, the menu font, the menu sounds
// and the menus' texts in English and French. Everything is drawn,
// written or synthesised here.
#include "engine/core/Orvan_Types.h"

#include <string>
#include <vector>

// The level the game boots into.
extern const char* const DEMO_DISC_FRONT_END_LEVEL;

// The front end's texts: the menus' text page and the names of the keys
// that the pages and the game look their texts up by.
constexpr u32 DEMO_DISC_MENU_TEXT_PAGE = 0x0033155F;

// Writes every file of the front end under the disc folder. False on failure.
bool DemoDisc_WriteFrontEnd(const std::string& xRoot);

// The pieces, for tests: the front-end level file, and a GUI file of the
// pages of one part of the game by its file name on the disc
// ("GUIMenu\\gamemenu.guiBE" ...); empty for a name the front end has no file of.
std::vector<u8> DemoDisc_MakeFrontEndLevel();
// The level's language file: the menus' texts in English or French.
std::vector<u8> DemoDisc_MakeMenuTexts(bool bFrench);
std::vector<u8> DemoDisc_MakeMenuFile(const std::string& xName);
