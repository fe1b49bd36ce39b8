#pragma once
// The gamescene animation template chunk ("AXAT"): templates of the four
// kinds with their timed entries, in the layout its reader accepts, for
// tests, fuzz seeds and the demo disc.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "tools/ChunkFileWriter.h"

#include <string>
#include <vector>

namespace AnimTemplateWriter
{
struct Entry
{
    i32 iKindVersion = 0;
    i32 iBaseVersion = 0;
    u32 uFlags = 0x40000000u;
    u32 uAnimation = 0;
    u32 auWords[3] = {};
    // Static and looping.
    f32 fDuration = 0.0f;
    // Static.
    i32 iFidgetTemplateID = -1;
    // Rigid.
    Orvan_Matrix_3x3 xOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    Orvan_Vector_3 xOffset = {0.0f, 0.0f, 0.0f};
    // Fidget.
    f32 fWeight = 1.0f;
};

struct Template
{
    u32 uKind = 0;
    i32 iClassVersion = 0;
    i32 iBaseVersion = 0;
    u32 uUniqueID = 0;
    std::string xName = "template";
    std::vector<Entry> xEntries;
    // Fidget templates of class version 0.
    f32 fValueA = 30.0f;
    f32 fValueB = 10.0f;
    f32 fTotalWeight = 0.0f;
    // The entry count written; by default the number of entries given.
    i32 iEntryCount = -1;
};

// The chunk body: the template count (by default the number given), then
// each kind and template.
std::vector<u8> Body(const std::vector<Template>& xTemplates, i64 iCount = -1);
void AddAnimTemplates(ChunkFileWriter& rxWriter, const std::vector<Template>& xTemplates, u32 uVersion = 0);
} // namespace AnimTemplateWriter
