#pragma once
// Effect ids. 0 names no effect. The registry hands ids out from 1 up to
// ORVAN_PFX_LAST_ID and then starts again at 1, so the ids above it never
// name an effect: callers keep them as marks where an id would be.
#include "engine/core/Orvan_Types.h"

constexpr u32 ORVAN_PFX_LAST_ID = 0xFFFFFFFDu;
// Not made yet.
constexpr u32 ORVAN_PFX_ID_NONE = 0xFFFFFFFFu;
// Could not be made or hung; not tried again.
constexpr u32 ORVAN_PFX_ID_FAILED = 0xFFFFFFFEu;
static_assert(ORVAN_PFX_ID_NONE > ORVAN_PFX_LAST_ID && ORVAN_PFX_ID_FAILED > ORVAN_PFX_LAST_ID);
