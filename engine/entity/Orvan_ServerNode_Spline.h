#pragma once
// A spline: a node carrying a uniform Catmull-Rom path through its points
// 1 to N - 2 (the stations), a quaternion at each station and the table of
// cumulative distances the level tools compute. Positions are asked by path
// distance or by proportion of the length; inside a segment the curve
// parameter runs linearly with distance.
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_ServerEntity_Node.h"

class Orvan_ServerNode_Spline : public Orvan_ServerEntity_Node
{
public:
    static constexpr u16 CLASSIFICATION = 59;
    static constexpr u16 MSG_UNBAR = 66;
    static constexpr u16 MSG_BAR = 67;
    static constexpr u32 FLAG_BARRED = 0x80000000u;
    static constexpr i32 CHUNK_VERSION = 0;
    // Blends of quaternions at least this close are taken linearly.
    static constexpr float SLERP_THRESHOLD = 0.99945068359375f;

    explicit Orvan_ServerNode_Spline(unsigned int uGUID);
    ~Orvan_ServerNode_Spline() override;

    // Null when the record was refused.
    static Orvan_ServerNode_Spline* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // 66 lifts the bar, 67 sets it; both are taken here.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Orvan_ServerEntity_Node::Record xNode;
        u32 uFlags = 0;
        u32 uFirstGUID = NO_GUID;
        u32 uStartNode = NO_GUID;
        u32 uEndNode = NO_GUID;
        float fValue = 0.0f;
        // Written as it is, whatever the arrays hold.
        i32 iPointCount = 0;
        Orvan_RecordArray<Orvan_Quat> axOrientations;
        Orvan_RecordArray<Orvan_Vector_3> axPoints;
        Orvan_RecordArray<float> afDistances;
    };
    // Own version, then for version 0 the node's record, flags, first GUID,
    // start and end nodes, value, the point count N (not negative) and
    // N - 2 orientations, N points and N - 1 distances. A later version
    // keeps the spline as it was made; a record cut short changes nothing.
    static void DescribeSpline(Orvan_RecordCodec& rxRecord, Record& rxSpline);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsBaseOrDerivativeOf(unsigned short uClassification) const override;

    // Distance i from station 0 to station i, for i from 0 to N - 2; -1
    // gives the length (distance N - 3). 0 for any other index.
    float GetCumulativeDistance(int i) const;
    float GetLength() const { return GetCumulativeDistance(-1); }

    // The position (and the orientation, when asked) at path distance d,
    // clamped to the path; returns the clamped distance. A spline without a
    // usable path (fewer than 4 points, a table that decreases or is not
    // finite) answers its first station and distance 0 for every d.
    float GetPositionFromDistance(float fDistance, Orvan_Vector_3& rxPosition, Orvan_Quat* pxOrientation) const;
    // The same at proportion p of the length, p clamped to [0, 1].
    virtual void GetPositionFromProportion(float fProportion, Orvan_Vector_3& rxPosition,
                                           Orvan_Quat* pxOrientation) const;

    // The spherical blend of two quaternions at t along the shorter arc,
    // normalised (a zero result stays zero).
    static Orvan_Quat Slerp(const Orvan_Quat& xFrom, const Orvan_Quat& xTo, float fT);

    u32 GetSplineFlags() const { return m_uSplineFlags; }
    bool IsBarred() const { return (m_uSplineFlags & FLAG_BARRED) != 0; }
    float GetValue() const { return m_fValue; }
    i32 GetPointCount() const { return m_iPointCount; }
    // Control point i of the N the record holds; the origin outside them.
    Orvan_Vector_3 GetControlPoint(int i) const
    {
        return i >= 0 && static_cast<u32>(i) < m_axPoints.Size() ? m_axPoints[i] : Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    }
    u32 GetFirstGUID() const { return m_uFirstGUID; }
    u32 GetStartNode() const { return m_uStartNode; }
    u32 GetEndNode() const { return m_uEndNode; }
    bool HasUsablePath() const { return m_bUsable; }

protected:
    void LendTo(Record& rxSpline);
    void TakeBack(Record& rxSpline, const Orvan_RecordCodec& rxRecord);

private:
    // Clamps d to the path (NaN to its start) and evaluates there.
    float Evaluate(float fDistance, Orvan_Vector_3& rxPosition, Orvan_Quat* pxOrientation) const;
    // The first station's pose, for a spline without a usable path.
    void FirstStation(Orvan_Vector_3& rxPosition, Orvan_Quat* pxOrientation) const;
    void CheckPath();

    u32 m_uSplineFlags = 0;
    float m_fValue = 0.0f;
    i32 m_iPointCount = 0;
    // N - 1 distances, N - 2 orientations and N points (none below 0).
    Orvan_RecordArray<float> m_afDistances;
    Orvan_RecordArray<Orvan_Quat> m_axOrientations;
    Orvan_RecordArray<Orvan_Vector_3> m_axPoints;
    u32 m_uFirstGUID = NO_GUID;
    u32 m_uStartNode = NO_GUID;
    u32 m_uEndNode = NO_GUID;
    // At least 4 points and a finite, non-decreasing table up to the length.
    bool m_bUsable = false;
};
