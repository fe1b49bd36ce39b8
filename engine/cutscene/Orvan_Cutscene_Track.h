#pragma once
// The cutscene track's curve helpers, shared with the engine's splines and
// the AI's scripted movement.
#include "engine/core/Orvan_Vector.h"

// Uniform Catmull-Rom between points[1] (t = 0) and points[2] (t = 1), shaped
// by points[0] and points[3].
void SmoothTrackPosition(const Orvan_Vector_3* points, float t, Orvan_Vector_3* out);
// The length of the section between points[1] and points[2]: the straight
// distance with flag bit 0, else the sum of 20 chords over 21 samples.
float LengthOfTrackSection(const Orvan_Vector_3* points, int iFlags);
