#pragma once
// Writes TXAN chunks (texture animations) for tests, fuzz seeds and the demo disc.
#include "engine/core/Orvan_Types.h"

#include <string>
#include <vector>

class ChunkFileWriter;

namespace TextureAnimationWriter
{
struct Frame
{
    f32 fU = 0.0f;
    f32 fV = 0.0f;
    f32 fStart = 0.0f;
    u32 uSetMask = 0;
    u32 uClearMask = 0;
};

struct Sequence
{
    f32 fDuration = 1.0f;
    u32 uFlags = 0x80000000u; // loop
    std::vector<Frame> xFrames;
};

// One TXAN chunk of the version (0 without masks; 1 and on with them).
void Write(ChunkFileWriter& rxFile, const std::string& xName, const std::vector<Sequence>& xSequences,
           u32 uVersion = 2);
} // namespace TextureAnimationWriter
