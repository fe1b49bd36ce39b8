#pragma once
// A lift spline: a spline between two lift nodes with the time a lift takes
// over it and a graph over normalised time of the lift's speed (distance
// units per second) or, with flag bit 28, of its distance divided by the
// duration.
#include "engine/core/Orvan_Graph.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_ServerNode_Spline.h"

class Orvan_ServerNode_LiftSpline : public Orvan_ServerNode_Spline
{
public:
    static constexpr u16 CLASSIFICATION = 64;
    static constexpr u32 FLAG_DISTANCE_GRAPH = 0x10000000u;
    static constexpr i32 CHUNK_VERSION = 1;
    static constexpr u32 GRAPH_VERSION = 10003;
    static constexpr u32 DEFAULT_GRAPH_SAMPLES = 16;
    static constexpr float DEFAULT_GRAPH_VALUE = 1.75f;

    // A spline with the default graph (16 samples of 1.75, clamped below at 0).
    explicit Orvan_ServerNode_LiftSpline(unsigned int uGUID);
    ~Orvan_ServerNode_LiftSpline() override;

    // Null when the record was refused.
    static Orvan_ServerNode_LiftSpline* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // A graph block: its version, then from 10002 a word nobody reads; older
    // blocks hold legacy points (their count is the version below 10000,
    // else a word of its own; 10001 adds 12 bytes), which nobody reads
    // either. Then the samples.
    struct Graph
    {
        u32 uVersion = GRAPH_VERSION;
        u32 uLegacyPoints = 0;
        Orvan_RecordArray<float> afSamples;
    };
    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Orvan_ServerNode_Spline::Record xSpline;
        u32 uFlags = 0;
        Graph xGraph;
        float fDuration = 0.0f;
        // Version 1 and above.
        float fSecondTime = 0.0f;
        // Version 0: pairs of floats nobody reads.
        u32 uDroppedPairs = 0;
    };
    static void DescribeGraphBlock(Orvan_RecordCodec& rxRecord, Graph& rxGraph);
    // Own version, the spline's record, then (versions 0 and 1) flags, the
    // graph block, duration and the second time or the dropped pairs.
    static void DescribeLiftSpline(Orvan_RecordCodec& rxRecord, Record& rxSpline);
    // Written from the speed graph (a constant graph as one sample, a
    // four-point one as its two ends); a graph read without samples keeps
    // the graph the spline has.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsBaseOrDerivativeOf(unsigned short uClassification) const override;

    // The pose after fTime seconds on the spline; returns the time left over
    // beyond the duration. A spline of no duration is passed at once: its
    // start, with all the time left over.
    float GetPositionFromTime(float fTime, Orvan_Vector_3& rxPosition, Orvan_Quat* pxOrientation) const;
    // The proportion of the length reached after fTime seconds, unclamped.
    float GetProportionFromTime(float fTime) const;

    u32 GetLiftSplineFlags() const { return m_uLiftSplineFlags; }
    const Orvan_Graph<float>* GetSpeedGraph() const { return m_pxSpeedGraph; }
    // Takes a new'd graph; null keeps the one there is.
    void SetSpeedGraph(Orvan_Graph<float>* pxGraph);
    float GetDuration() const { return m_fDuration; }
    float GetSecondTime() const { return m_fSecondTime; }

    static Orvan_Hashed_List<Orvan_ServerNode_LiftSpline> s_xLiftSplineList;

    // The samples a graph block holds for the graph; false without memory.
    // Other classes that keep a curve in this block share it.
    static bool SamplesToWrite(const Orvan_Graph<float>* pxGraph, Orvan_RecordArray<float>& rafSamples);
    // A new curve from x 0 to 1 over the samples (none for no samples); the
    // record fails when memory runs out.
    static Orvan_Graph<float>* GraphFromSamples(const Orvan_RecordArray<float>& afSamples, Orvan_RecordCodec& rxRecord);

private:
    static Orvan_Graph<float>* MakeDefaultGraph();
    // The integral of the piecewise-linear graph from its x start to x.
    static float IntegrateGraph(const Orvan_Graph<float>& rxGraph, float fX);

    u32 m_uLiftSplineFlags = 0;
    Orvan_Graph<float>* m_pxSpeedGraph = nullptr;
    float m_fDuration = 0.0f;
    float m_fSecondTime = 0.0f;
};
