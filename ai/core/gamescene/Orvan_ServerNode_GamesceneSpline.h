#pragma once
// A gamescene link: the spline along which an NPC under the gamescene
// behaviour moves from one gamescene node to another, with the gamescene
// settings, a speed curve over the link, a time table from time spent to
// proportion covered, link flags and an optional pause condition.
#include "ai/core/gamescene/Orvan_Gamescene_Node_Base.h"
#include "engine/core/Orvan_Graph.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_RecordArray.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_ServerNode_LiftSpline.h"
#include "engine/entity/Orvan_ServerNode_Spline.h"

class Orvan_RecordCodec;

class Orvan_ServerNode_GamesceneSpline : public Orvan_ServerNode_Spline, public Orvan_Gamescene_Node_Base
{
public:
    static constexpr u16 CLASS_ID = 60;
    static constexpr i32 LINK_VERSION = 1;

    // Link flags the behaviour reads.
    static constexpr u32 LINK_NO_END_RESERVATION = 1u << 31;
    static constexpr u32 LINK_COVER = 1u << 30;
    static constexpr u32 LINK_FACE_BACKWARDS = 1u << 29;
    static constexpr u32 LINK_ORIENT_WITH_SPLINE = 1u << 28;
    static constexpr u32 LINK_ANIMATION_SPEED = 1u << 26;
    static constexpr u32 LINK_WALKED = 1u << 25;
    // Spline flags the behaviour reads.
    static constexpr u32 SPLINE_NEVER_CHOSEN = 1u << 31;
    static constexpr u32 SPLINE_NAMES_NEXT = 1u << 30;
    static constexpr u32 SPLINE_CHAIN_LINK = 1u << 29;

    struct TimeEntry
    {
        f32 fProportion;
        f32 fTime;
    };

    // Joins the link list with the default curve (16 samples of 1.75).
    explicit Orvan_ServerNode_GamesceneSpline(unsigned int uGUID);
    ~Orvan_ServerNode_GamesceneSpline() override;

    static Orvan_ServerNode_GamesceneSpline* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    struct Record
    {
        i32 iVersion = LINK_VERSION;
        Orvan_ServerNode_Spline::Record xSpline;
        Settings xSettings;
        u32 uLinkFlags = 0;
        u32 uPauseCondition = 0;
        u32 uPauseActor = 999;
        f32 fPauseDistance = 0.0f;
        // The lift spline's graph block.
        Orvan_ServerNode_LiftSpline::Graph xCurve;
        f32 fTrackScale = 0.0f;
        Orvan_RecordArray<TimeEntry> axTimeTable;
    };
    // Version 1: the spline, the settings (version 1 only), link flags, the
    // pause condition (with its actor and distance when not 0), the speed
    // curve, the track scale and the time table. A curve without samples
    // refuses the record.
    static void DescribeGamesceneSpline(Orvan_RecordCodec& rxRecord, Record& rxLink);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsBaseOrDerivativeOf(unsigned short uClassification) const override;

    // The proportion of the link covered at a time on it.
    float GetProportionFromTime(float fTime) const;
    // The curve at a proportion.
    float GetSpeedAtProportion(float fProportion) const;
    // Returns the time beyond the end of the link (0 within it).
    float GetPositionFromTime(float fTime, Orvan_Vector_3& rxPosition, Orvan_Quat* pxOrientation) const;
    float GetSpeedFromTime(float fTime) const;
    float GetAverageLinkSpeed() const;
    float GetFinalSpeed() const;
    // The time the last entry of the table gives: the whole link.
    float GetTotalTime() const;
    float GetTransitionEntryTime() const;
    void GetTransitionPoints(Orvan_Vector_3& rxFirst, Orvan_Vector_3& rxSecond) const;
    // The control point at the start of the segment that holds value /
    // track scale; a scale of 0 gives the first control point.
    void GetPreviousTrackPointPos(Orvan_Vector_3& rxPosition, float fValue) const;
    // From the start node, facing the end node; false when either is gone.
    bool GetAnimTemplateStartPos(Orvan_Vector_3& rxPosition, Orvan_Matrix_3x3& rxOrientation) const;

    const Orvan_Graph<float>* GetSpeedCurve() const { return m_pxSpeedCurve; }
    const Orvan_RecordArray<TimeEntry>& GetTimeTable() const { return m_axTimeTable; }

    static Orvan_Hashed_List<Orvan_ServerNode_GamesceneSpline> s_xGamesceneSplineList;

    u32 m_uLinkFlags = 0;
    f32 m_fTrackScale = 0.0f;
    u32 m_uPauseCondition = 0;
    u32 m_uPauseActor = 999;
    f32 m_fPauseDistance = 0.0f;

private:
    Orvan_Graph<float>* m_pxSpeedCurve = nullptr;
    Orvan_RecordArray<TimeEntry> m_axTimeTable;
};
