#pragma once
// The timed path of one cutscene actor: points with times, per-point flags,
// optional pauses and an orientation key per point. Between points the path
// is a uniform Catmull-Rom spline or a straight line; motion along it can be
// eased by per-point speeds or made uniform in distance.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_Vector.h"

#include <vector>

class Orvan_Chunk_Stream;

// Uniform Catmull-Rom between points[1] (t = 0) and points[2] (t = 1), shaped
// by points[0] and points[3].
void SmoothTrackPosition(const Orvan_Vector_3* points, float t, Orvan_Vector_3* out);
// The length of the section between points[1] and points[2]: the straight
// distance with flag bit 0, else the sum of 20 chords over 21 samples.
float LengthOfTrackSection(const Orvan_Vector_3* points, int iFlags);

class Orvan_Cutscene_Track
{
public:
    enum
    {
        FLAG_HAND_OVER = 1,
        FLAG_KEY_ORIENTATION = 2,
        FLAG_TRAVEL_HEADING_KEY_ROLL = 4,
        FLAG_KEEP_PITCH = 8,
        FLAG_LOOP = 16,
        FLAG_CLOSED = 32,
        FLAG_ARC_LENGTH = 64,
        FLAG_SPEED_PROFILE = 128,
    };
    enum
    {
        POINT_STRAIGHT = 1,
        POINT_STOPPED = 2,
    };
    static constexpr int SAMPLES_PER_SECTION = 20;
    // The most points a record may hold: far more than any path needs.
    static constexpr u32 MAX_POINTS = 65536;

    Orvan_Cutscene_Track() = default;
    virtual ~Orvan_Cutscene_Track() = default;

    // Rebuilds the track from n points: default times 0, 1, 2, ..., flags 0,
    // identity keys.
    virtual void SetPoints(int n, const Orvan_Vector_3* pxPoints);

    // Reads the body of a track record; false (and a console line) when the
    // body is cut short or its counts, times or pauses are not usable.
    bool LoadFromChunkBuffer(Orvan_Chunk_Stream& rxBody, u32 uPointCount, u32 uVersion, u32 uHeaderFlags);
    // The newest record body (version 7 and up: version and count lead).
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const;
    void CalculateLengths();

    float GetEndTime() const;
    float ConvertTimeToBeInRange(float t) const;
    void GetLerpAndSectionFromTime(float t, float& rfLerp, int& riSection, u32 uFlagsOff) const;
    void GetLerpAndSectionFromDistance(float d, float& rfLerp, int& riSection) const;
    void GetPosition(int iSection, float fLerp, Orvan_Vector_3* pxOut) const;
    void GetPositionFromTime(float t, Orvan_Vector_3* pxOut, const Orvan_Cutscene_Track* pxNext) const;
    void GetDirectionFromDistance(float d, Orvan_Vector_3* pxOut) const;
    void GetDirectionFromTime(float t, Orvan_Vector_3* pxOut, const Orvan_Cutscene_Track* pxNext) const;
    void GetOrientationFromTimeMain(float t, Orvan_Matrix_3x3* pxOut) const;
    void GetOrientationFromTime(float t, Orvan_Matrix_3x3* pxOut, const Orvan_Cutscene_Track* pxNext) const;
    float GetSpeedFromTime(float t) const;

    int GetPointCount() const { return static_cast<int>(m_axTimes.size()); }
    float GetFirstTime() const { return m_axTimes.empty() ? 0.0f : m_axTimes[0]; }
    u32 GetFlags() const { return m_uFlags; }
    void SetFlags(u32 uFlags) { m_uFlags = uFlags; }
    float GetTotalLength() const { return m_fTotalLength; }
    const Orvan_String& GetName() const { return m_xName; }

    // Loaded data, for the track's writers and tests.
    std::vector<float> m_axTimes;
    std::vector<float> m_axPauses;
    std::vector<u32> m_auPointFlags;
    std::vector<Orvan_Quat> m_axKeys;

private:
    // The n points as given (control point k + 1 is point k).
    Orvan_Vector_3 Point(int k) const { return m_axControl[m_axControl.size() == 1 ? 0 : k + 1]; }
    void SetGuidePoints();
    float Pause(int i) const { return m_axPauses.empty() ? 0.0f : m_axPauses[i]; }
    bool HandOver(float t, const Orvan_Cutscene_Track* pxNext, float& rfT, float& rfF) const;
    void KeyOrientation(float t, Orvan_Matrix_3x3* pxOut) const;
    // The spline parameter at which section s has covered distance d (the
    // arc-length table's answer; fLerp itself without the table).
    float ArcLengthLerp(int s, float d, float fLerp) const;

    std::vector<Orvan_Vector_3> m_axControl;
    std::vector<float> m_axSpeeds;
    std::vector<float> m_axCumulative;
    std::vector<float> m_axArcTable;
    u32 m_uFlags = 0;
    int m_iSections = 0;
    float m_fTotalLength = 0.0f;
    Orvan_String m_xName;
};

// The track's quaternion blend: shortest arc, plain blend when nearly equal,
// normalised.
Orvan_Quat Orvan_CutsceneSlerp(const Orvan_Quat& a, const Orvan_Quat& b, float u);
