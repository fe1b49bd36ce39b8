/*
 * Writes one TXAN chunk in a single pass, each count just ahead of the items it covers, sequences
 * first and their frames nested inside.
 */
#include "tools/TextureAnimationWriter.h"

#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_Endian.h"
#include "tools/ChunkFileWriter.h"

namespace TextureAnimationWriter
{
void Write(ChunkFileWriter& rxFile, const std::string& xName, const std::vector<Sequence>& xSequences, u32 uVersion)
{
    Orvan_Chunk_Stream& rxBody = rxFile.BeginChunk(Orvan_ChunkID("TXAN"), uVersion);
    Orvan_String xString;
    xString.Set(xName.c_str());
    rxBody << xString << static_cast<u32>(xSequences.size());
    for (const Sequence& s : xSequences)
    {
        rxBody << s.fDuration << s.uFlags << static_cast<u32>(s.xFrames.size());
        for (const Frame& f : s.xFrames)
        {
            rxBody << f.fU << f.fV << f.fStart;
            // A version 0 frame has three values and a later one five, so this test must agree
            // with the version given to BeginChunk.
            if (uVersion >= 1)
                rxBody << f.uSetMask << f.uClearMask;
        }
    }
    rxFile.EndChunk();
}
} // namespace TextureAnimationWriter
