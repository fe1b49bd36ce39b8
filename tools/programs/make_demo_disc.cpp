// Writes the demo disc into the folder given: a small level file in the
// engine's chunk format.
//   make_demo_disc DIR
#include "engine/core/Orvan_Endian.h"
#include "tools/AssetFileWriter.h"
#include "tools/ChunkFileWriter.h"

#include <cstdio>
#include <string>
#include <vector>

static std::vector<u8> MakeDemoLevel()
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

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_demo_disc DIR\n");
        return 2;
    }
    const std::string xRoot = argv[1];
    const std::string xLevel = xRoot + "/envs/frontend.wii";
    if (!ChunkFileWriter_WriteHostFile(xLevel, MakeDemoLevel()))
    {
        std::fprintf(stderr, "make_demo_disc: cannot write %s\n", xLevel.c_str());
        return 1;
    }
    std::printf("Demo disc written to %s\n", xRoot.c_str());
    return 0;
}
