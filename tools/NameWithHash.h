#pragma once
// Names for fixtures whose assets the game asks for by name hash alone: the
// prefix followed by seven characters chosen so that the whole name has the
// hash (the name hash folds no character of the suffix).
#include "engine/core/Orvan_Types.h"

#include <string>

std::string NameWithHash(const std::string& xPrefix, u32 uHash);
