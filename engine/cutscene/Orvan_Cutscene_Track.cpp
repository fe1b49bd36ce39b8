#include "engine/cutscene/Orvan_Cutscene_Track.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
float CatmullRom(float p0, float p1, float p2, float p3, float t, float t2, float t3)
{
    return p1 + 0.5f * ((p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                        (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}
} // namespace

void SmoothTrackPosition(const Orvan_Vector_3* points, float t, Orvan_Vector_3* out)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const Orvan_Vector_3* p = points;
    *out = {CatmullRom(p[0].x, p[1].x, p[2].x, p[3].x, t, t2, t3), CatmullRom(p[0].y, p[1].y, p[2].y, p[3].y, t, t2, t3),
            CatmullRom(p[0].z, p[1].z, p[2].z, p[3].z, t, t2, t3)};
}

float LengthOfTrackSection(const Orvan_Vector_3* points, int iFlags)
{
    if (iFlags & 1)
        return (points[2] - points[1]).Length();
    constexpr int CHORDS = 20;
    float fLength = 0.0f;
    Orvan_Vector_3 xPrevious;
    SmoothTrackPosition(points, 0.0f, &xPrevious);
    for (int i = 1; i <= CHORDS; ++i)
    {
        Orvan_Vector_3 xNext;
        SmoothTrackPosition(points, static_cast<float>(i) / CHORDS, &xNext);
        fLength += (xNext - xPrevious).Length();
        xPrevious = xNext;
    }
    return fLength;
}
