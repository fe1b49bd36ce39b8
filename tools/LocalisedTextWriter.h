#pragma once
// Writes the localised text chunks: HTXT pages (text found by page and text
// hash) and LTXT tables (text by index), for tests, fuzz seeds and the demo disc.
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"

#include <string>
#include <vector>

struct LocalisedTextWriter_String
{
    u32 uHash = 0;           // text hash (pages only)
    std::u16string xText;
    bool bTerminate = true;  // write the terminating 0 as the last character
};

// What follows the 20-byte header of an HTXT chunk. Version 1 and above
// carry the page hash, the text size and a trailing block (here empty).
std::vector<u8> LocalisedTextWriter_PageBody(u32 uVersion, u32 uPageHash,
                                             const std::vector<LocalisedTextWriter_String>& xStrings);
void LocalisedTextWriter_AddPage(ChunkFileWriter& xFile, u32 uVersion, u32 uPageHash,
                                 const std::vector<LocalisedTextWriter_String>& xStrings);

// What follows the 20-byte header of an LTXT chunk (version 4 starts with
// the file's language).
std::vector<u8> LocalisedTextWriter_TableBody(u32 uVersion, u32 uLanguage,
                                              const std::vector<LocalisedTextWriter_String>& xStrings);
void LocalisedTextWriter_AddTable(ChunkFileWriter& xFile, u32 uVersion, u32 uLanguage,
                                  const std::vector<LocalisedTextWriter_String>& xStrings);
