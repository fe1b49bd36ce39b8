#pragma once
// The cutscene track's curve helpers, shared with the engine's splines and
// the AI's scripted movement.
#include "engine/core/Orvan_Vector.h"

// Uniform Catmull-Rom between points[1] (t = 0) and points[2] (t = 1), shaped
// by points[0] and points[3].
void SmoothTrackPosition(const Orvan_Vector_3* points, float t, Orvan_Vector_3* out);
