/*
 * Builds the front end's files in memory and writes them under the disc folder.
 * DemoDisc_WriteFrontEnd drives the run: the font first, then the level and its texts, the menu
 * files, and last the pictures and clips. Each chunk file follows one path: a fresh
 * ChunkFileWriter, page functions from DemoDiscFrontEnd that add their chunks to it, and a
 * finishing call that turns it into bytes. The first failure stops further writing, but files
 * already written stay on disk.
 */
#include "tools/DemoDiscFrontEnd.h"

#include "engine/core/Orvan_Endian.h"
#include "tools/AssetFileWriter.h"
#include "tools/ChunkFileWriter.h"
#include "tools/DemoDisc.h"
#include "tools/DemoDiscFrontEndParts.h"
#include "tools/FontWriter.h"
#include "tools/LevelChunkWriter.h"

#include <cstdio>

const char* const DEMO_DISC_FRONT_END_LEVEL = "envs\\frontend.vela";

namespace
{
// An absolute path, so the machine that builds the disc needs this face installed. Without it
// WriteFont fails, and the whole front end with it.
constexpr const char* MENU_FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr u32 MENU_FONT_PIXELS = 26;
// The load pages: the first load's and every later one's.
constexpr u32 PAGE_FIRST_LOAD = 0x3E97279A;
constexpr u32 PAGE_LOAD = 0x63604E3A;

bool Write(const std::string& xRoot, const std::string& xName, const std::vector<u8>& xBytes)
{
    return DemoDisc_WriteFile(xRoot, xName, xBytes);
}

// A file whose language file holds the menus' texts: its file information
// says so, with the file's size for the loading bar.
std::vector<u8> WithLanguageFile(ChunkFileWriter& rxWriter)
{
    // The size is known only after Finish, so the word is patched here, before MakePlainFile wraps
    // the content. Its fixed offset relies on the file information being the first chunk added. A
    // content of 1000 bytes stores 1008.
    std::vector<u8> xContent = rxWriter.Finish();
    Orvan_BE_WriteU32(&xContent[16], static_cast<u32>(xContent.size() + 8));
    return AssetFileWriter::MakePlainFile(xContent);
}

// Takes a plain function pointer, so a lambda passed here must capture nothing.
std::vector<u8> MenuFile(void (*pfnPages)(ChunkFileWriter&))
{
    ChunkFileWriter x;
    pfnPages(x);
    return x.FinishPlainFile();
}


std::vector<u8> LoadPageFile(u32 uPage, const char* pszName)
{
    ChunkFileWriter x;
    DemoDiscFrontEnd::AddLoadPages(x, uPage, pszName);
    return x.FinishPlainFile();
}

bool WriteFont(const std::string& xRoot)
{
    FontWriter::DrawnFont xFont;
    if (!FontWriter::MakeTrueTypeFont(MENU_FACE, MENU_FONT_PIXELS, DemoDiscFrontEnd::FONT_TEXTURE, xFont))
    {
        std::fprintf(stderr, "make_demo_disc: no menu font (%s cannot be drawn)\n", MENU_FACE);
        return false;
    }
    ChunkFileWriter xFile;
    FontWriter::Write(xFile, DemoDiscFrontEnd::FONT, xFont.fHeight, xFont.xPages);
    // A face that yields no kerning pairs gets no kerning chunk.
    if (!xFont.xKerning.empty())
        FontWriter::WriteKerning(xFile, xFont.xKerning);
    // The glyph texture goes out as its own file, and the font's chunk file follows only if that
    // succeeded.
    return Write(xRoot, "graphics/fonts/doskfont.tpl", xFont.xTPL) &&
           Write(xRoot, "graphics/doskfont.orvBE", xFile.FinishPlainFile());
}
} // namespace

std::vector<u8> DemoDisc_MakeMenuTexts(bool bFrench)
{
    ChunkFileWriter x;
    DemoDiscFrontEnd::AddTexts(x, bFrench);
    return x.FinishPlainFile();
}

std::vector<u8> DemoDisc_MakeFrontEndLevel()
{
    // The file information must come before the pages, because WithLanguageFile patches it at a
    // fixed offset.
    ChunkFileWriter x;
    LevelChunkWriter::AddFileInfo(x, true, 0);
    DemoDiscFrontEnd::AddFrontEndPages(x);
    return WithLanguageFile(x);
}

std::vector<u8> DemoDisc_MakeMenuFile(const std::string& xName)
{
    using namespace DemoDiscFrontEnd;
    // Names are compared exactly, backslashes and case included. The list in
    // DemoDisc_WriteFrontEnd repeats them, so a new menu file needs an entry in both places.
    if (xName == "GUIMenu\\FRLayout.guiBE")
        return MenuFile(AddBackgroundPages);
    if (xName == "GUIMenu\\gamemenu.guiBE")
        return MenuFile([](ChunkFileWriter& x) {
            AddPausePages(x);
            // Loaded after every level file: the menu sounds come with it.
            AddMenuSounds(x);
        });
    if (xName == "GUIMenu\\NotLoaded.guiBE")
        return MenuFile(AddPageNotLoadedPages);
    if (xName == "GUIMenu\\vela.guiBE")
        return MenuFile(AddSavePages);
    if (xName == "GUIMenu\\OSK.guiBE")
        return MenuFile(AddKeyboardPages);
    if (xName == "GUIMenu\\Credits.guiBE")
        return MenuFile(AddCreditsPages);
    if (xName == "GUIMenu\\epi_comp.guiBE")
        return MenuFile(AddEpisodeCompletePages);
    if (xName == "GUIMenu\\GloblHUD.guiBE")
        return MenuFile(AddGlobalHUDPages);
    if (xName == "GUIMenu\\DorbHUD.guiBE")
        return MenuFile(AddDorbHUDPages);
    if (xName == "GUIMenu\\PimmHUD.guiBE")
        return MenuFile(AddPimmHUDPages);
    if (xName == "GUIMenu\\loadpage.guiBE")
        return LoadPageFile(PAGE_LOAD, "LoadPage");
    if (xName == "GUIMenu\\LoadPage_Vela.guiBE")
        return LoadPageFile(PAGE_FIRST_LOAD, "FirstLoadPage");
    // An unknown name gives an empty vector, with no message.
    return {};
}

bool DemoDisc_WriteFrontEnd(const std::string& xRoot)
{
    using namespace DemoDiscFrontEnd;
    // The && chain keeps the order and skips the rest after a failure. WriteFont stands first, so
    // a missing font face ends the run before a file is written.
    bool bOk = WriteFont(xRoot) && Write(xRoot, DEMO_DISC_FRONT_END_LEVEL, DemoDisc_MakeFrontEndLevel()) &&
               Write(xRoot, "envs/frontend.enBE", DemoDisc_MakeMenuTexts(false)) &&
               Write(xRoot, "envs/frontend.frBE", DemoDisc_MakeMenuTexts(true));
    for (const char* pszFile : {"GUIMenu\\FRLayout.guiBE", "GUIMenu\\gamemenu.guiBE", "GUIMenu\\NotLoaded.guiBE",
                                "GUIMenu\\vela.guiBE", "GUIMenu\\OSK.guiBE", "GUIMenu\\Credits.guiBE",
                                "GUIMenu\\epi_comp.guiBE", "GUIMenu\\loadpage.guiBE",
                                "GUIMenu\\LoadPage_Vela.guiBE",
                                "GUIMenu\\GloblHUD.guiBE", "GUIMenu\\DorbHUD.guiBE", "GUIMenu\\PimmHUD.guiBE"})
        bOk = bOk && Write(xRoot, pszFile, DemoDisc_MakeMenuFile(pszFile));
    bOk = bOk && Write(xRoot, "graphics/buttons.orvBE", MakeButtonSheetFile()) &&
          Write(xRoot, "graphics/menus/fe_backdrop.tpl", MakeBackdrop()) &&
          Write(xRoot, "graphics/menus/fe_frame.tpl", MakeFrame()) &&
          Write(xRoot, "graphics/menus/fe_character.tpl", MakeCharacter(false)) &&
          Write(xRoot, "graphics/menus/fe_character_blink.tpl", MakeCharacter(true));
    // The warning screen in the three languages it is shown in.
    for (const char* pszLanguage : {"English", "French", "Spanish_US"})
        for (bool bSecond : {false, true})
            bOk = bOk && Write(xRoot,
                               std::string("graphics/StrapReminder/us/") + (bSecond ? "strapB_" : "strapA_") +
                                   "640x480_" + pszLanguage + ".tpl",
                               MakeWarningScreen(bSecond, pszLanguage));
    // The names must match MakeLogoClip's table, which returns no bytes for a name it lacks.
    for (const char* pszClip : {"logo_pub", "logo_rights", "lumbra"})
        bOk = bOk && Write(xRoot, std::string("FMV/ntsc/") + pszClip + ".bik", MakeLogoClip(pszClip));
    return bOk;
}
