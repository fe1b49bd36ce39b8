#pragma once
// The first level's movie trigger and its clip (tools/DemoDiscMovie.cpp).
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"
#include "tools/DemoDiscLevel1Sound.h"

#include <string>

enum : u32
{
    DEMO_MOVIE_TRIGGER = 540,
    DEMO_MOVIE_VIEWPOINT = 541,
};
constexpr const char* DEMO_MOVIE_NAME = "demo_town";
// The viewpoint: x from, x to, z from, z to (by the back wall, right of the
// start).
constexpr float DEMO_MOVIE_VIEWPOINT_BOX[4] = {1.0f, 6.0f, -10.0f, -7.2f};

void DemoDiscMovie_AddToLevel1(ChunkFileWriter& rxWriter, DemoLevelSet1& rxSet);
// The clip ("FMV/ntsc/en/demo_town.bik") and its subtitle files.
bool DemoDiscMovie_WriteFiles(const std::string& xRoot);
