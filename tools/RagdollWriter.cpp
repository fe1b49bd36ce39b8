/*
 * Writes a ragdoll description as one flat chunk body, each list behind its own count, and hands
 * it to a ChunkFileWriter.
 */
#include "tools/RagdollWriter.h"

#include "engine/core/Orvan_String.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/core/Orvan_Endian.h"

namespace RagdollWriter
{
std::vector<u8> Body(const Description& d)
{
    Orvan_Chunk_Memory_Stream s;
    s << Orvan_String(d.xName.c_str());
    s << d.uAnimationNodes << static_cast<u32>(d.xNodes.size());
    for (const auto& n : d.xNodes)
        s << n[0] << n[1] << n[2];
    s << static_cast<u32>(d.xLinks.size());
    for (const auto& l : d.xLinks)
        s << l[0] << l[1];
    s << static_cast<u32>(d.xLimits.size());
    // Written member by member, so the struct's alignment padding stays out of the file.
    for (const Limit& l : d.xLimits)
        s << l.ucAnimNodeA << l.ucAnimNodeB << l.afLimits[0] << l.afLimits[1] << l.afLimits[2] << l.afLimits[3];
    s << static_cast<u32>(d.xMasters.size());
    // The pair is swapped here: {5, 2}, node 5 with master 2, is written as 2, 5.
    for (const auto& m : d.xMasters)
        s << m[1] << m[0];
    for (u8 uc : d.aucRootFrame)
        s << uc;
    // The write position marks the end of the data; the bytes are copied out because the stream
    // dies on return.
    return std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
}

void AddRagdollDescription(ChunkFileWriter& rxWriter, const Description& rxDescription, u32 uVersion)
{
    rxWriter.AddChunk(Orvan_ChunkID("RAGD"), uVersion, 0, {}, Body(rxDescription));
}
} // namespace RagdollWriter
