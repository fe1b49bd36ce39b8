#include "tools/DemoDisc.h"

#include "engine/core/Orvan_Endian.h"
#include "tools/AssetFileWriter.h"
#include "tools/ChunkFileWriter.h"
#include "tools/DemoDiscSaveAssets.h"

#include <cstdio>

const char* const DEMO_DISC_LEVEL = "envs\\frontend.wii";

std::vector<u8> DemoDisc_MakeLevel()
{
    ChunkFileWriter xWriter;
    // File information: no language companion; the size is patched below.
    xWriter.BeginChunk(Orvan_ChunkID("FNFO"), 0, 0) << 0u;
    xWriter.EndChunk();
    // Padding, as the exporter aligns data with it.
    xWriter.AddChunk(Orvan_ChunkID("PADD"), 0, 0, {}, std::vector<u8>(48, 0));
    xWriter.AddChunk(Orvan_ChunkID("ENGU"), 0, 0, {}, {});
    // A start position: identity orientation, then the position.
    const u32 ONE = 0x3F800000;
    xWriter.AddChunk(Orvan_ChunkID("STPS"), 1, 0, {ONE, 0, 0, 0, ONE, 0, 0, 0, ONE, 0, 0, 0}, {});
    std::vector<u8> xContent = xWriter.Finish();
    // FNFO's body (the file size) follows its header.
    Orvan_BE_WriteU32(&xContent[16], static_cast<u32>(xContent.size() + 8));
    return AssetFileWriter::MakePlainFile(xContent);
}

bool DemoDisc_Write(const std::string& xRoot)
{
    std::string xPath = xRoot + "/" + DEMO_DISC_LEVEL;
    for (char& c : xPath)
        if (c == '\\')
            c = '/';
    if (!ChunkFileWriter_WriteHostFile(xPath, DemoDisc_MakeLevel()))
    {
        std::fprintf(stderr, "make_demo_disc: cannot write %s\n", xPath.c_str());
        return false;
    }
    return DemoDisc_WriteSaveAssets(xRoot);
}
