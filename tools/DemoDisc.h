#pragma once
// The demo disc that the build writes so that a fresh checkout has something
// to run: for now one level file of a few chunks.
#include "engine/core/Orvan_Types.h"

#include <string>
#include <vector>

// The level's name on the disc.
extern const char* const DEMO_DISC_LEVEL;

std::vector<u8> DemoDisc_MakeLevel();
// Writes every file of the disc under the host folder. False on failure.
bool DemoDisc_Write(const std::string& xRoot);
