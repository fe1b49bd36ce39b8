#pragma once
// The demo disc's texts in two languages and the save banner's textures.
#include "engine/core/Orvan_Types.h"

#include <string>

// The texts' file as the engine names it before the language is put in.
extern const char* const DEMO_DISC_TEXT_FILE;
// The page of the save banner's texts, and the banner's two textures.
extern const u32 DEMO_DISC_BANNER_PAGE;
extern const u32 DEMO_DISC_BANNER_TITLE;
extern const u32 DEMO_DISC_BANNER_COMMENT;
extern const char* const DEMO_DISC_BANNER_TEXTURE;
extern const char* const DEMO_DISC_ICON_TEXTURE;

// Writes "text/demo.enBE", "text/demo.frBE" and the two banner textures
// under the host folder. False on failure.
bool DemoDisc_WriteSaveAssets(const std::string& xRoot);
