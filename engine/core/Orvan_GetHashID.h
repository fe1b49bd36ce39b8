#pragma once
// The name hash: the key of every hash tree (assets, animations, sound
// events, console entries, text). Names hash without regard to letter case
// or to the direction of path separators.
#include "engine/core/Orvan_Types.h"

u32 Orvan_GetHashID(const char* pszName);

// As Orvan_GetHashID, leaving out everything from the last '.' on.
u32 Orvan_GetHashID_IgnoreExtension(const char* pszName);

// Raw bytes, unsigned and unfolded, from a fixed non-zero start.
u32 Orvan_GetHashID_Binary(const void* pData, unsigned int uSize);
