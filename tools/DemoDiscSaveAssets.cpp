/*
 * Builds the save banner's English and French text files in memory and writes them, with two
 * single-colour textures, under a host folder, stopping at the first write that fails.
 */
#include "tools/DemoDiscSaveAssets.h"

#include "engine/core/Orvan_GetHashID.h"
#include "tools/AssetFileWriter.h"
#include "tools/ChunkFileWriter.h"
#include "tools/LocalisedTextWriter.h"
#include "tools/TPLWriter.h"

#include <cstdio>

// The files written below are demo.enBE and demo.frBE, so the language code takes the place of
// "or"; rename all three together.
const char* const DEMO_DISC_TEXT_FILE = "text\\demo.orvBE";
const u32 DEMO_DISC_BANNER_PAGE = Orvan_GetHashID("Vela");
const u32 DEMO_DISC_BANNER_TITLE = 0xE0F94AF3;
const u32 DEMO_DISC_BANNER_COMMENT = 0x3084D696;
// The leading slash matters, because the path is appended straight to the root folder.
const char* const DEMO_DISC_BANNER_TEXTURE = "/graphics/nand_banner.tpl";
const char* const DEMO_DISC_ICON_TEXTURE = "/graphics/nand_icon.tpl";

namespace
{
bool Write(const std::string& xPath, const std::vector<u8>& xBytes)
{
    if (!ChunkFileWriter_WriteHostFile(xPath, xBytes))
    {
        std::fprintf(stderr, "make_demo_disc: cannot write %s\n", xPath.c_str());
        return false;
    }
    return true;
}

// Both languages share the page and the two text IDs; only the strings differ.
std::vector<u8> TextFile(const std::u16string& xTitle, const std::u16string& xComment)
{
    ChunkFileWriter xFile;
    LocalisedTextWriter_AddPage(xFile, 1, DEMO_DISC_BANNER_PAGE,
                                {{DEMO_DISC_BANNER_TITLE, xTitle}, {DEMO_DISC_BANNER_COMMENT, xComment}});
    return xFile.FinishPlainFile();
}
} // namespace

// Files written before a failure stay on disk. 0x801F is the opaque bit plus full blue, 0xFFE0 the
// same bit plus full red and green.
bool DemoDisc_WriteSaveAssets(const std::string& xRoot)
{
    // A blue banner and a yellow icon, fully opaque (RGB5A3 with the top bit set).
    return Write(xRoot + "/text/demo.enBE", TextFile(u"Dosk", u"Saved game")) &&
           Write(xRoot + "/text/demo.frBE", TextFile(u"Dosk", u"Partie sauvegard\u00e9e")) &&
           Write(xRoot + DEMO_DISC_BANNER_TEXTURE, TPLWriter_Write({TPLWriter_SolidRGB5A3(192, 64, 0x801F)})) &&
           Write(xRoot + DEMO_DISC_ICON_TEXTURE, TPLWriter_Write({TPLWriter_SolidRGB5A3(48, 48, 0xFFE0)}));
}
