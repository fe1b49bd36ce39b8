#pragma once
// The demo level's world: the drawn counterpart of its collision world (a
// floor of stone tiles, a brick wall and two slopes), one module holding it,
// and a sky.
#include "tools/ChunkFileWriter.h"

extern const char* const DEMO_DISC_FLOOR_TEXTURE;
extern const char* const DEMO_DISC_WALL_TEXTURE;
extern const char* const DEMO_DISC_SKY_TEXTURES[3]; // sides, overhead, below

// The textures (names and embedded images), the module list with its tree
// and links, the world geometry and the skybox.
void DemoDisc_AddWorld(ChunkFileWriter& rxWriter);
